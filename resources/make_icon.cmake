# Makes the Windows icon from the project's icon, data/tarnwell.svg: the picture
# drawn at 16, 32, 48 and 256 pixels by gdk-pixbuf (its SVG loader, librsvg), then
# put into one .ico by ImageMagick (the three small ones as bitmaps, the 256 as PNG,
# as Windows expects).
#   cmake -DINPUT=tarnwell.svg -DOUTPUT=tarnwell.ico -DWORK=DIR -P make_icon.cmake
find_program(THUMBNAILER gdk-pixbuf-thumbnailer REQUIRED)
find_program(CONVERT convert REQUIRED)
file(MAKE_DIRECTORY ${WORK})
set(pictures)
foreach(size 16 32 48 256)
  execute_process(COMMAND ${THUMBNAILER} -s ${size} ${INPUT} ${WORK}/icon-${size}.png
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT EXISTS ${WORK}/icon-${size}.png)
    message(FATAL_ERROR "gdk-pixbuf-thumbnailer cannot draw ${INPUT} at ${size} px")
  endif()
  list(APPEND pictures ${WORK}/icon-${size}.png)
endforeach()
execute_process(COMMAND ${CONVERT} ${pictures} ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "convert cannot make ${OUTPUT}")
endif()
