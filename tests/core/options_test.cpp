// tests/core/options_test.cpp
//
// Options over a fresh registry: the defaults, what SaveOptions stores (types and values),
// the checks on stored values (flags, gamma clamp, short font and rectangle records, the
// Canon custom block whose length field claims more than is stored), a save-then-load round
// trip, the colour-pair lists, and the stream form of CrwDevelopSettings.
#include "core/color_pairs.h"
#include "core/crw_develop_settings.h"
#include "core/options.h"
#include "core/settings.h"
#include "tests/core/raw_values.h"

#include "platform/afx/archive.h"
#include "platform/afx/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using glimmora::test::Bytes;

std::string Section(const char* section)
{
    return glimmora::test::SectionPath(section);
}

// Reads the value straight from the registry and past the option readers, so a test sees the type
// and bytes as stored. False means the value could not be read, which the tests use to show that
// something was not written.
bool GetRaw(const char* section, const char* name, DWORD* type, Bytes* data)
{
    return glimmora::test::GetRaw(HKEY_CURRENT_USER, Section(section), name, type, data);
}

// A missing value, a wrong type or a wrong size is recorded as a test failure, and the test goes
// on. The copy is made only for exactly 4 bytes; otherwise 0 comes back. A missing value therefore
// still fails where the expected number is 0.
DWORD StoredDword(const char* section, const char* name)
{
    DWORD type = 0;
    Bytes data;
    EXPECT_TRUE(GetRaw(section, name, &type, &data)) << section << " " << name;
    EXPECT_EQ(type, REG_DWORD) << name;
    EXPECT_EQ(data.size(), 4u) << name;
    DWORD v = 0;
    if (data.size() == 4)
        std::memcpy(&v, data.data(), 4);
    return v;
}

// Compares the whole record, including the bytes of lfFaceName after its terminator. Two fonts
// with the same visible name but different leftovers there count as different, so expected fonts
// are built from the same base record as the loaded ones.
bool SameFont(const LOGFONT& a, const LOGFONT& b)
{
    return std::memcmp(&a, &b, sizeof(LOGFONT)) == 0;
}

// The font LoadOptions falls back to for both caption fonts: the default caption font with its
// height set to -13. A negative lfHeight asks for a character height, not a cell height.
LOGFONT CaptionFont13()
{
    LOGFONT f = DefaultCaptionFont();
    f.lfHeight = -13;
    return f;
}

// The 60-byte stored form of a font record (the platform's layout, little-endian).
Bytes FontBytes(const LOGFONT& f)
{
    Bytes b(sizeof(LOGFONT));
    std::memcpy(b.data(), &f, sizeof(LOGFONT));
    return b;
}

// --- Defaults -----------------------------------------------------------------------------------

