// tests/platform/win32/kernel/thread_test.cpp (to be written)
