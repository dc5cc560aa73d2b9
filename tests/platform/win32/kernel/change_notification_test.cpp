// tests/platform/win32/kernel/change_notification_test.cpp (to be written)
