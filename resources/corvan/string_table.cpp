// resources/corvan/string_table.cpp (to be written)
