# What `cmake --install` puts on a Linux system (GNUInstallDirs): the
# programs, the menu file, the AppStream metainfo, the icons in the hicolor
# sizes, the man pages, the documents and the steprig Python module. Included
# at the end of the top-level CMakeLists.txt, where every program's target is
# defined.
if(WIN32)
    return()
endif()
include(GNUInstallDirs)

# The man pages carry the project's version.
foreach(page Steprig.1 steprig-sim.1)
    configure_file(res/man/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
endforeach()

install(TARGETS steprig-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/steprig-sim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET steprig-cmd)
    install(TARGETS steprig-cmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES res/man/steprig-cmd.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The documents go where Debian keeps them, under the package's name; the
# README carries the version too.
configure_file(scripts/package/README ${PROJECT_BINARY_DIR}/doc/README @ONLY)
install(FILES scripts/package/config.txt ${PROJECT_BINARY_DIR}/doc/README
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/steprig)

# The Python module, where Debian's python3 finds the modules of packages
# (not lib/<arch>: the module is the same on every architecture).
set(STEPRIG_PYTHON_DIR lib/python3/dist-packages CACHE STRING
    "Where the steprig Python module goes, below the install prefix")
file(GLOB steprig_python_files ${PROJECT_SOURCE_DIR}/python/steprig/*.py)
install(FILES ${steprig_python_files} python/steprig/py.typed
        DESTINATION ${STEPRIG_PYTHON_DIR}/steprig)

if(NOT TARGET Steprig)
    return()
endif()
install(TARGETS Steprig RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/Steprig.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES res/org.steprig.Steprig.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/res/org.steprig.Steprig.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The menu icon: the drawing itself, and pictures of it in the sizes that
# menus and docks look for, drawn at build time.
set(icon_sizes 16 22 24 32 48 64 128 256)
find_program(STEPRIG_RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_files)
foreach(size IN LISTS icon_sizes)
    set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/steprig.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${STEPRIG_RSVG_CONVERT} -w ${size} -h ${size} -o ${png}
                ${PROJECT_SOURCE_DIR}/res/icon128.svg
        DEPENDS ${PROJECT_SOURCE_DIR}/res/icon128.svg
        COMMENT "Drawing the ${size}x${size} icon"
        VERBATIM)
    list(APPEND icon_files ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(steprig_icons ALL DEPENDS ${icon_files})
install(FILES res/icon128.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME steprig.svg)
