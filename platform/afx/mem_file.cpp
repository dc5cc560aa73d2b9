// platform/afx/mem_file.cpp (to be written)
