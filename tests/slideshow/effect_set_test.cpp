// tests/slideshow/effect_set_test.cpp
//
// Effect selections: the effect files (missing, short, legacy, damaged), dealing from the
// deck, the timing rule of the catalogue, and what Paint asks of a painter.
#include "slideshow/model/effect_catalog.h"
#include "slideshow/model/effect_files.h"
#include "slideshow/model/effect_paint.h"

#include "core/data_folders.h"
#include "core/path_functions.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

using namespace slideshow_forms;

namespace {

// The header count is written as given and need not match the number of records, so a test can
// promise five records and supply two, or none. The header keeps the current version while each
// record takes recordVersion, which lets legacy records sit behind a current header.
std::vector<BYTE> FileOf(DWORD count, const std::vector<CEffectSet>& records, DWORD recordVersion)
{
    return StoreToBytes([&](CArchive& ar) {
        ar << kSlideshowRecordVersion << count;
        for (const CEffectSet& set : records)
            set.StoreRecord(ar, recordVersion);
    });
}

// The fixed tail gives wand width 3, color 0x123456 and 2 passes. ShortDamagedAndLegacyFiles
// expects these same numbers after a load, so change both together.
CEffectSet Kit(LONG code, DWORD grain, DWORD delay)
{
    CEffectSet set(kEffectKindKit, 1, code, grain, delay, 3, 0x123456, 2);
    return set;
}

// Keeps table order and duplicates, because the load tests compare positions and not just
// membership.
std::vector<LONG> Codes(const EffectTable& table)
{
    std::vector<LONG> codes;
    for (INT_PTR i = 0; i < table.GetSize(); ++i)
        codes.push_back(table.GetAt(i)->key.GetCode());
    return codes;
}

TEST(EffectCatalog, RowsAreWhole)
{
    const EffectCatalogRow* rows = GetEffectCatalog();
    std::set<LONG> codes;
    for (size_t i = 0; i < kEffectCatalogSize; ++i) {
        codes.insert(rows[i].code);
        EXPECT_EQ(rows[i].transitionGrain, rows[i].grain) << rows[i].code;
        EXPECT_EQ(rows[i].transitionDelay, rows[i].delay) << rows[i].code;
        EXPECT_NE(rows[i].name[0], '\0');
        // Compares addresses: the lookup must return the catalogue's own row, not an equal copy or
        // another row with the same code.
        EXPECT_EQ(FindCatalogRow(EffectKey::Kit(rows[i].code)), &rows[i]);
    }
    EXPECT_EQ(codes.size(), kEffectCatalogSize) << "codes are unique";
    EXPECT_EQ(rows[0].code, kEffectNormal);
    EXPECT_EQ(rows[kEffectCatalogSize - 1].code, kEffectRandom);
    EXPECT_EQ(FindCatalogRow(EffectKey::Kit(1999)), nullptr);
    // Only the kind is set here. A key of the transform kind has no catalogue row, even though
    // transform tables are themselves filled from the catalogue.
    EffectKey plugin;
    plugin.kind = kEffectKindTransform;
    EXPECT_EQ(FindCatalogRow(plugin), nullptr);
}

TEST(EffectFiles, MissingFileGivesTheCatalogue)
{
    // Depends on no effect file existing for either kind when the test starts, so both loads have
    // to fall back to the built-in rows.
    for (DWORD kind : { kEffectKindKit, kEffectKindTransform }) {
        EffectTable table;
        ASSERT_TRUE(LoadEffectSetFile(table, kind));
        ASSERT_EQ(table.GetSize(), static_cast<INT_PTR>(kEffectCatalogSize));
        const EffectCatalogRow* rows = GetEffectCatalog();
        for (INT_PTR i = 0; i < table.GetSize(); ++i) {
            const EffectEntry* e = table.GetAt(i);
            EXPECT_EQ(e->key.GetCode(), rows[i].code);
            EXPECT_EQ(e->grain, kind == kEffectKindKit ? rows[i].grain : rows[i].transitionGrain);
            EXPECT_EQ(e->delay, kind == kEffectKindKit ? rows[i].delay : rows[i].transitionDelay);
            EXPECT_EQ(e->passes, 1u);
            EXPECT_EQ(e->wandColor, kEffectWandRed);
        }
    }
    // An unknown kind is refused outright: the load returns false and the table stays empty
    // instead of receiving the catalogue.
    EffectTable other;
    EXPECT_FALSE(LoadEffectSetFile(other, 3));
    EXPECT_EQ(other.GetSize(), 0);
}

TEST(EffectFiles, ShortDamagedAndLegacyFiles)
{
    // Each record has its own grain and delay, and the codes are not sorted, so a loader that
    // reordered records would fail the comparison of codes.
    const std::vector<CEffectSet> five = { Kit(9000, 7, 70), Kit(2000, 8, 80), Kit(6000, 9, 90),
        Kit(7000, 4, 40), Kit(-1, 5, 50) };
    const std::vector<CEffectSet> two(five.begin(), five.begin() + 2);
    // A complete header that promises five records and has none behind it; one case below keeps
    // just its first 6 bytes, which end before the count is complete.
    const std::vector<BYTE> header = FileOf(5, {}, kSlideshowRecordVersion);
    const EffectCatalogRow* rows = GetEffectCatalog();
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        std::vector<LONG> codes; // expected, in order
    };
    const std::vector<BYTE> wholeFive = FileOf(5, five, kSlideshowRecordVersion);
    // The count still says five, so after the two whole records the loader tries to read a third
    // and runs out of data.
    std::vector<BYTE> cutInRecord = FileOf(5, two, kSlideshowRecordVersion);
    cutInRecord.push_back(0x09); // a third record begins and ends at once
    // Missing records are filled by position, not by code: with two of five read, positions 2, 3
    // and 4 take catalogue rows 2, 3 and 4. The record that was cut contributes nothing.
    const Case cases[] = {
        { "five of five", wholeFive, { 9000, 2000, 6000, 7000, -1 } },
        { "two of five", FileOf(5, two, kSlideshowRecordVersion),
            { 9000, 2000, rows[2].code, rows[3].code, rows[4].code } },
        { "cut inside a record", cutInRecord,
            { 9000, 2000, rows[2].code, rows[3].code, rows[4].code } },
        { "legacy records", FileOf(5, five, 0x10007), { 9000, 2000, 6000, 7000, -1 } },
        { "header cut short", std::vector<BYTE>(header.begin(), header.begin() + 6), {} },
        { "count of zero", FileOf(0, five, kSlideshowRecordVersion), {} },
    };
    for (const Case& c : cases) {
        EffectTable table;
        LoadEffectSetBytes(table, kEffectKindKit, c.bytes.data(), c.bytes.size());
        // Two cases carry an empty code list but mean different things. An unreadable header
        // yields the whole catalogue, while a readable count of 0 yields an empty table even
        // though five records follow it. The branch is chosen by the text of the case name, so
        // renaming the case means editing this string too.
        if (c.codes.empty() && std::string(c.what) == "header cut short") {
            EXPECT_EQ(table.GetSize(), static_cast<INT_PTR>(kEffectCatalogSize)) << c.what;
            continue;
        }
        EXPECT_EQ(Codes(table), c.codes) << c.what;
    }

