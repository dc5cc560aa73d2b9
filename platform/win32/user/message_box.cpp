// platform/win32/user/message_box.cpp (to be written)
