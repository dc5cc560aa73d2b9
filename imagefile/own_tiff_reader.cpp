// imagefile/own_tiff_reader.cpp
//
// Samples per pixel (277) and photometric interpretation (262) decide; each is read as one
// unsigned value whatever integer type the file gives it.
#include "imagefile/own_tiff_reader.h"

#include "imagefile/kit_page.h"

#include <cstring>

namespace {

// One unsigned value of a single-valued tag of type byte, short or long (signed or not).
bool ReadSingleTagValue(LPCTSTR path, WORD tag, const KitLoadOptions& options, DWORD* value)
{
    WORD type = 0;
    DWORD count = 0;
    BYTE buffer[8] = {};
    const int length = KitReadTag(path, tag, &type, &count, buffer, sizeof(buffer), &options);
    if (length <= 0 || count != 1)
        return false;
    switch (type) {
    case 1: // BYTE
    case 6: // SBYTE
        *value = buffer[0];
        return true;
    case 3: // SHORT
    case 8: { // SSHORT
        WORD v;
        std::memcpy(&v, buffer, sizeof(v));
        *value = v;
        return true;
    }
    case 4: // LONG
    case 9: { // SLONG
        DWORD v;
        std::memcpy(&v, buffer, sizeof(v));
        *value = v;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

BOOL NeedsOwnTiffReader(LPCTSTR path, DWORD format, DWORD bits)
{
    if ((format != 3 && format != 96) || bits != 16 || !path)
        return FALSE;
    const KitLoadOptions options = CurrentKitLoadOptions();
    DWORD samples = 0;
    if (!ReadSingleTagValue(path, 277, options, &samples) || (samples != 1 && samples != 2))
        return FALSE;
    DWORD photometric = 0;
    if (!ReadSingleTagValue(path, 262, options, &photometric))
        return FALSE;
    return photometric == 0 || photometric == 1;
}

BOOL NeedsOwnTiffReaderPage(LPCTSTR path, DWORD format, DWORD bits, int page)
{
    KitPageScope scope(page == 0 ? 1 : page);
    return NeedsOwnTiffReader(path, format, bits);
}
