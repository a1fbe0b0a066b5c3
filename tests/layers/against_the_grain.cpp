// Stands in for a source of one layer that includes HEADER (given on the command line): the
// layer tests compile it with that layer's flags and expect the build to refuse it.
#include HEADER
