// core/volume_functions.cpp (to be written)
