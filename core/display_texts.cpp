// core/display_texts.cpp (to be written)