TEST(Options, EmptyRegistryGivesTheDefaults)
{
    // Set before the load because nothing is stored to decide it; a value left by earlier code
    // would otherwise settle the check below.
    g_Orientation = TRUE;
    LoadOptions();

    // Defaults that follow from something other than their row: the current value, the
    // window-text colour of the look.
    EXPECT_TRUE(g_Orientation);
    EXPECT_EQ(g_DELabelColor, 0x000000u);

    EXPECT_EQ(g_MrwWBRed, 1.0);
    EXPECT_EQ(g_MrwWBBlue, 1.0);
    // The top (80) is larger than the bottom (20), so these records must pass through as they are.
    // IsRectEmpty would call such a rectangle empty, and swapping the edges into order would break
    // the expected values.
    for (const RECT* r : { &g_RelativeRect, &g_ImageViewRelativeRect }) {
        EXPECT_EQ(r->left, 0);
        EXPECT_EQ(r->top, 80);
        EXPECT_EQ(r->right, 100);
        EXPECT_EQ(r->bottom, 20);
    }
    EXPECT_TRUE(SameFont(g_TextFont, CaptionFont13()));
    EXPECT_TRUE(SameFont(g_ImageViewTextFont, CaptionFont13()));
    EXPECT_STREQ(g_TextFont.lfFaceName, "Arial");
    EXPECT_TRUE(SameFont(g_FontDataEntryForm, StockVariableFont()));

    // The data root is the library's folder.
    ASSERT_FALSE(g_Path.IsEmpty());
    // The assertion before this keeps the index of the last character valid: an empty path would
    // give -1. Both ends are checked because the root must be absolute and must end in a slash.
    EXPECT_EQ(g_Path[0], '/');
    EXPECT_EQ(g_Path[g_Path.GetLength() - 1], '/');

    // The Canon record with its built-in defaults.
    ASSERT_TRUE(g_CanonLoadParam);
    EXPECT_EQ(g_CanonLoadParam->m_wFalseColorFilter, 1);
    EXPECT_EQ(g_CanonLoadParam->m_dwColorTemperature, 6400u);
    EXPECT_FALSE(g_CanonLoadParam->HasCustomBlock());

    // Each colour-pair list holds its one default pair.
    const COLORREF kPairs[6][2]
        = { { 0x0000FF, 0xFF0000 }, { 0x00FFFF, 0xFF0000 }, { 0xFFFF00, 0xFF0000 },
              { 0xFF0000, 0x0000FF }, { 0x008000, 0xFFFFFF }, { 0xFF0000, 0x0000FF } };
    // Lists are numbered from 1 and the table from 0, hence list - 1. A COLORREF keeps red in its
    // low byte, so list 1 expects red (0x0000FF) with blue (0xFF0000). The numbers on either side
    // of the range, 0 and 7, must give a null pointer.
    for (int list = 1; list <= 6; ++list) {
        const ColorPairList* pairs = GetColorPairList(list);
        ASSERT_NE(pairs, nullptr);
        ASSERT_EQ(pairs->size(), 1u) << list;
        EXPECT_EQ((*pairs)[0].crFirst, kPairs[list - 1][0]) << list;
        EXPECT_EQ((*pairs)[0].crSecond, kPairs[list - 1][1]) << list;
        EXPECT_EQ((*pairs)[0].dwTicked, 1u) << list;
    }
    EXPECT_EQ(GetColorPairList(0), nullptr);
    EXPECT_EQ(GetColorPairList(7), nullptr);
}

