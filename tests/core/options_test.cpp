// tests/core/options_test.cpp (to be written)
