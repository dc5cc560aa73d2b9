// platform/ole/unknown.cpp (to be written)
