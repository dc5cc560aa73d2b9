// tests/print/printer_settings_test.cpp
//
// The paper and source tables, page ranges, and the printer choice of a job: loaded from its
// section, resolved against the installed printers, carried from one printer to another,
// and the page size layouts work with.
#include "print/printer_settings.h"

#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

namespace {

// Paper ids of device modes that have a standard size.
std::vector<WORD> StandardPaperIds()
{
    // Gives 67 ids: 1 to 68 without 48 and 49, which is 66, plus DMPAPER_USER. Id 49 serves later
    // as an example of an unknown id.
    std::vector<WORD> ids;
    for (WORD id = 1; id <= 68; ++id)
        if (id != 48 && id != 49)
            ids.push_back(id);
    ids.push_back(DMPAPER_USER);
    return ids;
}

// "8 1/2" or "3.875" or "210": the number, in tenths of the unit's millimetre measure.
double Measure(const std::string& text)
{
    // The result is the plain number without a unit, and the caller scales it. "8 1/2" gives 8 +
    // 1/2 = 8.5. The fraction form has to be tried first, because std::stod stops at the space and
    // would read the same text as 8.
    double value = 0;
    std::smatch m;
    if (std::regex_match(text, m, std::regex(R"((\d+) (\d+)/(\d+))")))
        value = std::stod(m[1]) + std::stod(m[2]) / std::stod(m[3]);
    else
        value = std::stod(text);
    return value;
}

// The list must already be enumerated. The check is an EXPECT, since the ASSERT macros return
// without a value and cannot be used in a function that returns settings.
PrinterSettings OnPdfPrinter(PrinterList& list)
{
    PrinterSettings settings;
    EXPECT_TRUE(settings.SelectPrinter(&list, glimmora::spool::kPdfPrinterName));
    return settings;
}

} // namespace

TEST(PaperTables, EveryStandardPaperIsAsLargeAsItsNameSays)
{
    // Captures width, height and unit from the end of a name, so "8 1/2 x 11 in" gives "8 1/2",
    // "11" and "in". The prefix is lazy on purpose: a greedy one would swallow "8 1/" and leave
    // only "2" as the width.
    const std::regex sized(
        R"(.*?(\d+(?:\.\d+)?(?: \d+/\d+)?) ?x ?(\d+(?:\.\d+)?(?: \d+/\d+)?) (in|mm)$)");
    for (WORD id : StandardPaperIds()) {
        char name[64];
        PaperSizeName(id, name, 0, 0);
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix of the fallback name.
        ASSERT_NE(std::string(name).rfind("Paper size #", 0), 0u) << id << " has a name";
        const SIZE size = PaperSizeDimensions(id);
        std::smatch m;
        // The matches hold iterators into the searched string, so it must be a named string that
        // lives as long as they are read.
        const std::string text = name;
        if (!std::regex_match(text, m, sized)) {
            // DMPAPER_USER is the one id whose name may lack a size. Its dimensions are checked
            // after the loop.
            EXPECT_EQ(id, DMPAPER_USER) << name;
            continue;
        }
        // Dimensions are in tenths of a millimetre: an inch is 254 of them and a millimetre 10. A
        // width of 8 1/2 in is therefore 8.5 * 254 = 2159. The tolerance of 0.5 allows for sizes
        // rounded to whole tenths.
        const double scale = m[3] == "in" ? 254.0 : 10.0;
        EXPECT_NEAR(size.cx, Measure(m[1]) * scale, 0.5) << name;
        EXPECT_NEAR(size.cy, Measure(m[2]) * scale, 0.5) << name;
    }
    EXPECT_EQ(PaperSizeDimensions(DMPAPER_USER).cx, 2159);
    EXPECT_EQ(PaperSizeDimensions(49).cy, 2794) << "unknown ids are Letter";
}

TEST(PaperTables, UnknownPapersAndSourcesNameThemselves)
{
    char paper[64];
    // The dimensions passed in are tenths of a millimetre and appear only in the fallback name, as
    // whole millimetres: 1000 x 1500 becomes 100 x 150, and 994 x 1504 below becomes 99 x 150.
    PaperSizeName(300, paper, 1000, 1500);
    EXPECT_STREQ(paper, "Paper size #300 (100 x 150 mm)");
    PaperSizeName(301, paper, 994, 1504);
    EXPECT_STREQ(paper, "Paper size #301 (99 x 150 mm)");
    char bin[24];
    PaperSourceName(7, bin);
    EXPECT_STREQ(bin, "Automatic sheet feeder");
    PaperSourceName(12, bin);
    EXPECT_STREQ(bin, "Paper source #12");
}