    // The records' own values are kept; the catalogue fills only the missing positions.
    EffectTable table;
    const std::vector<BYTE> legacy = FileOf(5, five, 0x10007);
    LoadEffectSetBytes(table, kEffectKindKit, legacy.data(), legacy.size());
    ASSERT_EQ(table.GetSize(), 5);
    // Entry 4 was written with code -1. In 16 bits that is 0xFFFF, which would become 65535 if
    // widened without its sign, so the reader has to turn it back into -1.
    EXPECT_EQ(table.GetAt(4)->key.GetCode(), kEffectRandom) << "0xFFFF reads as Random";
    EXPECT_EQ(table.GetAt(0)->grain, 7u);
    EXPECT_EQ(table.GetAt(0)->wandWidth, 3u);
    EXPECT_EQ(table.GetAt(0)->passes, 2u);
    EXPECT_EQ(table.GetAt(0)->wandColor, 0x123456u);
}

TEST(EffectFiles, CountsPastTheEndAreBounded)
{
    const std::vector<CEffectSet> one = { Kit(2000, 1, 1) };
    EffectTable table;
    // The largest DWORD count, backed by a single record. The loader may not trust it for
    // allocation or filling: position 0 comes from the file and the rest stop at the catalogue's
    // size.
    const std::vector<BYTE> huge = FileOf(0xFFFFFFFF, one, kSlideshowRecordVersion);
    LoadEffectSetBytes(table, kEffectKindKit, huge.data(), huge.size());
    EXPECT_EQ(table.GetSize(), static_cast<INT_PTR>(kEffectCatalogSize))
        << "the record read, then the catalogue; nothing past it";

    // More records than the catalogue (plug-in transforms added to it) are all kept.
    std::vector<CEffectSet> many(200, Kit(2000, 1, 1));
    // The count promises 1000, but reading ends after the 200 records present. All share code
    // 2000, so this also shows that loading does not merge duplicates. The expected 200 holds only
    // while the catalogue has no more than 200 rows, since missing positions would otherwise be
    // filled.
    EffectTable big;
    const std::vector<BYTE> bytes = FileOf(1000, many, kSlideshowRecordVersion);
    LoadEffectSetBytes(big, kEffectKindTransform, bytes.data(), bytes.size());
    EXPECT_EQ(big.GetSize(), 200);
}

