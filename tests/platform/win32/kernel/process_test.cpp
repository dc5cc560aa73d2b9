// tests/platform/win32/kernel/process_test.cpp (to be written)