// Every value below the product's settings key, by key path and name: type and bytes.
void CollectValues(
    HKEY key, const std::string& path, std::map<std::string, std::pair<DWORD, Bytes>>& out)
{
    // RegEnumValue overwrites both lengths with what it found, so they are set afresh on each
    // pass; otherwise a short value would shrink the room for the next one. The loop ends on any
    // status but success, so values must fit these buffers: names below 512 characters and data up
    // to 4096 bytes.
    for (DWORD i = 0;; ++i) {
        char name[512];
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        BYTE data[4096];
        DWORD size = sizeof data;
        if (RegEnumValue(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        // The bar separates the key path from the value name, so a value cannot be confused with a
        // subkey. A value Gamma in a subkey General of the root is filed as "\General|Gamma".
        out[path + "|" + name] = { type, Bytes(data, data + size) };
    }
    for (DWORD i = 0;; ++i) {
        char name[512];
        if (RegEnumKey(key, i, name, sizeof name) != ERROR_SUCCESS)
            break;
        // Subkeys are walked depth first, each handle staying open until its own subtree is done.
        // A subkey that cannot be opened is passed over and adds nothing to the map.
        HKEY sub = nullptr;
        if (RegOpenKeyEx(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        CollectValues(sub, path + "\\" + name, out);
        RegCloseKey(sub);
    }
}

// Takes a snapshot that can be compared with ==, since the map is ordered by its keys. If the root
// key cannot be opened the map is empty, so callers must check for that before comparing two
// snapshots.
std::map<std::string, std::pair<DWORD, Bytes>> StoredSettings()
{
    std::map<std::string, std::pair<DWORD, Bytes>> values;
    HKEY root = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsRootPath, 0, KEY_READ, &root) == ERROR_SUCCESS) {
        CollectValues(root, "", values);
        RegCloseKey(root);
    }
    return values;
}

// Guards against drift: the first save writes the built-in defaults, and the second writes what
// was read back from them. The load in between is needed because SaveOptions empties the pair
// lists and frees the develop record. The comparison covers names, types and bytes, so an added
// value fails as well as a changed one.
TEST(Options, DefaultsSaveBackAndLoadToTheSameValues)
{
    LoadOptions();
    SaveOptions();
    const auto first = StoredSettings();
    ASSERT_FALSE(first.empty());
    // Loaded from what they stored, the defaults store exactly the same again.
    LoadOptions();
    SaveOptions();
    EXPECT_EQ(StoredSettings(), first);
}

TEST(Options, EmptyRegistrySavesBackAsStored)
{
    LoadOptions();
    SaveOptions();

    struct Case {
        const char* section;
        const char* name;
        DWORD expected;
    };
    const Case kDwords[] = {
        { "General", "SelectFirstFile", 0 },
        { "General", "CoolMenu", 1 },
        { "General", "Gamma", 100 },
        { "General", "TextBkColor", 0xFF0000 },
        { "Image", "Zoom", 100 },
        { "Editor", "UseDefaultSettings", 0 },
        { "Mosaic", "SaveMosaic", 1 },
        { "Presentation", "Sound", 1 },
        { "General\\CanonLoadParam", "WB_LightSrc", 255 },
        { "General\\CanonLoadParam", "WB_Temperature", 6400 },
    };
    // These rows sample several sections, and StoredDword also insists on the type and size of
    // each.
    for (const Case& c : kDwords)
        EXPECT_EQ(StoredDword(c.section, c.name), c.expected) << c.name;

    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(GetRaw("General", "MrwWBRed", &type, &data));
    EXPECT_EQ(type, REG_SZ);
    // A double is stored as text with six decimals. The bytes are read as a C string, which relies
    // on the terminator being stored with the REG_SZ value.
    EXPECT_STREQ(reinterpret_cast<const char*>(data.data()), "1.000000");
    ASSERT_TRUE(GetRaw("General", "RenameTemplate", &type, &data));
    EXPECT_EQ(type, REG_SZ);
    ASSERT_TRUE(GetRaw("General", "RelativeRect", &type, &data));
    EXPECT_EQ(type, REG_BINARY);
    // The 16 bytes are four little-endian 32-bit numbers in RECT order: left 0, top 80, right 100,
    // bottom 20.
    EXPECT_EQ(data, (Bytes { 0, 0, 0, 0, 80, 0, 0, 0, 100, 0, 0, 0, 20, 0, 0, 0 }));
    ASSERT_TRUE(GetRaw("General", "TextFont", &type, &data));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, FontBytes(CaptionFont13()));
    ASSERT_TRUE(GetRaw("General\\CanonLoadParam", "GammaLUT", &type, &data));
    EXPECT_EQ(data.size(), 96u);

    // Not written by the options: the data root and the slideshow profile.
    EXPECT_FALSE(GetRaw("General", "Path", &type, &data));
    EXPECT_FALSE(GetRaw("Presentation", "SL_ProfileType", &type, &data));
    EXPECT_FALSE(GetRaw("Presentation", "SL_ProfileName", &type, &data));
    // No custom block, no WB_Coef.
    EXPECT_FALSE(GetRaw("General\\CanonLoadParam", "WB_Coef", &type, &data));

    // The pair lists are emptied and the Canon record is freed until the next load.
    for (int list = 1; list <= 6; ++list)
        EXPECT_TRUE(GetColorPairList(list)->empty()) << list;
    // After a save the list pointers stay usable and only their contents are gone, while the
    // record's pointer itself is null. Code that touches the record after SaveOptions has to load
    // first.
    EXPECT_FALSE(g_CanonLoadParam);
    LoadOptions();
    EXPECT_TRUE(g_CanonLoadParam);
    // One pair and not two: the load refills the emptied list from the store without adding the
    // default to it again.
    EXPECT_EQ(GetColorPairList(3)->size(), 1u);
}

// --- Checks on stored values ----------------------------------------------------------------

TEST(Options, FlagsAndGammaAreNormalised)
{
    struct Case {
        DWORD stored;
        DWORD gamma;
    };
    // Gamma is held to 20..500 on load: 10 becomes 20, 900 becomes 500, and both limits pass
    // unchanged. The last two rows have the top bit set, so a signed comparison would take them
    // for negative numbers and give 20 instead of 500.
    const Case kGamma[] = {
        { 0, 20 },
        { 10, 20 },
        { 20, 20 },
        { 250, 250 },
        { 500, 500 },
        { 900, 500 },
        { 0xFFFFFFFF, 500 }, // -1 compared as unsigned
        { 0x80000000, 500 },
    };
    for (const Case& c : kGamma) {
        WriteSettingDword("General", "Gamma", c.stored);
        LoadOptions();
        EXPECT_EQ(g_Gamma, c.gamma) << c.stored;
    }

    // Any non-zero flag is on, and it is written back as 1.
    const DWORD kFlags[] = { 1, 2, 0xFFFFFFFF, 0x100 };
    // The values are picked to catch narrow tests of a flag: 2 fails a comparison with TRUE, and
    // 0x100 has a low byte of zero, so cutting it to a byte would turn the flag off.
    for (DWORD stored : kFlags) {
        WriteSettingDword("General", "SelectFirstFile", stored);
        WriteSettingDword("Image", "Halftone", stored);
        LoadOptions();
        EXPECT_TRUE(g_SelectFirstFile) << stored;
        EXPECT_TRUE(g_Halftone) << stored;
        SaveOptions();
        EXPECT_EQ(StoredDword("General", "SelectFirstFile"), 1u) << stored;
        EXPECT_EQ(StoredDword("Image", "Halftone"), 1u) << stored;
    }

    // Orientation's default is its current value.
    DeleteSetting("General", "Orientation");
    // Both states are tried, because a fixed default would pass one of them by chance.
    g_Orientation = FALSE;
    LoadOptions();
    EXPECT_FALSE(g_Orientation);
    g_Orientation = TRUE;
    LoadOptions();
    EXPECT_TRUE(g_Orientation);
}

TEST(Options, ShortRecordsAreIgnoredLongerOnesCopiedToTheirSize)
{
    LOGFONT stored = DefaultCaptionFont();
    stored.lfHeight = -20;
    stored.lfWeight = 700;
    std::strcpy(stored.lfFaceName, "DejaVu Serif");
    const Bytes font = FontBytes(stored);

    // The limit is the record size of 60 bytes: 59 is refused whole, with no partial copy, and the
    // default caption font is used. At 70 bytes the first 60 are taken and the ten 0xEE bytes must
    // not reach the record.
    struct Case {
        const char* what;
        size_t size; // bytes of `font` stored (extra bytes are 0xEE)
        bool taken;
    };
    const Case kCases[] = {
        { "40 bytes", 40, false },
        { "59 bytes", 59, false },
        { "60 bytes", 60, true },
        { "70 bytes", 70, true },
    };
    for (const Case& c : kCases) {
        Bytes value(font);
        // Cuts the font for the short cases and pads it with 0xEE for the long one.
        value.resize(c.size, 0xEE);
        WriteSettingBinary("General", "TextFont", value.data(), static_cast<DWORD>(value.size()));
        LoadOptions();
        EXPECT_TRUE(SameFont(g_TextFont, c.taken ? stored : CaptionFont13())) << c.what;
    }

    // The data-entry font: short keeps the earlier record with height -13.
    WriteSettingBinary("General", "FontDataEntryForm", font.data(), 60);
    // This load has to succeed first, so that there is an earlier record for the short one below
    // to fall back on.
    LoadOptions();
    EXPECT_TRUE(SameFont(g_FontDataEntryForm, stored));
    WriteSettingBinary("General", "FontDataEntryForm", font.data(), 30);
    LoadOptions();
    // Unlike the caption font, this one does not return to its default. After the 30-byte value
    // the weight of 700 and the face name are still there, and only the height goes from -20 to
    // -13.
    LOGFONT expected = stored;
    expected.lfHeight = -13;
    EXPECT_TRUE(SameFont(g_FontDataEntryForm, expected));

    // A face name stored without its terminator stays inside the record.
    Bytes unterminated(font);
    // The face name starts at byte 28, after five 4-byte numbers and eight single bytes, and fills
    // the remaining 32 bytes. Overwriting all of them leaves no terminator in the stored value.
    std::memset(unterminated.data() + 28, 'x', 32);
    WriteSettingBinary("General", "ImageViewTextFont", unterminated.data(), 60);
    LoadOptions();
    // Of the 32 stored characters 31 remain, as the last place must hold the terminator after the
    // load.
    EXPECT_EQ(std::strlen(g_ImageViewTextFont.lfFaceName), 31u);

    // Rectangles: 15 bytes ignored, 16 taken.
    const BYTE rect[16] = { 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0 };
    // One byte short of a RECT, so top must still be the default 80 and not the 2 stored here.
    WriteSettingBinary("General", "RelativeRect", rect, 15);
    LoadOptions();
    EXPECT_EQ(g_RelativeRect.top, 80);
    WriteSettingBinary("General", "RelativeRect", rect, 16);
    LoadOptions();
    EXPECT_EQ(g_RelativeRect.left, 1);
    EXPECT_EQ(g_RelativeRect.bottom, 4);
}

// {type, n, n bytes} as the Canon custom block is stored.
Bytes CustomBlock(DWORD type, DWORD declared, size_t actual)
{
    // The declared length and the real payload size are separate arguments so that a test can make
    // them disagree. CustomBlock(5, 4, 10) gives 18 bytes: type 5, length 4, then payload bytes 1
    // to 10.
    Bytes b(8 + actual);
    std::memcpy(b.data(), &type, 4);
    std::memcpy(b.data() + 4, &declared, 4);
    for (size_t i = 0; i < actual; ++i)
        b[8 + i] = static_cast<BYTE>(i + 1);
    return b;
}

TEST(Options, CanonBlockClaimingMoreThanStoredIsRefused)
{
    struct Case {
        const char* what;
        Bytes stored;
        bool taken;
        DWORD keptSize; // bytes kept when taken
    };
    // A block is taken when its 8-byte header is complete and the declared n fits in what follows,
    // and then n + 8 bytes are kept: n = 4 with 10 payload bytes keeps 12 of 18. In the 4 GB row n
    // + 8 wraps to 0 in 32 bits, so a check on that sum would let it through. In the last row the
    // size is below 8, so subtracting the header from it unsigned would wrap too.
    const Case kCases[] = {
        { "exact", CustomBlock(5, 12, 12), true, 20 },
        { "empty payload", CustomBlock(5, 0, 0), true, 8 },
        { "longer value: only n + 8 kept", CustomBlock(5, 4, 10), true, 12 },
        { "claims more than stored", CustomBlock(5, 1000, 12), false, 0 },
        { "claims 4 GB", CustomBlock(5, 0xFFFFFFF8, 4), false, 0 },
        { "shorter than its header", Bytes { 1, 2, 3, 4, 5 }, false, 0 },
    };
    for (const Case& c : kCases) {
        WriteSettingBinary("General\\CanonLoadParam", "WB_Coef", c.stored.data(),
            static_cast<DWORD>(c.stored.size()));
        // Dropping the record first means that a block found after the load can only come from
        // this case's bytes.
        g_CanonLoadParam.reset();
        LoadOptions();
        ASSERT_TRUE(g_CanonLoadParam) << c.what;
        EXPECT_EQ(g_CanonLoadParam->HasCustomBlock(), c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(g_CanonLoadParam->CustomBlockSize(), c.keptSize) << c.what;
            EXPECT_EQ(std::memcmp(g_CanonLoadParam->CustomBlock(), c.stored.data(), c.keptSize), 0)
                << c.what;
        }
    }

    // A taken block is written back whole, n + 8 bytes.
    const Bytes good = CustomBlock(7, 16, 16);
    WriteSettingBinary("General\\CanonLoadParam", "WB_Coef", good.data(), 24);
    LoadOptions();
    SaveOptions();
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(GetRaw("General\\CanonLoadParam", "WB_Coef", &type, &data));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, good);
}