TEST(EffectFiles, SavedTablesReadBackAndDataFolderIsTheFallback)
{
    EffectTable table;
    LoadEffectSetFile(table, kEffectKindTransform);
    // Changes one value away from the catalogue's, so the reload below cannot pass by falling back
    // to the built-in rows.
    table.GetAt(3)->grain = 42;
    EffectEntry plugin;
    plugin.key.kind = kEffectKindTransform;
    plugin.key.setting.SetClsid(CLSID { 7, 7, 7, { 7, 7, 7, 7, 7, 7, 7, 7 } });
    plugin.delay = 12;
    // The key is not in the table yet, so the entry is appended; the check on the last entry after
    // reloading relies on that.
    StoreEffectEntry(table, plugin);
    ASSERT_TRUE(SaveEffectSetFile(table, kEffectKindTransform));

    EffectTable back;
    ASSERT_TRUE(LoadEffectSetFile(back, kEffectKindTransform));
    ASSERT_EQ(back.GetSize(), table.GetSize());
    EXPECT_EQ(back.GetAt(3)->grain, 42u);
    EXPECT_TRUE(SameEffect(back.GetAt(back.GetSize() - 1)->key, plugin.key));
    // Comparing the serialized bytes covers the fields and entries that are not checked one by one
    // above.
    EXPECT_EQ(StoreEffectSetBytes(back), StoreEffectSetBytes(table));

    // Only in the Data folder: read from there.
    const std::vector<BYTE> two
        = FileOf(2, { Kit(6000, 3, 3), Kit(7000, 4, 4) }, kSlideshowRecordVersion);
    // The save above was for the transform kind, so no kit file has been saved by this test and
    // the kit load has to reach the Data folder. The count matches the two records, so no
    // catalogue rows are added.
    glimmora::test::WriteFileBytes(CombinePath(GetDataFolder(), "effects.dat").GetString(),
        std::string(two.begin(), two.end()));
    EffectTable fromData;
    LoadEffectSetFile(fromData, kEffectKindKit);
    EXPECT_EQ(Codes(fromData), (std::vector<LONG> { 6000, 7000 }));
}

// Builds a deck with the given codes checked, in the order given. A cycle of 1 deals in code order
// and 0 deals at random. Code 8000 is added to every deck, so each test also notices if an
// unchecked effect is dealt.
CEffectSet WithChecked(const std::vector<LONG>& codes, DWORD cycle)
{
    CEffectSet set;
    set.cycleOrder = cycle;
    EffectParams params;
    for (LONG code : codes)
        set.SetEffectParams(EffectKey::Kit(code), params, 1);
    set.SetEffectParams(EffectKey::Kit(8000), params, 0); // not checked: never dealt
    return set;
}

