// storage/kdstg_module.cpp
//
// libKdStg.so, the storage library deliverable, is the storage folder's static library
// linked whole so that its three exported functions stay in the module; this file only gives
// the shared-library target a source of its own.
