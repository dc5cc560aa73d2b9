// core/settings.cpp (to be written)