// Each NextEffect call writes the dealt effect into set.key and advances the deck, so a second
// Deal on the same set would continue where the first stopped. The table is null here, so only the
// keys matter.
std::vector<LONG> Deal(CEffectSet& set, int n, const RandomSource& random = nullptr)
{
    std::vector<LONG> codes;
    for (int i = 0; i < n; ++i) {
        set.NextEffect(nullptr, random);
        codes.push_back(set.key.GetCode());
    }
    return codes;
}

// The engine sits behind a shared_ptr so that copies of the returned function advance one common
// sequence; with an engine per copy, a copied source would repeat numbers. Results lie in
// 0..32767.
RandomSource Seeded(unsigned seed)
{
    auto engine = std::make_shared<std::minstd_rand>(seed);
    return [engine]() { return static_cast<int>((*engine)() % 32768); };
}

TEST(EffectDeck, CycleDealsInCodeOrderRoundAfterRound)
{
    CEffectSet set = WithChecked({ 9000, 2000, 6000 }, 1);
    // Checked as 9000, 2000, 6000 but dealt sorted by code; the fourth deal starts the next round
    // at 2000 again.
    EXPECT_EQ(Deal(set, 6), (std::vector<LONG> { 2000, 6000, 9000, 2000, 6000, 9000 }));
}

TEST(EffectDeck, RandomDealsEachCheckedEffectOnceARound)
{
    const std::vector<LONG> checked = { 2000, 3000, 4000, 5000, 6000, 7000 };
    CEffectSet set = WithChecked(checked, 0);
    const std::vector<LONG> dealt = Deal(set, 18, Seeded(7));
    for (size_t round = 0; round < 3; ++round) {
        // Each slice of six deals is one round. Multisets ignore the order within the round but
        // fail on an effect that is repeated or left out.
        std::multiset<LONG> got(dealt.begin() + round * 6, dealt.begin() + round * 6 + 6);
        EXPECT_EQ(got, std::multiset<LONG>(checked.begin(), checked.end())) << "round " << round;
    }
    CEffectSet again = WithChecked(checked, 0);
    EXPECT_EQ(Deal(again, 18, Seeded(7)), dealt) << "the same seed deals the same order";
    CEffectSet other = WithChecked(checked, 0);
    // Both seeds are fixed, so this result does not vary between runs. After a change to the
    // shuffle, two seeds could in principle deal alike, though each round alone has 720 possible
    // orders.
    EXPECT_NE(Deal(other, 18, Seeded(8)), dealt);
}

TEST(EffectDeck, NothingCheckedGivesNormalForGood)
{
    // The deck is not without entries: it still holds the unchecked 8000. What exhausts it is that
    // no entry is checked.
    CEffectSet set = WithChecked({}, 0);
    set.NextEffect(nullptr);
    EXPECT_EQ(set.key.GetCode(), kEffectNormal);
    EXPECT_TRUE(set.deckExhausted);
    EffectParams params;
    // The effect is checked only after the first deal has set deckExhausted. Done before that
    // deal, 2000 would be dealt.
    set.SetEffectParams(EffectKey::Kit(2000), params, 1);
    set.NextEffect(nullptr);
    EXPECT_EQ(set.key.GetCode(), kEffectNormal) << "an exhausted deck is not refilled";
}

TEST(EffectDeck, DealtEffectTakesItsTableEntryAndParams)
{
    CEffectSet set = WithChecked({ 2000 }, 1);
    EffectParams params;
    params.direction = 1;
    // Setting parameters for a key already in the deck replaces the earlier ones, so the direction
    // of 1 overrides the default that WithChecked stored.
    set.SetEffectParams(EffectKey::Kit(2000), params, 1);
    EffectTable table;
    EffectEntry entry;
    entry.key = EffectKey::Kit(2000);
    // Every field gets a different number, so two fields swapped while copying from the table
    // would show. Direction is not part of the entry and comes from the deck's parameters.
    entry.grain = 11;
    entry.delay = 22;
    entry.wandWidth = 33;
    entry.passes = 4;
    entry.wandColor = 55;
    StoreEffectEntry(table, entry);
    set.NextEffect(&table);
    EXPECT_EQ(set.grain, 11u);
    EXPECT_EQ(set.delay, 22u);
    EXPECT_EQ(set.wandWidth, 33u);
    EXPECT_EQ(set.passes, 4u);
    EXPECT_EQ(set.wandColor, 55u);
    EXPECT_EQ(set.GetDirection(), 1u);
}

