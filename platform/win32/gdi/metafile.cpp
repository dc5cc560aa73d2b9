// platform/win32/gdi/metafile.cpp
//
// Metafile handles (a copy of the bytes, checked when made) and the two play calls, which
// set up the player's mapping onto the DC and hand the records to their readers.
#include "platform/win32/gdi/internal/gdi_internal.h"
#include "platform/win32/gdi/internal/metafile_player.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace glimmora::gdi {

namespace {

// Larger files are refused: a drawing is kilobytes to a few megabytes.
constexpr size_t kMaxMetafileBytes = size_t(64) << 20;

// Keeps metafile bytes behind handles and plays them onto a DC. Bytes come from a file or a
// caller's buffer, pass a header check in MakeEnhanced or MakeWindows, and are then owned by a
// Metafile object in the handle table. Both kinds share this one type, so Find also compares the
// object type before a handle is used or removed. Playing works out a mapping, gives it to a
// MetafilePlayer and passes the complete bytes to the record reader for that kind.
struct Metafile final : GdiObject {
    explicit Metafile(DWORD type)
        : GdiObject(type)
    {
    }
    std::vector<BYTE> bytes;
    size_t recordsAt = 0; // Windows metafiles: after the placeable header
    bool placeable = false;
    RECT box {}; // placeable: the box, in logical units
    UINT unitsPerInch = 0;
};

bool ReadWholeFile(LPCSTR path, std::vector<BYTE>* out)
{
    if (!path || !*path)
        return false;
    HANDLE file
        = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size {};
    // The size is bounded before memory is taken for it, which also keeps the cast to DWORD below
    // exact.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0
        && size.QuadPart <= LONGLONG(kMaxMetafileBytes);
    if (ok) {
        out->resize(size_t(size.QuadPart));
        DWORD got = 0;
        // A short read counts as failure, so out holds the complete file whenever true is
        // returned.
        ok = ReadFile(file, out->data(), DWORD(out->size()), &got, nullptr) && got == out->size();
    }
    CloseHandle(file);
    return ok;
}

std::shared_ptr<Metafile> Find(const void* h, DWORD type)
{
    auto object = LookupAs<Metafile>(h);
    // LookupAs cannot tell an enhanced metafile from a Windows one, as both are Metafile objects;
    // the type test does.
    return object && object->type == type ? object : nullptr;
}

HENHMETAFILE MakeEnhanced(std::vector<BYTE> bytes)
{
    // No header is wanted back here: the call only validates, and later users read the header
    // again from the stored bytes.
    if (!ReadEnhancedHeader(bytes.data(), bytes.size(), nullptr)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto object = std::make_shared<Metafile>(OBJ_ENHMETAFILE);
    object->bytes = std::move(bytes);
    return reinterpret_cast<HENHMETAFILE>(InsertObject(std::move(object)));
}

HMETAFILE MakeWindows(std::vector<BYTE> bytes)
{
    // Made before the check because the header reader fills its fields directly; on failure it is
    // simply dropped without ever getting a handle.
    auto object = std::make_shared<Metafile>(OBJ_METAFILE);
    if (!ReadWindowsHeader(
            bytes.data(), bytes.size(), &object->recordsAt, &object->box, &object->unitsPerInch)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The placeable header takes 22 bytes and the standard one 18, so records starting at 40 mean
    // that both are present.
    object->placeable = object->recordsAt == 22 + 18;
    object->bytes = std::move(bytes);
    return reinterpret_cast<HMETAFILE>(InsertObject(std::move(object)));
}

} // namespace

bool GetPlaceableMetaFileBox(HMETAFILE hmf, RECT* box, UINT* unitsPerInch)
{
    auto object = Find(hmf, OBJ_METAFILE);
    // On false, neither output is touched.
    if (!object || !object->placeable)
        return false;
    if (box)
        *box = object->box;
    if (unitsPerInch)
        *unitsPerInch = object->unitsPerInch;
    return true;
}

} // namespace glimmora::gdi

using namespace glimmora::gdi;

HENHMETAFILE GetEnhMetaFile(LPCSTR lpName)
{
    std::vector<BYTE> bytes;
    // Every failure to read, an empty or oversized file included, is reported with this one error.
    if (!ReadWholeFile(lpName, &bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return MakeEnhanced(std::move(bytes));
}

HENHMETAFILE SetEnhMetaFileBits(UINT nSize, const BYTE* pb)
{
    if (!pb || nSize == 0 || nSize > kMaxMetafileBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The bytes are copied, so the caller may free its buffer afterwards.
    return MakeEnhanced(std::vector<BYTE>(pb, pb + nSize));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT nSize, ENHMETAHEADER* lpEnhMetaHeader)
{
    auto object = Find(hemf, OBJ_ENHMETAFILE);
    ENHMETAHEADER header;
    // The handle is checked before the null record, so a bad handle gives 0 even when only the
    // size is asked for.
    if (!object || !ReadEnhancedHeader(object->bytes.data(), object->bytes.size(), &header))
        return 0;
    if (!lpEnhMetaHeader)
        return sizeof(header);
    // A smaller buffer gets just the leading fields: nSize 40 copies the first 40 of the 88 bytes.
    const UINT n = std::min<UINT>(nSize, sizeof(header));
    std::memcpy(lpEnhMetaHeader, &header, n);
    return n;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hmf, const RECT* lprect)
{
    auto object = Find(hmf, OBJ_ENHMETAFILE);
    ENHMETAHEADER header;
    if (!object || !lprect
        || !ReadEnhancedHeader(object->bytes.data(), object->bytes.size(), &header)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The frame (hundredths of a millimetre) in the reference device's units, stretched onto
    // the rectangle. A header without a usable device or frame falls back on the bounds.
    double perMmX = 96 / 25.4, perMmY = 96 / 25.4;
    if (header.szlDevice.cx > 0 && header.szlDevice.cy > 0 && header.szlMillimeters.cx > 0
        && header.szlMillimeters.cy > 0) {
        // A device 1920 pixels and 480 mm wide gives 4 units per mm; a frame from 0 to 10000
        // hundredths of a millimetre is then 100 mm, or 400 units.
        perMmX = double(header.szlDevice.cx) / header.szlMillimeters.cx;
        perMmY = double(header.szlDevice.cy) / header.szlMillimeters.cy;
    }
    double left = header.rclFrame.left * perMmX / 100, top = header.rclFrame.top * perMmY / 100;
    // One side is made a double before subtracting, so extreme frame values cannot overflow a
    // LONG.
    double width = (header.rclFrame.right - double(header.rclFrame.left)) * perMmX / 100;
    double height = (header.rclFrame.bottom - double(header.rclFrame.top)) * perMmY / 100;
    if (!(width > 0) || !(height > 0)) {
        left = header.rclBounds.left, top = header.rclBounds.top;
        // The bounds include their last pixel, hence the 1: 0 to 99 is 100 units wide.
        width = header.rclBounds.right - double(header.rclBounds.left) + 1;
        height = header.rclBounds.bottom - double(header.rclBounds.top) + 1;
    }
    if (!(width > 0) || !(height > 0))
        return FALSE;
    Affine toDc;
    // Scale first, then shift so that the picture's corner lands on the rectangle's. 400 units
    // from left 0 onto 50-250 give a = 200 / 400 = 0.5 and e = 50, so unit 400 arrives at 250. A
    // reversed rectangle gives a negative scale and mirrors the picture.
    toDc.a = (lprect->right - double(lprect->left)) / width;
    toDc.d = (lprect->bottom - double(lprect->top)) / height;
    toDc.e = lprect->left - left * toDc.a;
    toDc.f = lprect->top - top * toDc.d;
    MetafilePlayer player(hdc, header.nHandles, toDc, perMmX, perMmY);
    if (!player.Ready()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return PlayEnhancedRecords(player, object->bytes.data(), object->bytes.size()) ? TRUE : FALSE;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hmf)
{
    // Find comes first so that a handle of another kind is refused instead of removed.
    return Find(hmf, OBJ_ENHMETAFILE) && RemoveObject(hmf) ? TRUE : FALSE;
}

HMETAFILE GetMetaFile(LPCSTR lpName)
{
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(lpName, &bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return MakeWindows(std::move(bytes));
}

HMETAFILE SetMetaFileBitsEx(UINT cbBuffer, const BYTE* lpData)
{
    if (!lpData || cbBuffer == 0 || cbBuffer > kMaxMetafileBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return MakeWindows(std::vector<BYTE>(lpData, lpData + cbBuffer));
}

namespace glimmora::gdi {

namespace {

BOOL PlayWindows(HDC hdc, const Metafile& object, const RECT* rect)
{
    // The records' device units are the DC's logical units; the objects a Windows metafile
    // makes are numbered by its header's object count.
    const BYTE* h = object.bytes.data() + object.recordsAt - 18;
    // Put together from single bytes, low byte first, as the header may lie at any alignment:
    // 0x05, 0x01 reads as 0x0105, or 261.
    const WORD objects = WORD(h[10] | h[11] << 8);
    // A header that counts no objects still gets a table of one slot. The transform is the
    // identity, since the DC's own mapping applies.
    MetafilePlayer player(hdc, std::max<size_t>(objects, 1), Affine {}, 96 / 25.4, 96 / 25.4);
    if (!player.Ready()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // rect is null when called from PlayMetaFile. A box without width or height would make a zero
    // window extent, so it is left unmapped.
    if (rect && object.placeable && object.box.right != object.box.left
        && object.box.bottom != object.box.top) {
        // The mode is set first because, by GDI's rules, extents have no effect in the fixed
        // mapping modes. A box 1000 wide on a rect 200 wide then puts 5 logical units on each unit
        // of the DC. Records played afterwards can still change this mapping.
        player.SetMapMode(MM_ANISOTROPIC);
        player.SetWindowOrg(object.box.left, object.box.top);
        player.SetWindowExt(object.box.right - object.box.left, object.box.bottom - object.box.top);
        player.SetViewportOrg(rect->left, rect->top);
        player.SetViewportExt(rect->right - rect->left, rect->bottom - rect->top);
    }
    return PlayWindowsRecords(player, object.bytes.data(), object.bytes.size()) ? TRUE : FALSE;
}

} // namespace

BOOL PlayMetaFileInRect(HDC hdc, HMETAFILE hmf, const RECT* rect)
{
    auto object = Find(hmf, OBJ_METAFILE);
    if (!object || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return PlayWindows(hdc, *object, rect);
}

} // namespace glimmora::gdi

BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf)
{
    auto object = Find(hmf, OBJ_METAFILE);
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The null rect leaves the mapping to the DC and to the records themselves.
    return PlayWindows(hdc, *object, nullptr);
}

BOOL DeleteMetaFile(HMETAFILE hmf)
{
    return Find(hmf, OBJ_METAFILE) && RemoveObject(hmf) ? TRUE : FALSE;
}
