// core/data_folders.h
//
// The program's data folders, asked for by name: Data (the mosaic map, mosaic files, saved
// searches, the album list, field templates), Config (slideshow profiles and colour pairs,
// the parking album), Backup, Albums (where new albums go), Output, Clipart and WPC. They
// live below the data home of the runtime (glimmora::DataHome(): $GLIMMORA_HOME/data or
// ~/.local/share/glimmora), not beside the library as on the original platform. Each
// function creates every missing folder of its path first, without asking; when one cannot
// be created the user is told (string 59502) and the path is returned all the same.
#pragma once

#include "platform/afx/cstring.h"

CString GetDataFolder();
CString GetConfigFolder();
CString GetBackupFolder();
CString GetAlbumsFolder();
CString GetOutputFolder();
CString GetClipartFolder();
CString GetWpcFolder();
