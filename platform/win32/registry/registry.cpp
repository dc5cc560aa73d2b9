// platform/win32/registry/registry.cpp (to be written)
