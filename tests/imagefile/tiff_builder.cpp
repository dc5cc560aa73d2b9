// tests/imagefile/tiff_builder.cpp
//
// TIFF structures made by code for the metadata tests.
#include "tests/imagefile/tiff_builder.h"

#include "tests/imagefile/image_fixtures.h"
#include "tests/support/temp_home.h"

namespace glimmora::test {

// Writes the high byte first when m_mm is set: 0x1234 gives 12 34, otherwise 34 12. Entries are
// encoded when they are made, so m_mm must not change between making them and Build.
std::string TiffBuilder::U16(WORD v) const
{
    std::string s(2, '\0');
    s[0] = char(m_mm ? v >> 8 : v);
    s[1] = char(m_mm ? v : v >> 8);
    return s;
}

std::string TiffBuilder::U32(DWORD v) const
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char(v >> (m_mm ? 24 - 8 * i : 8 * i));
    return s;
}

// The count is in values, not bytes: two shorts give count 2 and 4 bytes, which still fit in the
// entry.
TiffEntry TiffBuilder::Short(WORD tag, std::vector<WORD> values) const
{
    TiffEntry e { tag, 3, DWORD(values.size()), "" };
    for (WORD v : values)
        e.value += U16(v);
    return e;
}

TiffEntry TiffBuilder::Long(WORD tag, std::vector<DWORD> values) const
{
    TiffEntry e { tag, 4, DWORD(values.size()), "" };
    for (DWORD v : values)
        e.value += U32(v);
    return e;
}

// Its eight bytes never fit in the entry, so Build puts them in the data area.
TiffEntry TiffBuilder::Rational(WORD tag, DWORD num, DWORD den, WORD type) const
{
    return { tag, type, 1, U32(num) + U32(den) };
}

// The count includes the closing NUL: "abc" counts 4.
TiffEntry TiffBuilder::Ascii(WORD tag, const std::string& text) const
{
    return { tag, 2, DWORD(text.size() + 1), text + std::string(1, '\0') };
}

TiffEntry TiffBuilder::Undefined(WORD tag, const std::string& bytes) const
{
    return { tag, 7, DWORD(bytes.size()), bytes };
}

// Keeps an index into ifds, since offsets are known only in Build; the index must be valid by
// then.
TiffEntry TiffBuilder::Pointer(WORD tag, int ifd) const
{
    TiffEntry e { tag, 4, 1, "" };
    e.subIfd = ifd;
    return e;
}

// Fixes every directory's offset first, so pointers may refer forwards. Directories of 1 and 2
// entries start at 8 and 26, and the data at 56.
std::string TiffBuilder::Build() const
{
    std::vector<DWORD> at(ifds.size());
    DWORD offset = 8;
    for (size_t i = 0; i < ifds.size(); ++i) {
        at[i] = offset;
        offset += DWORD(2 + 12 * ifds[i].entries.size() + 4);
    }
    std::string out = (m_mm ? "MM" : "II") + U16(42) + U32(8);
    std::string data;
    for (size_t i = 0; i < ifds.size(); ++i) {
        out += U16(WORD(ifds[i].entries.size()));
        for (const TiffEntry& e : ifds[i].entries) {
            out += U16(e.tag) + U16(e.type) + U32(e.count);
            // Must be tested first: a pointer's value is empty too and would otherwise be written
            // as rawValue.
            if (e.subIfd >= 0) {
                out += U32(at[e.subIfd]);
            } else if (e.value.empty()) {
                out += U32(e.rawValue);
            } else if (e.value.size() <= 4) {
                // Short values sit at the start of the field in either byte order, with zeros
                // after them.
                std::string field = e.value;
                field.resize(4, '\0');
                out += field;
            } else {
                out += U32(DWORD(offset + data.size()));
                data += e.value;
                // Keeps the next value on an even offset, as TIFF requires; the entry's count
                // leaves the padding out.
                if (data.size() % 2)
                    data += '\0';
            }
        }
        out += U32(ifds[i].next >= 0 ? at[ifds[i].next] : 0);
    }
    return out + data;
}

// Places before, then the Exif segment, right after the two-byte start marker. The big-endian
// length counts its own two bytes, so tiff may hold at most 65535 - 2 - 6 = 65527 bytes.
std::string InsertExifSegment(
    const std::string& jpeg, const std::string& tiff, const std::string& before)
{
    // The explicit 6 keeps the two NULs, at which the literal would otherwise end.
    std::string payload = std::string("Exif\0\0", 6) + tiff;
    size_t length = payload.size() + 2;
    std::string segment = "\xFF\xE1";
    segment += char(length >> 8);
    segment += char(length);
    return jpeg.substr(0, 2) + before + segment + payload + jpeg.substr(2);
}

// Goes through small.jpg in the temporary home, which a later call writes again.
std::string MakeSmallJpeg(int width, int height)
{
    BitmapPtr bitmap = MakePicture(width, height,
        [](LONG x, LONG y) { return RGB(x * 13 % 256, y * 29 % 256, (x + y) * 7 % 256); });
    std::string path = HomePath("small.jpg");
    SaveBitmap(path, bitmap.get(), KIT_FMT_JFIF);
    return ReadFileBytes(path);
}

} // namespace glimmora::test
