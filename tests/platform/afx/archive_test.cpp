// tests/platform/afx/archive_test.cpp (to be written)
