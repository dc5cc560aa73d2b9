// tests/platform/win32/kernel/file_time_test.cpp (to be written)
