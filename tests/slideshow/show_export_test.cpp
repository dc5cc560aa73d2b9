// tests/slideshow/show_export_test.cpp
//
// The export options' stored form, the player copy and the autorun.inf of a CD folder.
#include "slideshow/export/show_export_options.h"

#include "platform/win32/kernel/kernel.h"
#include "storage/kdstg.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;
using namespace slideshow_forms;

namespace {

// One Serialize covers both directions, so even storing takes the options by non-const reference.
// The bytes returned are the exact stored form, which lets tests compare two sets of options by
// comparing vectors.
std::vector<BYTE> Store(CShowExportOptions& o)
{
    return StoreToBytes([&](CArchive& ar) { o.Serialize(ar); });
}

// Returns FALSE when the bytes end before Serialize has read all it needs. What the stored version
// does not hold keeps the value o had before the call, so the caller's starting values matter.
BOOL Load(CShowExportOptions& o, const std::vector<BYTE>& bytes)
{
    return LoadFromBytes(bytes.data(), bytes.size(), [&](CArchive& ar) { o.Serialize(ar); });
}

// Neighbouring switches get opposite values, such as includeThumbnails FALSE beside showThumbnails
// TRUE, so two flags stored in each other's place would show up. The password and overwrite are
// set only to prove that they do not survive storing.
CShowExportOptions Filled()
{
    CShowExportOptions o;
    o.titleText = "Trip";
    o.authorText = "Ana";
    o.outputPath = "/out/trip.exe";
    o.storageMode = kStoreInSubfolders;
    o.imagesFolder = "Images";
    o.soundsFolder = "Sounds";
    o.createAutorun = TRUE;
    o.createExe = FALSE;
    o.includeThumbnails = FALSE;
    o.showThumbnails = TRUE;
    o.copyPlayer = TRUE;
    o.conversion = 2;
    o.runAfter = TRUE;
    o.createScreenSaver = TRUE;
    o.password = "never stored";
    o.overwrite = TRUE;
    return o;
}

TEST(ShowExportOptions, RoundTripLeavesOutTheRunOnlyFields)
{
    CShowExportOptions a = Filled();
    const std::vector<BYTE> bytes = Store(a);
    CShowExportOptions b;
    ASSERT_TRUE(Load(b, bytes));
    // Storing the loaded options again checks the stored fields together, including those not
    // named below. A field that is never written cannot show up this way, hence the separate
    // checks.
    EXPECT_EQ(Store(b), bytes);
    EXPECT_EQ(b.outputPath, a.outputPath);
    EXPECT_EQ(b.storageMode, a.storageMode);
    EXPECT_EQ(b.showThumbnails, TRUE);
    EXPECT_EQ(b.includeThumbnails, FALSE);
    EXPECT_EQ(b.createScreenSaver, TRUE);
    // b started out fresh, so an empty password and a clear overwrite mean the load brought
    // neither over from a, where both were set.
    EXPECT_TRUE(b.password.IsEmpty());
    EXPECT_FALSE(b.overwrite);

    // Each proper prefix, from no bytes up to one byte short, must be refused: the current form
    // has no optional tail. A fresh c each round keeps an earlier partial load from mattering.
    for (size_t keep = 0; keep < bytes.size(); ++keep) {
        CShowExportOptions c;
        EXPECT_FALSE(
            Load(c, std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(keep))))
            << keep;
    }
}

