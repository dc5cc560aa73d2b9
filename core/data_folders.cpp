// core/data_folders.cpp
#include "core/data_folders.h"

#include "core/file_functions.h"
#include "core/path_functions.h"
#include "platform/win32/kernel/kernel.h"

namespace {

// Each getter passes a fixed folder name to DataSubfolder, which joins it to the data home and has
// the folders created on every call. The outcome of the creation is not looked at, so a returned
// path may not exist.
CString DataSubfolder(LPCTSTR name)
{
    const CString path = CombinePath(glimmora::DataHome().c_str(), name);
    CreateFolderPath(nullptr, path, FALSE, TRUE);
    return path;
}

} // namespace

CString GetDataFolder()
{
    return DataSubfolder("Data");
}
CString GetConfigFolder()
{
    return DataSubfolder("Config");
}
CString GetBackupFolder()
{
    return DataSubfolder("Backup");
}
CString GetAlbumsFolder()
{
    return DataSubfolder("Albums");
}
CString GetOutputFolder()
{
    return DataSubfolder("Output");
}
CString GetClipartFolder()
{
    return DataSubfolder("Clipart");
}
CString GetWpcFolder()
{
    return DataSubfolder("WPC");
}
