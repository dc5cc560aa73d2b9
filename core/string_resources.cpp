// core/string_resources.cpp (to be written)