TEST(ShowExportOptions, OlderVersionsAndValuesOutOfRange)
{
    // Version 8: no screen-saver word, and any non-zero flags word means thumbnails.
    std::vector<BYTE> old = StoreToBytes([](CArchive& ar) {
        // The words go in stored order, starting with the version, whose low half is 8. The flags
        // word 0x10000 has no bit set in its low half, so a test of the lowest bit alone would
        // lose the thumbnails. Mode 9 and conversion 7 are out of range: the load still succeeds
        // and puts kStoreInPackage and 1 in their place.
        ar << static_cast<DWORD>(0x10008) << CString("T") << CString("A") << CString("/o.kds")
           << static_cast<DWORD>(9) << CString("I") << CString("S") << static_cast<DWORD>(1)
           << static_cast<DWORD>(1) << static_cast<DWORD>(0x10000) << static_cast<DWORD>(0)
           << static_cast<DWORD>(7) << static_cast<DWORD>(0);
    });
    CShowExportOptions o;
    // Set before the load, so finding it TRUE afterwards shows that the old form leaves the field
    // alone instead of clearing it.
    o.createScreenSaver = TRUE;
    ASSERT_TRUE(Load(o, old));
    EXPECT_TRUE(o.includeThumbnails);
    EXPECT_FALSE(o.showThumbnails);
    EXPECT_TRUE(o.createScreenSaver) << "kept: version 8 does not store it";
    EXPECT_EQ(o.storageMode, static_cast<DWORD>(kStoreInPackage)) << "mode 9 is no mode";
    EXPECT_EQ(o.conversion, 1u) << "conversion 7 is no conversion";
}

// A stand-in player program: bytes, the marker with an empty record, more bytes.
std::string Program()
{
    // The marker takes bytes 777 to 784 and the 16-byte record 785 to 800. As 777 is not a
    // multiple of 4 or 8, a search that steps by words would miss it. Both lengths are explicit
    // because the zeros would end a C string.
    std::string program(5000, 'P');
    program.replace(777, 8, reinterpret_cast<const char*>(kPackagedShowMarker), 8);
    program.replace(785, 16, std::string(16, '\0'));
    return program;
}

