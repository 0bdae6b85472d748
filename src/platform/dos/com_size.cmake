# com_size.cmake - prints the size of a .COM program: cmake -DFILE=... -P.
file(SIZE "${FILE}" size)
get_filename_component(name "${FILE}" NAME)
message("${name}: ${size} bytes")
