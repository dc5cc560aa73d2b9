// core/start_entry.cpp
//
// kdxStartCorvan: keeps the application to one instance per user, loads the settings, records
// where the library lives and saves the settings again when the application ends. The master
// frame, the request hand-over to a running instance and the message loop arrive with the
// window layer; until then a first instance ends as soon as its settings are saved.
#include "core/start_entry.h"

#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

namespace {

const char kInstanceEventName[] = "CorvaWorldWideEvent";

void CriticalError(const char* text)
{
    MessageBox(nullptr, text, "Glimmora", MB_OK | MB_ICONSTOP);
}

} // namespace

BOOL LoadAllSettings()
{
    LoadOptions();
    return TRUE;
}

void SaveAllSettings()
{
    SaveOptions();
}

extern "C" int kdxStartCorvan(const char* commandLine)
{
    (void)commandLine;
    HANDLE instance = CreateEvent(nullptr, FALSE, FALSE, kInstanceEventName);
    if (!instance) {
        CriticalError("Critical error: -2");
        return -2;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another instance runs; handing it the request needs its master window.
        CloseHandle(instance);
        return 0;
    }

    LoadAllSettings();
    WriteSettingString("General", "Path", GetLibraryFolder());
    SaveAllSettings();
    CloseHandle(instance);
    return 0;
}
