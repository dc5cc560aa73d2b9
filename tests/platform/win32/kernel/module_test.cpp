// tests/platform/win32/kernel/module_test.cpp (to be written)
