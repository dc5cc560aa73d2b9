// tests/core/display_texts_test.cpp (to be written)
