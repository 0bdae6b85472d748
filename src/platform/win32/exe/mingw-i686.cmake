# mingw-i686.cmake - the toolchain of TALMO.EXE: 32-bit Windows with
# Debian's mingw-w64 cross compiler. TALMO_EXE_CXX names the compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER ${TALMO_EXE_CXX})
# Nothing of the machine the build runs on: the compiler's own headers and
# libraries only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
