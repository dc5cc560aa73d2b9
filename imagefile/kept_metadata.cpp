// imagefile/kept_metadata.cpp
//
// Reading a JPEG's Exif and ICC segments and putting them into another JPEG (see the header
// for the layout). Files are read whole: a JPEG that a save wrote is at most the picture's
// compressed size, and the segments before the first scan are a few hundred kilobytes at most.
#include "imagefile/kept_metadata.h"

#include "imagefile/metadata/metadata_reading.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_file_source.h"
#include "platform/win32/kernel/kernel.h"

#include <cstring>

namespace {

constexpr size_t kMaxFileBytes = size_t(1) << 30;

bool ReadWhole(LPCTSTR path, std::string* out)
{
    out->clear();
    HANDLE file
        = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const unsigned long long size = (static_cast<unsigned long long>(high) << 32) | low;
    bool ok = low != INVALID_FILE_SIZE && size <= kMaxFileBytes;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        DWORD got = 0;
        ok = size == 0
            || (ReadFile(file, out->data(), static_cast<DWORD>(size), &got, nullptr)
                && got == size);
    }
    CloseHandle(file);
    return ok;
}

// One segment before the first scan: where it starts and its whole length (marker included).
struct Segment {
    size_t at;
    size_t size;
    BYTE marker;
};

// The segments from SOI up to (not including) the first scan; scanAt: where the scan's marker
// starts. False for data that is no JPEG or breaks off before a scan.
bool SplitSegments(const std::string& d, std::vector<Segment>* out, size_t* scanAt)
{
    out->clear();
    auto byte = [&](size_t i) { return static_cast<BYTE>(d[i]); };
    if (d.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    size_t i = 2;
    while (i + 4 <= d.size()) {
        if (byte(i) != 0xFF)
            return false;
        const BYTE marker = byte(i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {
            *scanAt = i;
            return true;
        }
        const size_t length = (size_t(byte(i + 2)) << 8) | byte(i + 3);
        if (length < 2 || i + 2 + length > d.size())
            return false;
        out->push_back(Segment { i, 2 + length, marker });
        i += 2 + length;
    }
    return false;
}

bool IsExif(const std::string& d, const Segment& s)
{
    return s.marker == 0xE1 && s.size >= 10 && std::memcmp(d.data() + s.at + 4, "Exif\0\0", 6) == 0;
}

// Marker, length, "ICC_PROFILE\0", the segment's number and the count: then its part.
constexpr size_t kIccSegmentHead = 18;

bool IsIcc(const std::string& d, const Segment& s)
{
    return s.marker == 0xE2 && s.size >= 16
        && std::memcmp(d.data() + s.at + 4, "ICC_PROFILE\0", 12) == 0;
}

// The orientation entry of IFD0 (tag 274, SHORT) of a whole Exif segment set to 1, in place.
void SetUpright(std::string& exif)
{
    constexpr size_t kTiff = 10; // marker, length, "Exif\0\0"
    if (exif.size() < kTiff + 8)
        return;
    const auto* t = reinterpret_cast<const BYTE*>(exif.data()) + kTiff;
    const size_t n = exif.size() - kTiff;
    const bool mm = t[0] == 'M' && t[1] == 'M';
    if (!mm && !(t[0] == 'I' && t[1] == 'I'))
        return;
    auto u16 = [&](size_t at) {
        return mm ? DWORD(t[at] << 8 | t[at + 1]) : DWORD(t[at + 1] << 8 | t[at]);
    };
    auto u32 = [&](size_t at) {
        return mm ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at));
    };
    const size_t ifd = u32(4);
    if (ifd + 2 > n)
        return;
    const size_t count = u16(ifd);
    for (size_t e = 0; e < count; ++e) {
        const size_t at = ifd + 2 + 12 * e;
        if (at + 12 > n)
            return;
        if (u16(at) == 274 && u16(at + 2) == 3 && u32(at + 4) == 1) {
            char* value = exif.data() + kTiff + at + 8;
            value[0] = char(mm ? 0 : 1);
            value[1] = char(mm ? 1 : 0);
            return;
        }
    }
}

thread_local const KeptMetadata* t_keptForSave = nullptr;

