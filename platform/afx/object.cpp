// platform/afx/object.cpp (to be written)
