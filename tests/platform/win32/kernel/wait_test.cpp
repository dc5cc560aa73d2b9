// tests/platform/win32/kernel/wait_test.cpp (to be written)
