// tests/slideshow/show_package_reader_test.cpp
//
// Reading show packages back: the stream forms parse to what was written, damaged forms are
// refused, and the reader walks a package (and a player copy) table by table.
#include "show/show_password.h"
#include "slideshow/export/show_export_options.h"
#include "slideshow/export/show_package_reader.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// Gives three checked plug-in effects whose class identifiers differ only in the first number, 1
// to 3. The effect table stays empty on purpose, so that the values it would supply fall back to
// their defaults.
CSlideShowProfile Profile()
{
    CSlideShowProfile p(FALSE);
    p.delayMs = 3000;
    p.playMusic = 1;
    p.settings.imageEffect.cycleOrder = 1;
    p.settings.captionBackColor = 0x123456;
    EffectParams params;
    params.order = 4;
    params.direction = 2;
    for (DWORD n = 1; n <= 3; ++n) {
        EffectKey dx;
        dx.kind = kEffectKindTransform;
        dx.setting.SetClsid(CLSID { n, 2, 3, { 4, 5, 6, 7, 8, 9, 10, 11 } });
        p.settings.imageEffect.SetEffectParams(dx, params, 1);
    }
    return p;
}

TEST(ShowPackageForms, TransitionsParseToWhatWasWritten)
{
    const CSlideShowProfile profile = Profile();
    const std::vector<BYTE> bytes = BuildShowTransitions(profile);
    ShowTransitions t;
    ASSERT_TRUE(ParseShowTransitions(bytes.data(), bytes.size(), t));
    EXPECT_EQ(t.version, kSlideshowRecordVersion);
    EXPECT_EQ(t.cycleOrder, 1u);
    ASSERT_EQ(t.entries.size(), 3u);
    // Entries are looked up by key, not by position, so the test does not depend on the order in
    // which the effects were written.
    for (const ShowTransitionEntry& e : t.entries) {
        EXPECT_FALSE(e.key.IsNumeric());
        EXPECT_TRUE(profile.settings.imageEffect.LookupEffectParams(e.key)) << EffectKeyText(e.key);
        EXPECT_EQ(e.order, 4u);
        // Grain comes from the effect table, not from the parameters set in Profile; without an
        // entry there, 1 is written.
        EXPECT_EQ(e.grain, 1u) << "no effect-table entry";
        EXPECT_EQ(e.direction, 2u);
    }
    // The full buffer is passed with a shorter length, so the parser must go by the length it is
    // given. With three entries, even a cut of one byte in the last one must refuse the whole
    // list.
    for (size_t keep = 0; keep < bytes.size(); ++keep)
        EXPECT_FALSE(ParseShowTransitions(bytes.data(), keep, t)) << keep;

    std::vector<BYTE> claim = bytes;
    // Bytes 8 to 11 hold the entry count, low byte first, so this makes it 0x7FFFFFFF, or
    // 2147483647, while the data still has three. At 40 bytes an entry that total does not fit in
    // 32 bits, so the bounds check must not wrap round.
    claim[8] = 0xFF;
    claim[9] = 0xFF;
    claim[10] = 0xFF;
    claim[11] = 0x7F;
    EXPECT_FALSE(ParseShowTransitions(claim.data(), claim.size(), t)) << "count past the end";

    CSlideShowProfile item(FALSE);
    // The key is read from t after refused parses into the same t, so the test relies on a refusal
    // leaving the first entry in place.
    item.settings.imageEffect.key = t.entries[0].key;
    const std::vector<BYTE> block = BuildItemTransition(profile.effectTable, item);
    ShowTransitionEntry e;
    ASSERT_TRUE(ParseItemTransition(block.data(), block.size(), e));
    EXPECT_TRUE(SameEffect(e.key, t.entries[0].key));
    // A single item's block has no count, so its length is the only thing that can reveal a cut.
    for (size_t keep = 0; keep < block.size(); ++keep)
        EXPECT_FALSE(ParseItemTransition(block.data(), keep, e)) << keep;
}