TEST(EffectKeys, TextRoundTrips)
{
    EffectKey plugin;
    plugin.kind = kEffectKindTransform;
    // The zero byte in the class ID checks that each byte is written as two digits: 0, 0x10 must
    // appear as 0010 in the text.
    plugin.setting.SetClsid(
        CLSID { 0x2DC0D4A0, 0x430D, 0x11D6, { 0xB7, 0x2C, 0, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } });
    for (const EffectKey& key : { EffectKey::Kit(2000), EffectKey::Kit(kEffectRandom), plugin }) {
        EffectKey back;
        ASSERT_TRUE(ParseEffectKeyText(EffectKeyText(key), back)) << EffectKeyText(key);
        EXPECT_TRUE(SameEffect(key, back)) << EffectKeyText(key);
    }
    EXPECT_EQ(EffectKeyText(EffectKey::Kit(kEffectRandom)), "1;1;-1");
    EXPECT_EQ(EffectKeyText(plugin), "2;0;{2DC0D4A0-430D-11D6-B72C-00104B7A6BC8}");
    EffectKey unused;
    // Covers too few fields, an empty last field, a kind that is not a number, characters left
    // after a valid number, and a malformed class ID. Parsing must consume the whole text.
    for (const char* bad : { "", "1;1", "1;1;", "x;1;5", "1;1;5x", "2;0;{nope}" })
        EXPECT_FALSE(ParseEffectKeyText(bad, unused)) << bad;
}

TEST(EffectTiming, ScaleEffectTimingTable)
{
    struct Case {
        LONG code;
        DWORD source[2], target[2];
        DWORD grain, delay; // in
        DWORD wantGrain, wantDelay;
    };
    // In the last row the width grows fourfold, so grain goes from 10 to 40. The delay is then
    // held to 11 because 900 steps of 11 ms take 9.9 s, while 12 ms would take 10.8 s.
    const Case cases[] = {
        { 2000, { 1600, 1200 }, { 800, 600 }, 1, 10, 1, 3 }, // half the width: the delay follows
        { 2000, { 800, 600 }, { 800, 600 }, 1, 10, 1, 10 }, // reference size: unchanged
        { 11000, { 1600, 1200 }, { 800, 600 }, 20, 5, 20, 5 }, // not size-bound
        { 12005, { 10, 10 }, { 4000, 4000 }, 2, 0, 2, 0 },
        { 9000, { 400, 300 }, { 1600, 1200 }, 10, 1, 40,
            11 }, // grain follows; 900 steps within 10 s
    };
    for (const Case& c : cases) {
        // ScaleEffectTiming changes grain and delay in place, so it works on copies and the case
        // keeps its inputs.
        DWORD grain = c.grain, delay = c.delay;
        ScaleEffectTiming(*FindCatalogRow(EffectKey::Kit(c.code)), c.source[0], c.source[1],
            c.target[0], c.target[1], grain, delay);
        EXPECT_EQ(grain, c.wantGrain) << c.code;
        EXPECT_EQ(delay, c.wantDelay) << c.code;
    }

    // Whatever the sizes, grain stays in 1..256 and the steps times the delay within 10 s.
    std::minstd_rand engine(3);
    // The fixed seed makes a failure repeatable. Any of the four sizes can come out as 0, so the
    // scaling must also cope with an empty source or target.
    const EffectCatalogRow* rows = GetEffectCatalog();
    for (int i = 0; i < 2000; ++i) {
        const EffectCatalogRow& row = rows[engine() % kEffectCatalogSize];
        DWORD grain = 1 + engine() % 300, delay = engine() % 1000;
        const DWORD sw = engine() % 3000, sh = engine() % 3000, tw = engine() % 3000,
                    th = engine() % 3000;
        ScaleEffectTiming(row, sw, sh, tw, th, grain, delay);
        EXPECT_GE(grain, 1u);
        EXPECT_LE(grain, 300u);
        // The number of steps is not visible here, so the check is the weaker consequence: if
        // steps times delay fits in 10 s, a single delay cannot exceed 10000 ms.
        EXPECT_LE(delay, 10000u) << row.code << " " << sw << "x" << sh << " -> " << tw << "x" << th;
    }
}