constexpr size_t kMostSegment = 65533; // a segment's payload with its length bytes: 65535
constexpr size_t kIccHead = 14; // "ICC_PROFILE\0", sequence number, count

std::string SegmentOf(BYTE marker, const std::string& payload)
{
    const size_t length = payload.size() + 2;
    std::string segment = { char(0xFF), char(marker), char(length >> 8), char(length & 0xFF) };
    return segment + payload;
}

// A HEIF or AVIF file's EXIF block and profile as a JPEG's segments hold them; false for a
// file of another kind. A block too large for one segment is left out.
bool ReadContainerMetadata(const std::string& d, KeptMetadata* out)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(d.data());
    const int format = KitSniffFormat(bytes, d.size());
    if (format != KIT_FMT_HEIF && format != KIT_FMT_AVIF)
        return false;
    size_t offset = 0, length = 0;
    if (KitFindContainerExif(bytes, d.size(), &offset, &length) == KIT_SUCCESS
        && length + 6 <= kMostSegment) {
        out->exif = SegmentOf(0xE1, std::string("Exif\0\0", 6) + d.substr(offset, length));
        SetUpright(out->exif);
    }
    const int iccSize = KitReadContainerIcc(bytes, d.size(), nullptr, 0);
    if (iccSize > 0) {
        std::string profile(static_cast<size_t>(iccSize), '\0');
        KitReadContainerIcc(
            bytes, d.size(), reinterpret_cast<BYTE*>(profile.data()), profile.size());
        const size_t chunk = kMostSegment - kIccHead;
        const size_t count = (profile.size() + chunk - 1) / chunk;
        for (size_t i = 0; i < count && count <= 255; ++i)
            out->icc.push_back(SegmentOf(0xE2,
                std::string("ICC_PROFILE\0", 12) + char(i + 1) + char(count)
                    + profile.substr(i * chunk, chunk)));
    }
    return true;
}

// Whether the file is a HEIF or AVIF file, told by its first bytes.
bool LoadsUpright(LPCTSTR path)
{
    HANDLE file
        = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BYTE head[64] = {};
    DWORD got = 0;
    const bool read = ReadFile(file, head, sizeof(head), &got, nullptr) != FALSE;
    CloseHandle(file);
    const int format = read ? KitSniffFormat(head, got) : 0;
    return format == KIT_FMT_HEIF || format == KIT_FMT_AVIF;
}

} // namespace

KeptSaveScope::KeptSaveScope(const KeptMetadata* kept)
    : m_previous(t_keptForSave)
{
    t_keptForSave = kept;
}

KeptSaveScope::KeptSaveScope(const SourceMetadata* source, bool profile)
    : KeptSaveScope(source ? source->Kept() : nullptr)
{
    if (profile && source && !source->Profile().empty())
        m_profileSet
            = KitSetSaveProfile(source->Profile().data(), source->Profile().size()) == KIT_SUCCESS;
}

KeptSaveScope::~KeptSaveScope()
{
    if (m_profileSet)
        KitSetSaveProfile(nullptr, 0);
    t_keptForSave = m_previous;
}

const KeptMetadata* KeptMetadataForSave()
{
    return t_keptForSave;
}

void KeptBlocksForContainer(const KeptMetadata& kept, std::string* exif, std::string* icc)
{
    exif->clear();
    icc->clear();
    if (!kept.exif.empty()) {
        std::string segment = kept.exif;
        if (kept.upright)
            SetUpright(segment);
        *exif = segment.substr(4); // from "Exif\0\0" on
    }
    for (const std::string& part : kept.icc)
        if (part.size() > 4 + kIccHead)
            *icc += part.substr(4 + kIccHead);
}

