// tests/core/file_functions_test.cpp (to be written)
