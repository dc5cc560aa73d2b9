// tests/platform/afx/collections_test.cpp (to be written)