TEST(PlayerCopy, ProgramThenPackageWithTheRecordFilledIn)
{
    const std::string player = HomePath("kdplayer.exe");
    WriteFileBytes(player, Program());
    ASSERT_EQ(chmod(player.c_str(), 0750), 0);
    const std::string package = HomePath("show.tmp");
    {
        // The inner block destroys the writer before the package is copied and read.
        CShowPackageWriter writer;
        ASSERT_EQ(writer.Create(package.c_str()), 0u);
        ASSERT_EQ(writer.WriteStreams({ 1, 2, 3 }, nullptr, { 4 }), S_OK);
    }
    const std::string target = HomePath("show.exe");
    // A file already at the target must be replaced, not refused or added to.
    WriteFileBytes(target, "an older show");
    ASSERT_TRUE(
        MakePlayerCopy(player.c_str(), package.c_str(), target.c_str(), 0x1122334455667788ull));

    const std::string copy = ReadFileBytes(target);
    const std::string packageBytes = ReadFileBytes(package);
    // The package follows the program with no padding, so its offset is simply the program's size,
    // 5000, as the record must say.
    ASSERT_EQ(copy.size(), 5000 + packageBytes.size());
    EXPECT_EQ(copy.substr(5000), packageBytes);
    PackagedShowRecord record;
    // The length 5000 keeps the search inside the program part, although the copy goes on with the
    // package.
    ASSERT_TRUE(ReadPackagedShowRecord(reinterpret_cast<const BYTE*>(copy.data()), 5000, record));
    EXPECT_EQ(record.packaged, 1u);
    EXPECT_EQ(record.packageOffset, 5000u);
    EXPECT_EQ(record.settingsId, 0x1122334455667788ull);
    struct stat made { };
    ASSERT_EQ(stat(target.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0750u) << "the copy runs as the program does";

    ComPtr<IStgElement> root;
    // Opening with the offset taken from the record proves that the record and the real position
    // agree, as a player would need them to.
    EXPECT_EQ(
        kdStgOpenFile(target.c_str(), GENERIC_READ, record.packageOffset, root.GetAddressOf()), 0u);
    EXPECT_TRUE(root) << "the package opens at the recorded offset";
}

TEST(PlayerCopy, FailuresLeaveNothingBehind)
{
    const std::string package = HomePath("show.tmp");
    // Not a real package, which does no harm here: each case fails for another reason.
    WriteFileBytes(package, "package bytes");
    const std::string noMarker = HomePath("plain.exe");
    WriteFileBytes(noMarker, std::string(100, 'P'));
    const std::string player = HomePath("kdplayer.exe");
    WriteFileBytes(player, Program());
    struct Case {
        const char* what;
        std::string program, package, target;
    };
    // Each case spoils one input and keeps the other two usable, so a refusal can be put down to
    // that input.
    const Case cases[] = {
        { "no player program", HomePath("missing.exe"), package, HomePath("a.exe") },
        { "a program without the marker", noMarker, package, HomePath("b.exe") },
        { "no package", player, HomePath("missing.kds"), HomePath("c.exe") },
        { "no folder for the target", player, package, HomePath("none/d.exe") },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(MakePlayerCopy(c.program.c_str(), c.package.c_str(), c.target.c_str(), 1))
            << c.what;
        EXPECT_EQ(GetFileAttributes(c.target.c_str()), INVALID_FILE_ATTRIBUTES) << c.what;
        // A half-written copy under the target's name plus .part must be gone too, not just the
        // target itself.
        EXPECT_EQ(GetFileAttributes((c.target + ".part").c_str()), INVALID_FILE_ATTRIBUTES)
            << c.what;
    }
}

TEST(Autorun, NamesTheProgram)
{
    const std::string folder = HomePath("cd");
    ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
    // An unrelated section is planted first, so that merging into the old file can be told from
    // replacing it.
    WriteFileBytes(folder + "/autorun.inf", "[Old]\nkey=1\n");
    ASSERT_TRUE(WriteAutorunInf(folder.c_str(), "show.exe"));
    const std::string path = folder + "/autorun.inf";
    char value[64] = {};
    // The default is empty, so a missing key fails the comparison instead of passing unnoticed.
    GetPrivateProfileString("AutoRun", "open", "", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, "show.exe");
    GetPrivateProfileString("AutoRun", "icon", "", value, sizeof value, path.c_str());
    // The icon is the program's own: file name, comma, index 0.
    EXPECT_STREQ(value, "show.exe,0");
    GetPrivateProfileString("AutoRun", "label", "", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, "Run Glimmora Slideshow");
    // The default "gone" comes back only if the old key no longer exists.
    GetPrivateProfileString("Old", "key", "gone", value, sizeof value, path.c_str());
    EXPECT_STREQ(value, "gone") << "the old file is replaced";
    EXPECT_FALSE(WriteAutorunInf(HomePath("no/such").c_str(), "show.exe"));
}

} // namespace

// A program is named as programs are named here: a show's extensions go, any other name stays.
TEST(ShowExportOptions, AProgramIsNamedWithoutTheExtensionOfAShow)
{
    // The edge cases: the extension matches in either case, an unknown one such as .2005 stays, a
    // name that is nothing but an extension is kept whole, a dot in a folder name is not taken for
    // one, and empty stays empty.
    const struct {
        const char* output;
        const char* program;
    } kCases[] = {
        { "/out/trip.exe", "/out/trip" },
        { "/out/trip.EXE", "/out/trip" },
        { "/out/trip.kds", "/out/trip" },
        { "/out/trip.scr", "/out/trip" },
        { "/out/trip", "/out/trip" },
        { "/out/trip.2005", "/out/trip.2005" },
        { "/out/.exe", "/out/.exe" },
        { "/out.d/trip", "/out.d/trip" },
        { "", "" },
    };
    for (const auto& c : kCases)
        EXPECT_EQ(std::string(ShowProgramPath(c.output)), c.program) << c.output;
    EXPECT_FALSE(CShowExportOptions().createExe) << "a package is what a new export makes";
}
