// platform/afx/exceptions.cpp (to be written)
