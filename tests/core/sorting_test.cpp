// tests/core/sorting_test.cpp (to be written)