TEST(ShowPackageForms, GeneralParsesToWhatWasWritten)
{
    ShowPackageSettings settings;
    settings.titleText = "Title";
    settings.authorText = "Author";
    // With links no folder names are stored: the images folder set on the next line must come back
    // empty.
    settings.storageMode = kStoreLinks;
    settings.imagesFolder = "not in mode 2";
    // The top bit is set on purpose. The time is kept in a signed 64-bit property, and this value
    // would come back changed if the conversion were not bit for bit.
    settings.createdTime = 0xFEDCBA9876543210ull;
    settings.showThumbnails = TRUE;
    BYTE psw[128];
    ASSERT_TRUE(BuildShowPasswordBlock("pw", DefaultShowPasswordParameters(), psw));
    const CSlideShowProfile profile = Profile();
    const std::vector<BYTE> bytes = BuildShowGeneral(profile, settings, psw);
    ShowGeneral g;
    ASSERT_TRUE(ParseShowGeneral(bytes.data(), bytes.size(), g));
    EXPECT_EQ(g.version, kSlideshowRecordVersion);
    EXPECT_TRUE(g.hasPassword);
    // The block is tested by checking the password against it, which shows that what came back
    // still works and not merely that a block was present.
    EXPECT_TRUE(
        CheckShowPassword("pw", g.password, sizeof g.password, DefaultShowPasswordParameters()));
    EXPECT_EQ(g.title, CString("Title"));
    EXPECT_EQ(g.author, CString("Author"));
    EXPECT_EQ(g.storageMode, static_cast<DWORD>(kStoreLinks));
    EXPECT_TRUE(g.imagesFolder.IsEmpty());
    EXPECT_EQ(g.created, settings.createdTime);
    EXPECT_EQ(g.delayMs, 3000u);
    EXPECT_EQ(g.captionBackColor, 0x123456u);
    EXPECT_EQ(g.showThumbs, 1u);
    EXPECT_TRUE(g.hasCaptionFont);
    EXPECT_EQ(g.captionFont.lfHeight, profile.settings.captionFont.lf.lfHeight);

    // The lengths cover an empty form, one too short for a single DWORD, a cut in the middle and a
    // cut of just the last byte.
    for (size_t keep : { size_t(0), size_t(3), bytes.size() / 2, bytes.size() - 1 })
        EXPECT_FALSE(ParseShowGeneral(bytes.data(), keep, g)) << keep;
}

