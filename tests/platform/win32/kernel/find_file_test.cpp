// tests/platform/win32/kernel/find_file_test.cpp (to be written)