// Records what Paint asks for.
class RecordingPainter : public IEffectPainter {
public:
    int PaintKitPass(const KitEffectPass& pass, const EffectStatus&) override
    {
        passes.push_back(pass);
        // The size is read after the push, so failAtPass counts from 1 and its default of 0 never
        // matches. DrawTransformStep uses failAtStep the same way.
        return passes.size() == failAtPass ? 0 : 1;
    }
    BOOL PrepareTransform(const EffectKey&, DWORD direction, IStream*) override
    {
        prepared = true;
        boundDirection = direction;
        return canPrepare;
    }
    BOOL DrawTransformStep(DWORD progress, const RECT&) override
    {
        steps.push_back(progress);
        return steps.size() != failAtStep;
    }
    void ReleaseTransform() override { released = true; }
    // Adds up the time instead of sleeping, so the tests run at once and can still check the total
    // delay.
    void Wait(DWORD ms) override { waited += ms; }

    std::vector<KitEffectPass> passes;
    std::vector<DWORD> steps;
    size_t failAtPass = 0;
    size_t failAtStep = 0;
    bool canPrepare = true;
    bool prepared = false;
    bool released = false;
    // Starts at a value that is neither direction used in the tests, so a direction that was never
    // passed on is noticed.
    DWORD boundDirection = 99;
    DWORD waited = 0;
};

TEST(EffectPaint, KitEffectsPaintEveryPassWithLimitedWand)
{
    const RECT screen { 0, 0, 800, 600 };
    CEffectSet set(kEffectKindKit, 1, 2000, 1, 10, 5000, 0xABCDEF, 3);
    RecordingPainter painter;
    EXPECT_EQ(set.Paint(painter, SIZE { 1600, 1200 }, screen, nullptr), 1);
    ASSERT_EQ(painter.passes.size(), 3u);
    EXPECT_EQ(painter.passes[2].pass, 3u);
    // The delay of 10 becomes 3, as in the first row of the timing table, which shows that Paint
    // scales the timing before handing it to the painter.
    EXPECT_EQ(painter.passes[0].delay, 3u);
    // The requested 5000 is limited first by the target, 800 - 1 = 799, and then by the fixed
    // ceiling of 256.
    EXPECT_EQ(painter.passes[0].wandWidth, 256u) << "at most the target width - 1, at most 256";

    set.wandWidth = 5;
    RecordingPainter narrow;
    set.Paint(narrow, SIZE { 10, 10 }, RECT { 0, 0, 1, 600 }, nullptr);
    EXPECT_EQ(narrow.passes[0].wandWidth, 1u) << "a wand limited to 0 is kept at 1";

    RecordingPainter stopped;
    stopped.failAtPass = 2;
    EXPECT_EQ(set.Paint(stopped, SIZE { 10, 10 }, screen, nullptr), 0);
    EXPECT_EQ(stopped.passes.size(), 2u) << "no pass after one that did not complete";

    // Normal ignores its stored grain 9, delay 99 and wand 9. Its wand is 0, so the minimum of 1
    // seen above does not apply to it.
    CEffectSet normal(kEffectKindKit, 1, kEffectNormal, 9, 99, 9, 0, 1);
    RecordingPainter plain;
    normal.Paint(plain, SIZE { 10, 10 }, screen, nullptr);
    EXPECT_EQ(plain.passes[0].grain, 1u);
    EXPECT_EQ(plain.passes[0].delay, 0u);
    EXPECT_EQ(plain.passes[0].wandWidth, 0u);

    // One recorder serves all three refusals: an image of zero width, a target whose left and
    // right are both 5, and a pass count of 0. Each returns 0 before any pass reaches the painter.
    RecordingPainter none;
    EXPECT_EQ(set.Paint(none, SIZE { 0, 10 }, screen, nullptr), 0);
    EXPECT_EQ(set.Paint(none, SIZE { 10, 10 }, RECT { 5, 5, 5, 9 }, nullptr), 0);
    set.passes = 0;
    EXPECT_EQ(set.Paint(none, SIZE { 10, 10 }, screen, nullptr), 0);
    EXPECT_TRUE(none.passes.empty());
}

