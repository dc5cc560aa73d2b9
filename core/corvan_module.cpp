// core/corvan_module.cpp (to be written)
