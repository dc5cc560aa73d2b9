// core/color_pairs.cpp (to be written)
