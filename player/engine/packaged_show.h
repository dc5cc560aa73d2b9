// player/engine/packaged_show.h
//
// The packaged-show record: 24 bytes in the player program's read-only data, an 8-byte
// marker followed by {u32 packaged flag, u32 container offset, u64 settings id}, all zero in
// the shipped player. Making a player copy appends a show's container to the program file
// and fills in the record behind the first marker of the file; the player finds that same
// record in its own file and opens the container at the offset read-only.
//
//   offset  size  field
//   0       8     marker C7 92 E5 B5 ED 07 1A F3
//   8       4     packaged flag (any non-zero value: a show is attached)
//   12      4     container offset (the length of the player program itself)
//   16      8     settings id (the show's "created" time; not read by the player)
//
// The record is outside data once a copy has been made: a flag with an offset that does not
// point behind the record and inside the file is refused, never followed.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <string>

inline constexpr DWORD kPackagedShowRecordSize = 24;

enum class PackagedShowState {
    NotPackaged, // no marker, or a marker with flag 0
    Packaged, // flag set and an offset that lies behind the record, inside the file
    Damaged, // flag set but the offset points outside the file or into the program's record
    Unreadable, // the program file cannot be read
};

struct PackagedShowInfo {
    PackagedShowState state = PackagedShowState::NotPackaged;
    DWORD flag = 0;
    DWORD containerOffset = 0;
    ULONGLONG settingsId = 0;
    ULONGLONG recordOffset = 0; // where the record (its marker) lies in the file
    ULONGLONG fileSize = 0;
    std::string message; // why a Damaged or Unreadable record was refused
};

// The record of a program file: the first marker in the file and the 16 bytes behind it.
// Reads the file in blocks; never loads it whole.
PackagedShowInfo ReadPackagedShowRecord(LPCSTR programPath);

// The same over bytes in memory (length: the whole file's bytes held).
PackagedShowInfo ParsePackagedShowRecord(const BYTE* data, size_t length);

// The running program's record, read once from its own file. With offset not null the
// container offset is stored through it (0 when not packaged). The result is the packaged
// flag as a Boolean: TRUE only for a record that may be followed (state Packaged).
DWORD GetPackagedShowInfo(DWORD* offset);
// The running program's whole record, as GetPackagedShowInfo read it.
const PackagedShowInfo& GetOwnPackagedShowInfo();
// The running program's own file.
std::string GetOwnProgramPath();