TEST(ShowPackageReader, ReadsBackWhatWasWritten)
{
    ShowPackageSettings settings;
    settings.storageMode = kStoreInPackage;
    // Adds the per-item fields to the slide table, so the reader also has to cope with fields that
    // these slides leave without a value.
    settings.perItemSettings = TRUE;
    settings.includeThumbnails = TRUE;
    const CSlideShowProfile profile = Profile();
    const std::string path = HomePath("read.kds");
    std::vector<ShowPackageSlide> written;
    {
        // The calls follow the writer's order: create, streams, begin slides, add each slide,
        // music. The block then destroys the writer before the reader opens the same file.
        CShowPackageWriter writer;
        ASSERT_EQ(writer.Create(path.c_str()), 0u);
        const std::vector<BYTE> texture = { 'j', 'p', 'g' };
        ASSERT_EQ(writer.WriteStreams(BuildShowGeneral(profile, settings, nullptr), &texture,
                      BuildShowTransitions(profile)),
            S_OK);
        ASSERT_EQ(writer.BeginSlides(settings), S_OK);
        for (int n = 0; n < 3; ++n) {
            ShowPackageSlide s;
            s.path.Format("p%d.jpg", n);
            // Only the middle slide has a sound. Its neighbours check that an empty path and empty
            // bytes come back empty and do not pick up the sound of the slide before.
            s.soundPath = n == 1 ? "s.wav" : "";
            s.hasCaption = TRUE;
            s.caption.Format("Caption %d \xC3\xA9", n); // UTF-8 through the UTF-16 fields
            // The size is 10 to 12 while the image has 5000 bytes or more, so a size worked out
            // from the image instead of stored as given would fail the comparison.
            s.size = 10u + static_cast<DWORD>(n);
            s.modified = 0x01DA000000000000ull + static_cast<ULONGLONG>(n);
            s.format = 98;
            s.width = 4;
            s.height = 3;
            s.bitsPerPixel = 24;
            s.hasThumbnail = TRUE;
            s.thumbnail = { 't', static_cast<BYTE>(n) };
            // Each image differs in length and content: 5000 zeros, 5001 ones, 5002 twos. One that
            // was cut short or given to the wrong slide cannot compare equal.
            s.image = std::vector<BYTE>(5000 + static_cast<size_t>(n), static_cast<BYTE>(n));
            s.sound = n == 1 ? std::vector<BYTE> { 'w', 'a', 'v' } : std::vector<BYTE>();
            ASSERT_EQ(writer.AddSlide(s), S_OK);
            written.push_back(s);
        }
        ASSERT_EQ(writer.WriteMusic({ { "m.mp3", { 'm' } } }), S_OK);
    }

    CShowPackageReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), 0u);
    std::vector<BYTE> bytes;
    ASSERT_TRUE(reader.ReadStream("S_TEXTURE", bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE> { 'j', 'p', 'g' }));
    ASSERT_TRUE(reader.ReadStream("S_GENERAL", bytes));
    ShowGeneral general;
    EXPECT_TRUE(ParseShowGeneral(bytes.data(), bytes.size(), general));
    // A name that is not in the streams table is reported as a failure, not as an empty stream.
    EXPECT_FALSE(reader.ReadStream("S_NONE", bytes));

    std::vector<ShowPackageEntry> slides;
    ASSERT_TRUE(reader.ReadSlides(slides));
    ASSERT_EQ(slides.size(), written.size());
    std::set<ULONGLONG> ids;
    // Slides are compared by position, so this also checks that they come back in the order they
    // were added, which is the order of the show.
    for (size_t i = 0; i < slides.size(); ++i) {
        const ShowPackageEntry& r = slides[i];
        const ShowPackageSlide& w = written[i];
        EXPECT_EQ(r.path, w.path);
        EXPECT_EQ(r.soundPath, w.soundPath);
        EXPECT_EQ(r.caption, w.caption);
        EXPECT_EQ(r.size, w.size);
        EXPECT_EQ(r.modified, w.modified);
        EXPECT_EQ(r.bitsPerPixel, w.bitsPerPixel);
        EXPECT_EQ(r.thumbnail, w.thumbnail);
        EXPECT_EQ(r.image, w.image);
        EXPECT_EQ(r.sound, w.sound);
        // The set drops duplicates, so its size matches the number of slides only if no two ids
        // are equal.
        ids.insert(r.recordId);
    }
    EXPECT_EQ(ids.size(), slides.size()) << "every slide has its own record id";
    std::vector<ShowPackageMusic> music;
    ASSERT_TRUE(reader.ReadMusic(music));
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].path, CString("m.mp3"));
    EXPECT_EQ(music[0].sound, std::vector<BYTE> { 'm' });

    // The same package inside a player copy.
    std::string program(2048, 'P');
    // The marker takes bytes 100 to 107 and the empty record 108 to 123, well inside the 2048
    // bytes of the program.
    program.replace(100, 8, reinterpret_cast<const char*>(kPackagedShowMarker), 8);
    program.replace(108, 16, std::string(16, '\0'));
    WriteFileBytes(HomePath("kdplayer.exe"), program);
    const std::string copy = HomePath("show.exe");
    ASSERT_TRUE(MakePlayerCopy(HomePath("kdplayer.exe").c_str(), path.c_str(), copy.c_str(), 5));
    CShowPackageReader inCopy;
    // The offset equals the program's size, because the copy puts the package straight after it.
    ASSERT_EQ(inCopy.Open(copy.c_str(), 2048), 0u);
    // slides still holds the three entries of the first read. Finding 3 and not 6 below shows that
    // reading replaces the list instead of adding to it.
    ASSERT_TRUE(inCopy.ReadSlides(slides));
    EXPECT_EQ(slides.size(), 3u);

    // Open reports failure with a non-zero code. A reader that never opened must then refuse to
    // read instead of using a connection it does not have.
    CShowPackageReader missing;
    EXPECT_NE(missing.Open(HomePath("none.kds").c_str()), 0u);
    EXPECT_FALSE(missing.ReadSlides(slides));
}

} // namespace
