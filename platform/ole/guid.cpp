// platform/ole/guid.cpp (to be written)
