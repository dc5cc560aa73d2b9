// platform/ole/hglobal_stream.cpp (to be written)