TEST(Options, SaveThenLoadRoundTrips)
{
    // Needed before the fields are set: a SaveOptions in an earlier test leaves the develop record
    // null, and it is dereferenced below.
    LoadOptions();
    g_SelectFirstFile = TRUE;
    g_CoolMenu = FALSE;
    // The values differ from the defaults yet stay inside the checks made on load: 321 lies within
    // 20..500, so it comes back unclamped.
    g_Gamma = 321;
    g_TextColor = 0x123456;
    g_RenameTemplate = "Kopie von *";
    g_BkTexture = "/tmp/texture.png";
    // Both gains are exact within the six decimals they are stored with; a number with more digits
    // would come back rounded.
    g_MrwWBRed = 1.25;
    g_MrwWBBlue = 0.5;
    g_RelativeRect = RECT { 5, 6, 7, 8 };
    g_TextFont.lfWeight = 700;
    std::strcpy(g_TextFont.lfFaceName, "DejaVu Sans Mono");
    g_DELabelColor = 0x00FF00;
    g_Zoom = 250;
    g_UseDefaultSettings = TRUE;
    g_SaveMosaic = FALSE;
    g_Captions = 0;
    g_DataListTemplate = "Name: <Name>";
    g_CanonLoadParam->m_dwApplyMask = 0x3FFF;
    // Negative numbers show that the sign survives being stored and read again.
    g_CanonLoadParam->m_nContrast = -2;
    g_CanonLoadParam->m_nDigitalGain = -20;
    g_CanonLoadParam->m_ToneCurves[95] = 0x5A;
    const Bytes block = CustomBlock(3, 4, 4);
    ASSERT_TRUE(g_CanonLoadParam->SetCustomBlock(block.data(), block.size()));
    // Copied now because the global font is cleared before the load and could not serve as the
    // expected value.
    const LOGFONT textFont = g_TextFont;
    SaveOptions();

    // Scramble what LoadOptions must restore.
    g_SelectFirstFile = FALSE;
    g_CoolMenu = TRUE;
    g_Gamma = 0;
    g_TextColor = 0;
    g_RenameTemplate = "";
    g_BkTexture = "";
    g_MrwWBRed = 0;
    g_MrwWBBlue = 0;
    g_RelativeRect = RECT {};
    g_TextFont = LOGFONT {};
    g_DELabelColor = 0;
    g_Zoom = 0;
    g_UseDefaultSettings = FALSE;
    g_SaveMosaic = TRUE;
    g_Captions = 9;
    g_DataListTemplate = "";
    // The develop record needed no scrambling, since the save freed it; this load has to build it
    // anew from the store.
    LoadOptions();

    EXPECT_TRUE(g_SelectFirstFile);
    EXPECT_FALSE(g_CoolMenu);
    EXPECT_EQ(g_Gamma, 321u);
    EXPECT_EQ(g_TextColor, 0x123456u);
    EXPECT_EQ(g_RenameTemplate, "Kopie von *");
    EXPECT_EQ(g_BkTexture, "/tmp/texture.png");
    EXPECT_DOUBLE_EQ(g_MrwWBRed, 1.25);
    EXPECT_DOUBLE_EQ(g_MrwWBBlue, 0.5);
    EXPECT_EQ(g_RelativeRect.left, 5);
    EXPECT_EQ(g_RelativeRect.bottom, 8);
    EXPECT_TRUE(SameFont(g_TextFont, textFont));
    EXPECT_EQ(g_DELabelColor, 0x00FF00u);
    EXPECT_EQ(g_Zoom, 250u);
    EXPECT_TRUE(g_UseDefaultSettings);
    EXPECT_FALSE(g_SaveMosaic);
    EXPECT_EQ(g_Captions, 0u);
    EXPECT_EQ(g_DataListTemplate, "Name: <Name>");
    ASSERT_TRUE(g_CanonLoadParam);
    EXPECT_EQ(g_CanonLoadParam->m_dwApplyMask, 0x3FFFu);
    EXPECT_EQ(g_CanonLoadParam->m_nContrast, -2);
    EXPECT_EQ(g_CanonLoadParam->m_nDigitalGain, -20);
    EXPECT_EQ(g_CanonLoadParam->m_ToneCurves[95], 0x5A);
    ASSERT_TRUE(g_CanonLoadParam->HasCustomBlock());
    // The 12 bytes are the 8-byte header and the 4-byte payload, so the type and length must
    // return along with the data.
    EXPECT_EQ(Bytes(g_CanonLoadParam->CustomBlock(), g_CanonLoadParam->CustomBlock() + 12), block);
}