TEST(EffectPaint, TransformSteps)
{
    const RECT screen { 0, 0, 80, 60 };
    CEffectSet set;
    set.key.kind = kEffectKindTransform;
    set.key.setting.SetClsid(CLSID { 1, 2, 3, { 4, 5, 6, 7, 8, 9, 10, 11 } });

    // Lists the progress values a transform should draw. Counting down mirrors each value as 255 -
    // p, so steps of 5 give 255, 250, ..., 0.
    auto progress = [](DWORD from, DWORD step, DWORD to, bool down) {
        std::vector<DWORD> v;
        for (DWORD p = from; p <= to; p += step)
            v.push_back(down ? 255 - p : p);
        return v;
    };
    set.grain = 10;
    set.delay = 2;
    RecordingPainter ten;
    EXPECT_EQ(set.Paint(ten, SIZE { 8, 6 }, screen, [] { return 1; }), 1);
    // Steps of 10 from 0 to 250 make 26 draws and miss 255, so the end state is added as a 27th.
    // The waits below number 26, one fewer than the draws.
    std::vector<DWORD> want = progress(0, 10, 250, false);
    want.push_back(255);
    EXPECT_EQ(ten.steps, want) << "0, 10, ..., 250, then 255 once more";
    EXPECT_EQ(ten.waited, 26u * 2);
    EXPECT_TRUE(ten.released);

    // The same set is reused to the end of the test, so grain 5 and delay 2 carry into the later
    // cases. 255 is a multiple of 5, so the last regular step is already the end state.
    set.grain = 5;
    RecordingPainter five;
    set.Paint(five, SIZE { 8, 6 }, screen, nullptr);
    EXPECT_EQ(five.steps, progress(0, 5, 255, false)) << "ends at 255 without an extra draw";

    set.SetDirection(1);
    RecordingPainter backward;
    set.Paint(backward, SIZE { 8, 6 }, screen, nullptr);
    EXPECT_EQ(backward.boundDirection, 1u);
    EXPECT_EQ(backward.steps, progress(0, 5, 255, true));

    set.SetDirection(0);
    int calls = 0;
    RecordingPainter early;
    // The callback runs after a draw: it allows going on after 0 and 5 and returns 0 after 10. The
    // end state is still drawn so the new picture is complete, and the result 0 tells a stop from
    // the 1 of a full run.
    EXPECT_EQ(set.Paint(early, SIZE { 8, 6 }, screen, [&] { return ++calls < 3 ? 1 : 0; }), 0);
    EXPECT_EQ(early.steps, (std::vector<DWORD> { 0, 5, 10, 255 })) << "stopped, then the end state";

    RecordingPainter failing;
    failing.failAtStep = 2;
    // A failed draw gives -1, distinct from the 0 of a stop, and the prepared transform must still
    // be released.
    EXPECT_EQ(set.Paint(failing, SIZE { 8, 6 }, screen, nullptr), -1);
    EXPECT_TRUE(failing.released);

    RecordingPainter missing;
    missing.canPrepare = false;
    EXPECT_EQ(set.Paint(missing, SIZE { 8, 6 }, screen, nullptr), -1);
    EXPECT_TRUE(missing.steps.empty());

    // Progress would never advance with a step of 0. Stepping by 1 draws every value from 0 to
    // 255, hence 256 draws.
    set.grain = 0;
    RecordingPainter zeroGrain;
    set.Paint(zeroGrain, SIZE { 8, 6 }, screen, nullptr);
    EXPECT_EQ(zeroGrain.steps.size(), 256u) << "grain 0 steps by 1";

    // An unknown kind returns 0 rather than the -1 of a failed transform, and Paint must not ask
    // the painter to prepare anything.
    set.key.kind = 7;
    RecordingPainter unknown;
    EXPECT_EQ(set.Paint(unknown, SIZE { 8, 6 }, screen, nullptr), 0);
    EXPECT_FALSE(unknown.prepared);
}

} // namespace
