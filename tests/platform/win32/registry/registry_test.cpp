// tests/platform/win32/registry/registry_test.cpp (to be written)
