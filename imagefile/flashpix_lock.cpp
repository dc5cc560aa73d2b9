// imagefile/flashpix_lock.cpp
//
// One recursive mutex; it is never held together with another lock.
#include "imagefile/flashpix_lock.h"

#include "imagefile/file_extension.h"

#include <mutex>

namespace {

std::recursive_mutex& TheFlashPixLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

BOOL IsFlashPixCode(DWORD code)
{
    return code >= 80 && code <= 83;
}

int EnterFlashPixLock(DWORD code)
{
    if (!IsFlashPixCode(code))
        return 0;
    TheFlashPixLock().lock();
    return 1;
}

int LeaveFlashPixLock(DWORD code)
{
    if (!IsFlashPixCode(code))
        return 0;
    TheFlashPixLock().unlock();
    return 1;
}

BOOL IsFpxFile(LPCTSTR path)
{
    return HasExtension(path, ".fpx");
}
