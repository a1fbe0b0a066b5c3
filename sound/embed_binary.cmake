# Writes the bytes of INPUT as a C++ array: OUTPUT defines `const uint8_t NAME[]` and NAME_size.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
file(WRITE ${OUTPUT}
  "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <cstdint>\n"
  "extern const uint8_t ${NAME}[] = {${bytes}};\n"
  "extern const size_t ${NAME}_size = ${size};\n")
