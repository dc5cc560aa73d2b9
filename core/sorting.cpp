// core/sorting.cpp (to be written)