TEST(Options, PathIsReadIntoTheDataRootAndNeverWritten)
{
    WriteSettingString("General", "Path", "/srv/photos/");
    LoadOptions();
    EXPECT_EQ(g_Path, "/srv/photos/");
    // The changed root must not reach the store: the save leaves the earlier text in place.
    g_Path = "/elsewhere/";
    SaveOptions();
    EXPECT_EQ(ReadSettingString("General", "Path", ""), "/srv/photos/");
}

// --- CrwDevelopSettings ---------------------------------------------------------------------

Bytes OptionsStore(CrwDevelopSettings& s)
{
    // CArchive buffers its output, so it is closed and gone before the length is taken; otherwise
    // the tail could be missing. Writing leaves the file position at the end, hence the seek
    // before reading back.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        s.Serialize(ar);
        ar.Close();
    }
    Bytes out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

// Loads `bytes` into `s`; false when the archive reported an error.
bool OptionsLoad(CrwDevelopSettings& s, Bytes bytes)
{
    bytes.reserve(1); // a valid block address even for no bytes
    // CMemFile works on this buffer without copying it, which is why the bytes are a parameter by
    // value that outlives both the file and the archive.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        s.Serialize(ar);
    } catch (CException* e) {
        // The exception arrives as a pointer and is released through Delete, as the library
        // requires of whoever handles it.
        e->Delete();
        return false;
    }
    return true;
}

