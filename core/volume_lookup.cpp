// core/volume_lookup.cpp
//
// The lookup finds a path's row of the mount table as the kernel layer does, and asks
// GetRemovableVolumeInfo about the first path of each row: every path a row holds has that
// row's volume, and so the same answer.
#include "core/volume_lookup.h"

#include "core/volume_functions.h"

#include <string>

namespace {

// The row whose mount point is the longest component-wise prefix of an absolute path, the
// later of equal ones (mounted over the earlier), as FindMountForPath picks it; -1 for none.
long RowHolding(const std::vector<glimmora::MountEntry>& table, const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return -1;
    long best = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string& mp = table[i].mount_point;
        const bool holds = mp == "/"
            || (path.compare(0, mp.size(), mp) == 0
                && (path.size() == mp.size() || path[mp.size()] == '/'));
        if (holds && (best < 0 || mp.size() >= table[static_cast<size_t>(best)].mount_point.size()))
            best = static_cast<long>(i);
    }
    return best;
}

} // namespace

BOOL CRemovableVolumeLookup::GetRemovableVolumeInfo(LPCTSTR path, DWORD* serial, CString* label)
{
    if (!m_tableRead) {
        m_table = glimmora::ReadMountTable();
        m_volumes.assign(m_table.size(), Volume());
        m_tableRead = true;
    }
    const long row = path ? RowHolding(m_table, path) : -1;
    if (row < 0)
        return ::GetRemovableVolumeInfo(path, serial, label);
    Volume& volume = m_volumes[static_cast<size_t>(row)];
    if (!volume.known) {
        volume.removable = ::GetRemovableVolumeInfo(path, &volume.serial, &volume.label);
        volume.known = true;
    }
    if (!volume.removable)
        return FALSE;
    if (serial)
        *serial = volume.serial;
    if (label)
        *label = volume.label;
    return TRUE;
}
