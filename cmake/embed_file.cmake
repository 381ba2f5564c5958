# Script mode: writes OUT_DIR/SYMBOL.{h,cpp} holding the bytes of INPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT_DIR}/${SYMBOL}.h
"#pragma once\n#include <string_view>\nnamespace pellucora::resources {\nextern const std::string_view ${SYMBOL};\n}\n")
file(WRITE ${OUT_DIR}/${SYMBOL}.cpp
"#include \"resources/${SYMBOL}.h\"\nnamespace pellucora::resources {\nnamespace {\nconstexpr char bytes[] = {${bytes} 0};\n}\nconst std::string_view ${SYMBOL}{bytes, ${size}};\n}\n")
