// tests/core/image_file_info_test.cpp
//
// The stored form of the image description: the current version round trips every stored
// word, older versions read what they had and default the rest, and short data throws.
#include "core/image_file_info.h"

#include "platform/afx/archive.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Serializes an image description into a byte vector through a memory file and reads such bytes
// back, so the tests can check the stored size, compare fields, build older layouts by hand and
// cut the data short. Storing closes the archive before the file's length is taken, because
// buffered bytes reach the file only then. Loading lets the archive exception pass to the caller,
// which the test of short data relies on.
std::vector<BYTE> Store(const CImageFileInfo& info)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        const_cast<CImageFileInfo&>(info).Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Takes the bytes by value because CMemFile works directly on a writable buffer, which has to
// outlive the archive.
CImageFileInfo Load(std::vector<BYTE> bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CImageFileInfo info;
    info.Serialize(ar);
    return info;
}

void PutDword(std::vector<BYTE>& out, DWORD v)
{
    // Lowest byte first: 0x10002 becomes 02 00 01 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

CImageFileInfo Sample()
{
    CImageFileInfo info;
    info.format = 10;
    info.width = 640;
    info.height = 480;
    info.bitsPerPixel = 24;
    info.SetCompression("JPEG 4:2:0");
    info.xResolution = 72;
    info.yResolution = 96;
    info.grayscale = 2;
    info.imageSize = 921600;
    // Set although it is not stored, so a round trip can show that it comes back as 0.
    info.fromStamp = 1;
    info.kitValue = 7;
    info.pageCount = 3;
    info.filled = 1;
    info.page = 2;
    info.kitFlagA = 1;
    info.kitFlagB = 1;
    info.flags = CImageFileInfo::kFlagSizeCorrected;
    info.movieLength = 5000;
    info.correctionMode = 2;
    info.loadResolution = 150;
    // Gives 100 to 106, so a shifted or swapped word in the array would show.
    for (DWORD i = 0; i < 7; ++i)
        info.formatData[i] = 100 + i;
    info.orientation = 6;
    return info;
}

TEST(ImageFileInfo, ClearLeavesOnlyThePageWord)
{
    CImageFileInfo info = Sample();
    info.Clear();
    EXPECT_EQ(info.page, 1u);
    EXPECT_EQ(info.format, 0u);
    EXPECT_EQ(info.filled, 0u);
    EXPECT_EQ(info.orientation, 0);
    EXPECT_EQ(info.GetCompression(), "");
}

TEST(ImageFileInfo, CurrentVersionRoundTripsEveryStoredWord)
{
    std::vector<BYTE> bytes = Store(Sample());
    // version, 4 words, 20 bytes, 9 words, 3 words, 36 bytes, WORD
    EXPECT_EQ(bytes.size(), 4u + 16 + 20 + 36 + 12 + 36 + 2);
    CImageFileInfo back = Load(bytes);
    CImageFileInfo want = Sample();
    want.fromStamp = 0; // never stored
    // Compares everything from format up to orientation as raw bytes, including the rest of the
    // compression buffer after its text; orientation is checked separately.
    EXPECT_EQ(std::memcmp(&back.format, &want.format,
                  offsetof(CImageFileInfo, orientation) - offsetof(CImageFileInfo, format)),
        0);
    EXPECT_EQ(back.orientation, 6);
}

TEST(ImageFileInfo, OlderVersionsReadWhatTheyHad)
{
    struct Case {
        DWORD version;
        DWORD format;
        bool hasCounts, hasFormatData, hasOrientation;
        // Versions without a stored load resolution derive it from the format: 57 gives 3, 15
        // gives 96 and 10 gives 0. From 0x10005 on the stored 150 is used for either format.
        DWORD wantFilled, wantLoadResolution;
    };
    const Case cases[] = {
        { 0x10002, 57, false, false, false, 0, 3 },
        { 0x10002, 15, false, false, false, 0, 96 },
        { 0x10004, 15, true, false, false, 1, 96 },
        { 0x10004, 10, true, false, false, 1, 0 },
        { 0x10005, 15, true, true, false, 1, 150 },
        { 0x10008, 10, true, true, false, 1, 150 },
        { 0x10009, 10, true, true, true, 1, 150 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << std::hex << c.version << " format " << std::dec << c.format);
        std::vector<BYTE> bytes;
        PutDword(bytes, c.version);
        for (DWORD w : { c.format, 10u, 20u, 8u })
            PutDword(bytes, w);
        // The initializer fills the rest with zeros, giving the fixed 20 bytes the layout expects.
        const char name[20] = "LZW";
        bytes.insert(bytes.end(), name, name + 20);
        for (DWORD w : { 72u, 72u, 1u, 200u, 1u, 1u, 0u, 0u, 0u })
            PutDword(bytes, w);
        if (c.hasCounts)
            for (DWORD w : { 2u, 4u, 0u })
                PutDword(bytes, w);
        if (c.hasFormatData) {
            PutDword(bytes, 2);
            PutDword(bytes, 150);
            for (int i = 0; i < 7; ++i)
                PutDword(bytes, 0);
        }
        if (c.hasOrientation) {
            // A 16-bit value with the low byte first, so 8 and 0 read as 8.
            bytes.push_back(8);
            bytes.push_back(0);
        }
        CImageFileInfo info = Load(bytes);
        EXPECT_EQ(info.width, 10u);
        EXPECT_EQ(info.GetCompression(), "LZW");
        EXPECT_EQ(info.filled, c.wantFilled);
        EXPECT_EQ(info.pageCount, c.hasCounts ? 4u : 0u);
        EXPECT_EQ(info.loadResolution, c.wantLoadResolution);
        EXPECT_EQ(info.orientation, c.hasOrientation ? 8 : 0);
    }
}

TEST(ImageFileInfo, ShortDataThrowsAtEveryCut)
{
    std::vector<BYTE> bytes = Store(Sample());
    // Stops one short of the full size, since complete data must load without throwing.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<BYTE> part(bytes.begin(), bytes.begin() + cut);
        bool threw = false;
        try {
            Load(part);
        } catch (CArchiveException* e) {
            // The exception is thrown as a pointer, so the catcher has to release it.
            e->Delete();
            threw = true;
        }
        EXPECT_TRUE(threw) << "cut at " << cut;
    }
}

TEST(ImageFileInfo, DurationTexts)
{
    struct Case {
        DWORD ms;
        const char* plain;
        const char* words;
    };
    // 3725000 ms is 3725 s, or 1 h, 2 min and 5 s. Below an hour the hours are left out, but the
    // minutes stay even at zero.
    for (const Case& c : { Case { 3725000, "01:02:05", "01 hrs 02 min 05 sec" },
             Case { 65000, "01:05", "01 min 05 sec" }, Case { 0, "00:00", "00 min 00 sec" } }) {
        EXPECT_EQ(CImageFileInfo::FormatMovieLength(c.ms, FALSE), c.plain);
        EXPECT_EQ(CImageFileInfo::FormatMovieLength(c.ms, TRUE), c.words);
    }
}

} // namespace
