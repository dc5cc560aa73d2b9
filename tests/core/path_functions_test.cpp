// tests/core/path_functions_test.cpp (to be written)
