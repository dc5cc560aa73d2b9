// tests/core/settings_test.cpp (to be written)
