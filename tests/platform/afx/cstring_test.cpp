// tests/platform/afx/cstring_test.cpp (to be written)
