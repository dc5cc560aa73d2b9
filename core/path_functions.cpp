// core/path_functions.cpp (to be written)
