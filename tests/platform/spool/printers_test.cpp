// tests/platform/spool/printers_test.cpp
//
// The printers the layer lists, their capabilities, and device modes checked by their driver.
#include "platform/spool/spool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Enumerates in two calls: the first passes no buffer, so it fails with ERROR_INSUFFICIENT_BUFFER
// and leaves the byte count in needed, and the second fills a buffer of that size. The records
// point at strings that must not outlive the buffer, so the names are copied into std::string
// before it is released. Any level other than 2 or 4 is read as PRINTER_INFO_5A.
std::vector<std::string> ListedNames(DWORD level)
{
    DWORD needed = 0;
    DWORD count = 0;
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(
        EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), needed, &needed, &count));
    std::vector<std::string> names;
    for (DWORD i = 0; i < count; ++i) {
        // The records are packed as an array at the start of the buffer and their size differs by
        // level. The cast has to match the level before indexing, or every record after the first
        // would be read at the wrong offset.
        if (level == 2)
            names.emplace_back(reinterpret_cast<PRINTER_INFO_2A*>(buffer.data())[i].pPrinterName);
        else if (level == 4)
            names.emplace_back(reinterpret_cast<PRINTER_INFO_4A*>(buffer.data())[i].pPrinterName);
        else
            names.emplace_back(reinterpret_cast<PRINTER_INFO_5A*>(buffer.data())[i].pPrinterName);
    }
    return names;
}

bool Contains(const std::vector<std::string>& names, const char* name)
{
    for (const auto& n : names)
        if (n == name)
            return true;
    return false;
}

} // namespace

