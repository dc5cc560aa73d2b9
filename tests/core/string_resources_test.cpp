// tests/core/string_resources_test.cpp (to be written)
