# Writes a C++ source that holds the two invoice faces as byte arrays.
# Run as: cmake -DREGULAR=<ttf> -DBOLD=<ttf> -DOUT=<cpp> -P embed_fonts.cmake
function(byte_array var file out)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  # 32 bytes to a source line keeps the generated file readable by tools.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" hex "${hex}")
  set(${out} "alignas(8) const unsigned char ${var}_bytes[${size}] = {\n${hex}\n};\nconst std::size_t ${var}_size = ${size};\n" PARENT_SCOPE)
endfunction()

byte_array(noto_sans_regular "${REGULAR}" regular)
byte_array(noto_sans_bold "${BOLD}" bold)
file(WRITE "${OUT}.tmp" "// Generated at build time from the installed Noto Sans faces. Do not edit.\n#include <cstddef>\n\nnamespace invoices::pdf::font_data {\n\nextern const unsigned char noto_sans_regular_bytes[];\nextern const std::size_t noto_sans_regular_size;\nextern const unsigned char noto_sans_bold_bytes[];\nextern const std::size_t noto_sans_bold_size;\n\n${regular}\n${bold}\n}  // namespace invoices::pdf::font_data\n")
file(RENAME "${OUT}.tmp" "${OUT}")
