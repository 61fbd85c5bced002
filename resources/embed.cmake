# cmake -DINPUT=file -DOUTPUT=file.cpp [-DNAME=name -DHEADER=path] -P embed.cmake:
# writes the bytes of INPUT as the array NAME (and its size NAME_size) declared in
# HEADER; by default skin_bmp of resources/skin.h.
if(NOT NAME)
  set(NAME skin_bmp)
  set(HEADER resources/skin.h)
endif()
get_filename_component(input_name ${INPUT} NAME)
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
# Eight bytes to a line, each byte as 0xNN.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],)(0x[0-9a-f][0-9a-f],))" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${input_name} by embed.cmake at build time.\n"
  "#include \"${HEADER}\"\n\n"
  "const uint8_t ${NAME}[] = {\n${bytes}\n};\n"
  "const size_t ${NAME}_size = ${byte_count};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
