// platform/afx/cstring.cpp (to be written)
