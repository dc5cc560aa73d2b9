// tests/platform/ole/stream_test.cpp (to be written)
