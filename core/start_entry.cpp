// core/start_entry.cpp (to be written)
