// corvan/corvan_module.cpp
//
// libCorvan.so, the main library, is assembled from the product's static libraries (the
// core folder is linked whole so that its exported kdx* entry points stay in the module);
// this file only gives the shared-library target a source of its own.
