// tests/platform/win32/kernel/locale_test.cpp (to be written)
