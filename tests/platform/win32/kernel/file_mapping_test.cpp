// tests/platform/win32/kernel/file_mapping_test.cpp (to be written)
