// core/file_functions.cpp (to be written)