TEST(CrwDevelopSettings, DefaultsAndDeepCopy)
{
    CrwDevelopSettings s;
    EXPECT_EQ(s.m_dwApplyMask, 0u);
    EXPECT_EQ(s.m_wLightSource, 255);
    EXPECT_EQ(s.m_nGamma, 255);
    EXPECT_EQ(s.m_wColorMatrix, 0);
    // Curve 2 (WORD offset 16), third point: (0x9999, 0x9999).
    EXPECT_EQ(s.m_ToneCurves[(16 + 4) * 2], 0x99);
    // A point is two WORDs, so the third point of curve 2 begins at WORD 20, byte 40, and byte 43
    // is the high byte of its second number. A curve takes 8 WORDs or 16 bytes, so three of them
    // end at byte 48.
    EXPECT_EQ(s.m_ToneCurves[(16 + 4) * 2 + 3], 0x99);
    EXPECT_EQ(s.m_ToneCurves[48], 0); // past the three curves

    const Bytes block = CustomBlock(1, 8, 8);
    ASSERT_TRUE(s.SetCustomBlock(block.data(), block.size()));
    CrwDevelopSettings copy(s);
    ASSERT_TRUE(copy.HasCustomBlock());
    // The addresses must differ while the bytes agree. With a shared block, resetting the source
    // below would take the copy's block away as well.
    EXPECT_NE(copy.CustomBlock(), s.CustomBlock());
    EXPECT_EQ(std::memcmp(copy.CustomBlock(), s.CustomBlock(), 16), 0);

    SetCrwDevelopDefaults(&s);
    EXPECT_FALSE(s.HasCustomBlock());
    EXPECT_TRUE(copy.HasCustomBlock());
}

