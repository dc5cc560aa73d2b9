// tests/platform/afx/file_test.cpp (to be written)