TEST(PaperTables, DeviceModePaperFallsBackFromOwnSizeToPaperToLetter)
{
    DEVMODEA m {};
    // The paper id and the size are filled in while dmFields stays 0. A member of a device mode
    // counts only when its bit in dmFields is set, so the first check of this mode still yields
    // Letter, 2159 wide.
    m.dmPaperSize = DMPAPER_A4;
    m.dmPaperWidth = 1000;
    m.dmPaperLength = 2000;
    EXPECT_EQ(DevModePaperDimensions(nullptr).cx, 2159);
    EXPECT_EQ(DevModePaperDimensions(&m).cx, 2159);
    m.dmFields = DM_PAPERSIZE;
    EXPECT_EQ(DevModePaperDimensions(&m).cx, 2100);
    // With all three bits set, the mode's own width of 1000 wins over the 2100 of A4.
    m.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    EXPECT_EQ(DevModePaperDimensions(&m).cx, 1000);
}

TEST(PageRange, FirstAndLastAreOneBasedAndZeroMeansToTheEnd)
{
    struct Case {
        PageRange range;
        const char* printed; // pages of a five-page list, 'x' for printed
    };
    // Each range is mode, first, last. Mode 1 applies the limits: 2 to 3 prints the second and
    // third page, a last of 0 leaves the end open, and a first of 0 starts at the first page.
    // Modes 0 and 2 print everything, even with limits of 4 to 4.
    const Case cases[] = {
        { { 0, 0, 0 }, "xxxxx" },
        { { 1, 2, 3 }, ".xx.." },
        { { 1, 2, 0 }, ".xxxx" },
        { { 1, 0, 1 }, "x...." },
        { { 2, 4, 4 }, "xxxxx" },
    };
    for (const auto& c : cases) {
        std::string got;
        // Includes takes an index from 0 while the limits count from 1, so index 1 is tested as
        // page 2.
        for (DWORD i = 0; i < 5; ++i)
            got += c.range.Includes(i) ? 'x' : '.';
        EXPECT_EQ(got, c.printed) << c.range.mode << " " << c.range.first << "-" << c.range.last;
    }
}

TEST(PrinterSettings, LandscapePagesKeepTheirPortraitSizeInTwips)
{
    PrinterList list;
    ASSERT_TRUE(list.Enumerate());
    PrinterSettings settings = OnPdfPrinter(list);
    ASSERT_TRUE(settings.SetPaperSize(DMPAPER_A4, &list));
    ASSERT_TRUE(settings.SetOrientation(DMORIENT_LANDSCAPE));
    // Only portrait (1) and landscape (2) are orientations. The refused value must also leave the
    // earlier choice alone, as the landscape check below relies on it.
    EXPECT_FALSE(settings.SetOrientation(3));
    PageInfo page {};
    ASSERT_TRUE(settings.GetPageInfo(&page, &list, TRUE));
    // A4 is 2100 x 2970 tenths of a millimetre. In twips that is 2100 * 1440 / 254 = 11906 and
    // 2970 * 1440 / 254 = 16838, so width stays the short side and only the landscape flag tells
    // of the turn.
    EXPECT_EQ(page.width, 11906);
    EXPECT_EQ(page.height, 16838);
    EXPECT_TRUE(page.landscape);
    ASSERT_NE(page.hdc, nullptr);
    // The device context, unlike the page info, is turned: its width is the long side, 2970 * 300
    // / 254 = 3508 pixels at 300 dpi.
    EXPECT_EQ(GetDeviceCaps(page.hdc, PHYSICALWIDTH), MulDiv(2970, 300, 254)) << "turned sheet";
    // The device context from GetPageInfo is the caller's to delete.
    DeleteDC(page.hdc);
}

