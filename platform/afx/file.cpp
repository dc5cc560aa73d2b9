// platform/afx/file.cpp (to be written)
