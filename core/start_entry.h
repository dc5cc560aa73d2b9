// core/start_entry.h
//
// The main library's start entry point and the loading and saving of every persistent
// setting around the application's lifetime.
#pragma once

#include "platform/win32/kernel/win_base.h"

extern "C" int kdxStartCorvan(const char* commandLine);

BOOL LoadAllSettings();
void SaveAllSettings();
