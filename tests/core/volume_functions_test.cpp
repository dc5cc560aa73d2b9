// tests/core/volume_functions_test.cpp (to be written)
