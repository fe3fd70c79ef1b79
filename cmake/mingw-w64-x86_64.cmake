# Cross build for 64-bit Windows with Debian's mingw-w64. The -posix
# compilers are named explicitly: the -win32 thread model has no std::thread
# or std::mutex. Everything links statically, so the exes import only the
# system's own DLLs.
#
# STEPRIG_WIN_DEPS: a folder with libraries cross-built for this target
# (GoogleTest), searched like the compiler's own root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STEPRIG_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STEPRIG_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STEPRIG_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${STEPRIG_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${STEPRIG_TRIPLE})
if(STEPRIG_WIN_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${STEPRIG_WIN_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STEPRIG_WIN_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
