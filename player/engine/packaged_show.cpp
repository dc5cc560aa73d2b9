// player/engine/packaged_show.cpp
//
// The program's own packaged-show record and the reader that finds it in a program file.
// The marker's bytes exist once in the program: in the record itself, as the copy's maker
// fills in the record behind the first marker of the file. The reader knows the marker only
// as its complement and makes it at run time, so no second copy of it is compiled in; and it
// can tell a damaged record in its own image from the genuine one.
#include "player/engine/packaged_show.h"

#include "platform/win32/kernel/byte_order.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The record. volatile: every read comes from the program's image, never a value the
// compiler folded from the zeros below; "used" keeps it in a build that reads it rarely.
__attribute__((used, aligned(4))) const volatile BYTE g_packagedShowRecord[kPackagedShowRecordSize]
    = { 0xC7, 0x92, 0xE5, 0xB5, 0xED, 0x07, 0x1A, 0xF3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0 };

// The marker's complement (never the marker itself, see above).
constexpr BYTE kMarkerComplement[8] = { 0x38, 0x6D, 0x1A, 0x4A, 0x12, 0xF8, 0xE5, 0x0C };

void Marker(BYTE (&marker)[8])
{
    // volatile: the compiler must not fold the complement back into the marker's bytes.
    const volatile BYTE* complement = kMarkerComplement;
    for (int i = 0; i < 8; ++i)
        marker[i] = static_cast<BYTE>(~complement[i]);
}

// Fills info from the 16 bytes behind a marker found at recordOffset in a file of fileSize.
void Decode(const BYTE* fields, ULONGLONG recordOffset, ULONGLONG fileSize, PackagedShowInfo& info)
{
    info.recordOffset = recordOffset;
    info.fileSize = fileSize;
    info.flag = byte_order::LoadLE32(fields);
    info.containerOffset = byte_order::LoadLE32(fields + 4);
    info.settingsId = byte_order::LoadLE32(fields + 8)
        | (static_cast<ULONGLONG>(byte_order::LoadLE32(fields + 12)) << 32);
    if (info.flag == 0) {
        info.state = PackagedShowState::NotPackaged;
        return;
    }
    // The container follows the whole program, so it begins behind the record and leaves
    // room for at least a storage header inside the file.
    const ULONGLONG recordEnd = recordOffset + kPackagedShowRecordSize;
    if (info.containerOffset < recordEnd || info.containerOffset >= fileSize) {
        info.state = PackagedShowState::Damaged;
        info.message = "the packaged-show record points outside the program file (offset "
            + std::to_string(info.containerOffset) + ", file size " + std::to_string(fileSize)
            + ")";
        return;
    }
    info.state = PackagedShowState::Packaged;
}

} // namespace

PackagedShowInfo ParsePackagedShowRecord(const BYTE* data, size_t length)
{
    PackagedShowInfo info;
    info.fileSize = length;
    BYTE marker[8];
    Marker(marker);
    if (!data || length < kPackagedShowRecordSize)
        return info;
    for (size_t at = 0; at + kPackagedShowRecordSize <= length; ++at) {
        if (data[at] == marker[0] && std::memcmp(data + at, marker, 8) == 0) {
            Decode(data + at + 8, at, length, info);
            return info;
        }
    }
    return info;
}

PackagedShowInfo ReadPackagedShowRecord(LPCSTR programPath)
{
    PackagedShowInfo info;
    HANDLE file = CreateFile(programPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        info.state = PackagedShowState::Unreadable;
        info.message = std::string("the program file cannot be read: ")
            + (programPath ? programPath : "(none)");
        return info;
    }
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
        CloseHandle(file);
        info.state = PackagedShowState::Unreadable;
        info.message = "the size of the program file cannot be read";
        return info;
    }
    info.fileSize = static_cast<ULONGLONG>(size.QuadPart);
    BYTE marker[8];
    Marker(marker);

    // Blocks overlap by the record's length less one, so a record across a block edge is
    // seen whole in the next block.
    constexpr size_t kBlock = 1u << 16;
    constexpr size_t kKeep = kPackagedShowRecordSize - 1;
    std::vector<BYTE> buffer(kBlock + kKeep);
    size_t held = 0;
    ULONGLONG bufferStart = 0; // file offset of buffer[0]
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer.data() + held, static_cast<DWORD>(kBlock), &read, nullptr)) {
            info.state = PackagedShowState::Unreadable;
            info.message = "the program file cannot be read";
            break;
        }
        held += read;
        const bool last = read == 0;
        for (size_t at = 0; at + kPackagedShowRecordSize <= held; ++at) {
            if (buffer[at] == marker[0] && std::memcmp(buffer.data() + at, marker, 8) == 0) {
                Decode(buffer.data() + at + 8, bufferStart + at, info.fileSize, info);
                CloseHandle(file);
                return info;
            }
        }
        if (last)
            break;
        if (held > kKeep) {
            std::memmove(buffer.data(), buffer.data() + held - kKeep, kKeep);
            bufferStart += held - kKeep;
            held = kKeep;
        }
    }
    CloseHandle(file);
    return info;
}

std::string GetOwnProgramPath()
{
    char path[4096] = {};
    const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return std::string();
    return std::string(path, n);
}

const PackagedShowInfo& GetOwnPackagedShowInfo()
{
    static std::once_flag once;
    static PackagedShowInfo info;
    std::call_once(once, [] {
        // The program's image carries the record too; a zero flag there (the shipped player)
        // spares reading the file at each start.
        DWORD flag = 0;
        for (int i = 0; i < 4; ++i)
            flag |= static_cast<DWORD>(g_packagedShowRecord[8 + i]) << (8 * i);
        if (flag == 0)
            return;
        BYTE marker[8];
        Marker(marker);
        for (int i = 0; i < 8; ++i) {
            if (g_packagedShowRecord[i] != marker[i]) {
                info.state = PackagedShowState::Damaged;
                info.flag = flag;
                info.message = "the record that says where the attached show begins is damaged";
                return;
            }
        }
        info = ReadPackagedShowRecord(GetOwnProgramPath().c_str());
        if (info.state == PackagedShowState::NotPackaged) {
            // The image says packaged, its file does not: the file was changed under us.
            info.state = PackagedShowState::Damaged;
            info.message = "the program file no longer holds its packaged-show record";
        }
    });
    return info;
}

DWORD GetPackagedShowInfo(DWORD* offset)
{
    const PackagedShowInfo& info = GetOwnPackagedShowInfo();
    const bool packaged = info.state == PackagedShowState::Packaged;
    if (offset)
        *offset = packaged ? info.containerOffset : 0;
    return packaged ? TRUE : FALSE;
}