TEST(CrwDevelopSettings, StreamFormRoundTripsAndRefusesDamage)
{
    CrwDevelopSettings s;
    s.m_dwApplyMask = 0x1234;
    s.m_nHue = -1;
    s.m_wColorSpace = 2;
    const Bytes block = CustomBlock(9, 6, 6);
    ASSERT_TRUE(s.SetCustomBlock(block.data(), block.size()));
    const Bytes stream = OptionsStore(s);
    // 4 + 4 + 3*2 + 3*4 + 4 + 14 + 2 + 6*2 + 96 + 5*2
    ASSERT_EQ(stream.size(), 4u + 4 + 6 + 12 + 4 + 14 + 2 + 12 + 96 + 10);
    // The version is stored little-endian, as 09 00 01 00, so bytes 0 and 2 are the ones that are
    // not zero.
    EXPECT_EQ(stream[0], 0x09);
    EXPECT_EQ(stream[2], 0x01); // version 0x10009

    CrwDevelopSettings back;
    ASSERT_TRUE(OptionsLoad(back, stream));
    // Storing the loaded record again and comparing the bytes covers the streamed fields without
    // naming each one.
    EXPECT_EQ(OptionsStore(back), stream);
    EXPECT_EQ(back.m_nHue, -1);

    // Every cut of the stream fails and leaves the record as it was.
    for (size_t keep = 0; keep < stream.size(); ++keep) {
        // Each cut gets a new record, compared by its stored form. Fields read before the data ran
        // out must not show in it: loading either takes the whole record or changes nothing. The
        // full length is left out of the loop because it loads.
        CrwDevelopSettings target;
        const Bytes before = OptionsStore(target);
        EXPECT_FALSE(OptionsLoad(target, Bytes(stream.begin(), stream.begin() + keep))) << keep;
        EXPECT_EQ(OptionsStore(target), before) << keep;
    }

    // A custom block whose own length field disagrees with its frame is refused.
    Bytes damaged = stream;
    // The fields before the frame take 4 + 4 + 6 + 12 = 26 bytes and the frame size 4 more, so the
    // block starts at byte 30 and its length field at 34. A length of 7 would need 15 bytes, one
    // more than the frame gives.
    damaged[34] = 7; // inner n: 6 -> 7 while the frame says 14
    CrwDevelopSettings target;
    EXPECT_FALSE(OptionsLoad(target, damaged));
    EXPECT_FALSE(target.HasCustomBlock());

    // A frame size claiming far more than the stream holds fails at the end of the data.
    Bytes huge = stream;
    // The four bytes make 0x7FFFFFF0, which is still positive as a signed number, so a test for
    // negative sizes would not stop it.
    huge[26] = 0xF0; // frame size at byte 26
    huge[27] = 0xFF;
    huge[28] = 0xFF;
    huge[29] = 0x7F;
    EXPECT_FALSE(OptionsLoad(target, huge));
}

} // namespace

TEST(CrwDevelopSettings, ComparedByEveryStoredFieldAndTheCustomBlock)
{
    CrwDevelopSettings a, b;
    // True means equal here, the reverse of what memcmp returns.
    EXPECT_TRUE(CompareCanonSettings(a, b));
    b.m_nContrast = static_cast<SHORT>(a.m_nContrast + 1);
    EXPECT_FALSE(CompareCanonSettings(a, b));
    // Puts the contrast back, so that the block set next is the one difference between the two.
    b = a;
    const BYTE block[12] = { 1, 0, 0, 0, 4, 0, 0, 0, 9, 9, 9, 9 };
    ASSERT_TRUE(b.SetCustomBlock(block, sizeof block));
    EXPECT_FALSE(CompareCanonSettings(a, b)); // one with a block, one without
    a = b;
    EXPECT_TRUE(CompareCanonSettings(a, b));
    BYTE other[12];
    memcpy(other, block, sizeof other);
    // Changes the last payload byte alone, with type and length still equal, so the comparison has
    // to run to the end of the block to see it.
    other[11] = 8;
    ASSERT_TRUE(a.SetCustomBlock(other, sizeof other));
    EXPECT_FALSE(CompareCanonSettings(a, b));
}
