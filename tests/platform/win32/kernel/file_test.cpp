// tests/platform/win32/kernel/file_test.cpp (to be written)
