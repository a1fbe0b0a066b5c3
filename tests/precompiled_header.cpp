// The source of tumka_test_pch (tests/CMakeLists.txt): a target needs one to precompile a header,
// and this one adds nothing to it.
