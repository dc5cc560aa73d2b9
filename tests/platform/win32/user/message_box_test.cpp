// tests/platform/win32/user/message_box_test.cpp (to be written)
