// tests/platform/afx/object_test.cpp (to be written)
