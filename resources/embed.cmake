# cmake -DINPUT=file -DOUTPUT=file.cpp -P embed.cmake: writes the bytes of INPUT as
# the array skin_bmp (and its size skin_bmp_size) declared in resources/skin.h.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
# Eight bytes to a line, each byte as 0xNN.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],))" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from skin.bmp by embed.cmake at build time.\n"
  "#include \"resources/skin.h\"\n\n"
  "const uint8_t skin_bmp[] = {\n${bytes}\n};\n"
  "const size_t skin_bmp_size = ${byte_count};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