TEST(Spool, EveryLevelListsThePdfAndFilePrinters)
{
    for (DWORD level : { 2u, 4u, 5u }) {
        const auto names = ListedNames(level);
        EXPECT_TRUE(Contains(names, glimmora::spool::kPdfPrinterName)) << level;
        EXPECT_TRUE(Contains(names, glimmora::spool::kFilePrinterName)) << level;
    }
    // These are the same sizing arguments that ListedNames uses, and both calls return FALSE. Only
    // the error code tells an unknown level from a buffer that is too small.
    DWORD needed = 0;
    DWORD count = 0;
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST(Spool, ExactlyOnePrinterIsTheDefault)
{
    DWORD needed = 0;
    DWORD count = 0;
    // The sizing call's result is not looked at here, since only needed matters. The ASSERT on the
    // second call catches a size that was wrong.
    EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 5, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(
        EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 5, buffer.data(), needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    auto* info = reinterpret_cast<PRINTER_INFO_5A*>(buffer.data());
    EXPECT_TRUE(info->Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    char name[256];
    // size goes in as the capacity of name in characters. For a char array that equals sizeof, 256
    // here.
    DWORD size = sizeof name;
    ASSERT_TRUE(GetDefaultPrinterA(name, &size));
    EXPECT_STREQ(name, info->pPrinterName);
}

TEST(Spool, GetPrinterGivesTheDriversOwnDeviceMode)
{
    HANDLE printer = nullptr;
    ASSERT_TRUE(
        OpenPrinterA(const_cast<LPSTR>(glimmora::spool::kPdfPrinterName), &printer, nullptr));
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(printer, 2, nullptr, 0, &needed));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    EXPECT_STREQ(info->pPrinterName, glimmora::spool::kPdfPrinterName);
    // This has to be an ASSERT, because the following checks read through pDevMode.
    ASSERT_NE(info->pDevMode, nullptr);
    EXPECT_EQ(info->pDevMode->dmSize, sizeof(DEVMODEA));
    EXPECT_STREQ(
        reinterpret_cast<char*>(info->pDevMode->dmDeviceName), glimmora::spool::kPdfPrinterName);
    EXPECT_TRUE(ClosePrinter(printer));
    // The second close must report failure, so a handle stops being valid once it is closed.
    EXPECT_FALSE(ClosePrinter(printer));

    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("No Such Printer"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

TEST(Spool, CapabilityListsAgreeWithEachOther)
{
    const char* pdf = glimmora::spool::kPdfPrinterName;
    // With no output pointer DeviceCapabilitiesA returns just the number of entries. That count
    // sizes the three vectors below, so the three lists must agree on it before any of them is
    // filled.
    const int papers = DeviceCapabilitiesA(pdf, nullptr, DC_PAPERS, nullptr, nullptr);
    ASSERT_GT(papers, 0);
    EXPECT_EQ(DeviceCapabilitiesA(pdf, nullptr, DC_PAPERSIZE, nullptr, nullptr), papers);
    EXPECT_EQ(DeviceCapabilitiesA(pdf, nullptr, DC_PAPERNAMES, nullptr, nullptr), papers);
    std::vector<WORD> ids(papers);
    std::vector<POINT> sizes(papers);
    // Every paper name takes a fixed slot of 64 characters, so name i starts at i * 64: the third
    // one is at offset 128.
    std::vector<char> names(papers * 64);
    DeviceCapabilitiesA(pdf, nullptr, DC_PAPERS, reinterpret_cast<LPSTR>(ids.data()), nullptr);
    DeviceCapabilitiesA(pdf, nullptr, DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()), nullptr);
    DeviceCapabilitiesA(pdf, nullptr, DC_PAPERNAMES, names.data(), nullptr);
    bool sawA4 = false;
    for (int i = 0; i < papers; ++i) {
        // Index i has to mean the same paper in all three lists. A4 is looked up by its ID, and
        // its size and name are then checked at that same index.
        if (ids[i] == DMPAPER_A4) {
            sawA4 = true;
            // Sizes are in tenths of a millimetre: 210 x 297 mm is 2100 x 2970.
            EXPECT_EQ(sizes[i].x, 2100);
            EXPECT_EQ(sizes[i].y, 2970);
            EXPECT_STREQ(&names[i * 64], "A4");
        }
        EXPECT_LT(sizes[i].x, sizes[i].y) << "sizes are listed portrait";
    }
    EXPECT_TRUE(sawA4);

    const int resolutions = DeviceCapabilitiesA(pdf, nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr);
    ASSERT_GT(resolutions, 0);
    // Each resolution is two LONGs, horizontal then vertical, so pairs[0] is the horizontal value
    // of the first one.
    std::vector<LONG> pairs(resolutions * 2);
    DeviceCapabilitiesA(
        pdf, nullptr, DC_ENUMRESOLUTIONS, reinterpret_cast<LPSTR>(pairs.data()), nullptr);
    EXPECT_EQ(pairs[0], 300);
    const int bins = DeviceCapabilitiesA(pdf, nullptr, DC_BINS, nullptr, nullptr);
    EXPECT_EQ(DeviceCapabilitiesA(pdf, nullptr, DC_BINNAMES, nullptr, nullptr), bins);
    EXPECT_EQ(DeviceCapabilitiesA(pdf, nullptr, DC_SIZE, nullptr, nullptr), 148);
    EXPECT_EQ(DeviceCapabilitiesA("No Such Printer", nullptr, DC_PAPERS, nullptr, nullptr), -1);
}

TEST(Spool, DocumentPropertiesMergesTheFieldsGivenAndCorrectsWhatThePrinterLacks)
{
    HANDLE printer = nullptr;
    LPSTR name = const_cast<LPSTR>(glimmora::spool::kPdfPrinterName);
    ASSERT_TRUE(OpenPrinterA(name, &printer, nullptr));
    // Mode 0 asks how many bytes a device mode needs. The answer equals the 148 given for DC_SIZE,
    // so this printer adds no driver data after the public structure.
    EXPECT_EQ(DocumentPropertiesA(nullptr, printer, name, nullptr, nullptr, 0), 148);

    DEVMODEA in {};
    in.dmSize = sizeof in;
    // dmFields names the members the driver should take from in. The members left at zero are not
    // flagged, so they do not replace the printer's values.
    in.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY;
    in.dmOrientation = DMORIENT_LANDSCAPE;
    in.dmPaperSize = DMPAPER_A5;
    in.dmPrintQuality = 150;
    DEVMODEA out {};
    ASSERT_EQ(
        DocumentPropertiesA(nullptr, printer, name, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_A5);
    // The width and length were not given; they follow from the A5 paper ID. They stay 148 x 210
    // mm in portrait order even though the orientation is landscape.
    EXPECT_EQ(out.dmPaperWidth, 1480);
    EXPECT_EQ(out.dmPaperLength, 2100);
    EXPECT_EQ(out.dmPrintQuality, 150);
    // in never set dmYResolution, so a single print quality of 150 has to be applied to both
    // directions.
    EXPECT_EQ(out.dmYResolution, 150);

    // Without an input buffer the driver returns its own settings. They are the baseline that the
    // rows below compare with.
    DEVMODEA own {};
    ASSERT_EQ(DocumentPropertiesA(nullptr, printer, name, &own, nullptr, DM_OUT_BUFFER), 1);
    // A well-formed request with one value the printer does not offer. spoil breaks a copy of in,
    // and kept tells whether the result fell back to the printer's own value. The lambdas capture
    // nothing, so they convert to plain function pointers.
    struct Lacking {
        const char* what;
        void (*spoil)(DEVMODEA&);
        bool (*kept)(const DEVMODEA& result, const DEVMODEA& own);
    };
    const Lacking lacking[] = {
        { "paper", [](DEVMODEA& m) { m.dmPaperSize = 44; },
            [](const DEVMODEA& r, const DEVMODEA& o) {
                return r.dmPaperSize == o.dmPaperSize && r.dmPaperWidth == o.dmPaperWidth;
            } },
        { "resolution", [](DEVMODEA& m) { m.dmPrintQuality = 123; },
            [](const DEVMODEA& r, const DEVMODEA& o) {
                return r.dmPrintQuality == o.dmPrintQuality;
            } },
        { "orientation", [](DEVMODEA& m) { m.dmOrientation = 7; },
            [](const DEVMODEA& r, const DEVMODEA& o) {
                return r.dmOrientation == o.dmOrientation;
            } },
    };
    for (const auto& l : lacking) {
        DEVMODEA spoilt = in;
        l.spoil(spoilt);
        DEVMODEA result {};
        // An unsupported value is still a success, unlike the malformed records further down,
        // which give -1.
        ASSERT_EQ(DocumentPropertiesA(
                      nullptr, printer, name, &result, &spoilt, DM_IN_BUFFER | DM_OUT_BUFFER),
            1)
            << l.what;
        EXPECT_TRUE(l.kept(result, own)) << l.what << ": the printer's own value stays";
    }

    struct Bad {
        const char* what;
        void (*spoil)(DEVMODEA&);
    };
    // dmSize 20 ends inside the 32-byte device name, before dmFields. 300 claims more than the 148
    // bytes of the structure, and 16 bytes of driver data do not match a printer that has none.
    const Bad bad[] = {
        { "size below the fields", [](DEVMODEA& m) { m.dmSize = 20; } },
        { "size beyond the structure", [](DEVMODEA& m) { m.dmSize = 300; } },
        { "driver data the printer does not keep", [](DEVMODEA& m) { m.dmDriverExtra = 16; } },
    };
    for (const auto& b : bad) {
        DEVMODEA spoilt = in;
        b.spoil(spoilt);
        // Starting from the filled-in out rather than zeros means that clearing the output would
        // be noticed as well as writing to it.
        DEVMODEA result = out;
        EXPECT_EQ(DocumentPropertiesA(
                      nullptr, printer, name, &result, &spoilt, DM_IN_BUFFER | DM_OUT_BUFFER),
            -1)
            << b.what;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << b.what;
        EXPECT_EQ(std::memcmp(&result, &out, sizeof out), 0) << b.what << ": output untouched";
    }
    ClosePrinter(printer);
}