BOOL ReadKeptMetadata(LPCTSTR source, KeptMetadata* out)
{
    if (!out)
        return FALSE;
    *out = KeptMetadata {};
    std::string d;
    std::vector<Segment> segments;
    size_t scan = 0;
    if (!source || !*source || !ReadWhole(source, &d))
        return FALSE;
    if (!ReadContainerMetadata(d, out)) {
        if (!SplitSegments(d, &segments, &scan))
            return FALSE;
        for (const Segment& s : segments) {
            if (IsExif(d, s) && out->exif.empty())
                out->exif = d.substr(s.at, s.size);
            else if (IsIcc(d, s))
                out->icc.push_back(d.substr(s.at, s.size));
        }
    }
    // While colour management is on, the loaders converted the pixels from this profile to the
    // screen's colours and the kit writes them as sRGB (platform/imaging/kit_file.h): kept,
    // the profile would label sRGB numbers as, say, Display P3, and every program would show
    // them over-saturated. Off, or for a profile the loaders could not use, the pixels are
    // the stored numbers and the profile still describes them.
    std::string profile;
    for (const std::string& segment : out->icc)
        if (segment.size() > kIccSegmentHead)
            profile.append(segment, kIccSegmentHead, std::string::npos);
    if (KitConvertsFromProfile(reinterpret_cast<const BYTE*>(profile.data()), profile.size()))
        out->icc.clear();
    return TRUE;
}

int ApplyKeptMetadata(LPCTSTR target, const KeptMetadata& kept)
{
    if (!target || !*target || kept.IsEmpty())
        return 0;
    std::string d;
    if (!ReadWhole(target, &d))
        return -1;
    std::vector<Segment> segments;
    size_t scan = 0;
    if (!SplitSegments(d, &segments, &scan))
        return 0;

    // SOI, the JFIF/APP0 segments, the kept Exif (else the written one), the kept profile
    // (else the written one), then everything else as written.
    std::string out = d.substr(0, 2);
    for (const Segment& s : segments)
        if (s.marker == 0xE0)
            out += d.substr(s.at, s.size);
    if (!kept.exif.empty()) {
        std::string exif = kept.exif;
        if (kept.upright)
            SetUpright(exif);
        out += exif;
    }
    for (const Segment& s : segments)
        if (IsExif(d, s) && kept.exif.empty())
            out += d.substr(s.at, s.size);
    for (const std::string& icc : kept.icc)
        out += icc;
    for (const Segment& s : segments)
        if (IsIcc(d, s) && kept.icc.empty())
            out += d.substr(s.at, s.size);
    for (const Segment& s : segments)
        if (s.marker != 0xE0 && !IsExif(d, s) && !IsIcc(d, s))
            out += d.substr(s.at, s.size);
    out.append(d, scan, std::string::npos);

    // Beside the target, then renamed over it: a failure leaves the file the kit wrote.
    const std::string temp = std::string(target) + ".kept";
    HANDLE file = CreateFile(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD written = 0;
    bool ok = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr)
        && written == out.size() && FlushFileBuffers(file);
    // The date the save gave the file (a kept original date among them) stays.
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    if (ok && GetFileAttributesEx(target, GetFileExInfoStandard, &attributes))
        ok = SetFileTime(file, nullptr, nullptr, &attributes.ftLastWriteTime) != FALSE;
    CloseHandle(file);
    ok = ok && MoveFileEx(temp.c_str(), target, MOVEFILE_REPLACE_EXISTING);
    if (!ok) {
        DeleteFile(temp.c_str());
        return -1;
    }
    glimmora::os::FlushFolder(target);
    return 1;
}

SourceMetadata::SourceMetadata(LPCTSTR source, BOOL upright)
{
    if (!source || !*source || GetFileAttributes(source) == INVALID_FILE_ATTRIBUTES)
        return;
    // A HEIF or AVIF picture loads upright whatever the orientation option says (the
    // container turns it): its EXIF orientation never goes on with the pixels.
    if (LoadsUpright(source))
        upright = TRUE;
    m_read = SUCCEEDED(ReadImageMetadata(source, static_cast<DWORD>(-1), m_records));
    if (MetaFieldRecord* orientation = m_records.FindById(kMetaOrientation); orientation && upright)
        orientation->data.clear();
    ReadKeptMetadata(source, &m_kept);
    m_kept.upright = upright != FALSE;
    KitReadProfile(source, &m_profile);
    // As ReadKeptMetadata: a profile the loaders converted the pixels from no longer fits them.
    if (KitConvertsFromProfile(m_profile.data(), m_profile.size()))
        m_profile.clear();
}
