# Draws res/icon128.svg at the sizes the Windows desktop asks for and packs
# them into one .ico: 16 to 64 pixels as bitmaps with alpha, 256 as PNG.
#   cmake -DSVG=... -DICO=... -DRSVG=rsvg-convert -DICOTOOL=icotool -P MakeIcon.cmake
get_filename_component(work ${ICO} DIRECTORY)
set(bitmaps)
foreach(size 16 24 32 48 64 256)
    set(png ${work}/icon-${size}.png)
    execute_process(COMMAND ${RSVG} -w ${size} -h ${size} -o ${png} ${SVG}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "MakeIcon: ${RSVG} could not draw ${SVG} at ${size} px")
    endif()
    if(size EQUAL 256)
        list(APPEND bitmaps --raw=${png})
    else()
        list(APPEND bitmaps ${png})
    endif()
endforeach()
execute_process(COMMAND ${ICOTOOL} -c -o ${ICO}.part ${bitmaps} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "MakeIcon: ${ICOTOOL} could not pack ${ICO}")
endif()
file(RENAME ${ICO}.part ${ICO})
