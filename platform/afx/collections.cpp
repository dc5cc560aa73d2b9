// platform/afx/collections.cpp (to be written)