TEST(PrinterSettings, ChangingPrintersKeepsTheChoicesTheNewOneAccepts)
{
    PrinterList list;
    ASSERT_TRUE(list.Enumerate());
    PrinterSettings settings = OnPdfPrinter(list);
    settings.SetPaperSize(DMPAPER_A5, &list);
    settings.SetOrientation(DMORIENT_LANDSCAPE);
    settings.SetResolution(150, 150);
    ASSERT_TRUE(settings.SelectPrinter(&list, glimmora::spool::kFilePrinterName));
    // This points into the m_devMode buffer, so it is fetched after SelectPrinter, which may have
    // rewritten that buffer.
    const DEVMODEA* m = AsDevMode(settings.m_devMode);
    EXPECT_STREQ(reinterpret_cast<const char*>(m->dmDeviceName), glimmora::spool::kFilePrinterName);
    EXPECT_EQ(m->dmPaperSize, DMPAPER_A5);
    EXPECT_EQ(m->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(m->dmPrintQuality, 300) << "the file printer has no 150 dpi";
    EXPECT_TRUE(settings.m_flags & PRINTER_SETTINGS_CHECKED);

    // A paper the printer does not list becomes the first one it lists.
    settings.SetPaperSize(44, &list);
    ASSERT_TRUE(settings.Resolve(&list));
    // The first call has no output buffer and returns just the number of papers, which sizes the
    // vector. The second call fills it with the ids.
    std::vector<WORD> papers(DeviceCapabilitiesA(
        glimmora::spool::kFilePrinterName, nullptr, DC_PAPERS, nullptr, nullptr));
    ASSERT_FALSE(papers.empty());
    DeviceCapabilitiesA(glimmora::spool::kFilePrinterName, nullptr, DC_PAPERS,
        reinterpret_cast<LPSTR>(papers.data()), nullptr);
    EXPECT_EQ(AsDevMode(settings.m_devMode)->dmPaperSize, static_cast<short>(papers[0]));

    // A mode with only a paper's length and width gets that paper's id.
    DEVMODEA sized {};
    MakeDefaultDevMode(glimmora::spool::kPdfPrinterName, &sized);
    // The default mode may carry a paper id of its own. Replacing dmFields leaves only length and
    // width valid, so Resolve has to find the id from 2100 x 2970, which is A4.
    sized.dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
    sized.dmPaperWidth = 2100;
    sized.dmPaperLength = 2970;
    std::memcpy(AsDevMode(settings.m_devMode), &sized, sizeof sized);
    // The mode and the device name are replaced by hand, together, so that Resolve works on a
    // matching pair instead of the file printer chosen earlier.
    settings.m_deviceName = glimmora::spool::kPdfPrinterName;
    ASSERT_TRUE(settings.Resolve(&list));
    EXPECT_EQ(AsDevMode(settings.m_devMode)->dmPaperSize, DMPAPER_A4);

    EXPECT_FALSE(settings.SelectPrinter(&list, "No Such Printer"));
}

TEST(PrinterSettings, StoredSettingsComeBackAndFollowTheDefaultWhenAskedTo)
{
    PrinterList list;
    ASSERT_TRUE(list.Enumerate());
    PrinterSettings saved = OnPdfPrinter(list);
    saved.SetPaperSize(DMPAPER_LEGAL, &list);
    saved.Save("ContactSheet");
    // The name passed to Save and Load is appended to the section after an underscore. An empty
    // name gives the bare section, without the underscore.
    EXPECT_EQ(
        PrinterSettings::SectionName("ContactSheet"), CString("PrinterSettings_ContactSheet"));
    EXPECT_EQ(PrinterSettings::SectionName(""), CString("PrinterSettings"));

    PrinterSettings loaded;
    ASSERT_EQ(loaded.Load("ContactSheet"), S_OK);
    EXPECT_EQ(loaded.m_deviceName, saved.m_deviceName);
    EXPECT_EQ(AsDevMode(loaded.m_devMode)->dmPaperSize, DMPAPER_LEGAL);
    // A section with nothing stored is reported as a failure, so callers can tell it from settings
    // that were loaded.
    EXPECT_EQ(PrinterSettings().Load("Nothing stored"), E_FAIL);

    // Stored for the file printer but told to follow the default: the default it is.
    WriteSettingString("PrinterSettings_Follow", "DeviceName", glimmora::spool::kFilePrinterName);
    WriteSettingDword("PrinterSettings_Follow", "Flags", PRINTER_SETTINGS_FOLLOW_DEFAULT);
    WriteSettingBinary("PrinterSettings_Follow", "DevMode", AsDevMode(saved.m_devMode), 148);
    PrinterSettings follow;
    // Loads the section written above by hand, whose name follows the same underscore rule.
    follow.Load("Follow");
    ASSERT_TRUE(follow.Resolve(&list));
    EXPECT_EQ(std::string(follow.m_deviceName), list.DefaultName());
    // The flag must survive Resolve, or the settings would stick to today's default printer after
    // the next save.
    EXPECT_TRUE(follow.m_flags & PRINTER_SETTINGS_FOLLOW_DEFAULT);
}

TEST(PrinterSettings, DeviceModeBlobsOfTheWrongSizeAreRefused)
{
    PrinterList list;
    ASSERT_TRUE(list.Enumerate());
    PrinterSettings good = OnPdfPrinter(list);
    // A copy of the mode taken before any load, to compare with after each refusal.
    const DevModeBuffer before = good.m_devMode;
    struct Blob {
        const char* what;
        std::vector<BYTE> bytes;
    };
    std::vector<BYTE> whole(before.begin(), before.begin() + 148);
    // The header still states a size of 148 bytes while only 100 are stored, so trusting the
    // header would read past the end.
    std::vector<BYTE> cut(whole.begin(), whole.begin() + 100); // claims 148
    // Thirty bytes end inside the 32-byte device name, before the size members at offsets 36 and
    // 38 can be read at all.
    std::vector<BYTE> tiny(whole.begin(), whole.begin() + 30);
    std::vector<BYTE> claimsExtra = whole;
    // The public part is whole here, but the header now promises 148 + 500 = 648 bytes and the
    // blob holds 148.
    reinterpret_cast<DEVMODEA*>(claimsExtra.data())->dmDriverExtra = 500;
    const Blob blobs[] = { { "shorter than 40 bytes", tiny }, { "cut off", cut },
        { "driver data it does not hold", claimsExtra } };
    for (const auto& b : blobs) {
        WriteSettingBinary(
            "PrinterSettings_Bad", "DevMode", b.bytes.data(), static_cast<DWORD>(b.bytes.size()));
        // Each blob starts from a fresh copy of the good settings, so a mode damaged by one case
        // cannot affect the next.
        PrinterSettings settings = good;
        EXPECT_EQ(settings.Load("Bad"), E_FAIL) << b.what;
        EXPECT_EQ(settings.m_devMode, before) << b.what << ": the mode stays";
    }
}

TEST(PrinterList, ListsTheLayersPrintersAndNamesTheFirst)
{
    PrinterList list;
    ASSERT_TRUE(list.Enumerate());
    PrinterInfo* pdf = list.Find(glimmora::spool::kPdfPrinterName);
    ASSERT_NE(pdf, nullptr);
    // A null or empty name finds nothing; it does not stand for the default printer.
    EXPECT_EQ(list.Find(nullptr), nullptr);
    EXPECT_EQ(list.Find(""), nullptr);
    EXPECT_FALSE(list.DefaultName().empty());
    EXPECT_FALSE(list.FirstName().empty());
    pdf->LoadCapabilities();
    EXPECT_TRUE(pdf->generalAvailable);
    // Ids, names and sizes are parallel arrays: entry i of each describes the same paper, so their
    // lengths must agree. The same holds for bins.
    EXPECT_EQ(pdf->paperIds.size(), pdf->paperNames.size());
    EXPECT_EQ(pdf->paperIds.size(), pdf->paperSizes.size());
    EXPECT_EQ(pdf->binIds.size(), pdf->binNames.size());
    EXPECT_FALSE(pdf->resolutions.empty());
    SIZE a4 {};
    EXPECT_TRUE(pdf->GetPaperDimensions(DMPAPER_A4, &a4));
    EXPECT_EQ(a4.cx, 2100);
    // Paper 44 is a known standard id, but this printer does not list it, so the lookup fails
    // instead of falling back to the standard table.
    EXPECT_FALSE(pdf->GetPaperDimensions(44, &a4));
}
