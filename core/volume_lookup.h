// core/volume_lookup.h
//
// GetRemovableVolumeInfo for many paths in a row (the files of one Add Files run). The
// function reads the mount table and looks at the volume again for every path, a few dozen
// system calls each time; the lookup reads the table at the first path and asks once per
// volume the table lists. The table as the first path found it stands for the whole run: a
// disk plugged in or taken out meanwhile is seen by the next lookup.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <vector>

class CRemovableVolumeLookup {
public:
    // What GetRemovableVolumeInfo answers for the path.
    BOOL GetRemovableVolumeInfo(LPCTSTR path, DWORD* serial, CString* label);

private:
    struct Volume {
        bool known = false; // asked about
        BOOL removable = FALSE;
        DWORD serial = 0;
        CString label;
    };
    bool m_tableRead = false;
    std::vector<glimmora::MountEntry> m_table;
    std::vector<Volume> m_volumes; // by row of m_table
};
