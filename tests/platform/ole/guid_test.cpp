// tests/platform/ole/guid_test.cpp (to be written)
