// platform/afx/archive.cpp (to be written)
