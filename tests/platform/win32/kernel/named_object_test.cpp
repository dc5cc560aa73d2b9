// tests/platform/win32/kernel/named_object_test.cpp (to be written)
