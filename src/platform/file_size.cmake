# file_size.cmake - prints the size of a built program (TALMO.COM, TALMO.EXE):
# cmake -DFILE=... -P file_size.cmake.
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
message("${name}: ${size} bytes")
