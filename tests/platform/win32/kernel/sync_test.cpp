// tests/platform/win32/kernel/sync_test.cpp (to be written)
