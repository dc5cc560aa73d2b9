// tests/slideshow/slideshow_profile_test.cpp
//
// The slideshow profile's stored forms: every field round-trips, older versions leave the
// fields they lack at their previous values, and damaged records fail without a crash.
#include "slideshow/model/slideshow_profile.h"
#include "slideshow/model/slideshow_services.h"

#include "album/item_records.h"
#include "album/saved_settings_files.h"
#include "core/start_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

using namespace slideshow_forms;

namespace {

// Hands out distinct small numbers (they must survive the old 16-bit effect records).
struct Counter {
    // The value the next call hands out. A counter started at 100 returns 100 first, then 101, so
    // a field's value depends on how many calls came before it.
    DWORD next;
    DWORD operator()() { return next++; }
};

// Takes one number from the counter, so texts share the sequence with the numeric fields: with
// base 100 the legacy music file becomes "legacy-109", after nine numbers have gone to the fields
// before it.
CString Text(const char* what, Counter& n)
{
    CString s;
    s.Format("%s-%lu", what, static_cast<unsigned long>(n()));
    return s;
}

// Fills one effect set, optionally ending with a plug-in effect that carries a property stream. It
// must return void because ASSERT_EQ leaves a failed function with a plain return; such a failure
// ends this helper only, and Fill goes on with the next fields.
void FillEffect(CEffectSet& e, Counter& n, bool withPlugins)
{
    // The remainder keeps the code within 2000 to 2039. Fills based on 100 and 5000 take 110 and
    // 5010 here for the image effect, giving 2030 and 2010, so the two profiles still have
    // different keys.
    e.key = EffectKey::Kit(static_cast<LONG>(2000 + n() % 40));
    e.grain = n();
    e.delay = n();
    e.wandWidth = n();
    e.passes = n();
    e.wandColor = n();
    e.cycleOrder = n();
    e.itemEnabled = n();
    e.itemUseOwn = n();
    EffectParams kit;
    // One entry is checked and one is not, so a reader that loses the checked state or gives both
    // entries the same one is noticed.
    e.SetEffectParams(EffectKey::Kit(static_cast<LONG>(3000 + n())), kit, 1);
    e.SetEffectParams(EffectKey::Kit(static_cast<LONG>(4000 + n())), kit, 0);
    // The plug-in part below takes one more number, which shifts the value of each field filled
    // afterwards by one. Profiles that are to be compared field by field at matching offsets need
    // the same withPlugins.
    if (!withPlugins)
        return;
    EffectKey plugin;
    plugin.kind = kEffectKindTransform;
    // Only the first part of the class id comes from the counter, which is enough to give each
    // filled effect set a plug-in of its own.
    CLSID clsid { n(), 0x1234, 0x5678, { 1, 2, 3, 4, 5, 6, 7, 8 } };
    plugin.setting.SetClsid(clsid);
    EffectParams params;
    params.direction = 2;
    // A null handle makes the stream allocate its own memory, and TRUE frees that memory when the
    // last reference to the stream is released.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, params.stream.GetAddressOf()), S_OK);
    const char saved[] = "saved properties";
    // sizeof counts the terminating zero, so 17 bytes are written for 16 letters. The write also
    // leaves the stream's position at its end, so whoever reads it must seek back first.
    params.stream->Write(saved, sizeof saved, nullptr);
    e.SetEffectParams(plugin, params, 1);
    // Replaces the kit key set at the top, so a set filled with plug-ins has the plug-in as its
    // current effect while the two kit entries stay in its parameters.
    e.key = plugin;
}

// Leaves two entries, the first checked and the second not, for example 150 to 1 and 151 to 0.
// Clearing first drops what the map held from construction or an earlier fill.
void FillMap(SelectionMap& m, Counter& n)
{
    m.clear();
    m[n()] = 1;
    m[n()] = 0;
}

// Elements of a braced list are evaluated from left to right, so the three numbers are ascending
// and a reader that changes their order is caught.
void FillList(DwordList& l, Counter& n)
{
    l = { n(), n(), n() };
}

// Gives every stored field of the profile a value of its own. flags picks the values of the
// one-bit fields (they cannot take distinct numbers).
void Fill(CSlideShowProfile& p, DWORD base, bool flags, bool withPlugins)
{
    // The sequence is the same for each call with the same arguments. Two fills with the same
    // withPlugins differ by the difference of their bases: delayMs is 101 for base 100 and 5001
    // for base 5000, both small enough for a 16-bit field.
    Counter n { base };
    p.sequentialOrder = n();
    p.delayMs = n();
    p.showFileInfo = n();
    p.controlPad = n();
    p.playMusic = n();
    p.playItemSounds = n();
    p.fillBackground = n();
    p.loop = n();
    p.backgroundColor = n();
    p.legacyMusicFile = Text("legacy", n);
    CSlideShowSettings& s = p.settings;
    FillEffect(s.imageEffect, n, withPlugins);
    CSlideTransition& t = s.transition;
    t.fillStyle = n();
    t.color1 = n();
    t.color2 = n();
    FillEffect(t.effect, n, withPlugins);
    t.gradientId = n();
    t.stepsFrom = n();
    t.randomSteps = n();
    t.stepsTo = n();
    t.pairIndex = static_cast<LONG>(n());
    t.itemEnabled = n();
    t.itemUseOwn = n();
    FillMap(t.fillChoices, n);
    FillMap(t.gradientChoices, n);
    FillList(t.pairIds, n);
    t.fillCycle = n();
    t.gradientCycle = n();
    t.pairCycle = n();
    CSlideShapes& h = s.shapes;
    h.imageSource = n();
    h.imagePath = Text("shape-image", n);
    h.imageTiled = n();
    h.freeSpaceColor = n();
    h.backStyle = n();
    h.fillStyle = n();
    h.fillColor1 = n();
    h.fillColor2 = n();
    h.borderStyle = n();
    h.borderColor = n();
    h.borderWidth = n();
    h.shape = n();
    // Inner and outer parts get separate runs of four numbers, so exchanging the two frames on
    // reading or writing changes the values.
    for (Border3DPart* part : { &h.border3DInner, &h.border3DOuter }) {
        part->style = n();
        part->highlight = n();
        part->shadow = n();
        part->width = n();
    }
    h.shadowColor = n();
    // Negative on purpose: a reader that treats the offset as unsigned or widens it wrongly would
    // not give the same value back. The title's angle and the font heights are negative for the
    // same reason.
    h.shadowX = -static_cast<LONG>(n());
    h.shadowY = static_cast<LONG>(n());
    h.fitToImage = n();
    h.occupyPercent = n();
    h.randomSteps = n();
    h.stepsFrom = n();
    h.gradientId = n();
    h.gradientColor1 = n();
    h.gradientColor2 = n();
    h.stepsTo = n();
    h.fillPairIndex = static_cast<LONG>(n());
    h.borderPairIndex = static_cast<LONG>(n());
    h.gradientPairIndex = static_cast<LONG>(n());
    FillMap(h.shapeChoices, n);
    FillMap(h.backChoices, n);
    FillMap(h.fillChoices, n);
    FillMap(h.borderChoices, n);
    FillList(h.fillPairIds, n);
    FillList(h.borderPairIds, n);
    FillList(h.gradientPairIds, n);
    h.itemEnabled = n();
    h.itemUseOwn = n();
    // Each array element has its own number, so a shifted or shortened array does not go
    // unnoticed.
    for (DWORD& f : h.orderFlags)
        f = n();
    CTextBlock& x = s.title;
    x.text = Text("title", n);
    x.textSource = n();
    x.imageTiled = n();
    x.freeSpaceColor = n();
    x.textStyle = n();
    x.backStyle = n();
    x.textColor = n();
    x.borderColor = n();
    x.hAlignFlags = n();
    x.vAlignFlags = n();
    x.wordWrap = n();
    x.angle = -static_cast<LONG>(n());
    x.font.lf.lfHeight = -static_cast<LONG>(n());
    x.font.lf.lfWeight = n();
    // The size limit keeps the name and its terminator inside the fixed array. Bytes behind the
    // terminator keep their earlier values, which matters where the font is compared as raw bytes.
    std::snprintf(x.font.lf.lfFaceName, sizeof x.font.lf.lfFaceName, "Face%lu",
        static_cast<unsigned long>(n()));
    x.imageSource = n();
    x.imagePath = Text("title-image", n);
    x.shadowColor = n();
    x.shadowX = static_cast<LONG>(n());
    x.shadowY = static_cast<LONG>(n());
    x.textPairIndex = static_cast<LONG>(n());
    x.gradientPairIndex = static_cast<LONG>(n());
    x.randomSteps = n();
    x.stepsFrom = n();
    x.gradientId = n();
    x.gradientColor1 = n();
    x.gradientColor2 = n();
    x.stepsTo = n();
    x.fitToImage = n();
    x.occupyPercent = n();
    x.fieldId = static_cast<LONG>(n());
    x.layoutRect = RECT { static_cast<LONG>(n()), static_cast<LONG>(n()), static_cast<LONG>(n()),
        static_cast<LONG>(n()) };
    x.itemUseOwn = n();
    x.itemEnabled = n();
    FillMap(x.textStyleChoices, n);
    FillMap(x.backChoices, n);
    FillMap(x.gradientChoices, n);
    FillList(x.textPairIds, n);
    FillList(x.gradientPairIds, n);
    for (DWORD& f : x.orderFlags)
        f = n();
    // The last entry repeats the legacy file instead of taking a number, so a load that joins the
    // legacy file to this list finds it already there.
    s.musicFiles = { Text("music", n), Text("music", n), p.legacyMusicFile };
    s.framesIndex = n();
    s.showCaptions = n();
    s.showEffects = n();
    s.showTransitions = n();
    s.showShapes = n();
    s.showTitle = n();
    s.zoomSmallImages = n();
    for (LONG& part : s.captionRect)
        part = static_cast<LONG>(n());
    s.captionTextColor = n();
    s.captionBackColor = n();
    s.captionBackground = n();
    s.captionBackAlpha = n();
    s.captionOverImage = n();
    s.captionFont.lf.lfHeight = -static_cast<LONG>(n());
    // The cast keeps the low 8 bits only. Bases 100 and 5000 lie 4900 apart, which leaves 36 after
    // division by 256, so the two fills still give different bytes.
    s.captionFont.lf.lfItalic = static_cast<BYTE>(n());
    s.captionHAlign = n();
    s.captionVAlign = n();
    s.manualAdvance = n();
    s.framesRandom = n();
    s.framesAtOnce = n();
    s.zoomLimitPercent = n();
    s.itemUsePreferred = n();
    s.itemBackgroundColor = n();
    s.itemDelayMs = n();
    s.captionText = Text("caption", n);
    s.effectWholeFrame = n();
    s.backgroundTexture = Text("texture", n);
    s.backgroundUseTexture = n();
    s.imageMargin = n();
    s.imageBorder = n();
    // The flags argument is all that tells two profiles apart here, so tests pass opposite values
    // for the profiles they compare. hideCursor takes the inverse of the other three, which
    // exposes a mix-up between it and one of them.
    s.randomPosition = flags;
    s.dontWait = flags;
    s.hideCursor = !flags;
    s.stayAfterFinish = flags;
}

// Returns the full form as bytes. Passing an older version writes the record as that version lays
// it out, which is how the tests obtain old records without keeping sample files.
std::vector<BYTE> Store(const CSlideShowProfile& p, DWORD version = kSlideshowRecordVersion)
{
    return StoreToBytes([&](CArchive& ar) { p.StoreForm(ar, version); });
}

// Does the same for the item part, a separate form with its own set of fields; its bytes are read
// back with LoadItem, not Load.
std::vector<BYTE> StoreItem(const CSlideShowProfile& p, DWORD version = kSlideshowRecordVersion)
{
    return StoreToBytes([&](CArchive& ar) { p.StoreItemForm(ar, version); });
}

// Reads into the profile as it stands, so fields the record lacks keep what p held before. The
// result is FALSE when the bytes run out or a count claims too much.
BOOL Load(CSlideShowProfile& p, const std::vector<BYTE>& bytes)
{
    return LoadFromBytes(bytes.data(), bytes.size(), [&](CArchive& ar) { p.Serialize(ar); });
}

// Has the same signature as Load, which lets the truncation test keep both functions in one list.
BOOL LoadItem(CSlideShowProfile& p, const std::vector<BYTE>& bytes)
{
    return LoadFromBytes(
        bytes.data(), bytes.size(), [&](CArchive& ar) { p.SerializeItemPart(ar); });
}

std::string StreamText(IStream* stream)
{
    if (!stream)
        return "<none>";
    // Rewinds first, because the position may stand at the end after the last write and the read
    // would then return nothing. The rewind and the read both move the caller's stream.
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    char buf[64] = {};
    ULONG read = 0;
    stream->Read(buf, sizeof buf - 1, &read);
    // The length comes from the read count, not from a terminator, so zero bytes inside the data
    // are kept and can be compared.
    return std::string(buf, read);
}

TEST(SlideShowProfile, EveryStoredFieldRoundTrips)
{
    CSlideShowProfile a(FALSE);
    Fill(a, 100, true, true);
    // Fill leaves these three fields alone. They get values other than those of a new profile so
    // that the checks further down can tell that they were not stored.
    a.padAlways = 1;
    a.padAlpha = 128;
    a.fullScreenView = 1;
    const std::vector<BYTE> bytes = Store(a);

    CSlideShowProfile b(FALSE);
    ASSERT_TRUE(Load(b, bytes));
    // Because the values are distinct, a field read into the wrong place changes the second
    // record. A field that is neither written nor read would still pass, which is why some fields
    // are also compared directly.
    EXPECT_EQ(Store(b), bytes) << "what was read writes back the same bytes";

    // Spot checks that the fields came back into their own places.
    EXPECT_EQ(b.delayMs, a.delayMs);
    EXPECT_EQ(b.settings.shapes.border3DOuter.width, a.settings.shapes.border3DOuter.width);
    EXPECT_STREQ(b.settings.title.font.lf.lfFaceName, a.settings.title.font.lf.lfFaceName);
    EXPECT_EQ(b.settings.transition.pairIds, a.settings.transition.pairIds);
    EXPECT_EQ(b.settings.imageEffect.key.kind, kEffectKindTransform);
    EXPECT_TRUE(SameEffect(b.settings.imageEffect.key, a.settings.imageEffect.key));
    const EffectParams* params
        = b.settings.imageEffect.LookupEffectParams(a.settings.imageEffect.key);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->direction, 2u);
    // The length of 17 includes the terminating zero that FillEffect wrote along with the 16
    // letters.
    EXPECT_EQ(StreamText(params->stream.Get()), std::string("saved properties", 17));

    // Run-time and never-stored fields are at their construction values.
    EXPECT_EQ(b.settings.title.canChoose, TRUE);
    EXPECT_EQ(b.padAlways, 0u);
    EXPECT_EQ(b.padAlpha, -1);
    EXPECT_EQ(b.fullScreenView, 0u);
    EXPECT_TRUE(b.settings.imageEffect.deck.empty());

    // The first load proved nothing about this switch, as both profiles had it set. Now a stores
    // FALSE, and b must still hold TRUE after reading.
    a.settings.title.canChoose = FALSE;
    ASSERT_TRUE(Load(b, Store(a)));
    EXPECT_EQ(b.settings.title.canChoose, TRUE) << "the title's switch is written, not read";
}

// The item part is compared byte for byte after a round trip. framesIndex is then checked for the
// opposite: b keeps its construction value although a holds another, which shows the field is
// absent from this form.
TEST(SlideShowProfile, ItemPartRoundTrips)
{
    CSlideShowProfile a(FALSE);
    Fill(a, 100, true, true);
    const std::vector<BYTE> bytes = StoreItem(a);
    CSlideShowProfile b(FALSE);
    ASSERT_TRUE(LoadItem(b, bytes));
    EXPECT_EQ(StoreItem(b), bytes);
    EXPECT_EQ(b.settings.itemDelayMs, a.settings.itemDelayMs);
    EXPECT_EQ(b.settings.framesIndex, CSlideShowSettings().framesIndex) << "not in the item part";
}

// The item part keeps no word for the background's kind: an item's texture is kept only
// while it is the item's background, so a colour chosen over a typed texture comes back as
// the colour, and a texture as the texture.
TEST(SlideShowProfile, TheItemPartKeepsTheBackgroundsKind)
{
    const struct {
        const char* what;
        DWORD useTexture;
        const char* texture;
        DWORD backUseTexture;
        const char* backTexture;
    } kCases[] = {
        { "texture", 1, "/t/paper.png", 1, "/t/paper.png" },
        { "colour over a typed texture", 0, "/t/paper.png", 0, "" },
        { "colour", 0, "", 0, "" },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        CSlideShowProfile a(FALSE);
        a.settings.backgroundUseTexture = c.useTexture;
        a.settings.backgroundTexture = c.texture;
        CSlideShowProfile b(FALSE);
        // The profile starts from the opposite of the expected kind, 0 for the texture row and 1
        // for the two colour rows, so a reader that leaves the field untouched fails in each row.
        b.settings.backgroundUseTexture = 1 - c.backUseTexture; // what reading must replace
        ASSERT_TRUE(LoadItem(b, StoreItem(a)));
        EXPECT_EQ(b.settings.backgroundUseTexture, c.backUseTexture);
        EXPECT_STREQ(b.settings.backgroundTexture, c.backTexture);
    }
}

// One stored field: its name, the first version that carries it, and its value as text.
struct Field {
    const char* name;
    // Compared with the version being read: 0 means the field is in every version tested, and
    // 0xFFFFFFFF is above them all, so such a field must never change on loading.
    DWORD from;
    // Values are turned into text so that numbers, strings, maps and whole structures can share
    // one table and one comparison.
    std::function<std::string(const CSlideShowProfile&)> value;
};

template <class T> std::string Str(const T& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// Chosen over the template for a CString because a non-template overload wins when both match
// equally well; strings are then copied as text instead of going through a stream.
std::string Str(const CString& s)
{
    return std::string(s.GetString());
}

// Covers the key, the drawing values and the checked state of each parameter entry. cycleOrder,
// itemEnabled and itemUseOwn are left out here and have rows of their own in the tables.
std::string EffectText(const CEffectSet& e)
{
    std::ostringstream out;
    out << EffectKeyText(e.key) << ' ' << e.grain << ' ' << e.delay << ' ' << e.passes << ' '
        << e.wandWidth << ' ' << e.wandColor;
    for (const auto& [text, entry] : e.paramMap.Entries())
        out << ' ' << text << '=' << entry.params->checked;
    return out.str();
}

// Takes an explicit length, so zero bytes do not end the text. The result is meant for comparison
// and may not be printable.
std::string Bytes(const void* p, size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

// Writes each entry as id and state, for example "150:1 151:0 ", so both a changed id and a
// changed check mark alter the text.
std::string MapText(const SelectionMap& m)
{
    std::ostringstream out;
    for (const auto& [id, v] : m)
        out << id << ':' << v << ' ';
    return out.str();
}

std::string ListText(const DwordList& l)
{
    std::ostringstream out;
    for (DWORD v : l)
        out << v << ' ';
    return out.str();
}

// Uses the structure's own stored form as its text, which compares all the shape fields that are
// stored without naming them. The serialization runs on a copy because the argument is const.
std::string ShapesText(const CSlideShapes& s)
{
    CSlideShapes copy = s;
    const std::vector<BYTE> bytes = StoreToBytes([&](CArchive& ar) { copy.Serialize(ar); });
    return Bytes(bytes.data(), bytes.size());
}

// Makes a table row for a member of the profile itself. The field's spelling becomes the row's
// name, so a failure message shows exactly what was compared.
#define HEAD(field, from)                                                                          \
    Field                                                                                          \
    {                                                                                              \
#field, from, [](const CSlideShowProfile& p) { return Str(p.field); }                      \
    }
// Makes the same kind of row for a member reached through settings. The argument may be a path
// such as title.layoutRect.bottom or an array element such as captionRect[3].
#define SET(field, from)                                                                           \
    Field                                                                                          \
    {                                                                                              \
#field, from, [](const CSlideShowProfile& p) { return Str(p.settings.field); }             \
    }

// When a stored field is added, its row here must carry the first version that writes it. The
// order of the rows has no effect. No row starts at 0x10004 or 0x10006, so reading those gives the
// same result for this table as the version before.
const Field kProfileFields[] = {
    HEAD(sequentialOrder, 0), HEAD(delayMs, 0), HEAD(fillBackground, 0), HEAD(backgroundColor, 0),
    HEAD(legacyMusicFile, 0), HEAD(loop, 0x10002), SET(framesIndex, 0x10003),
    SET(showTitle, 0x10003), SET(zoomSmallImages, 0x10003), SET(captionRect[3], 0x10003),
    SET(captionTextColor, 0x10003), SET(captionHAlign, 0x10003), SET(manualAdvance, 0x10003),
    SET(framesRandom, 0x10003), SET(framesAtOnce, 0x10003), SET(imageEffect.cycleOrder, 0x10003),
    SET(transition.pairCycle, 0x10003), SET(shapes.orderFlags[7], 0x10003),
    SET(title.orderFlags[4], 0x10003), SET(transition.stepsTo, 0x10003), SET(title.text, 0x10003),
    SET(title.layoutRect.bottom, 0x10003),
    Field { "captionFont", 0x10003,
        [](const CSlideShowProfile& p) {
            // Compares the whole structure, including bytes behind the face name's terminator, so
            // the font must be restored exactly and not merely look the same.
            return Bytes(&p.settings.captionFont.lf, sizeof(LOGFONT));
        } },
    Field { "imageEffect", 0x10003,
        [](const CSlideShowProfile& p) { return EffectText(p.settings.imageEffect); } },
    Field { "transition.effect", 0x10003,
        [](const CSlideShowProfile& p) { return EffectText(p.settings.transition.effect); } },
    Field { "shapes", 0x10003,
        [](const CSlideShowProfile& p) { return ShapesText(p.settings.shapes); } },
    Field { "transition.gradientChoices", 0x10003,
        [](const CSlideShowProfile& p) { return MapText(p.settings.transition.gradientChoices); } },
    Field { "shapes.borderChoices", 0x10003,
        [](const CSlideShowProfile& p) { return MapText(p.settings.shapes.borderChoices); } },
    Field { "title.gradientPairIds", 0x10003,
        [](const CSlideShowProfile& p) { return ListText(p.settings.title.gradientPairIds); } },
    SET(randomPosition, 0x10005), SET(dontWait, 0x10005), SET(hideCursor, 0x10005),
    SET(stayAfterFinish, 0x10005), SET(zoomLimitPercent, 0x10007), SET(captionText, 0x10007),
    SET(captionBackColor, 0x10008), SET(captionBackground, 0x10008), SET(effectWholeFrame, 0x10008),
    SET(backgroundTexture, 0x10008), SET(backgroundUseTexture, 0x10008), SET(imageMargin, 0x10008),
    SET(imageBorder, 0x10008), SET(captionBackAlpha, 0x10008), SET(captionOverImage, 0x10008),
    SET(itemDelayMs, 0xFFFFFFFF), // never in the full form
};

// Starts below 0x10002, the first version that adds a field to the table, and ends with the
// current one, where each row except the one that is never stored must take the written value.
const DWORD kOlderVersions[] = { 0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10006, 0x10007,
    0x10008, kSlideshowRecordVersion };

// Loads an old record over a filled profile and expects each field to hold either the written
// value or the one it had before. For loop these are 107 and 5007: version 0x10001 must leave
// 5007, and 0x10002 must bring 107.
TEST(SlideShowProfile, OlderVersionsKeepTheFieldsTheyLack)
{
    for (DWORD version : kOlderVersions) {
        CSlideShowProfile written(FALSE), before(FALSE);
        Fill(written, 100, true, false);
        Fill(before, 5000, false, false);
        // Must be filled with the same arguments as before, which is never loaded and serves as
        // the record of what read held ahead of the load.
        CSlideShowProfile read(FALSE);
        Fill(read, 5000, false, false);
        ASSERT_TRUE(Load(read, Store(written, version))) << std::hex << version;
        for (const Field& f : kProfileFields) {
            const std::string expected = version >= f.from ? f.value(written) : f.value(before);
            EXPECT_EQ(f.value(read), expected) << f.name << " at version " << std::hex << version;
        }
    }
}

// Version 0x10002 has no music list, so the loader adds the legacy file behind the entries the
// profile already has. The current version stores the list itself, and an empty list stays empty
// although a legacy file is written too.
TEST(SlideShowProfile, LegacyMusicFileJoinsTheMusicListOnce)
{
    CSlideShowProfile written(FALSE);
    written.legacyMusicFile = "/music/old.m3u";
    CSlideShowProfile read(FALSE);
    read.settings.musicFiles = { "/music/a.mp3" };
    ASSERT_TRUE(Load(read, Store(written, 0x10002)));
    EXPECT_EQ(read.settings.musicFiles, (StringList { "/music/a.mp3", "/music/old.m3u" }));
    ASSERT_TRUE(Load(read, Store(written, 0x10002)));
    EXPECT_EQ(read.settings.musicFiles.size(), 2u) << "read again, it is not added twice";

    CSlideShowProfile current(FALSE);
    ASSERT_TRUE(Load(current, Store(written)));
    EXPECT_TRUE(current.settings.musicFiles.empty()) << "current profiles keep their own list";
}

// The album keeps an item's part as opaque bytes and walks its form to find where it ends:
// the walk must take exactly what the profile writes, and the profile must read what the
// album hands back.
TEST(SlideShowProfile, AlbumItemRecordsKeepTheItemPartWhole)
{
    CSlideShowProfile a(FALSE);
    Fill(a, 100, true, true);
    std::vector<BYTE> bytes = StoreItem(a);
    const std::vector<BYTE> trailer = { 0xAB, 0xCD };
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    ItemSlideShowPart part;
    // Starts as two zero bytes, so it can match the trailer only if they were really read. A walk
    // that stops early would leave bytes of the part here, and one that goes too far would run out
    // of data.
    std::vector<BYTE> rest(2);
    ASSERT_TRUE(LoadFromBytes(bytes.data(), bytes.size(), [&](CArchive& ar) {
        part.Load(ar);
        ReadExact(ar, rest.data(), 2);
    }));
    EXPECT_EQ(rest, trailer) << "the walk ends where the part ends";
    CSlideShowProfile b(FALSE);
    // The album's copy is loaded on its own, without the trailer, so it must hold the part from
    // its first byte to its last.
    ASSERT_TRUE(LoadItem(b, part.bytes));
    EXPECT_EQ(StoreItem(b), StoreItem(a));
}

// The item form has its own version history: sequentialOrder and delayMs appear here from 0x10005
// but are in every version of the full form. itemDelayMs is stored here from 0x10007 and never in
// the full form, while framesIndex, captionText and backgroundColor are never in the item part.
const Field kItemFields[] = {
    HEAD(sequentialOrder, 0x10005),
    HEAD(delayMs, 0x10005),
    SET(showEffects, 0),
    SET(showTitle, 0),
    SET(imageEffect.itemUseOwn, 0),
    SET(shapes.itemUseOwn, 0),
    SET(imageEffect.itemEnabled, 0),
    SET(title.text, 0),
    SET(transition.color2, 0),
    Field { "shapes", 0, [](const CSlideShowProfile& p) { return ShapesText(p.settings.shapes); } },
    SET(zoomLimitPercent, 0x10007),
    SET(itemUsePreferred, 0x10007),
    SET(itemBackgroundColor, 0x10007),
    SET(itemDelayMs, 0x10007),
    SET(effectWholeFrame, 0x10008),
    SET(backgroundTexture, 0x10008),
    SET(imageMargin, 0x10008),
    SET(imageBorder, 0x10008),
    SET(framesIndex, 0xFFFFFFFF),
    SET(captionText, 0xFFFFFFFF),
    HEAD(backgroundColor, 0xFFFFFFFF),
};

// Works like the test of the full form, but through the item functions and table. For delayMs,
// version 0x10004 must leave 5001 in place, and 0x10005 and later must bring 101.
TEST(SlideShowProfile, OlderItemPartsKeepTheFieldsTheyLack)
{
    for (DWORD version : { 0x10004u, 0x10005u, 0x10006u, 0x10007u, 0x10008u, 0x10009u }) {
        CSlideShowProfile written(FALSE), before(FALSE);
        Fill(written, 100, true, false);
        Fill(before, 5000, false, false);
        CSlideShowProfile read(FALSE);
        Fill(read, 5000, false, false);
        ASSERT_TRUE(LoadItem(read, StoreItem(written, version))) << std::hex << version;
        for (const Field& f : kItemFields) {
            const std::string expected = version >= f.from ? f.value(written) : f.value(before);
            EXPECT_EQ(f.value(read), expected) << f.name << " at version " << std::hex << version;
        }
    }
}

TEST(SlideShowProfile, CutShortRecordsFailWithoutACrash)
{
    CSlideShowProfile a(FALSE);
    Fill(a, 100, true, true);
    for (const auto& [what, bytes, load] : { std::tuple { "profile", Store(a), &Load },
             std::tuple { "item part", StoreItem(a), &LoadItem } }) {
        // Tries each length from nothing up to one byte short of the record, so cuts inside a
        // field and cuts exactly between two fields are both covered. The full length is left out
        // because it loads.
        for (size_t keep = 0; keep < bytes.size(); ++keep) {
            // A new profile for each cut keeps what a failed load has already read from reaching
            // the next attempt.
            CSlideShowProfile p(FALSE);
            const std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
            EXPECT_FALSE(load(p, cut)) << what << " cut to " << keep << " bytes";
        }
    }
}

TEST(SlideShowProfile, CountsPastTheEndFail)
{
    // The profile ends with the title's gradient pair ids (an empty list: WORD 0). A count
    // of 0xFFFFFFFF there claims far more than follows.
    CSlideShowProfile a(FALSE);
    std::vector<BYTE> bytes = Store(a);
    ASSERT_GE(bytes.size(), 2u);
    // Removes the empty list's count, so the bytes pushed next are read in its place as a count
    // with a single element behind it.
    bytes.resize(bytes.size() - 2);
    for (BYTE b : { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00 })
        bytes.push_back(b);
    CSlideShowProfile p(FALSE);
    EXPECT_FALSE(Load(p, bytes));

    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        std::function<void(CArchive&)> read;
    };
    SelectionMap map;
    DwordList list;
    StringList strings;
    EffectParamMap params;
    const Case cases[] = {
        { "selection map", { 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0 },
            [&](CArchive& ar) { LoadSelectionMap(ar, map); } },
        { "dword list", { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 7, 0, 0, 0 },
            [&](CArchive& ar) { LoadDwordList(ar, list); } },
        { "string list", { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'a' },
            [&](CArchive& ar) { LoadStringList(ar, strings); } },
        { "string longer than the data", { 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a' },
            [&](CArchive& ar) { LoadStringList(ar, strings); } },
        { "parameter map entries", { 0xFF, 0xFF, 0xFF, 0x0F, 1, 0, 0, 0, 1, 0, 0, 0 },
            [&](CArchive& ar) { params.Load(ar, 0x10007); } },
    };
    // Each reader runs inside LoadFromBytes, which must turn the failed read into FALSE. The
    // containers are not examined afterwards, so nothing is promised about what a failed read
    // leaves in them.
    for (const Case& c : cases)
        EXPECT_FALSE(LoadFromBytes(c.bytes.data(), c.bytes.size(), c.read)) << c.what;

    // One plug-in entry whose saved properties claim 4 GB with 3 bytes behind them: the
    // entry keeps no stream, and nothing near that size is allocated.
    const std::vector<BYTE> claim
        = { 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
              16, 9, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c' };
    // An oversized stream claim does not fail the load, unlike the counts above: the entry is kept
    // without its saved properties.
    ASSERT_TRUE(
        LoadFromBytes(claim.data(), claim.size(), [&](CArchive& ar) { params.Load(ar, 0x10009); }));
    // This map was already used by the failing case above, so a count of 1 also shows that no
    // extra entry is left from that attempt.
    ASSERT_EQ(params.GetCount(), 1u);
    EXPECT_EQ(params.Entries().begin()->second.params->stream.Get(), nullptr);
    EXPECT_EQ(params.Entries().begin()->second.params->checked, 1u);
}

TEST(SlideShowProfile, StoredDetails)
{
    CSlideShowProfile a(FALSE);
    a.settings.manualAdvance = 1;
    a.settings.framesRandom = 1;
    // The legacy music file must stay empty here. A name would lengthen the header and move the
    // offset worked out below.
    const std::vector<BYTE> bytes = Store(a);
    // Header 27 bytes (empty legacy music file), then the block: version, seven DWORDs,
    // caption rectangle, three colour words, the font and two alignments.
    const size_t advance = 27 + 4 + 28 + 16 + 12 + 60 + 8;
    DWORD word = 0;
    // The offset adds up to 155, which is not a multiple of four, so the word is copied out
    // instead of being read through a DWORD pointer.
    std::memcpy(&word, bytes.data() + advance, 4);
    // The two flags share one 32-bit word, one in each 16-bit half. Both set give 0x00010001;
    // writing them as two separate DWORDs would break the stored layout.
    EXPECT_EQ(word, 0x00010001u);

    // A delay the WORD cannot hold is kept as the longest it can, never wrapped.
    a.delayMs = 100000;
    CSlideShowProfile b(FALSE);
    ASSERT_TRUE(Load(b, Store(a)));
    // Cutting 100000 down to 16 bits would give 34464 instead, a delay that looks valid but was
    // never chosen.
    EXPECT_EQ(b.delayMs, kMaxStoredDelayMs);

    // A face name stored without its terminator reads back terminated.
    std::memset(
        a.settings.captionFont.lf.lfFaceName, 'x', sizeof a.settings.captionFont.lf.lfFaceName);
    ASSERT_TRUE(Load(b, Store(a)));
    // The array has 32 bytes, all set to 'x' before storing. The reader gives up the last one for
    // the terminator, which leaves 31 letters.
    EXPECT_EQ(std::strlen(b.settings.captionFont.lf.lfFaceName), 31u);

    EXPECT_EQ(IndexFromFrames(3), 0);
    // An index is a position in a list of layouts, not a frame count: index 4 means 9 frames and
    // index 3 means 6, so one must be converted before it is used as the other.
    EXPECT_EQ(IndexFromFrames(9), 4);
    EXPECT_EQ(FramesFromIndex(7), 1);
    EXPECT_EQ(FramesFromIndex(3), 6);

    CSlideShowSettings s;
    // The four parts are left, top, width and height in percent of the area. For 200 by 150 they
    // give left 20, top 120, right 20 + 160 = 180, and bottom 120 + 22.5, cut down to 142.
    s.captionRect[0] = 10;
    s.captionRect[1] = 80;
    s.captionRect[2] = 80;
    s.captionRect[3] = 15;
    const RECT rc = s.GetCaptionRect(RECT { 0, 0, 200, 150 });
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.top, 120);
    EXPECT_EQ(rc.right, 180);
    EXPECT_EQ(rc.bottom, 142);
}

TEST(SlideShowProfile, DefaultsAndCopies)
{
    const CSlideShowProfile fresh(FALSE);
    EXPECT_EQ(fresh.profileName, CString("Default"));
    EXPECT_EQ(fresh.settings.captionFont.lf.lfHeight, -13);
    EXPECT_EQ(fresh.settings.title.font.lf.lfHeight, -96);
    EXPECT_EQ(fresh.settings.imageEffect.key.GetCode(), kEffectNormal);
    EXPECT_EQ(fresh.settings.captionText, CString("<Name>"));

    // The default profile is global and outlives the test, so it is saved here and put back below.
    // The checks in between are EXPECTs, which let the test go on to the restore even when one
    // fails.
    const CSlideShowProfile saved = SlideShowDefaultProfile;
    SlideShowDefaultProfile.delayMs = 7000;
    SlideShowDefaultProfile.settings.showTitle = 1;
    // TRUE starts the new profile from the current global default and FALSE from the built-in
    // values, hence 7000 here and 5000 for the profile made after it.
    CSlideShowProfile copy(TRUE);
    EXPECT_EQ(copy.delayMs, 7000u);
    EXPECT_EQ(copy.settings.showTitle, 1u);
    CSlideShowProfile builtIn(FALSE);
    EXPECT_EQ(builtIn.delayMs, 5000u);
    SlideShowDefaultProfile = saved;

    CSlideShowProfile withTables(FALSE);
    auto entry = std::make_unique<EffectEntry>();
    withTables.effectTable.Add(std::move(entry));
    CSlideShowProfile assigned(FALSE);
    assigned = withTables;
    EXPECT_EQ(assigned.effectTable.GetSize(), 0) << "effect tables are not copied";
}

// A copy is member by member: every stored field, both ways of the one-bit fields and the
// fields that are never stored reach the copy, whether it is made new or assigned over a
// profile of other values, so a field added later cannot be left out of copies.
TEST(SlideShowProfile, CopiesTakeEveryFieldBothWays)
{
    for (const bool flags : { true, false }) {
        SCOPED_TRACE(flags ? "flags set" : "flags clear");
        CSlideShowProfile a(FALSE);
        Fill(a, 100, flags, true);
        a.fullScreenView = 1;
        a.padAtBottom = 0;
        a.padAlways = 1;
        a.padAlpha = 128;
        a.profileType = 2;
        a.profileName = "Holiday";
        // Guards the comparisons below: if a stored the same bytes as a new profile, a copy that
        // took nothing would pass them.
        ASSERT_NE(Store(a), Store(CSlideShowProfile(FALSE)));

        const CSlideShowProfile made(a);
        CSlideShowProfile assigned(FALSE);
        // The target differs beforehand, with delayMs 901 against 101 and all four flags reversed,
        // so a field that assignment skips keeps a wrong value and shows.
        Fill(assigned, 900, !flags, false);
        assigned = a;
        const CSlideShowProfile* const copies[] = { &made, &assigned };
        for (const CSlideShowProfile* copy : copies) {
            // Both forms are compared because each holds fields the other lacks, such as
            // framesIndex in the full form and itemDelayMs in the item part.
            EXPECT_EQ(Store(*copy), Store(a));
            EXPECT_EQ(StoreItem(*copy), StoreItem(a));
            EXPECT_EQ(copy->fullScreenView, 1u);
            EXPECT_EQ(copy->padAtBottom, 0u);
            EXPECT_EQ(copy->padAlways, 1u);
            EXPECT_EQ(copy->padAlpha, 128);
            EXPECT_EQ(copy->profileType, 2u);
            EXPECT_EQ(copy->profileName, CString("Holiday"));
        }
    }
}

// What a running show keeps in the parts (decks, used-up marks, switches, the current
// image) stays with its holder: a new copy starts fresh, an assigned one keeps its own.
TEST(SlideShowProfile, CopiesLeaveTheRunTimeStateWithItsHolder)
{
    // Puts a profile into the state of a running show. The mark goes into the decks and image
    // names, so a later check can tell whose state a profile holds.
    const auto run = [](CSlideShowProfile& p, DWORD mark) {
        CSlideShowSettings& s = p.settings;
        s.transition.fillDeck = { mark };
        s.transition.fillExhausted = TRUE;
        s.transition.canChoose = FALSE;
        s.shapes.shapeDeck = { mark };
        s.shapes.gradientsExhausted = TRUE;
        s.shapes.canChoose = FALSE;
        s.shapes.currentImage.Format("shape-%lu", static_cast<unsigned long>(mark));
        s.title.backDeck = { mark };
        s.title.stylesExhausted = TRUE;
        s.title.canChoose = FALSE;
        s.title.currentImage.Format("title-%lu", static_cast<unsigned long>(mark));
    };
    CSlideShowProfile a(FALSE);
    Fill(a, 100, true, false);
    run(a, 1);

    const CSlideShowProfile made(a);
    const CSlideShowSettings& fresh = made.settings;
    // The source holds mark 1, used-up marks and cleared switches at this point, so empty decks
    // and set switches can only come from the copy starting anew.
    EXPECT_TRUE(fresh.transition.fillDeck.empty());
    EXPECT_FALSE(fresh.transition.fillExhausted);
    EXPECT_TRUE(fresh.transition.canChoose);
    EXPECT_TRUE(fresh.shapes.shapeDeck.empty());
    EXPECT_FALSE(fresh.shapes.gradientsExhausted);
    EXPECT_TRUE(fresh.shapes.canChoose);
    EXPECT_TRUE(fresh.shapes.currentImage.IsEmpty());
    EXPECT_TRUE(fresh.title.backDeck.empty());
    EXPECT_FALSE(fresh.title.stylesExhausted);
    EXPECT_TRUE(fresh.title.canChoose);
    EXPECT_TRUE(fresh.title.currentImage.IsEmpty());

    CSlideShowProfile assigned(FALSE);
    run(assigned, 2);
    assigned = a;
    const CSlideShowSettings& own = assigned.settings;
    // Mark 2 is the target's own and mark 1 the source's. Finding 2 shows that assignment neither
    // took over the source's deck nor cleared the target's, which would disturb a running show.
    EXPECT_EQ(own.transition.fillDeck, DwordList { 2 });
    EXPECT_EQ(own.shapes.shapeDeck, DwordList { 2 });
    EXPECT_EQ(own.shapes.currentImage, CString("shape-2"));
    EXPECT_EQ(own.title.backDeck, DwordList { 2 });
    EXPECT_EQ(own.title.currentImage, CString("title-2"));
    EXPECT_EQ(own.transition.pairIds, a.settings.transition.pairIds) << "the settings did come";
}

TEST(SlideShowProfile, TheStartLoadsTheSavedDefault)
{
    const CSlideShowProfile saved = SlideShowDefaultProfile;
    // Nothing saved yet: the built-in values stay.
    SlideShowDefaultProfile.delayMs = 5000;
    LoadSlideshowSettings();
    EXPECT_EQ(SlideShowDefaultProfile.delayMs, 5000u);

    CSlideShowProfile chosen(FALSE);
    chosen.delayMs = 9000;
    chosen.settings.showTitle = 1;
    // Saved under "Default", the name a new profile carries and the one the start is expected to
    // look up.
    ASSERT_TRUE(SaveSlideshowProfile("Default", chosen));
    // Puts the built-in values back in memory, so the 9000 and the title switch checked below can
    // only come from the saved profile.
    SlideShowDefaultProfile = CSlideShowProfile(FALSE);
    ASSERT_TRUE(LoadAllSettings()); // the start runs the slideshow layer's loader
    EXPECT_EQ(SlideShowDefaultProfile.delayMs, 9000u);
    EXPECT_EQ(SlideShowDefaultProfile.settings.showTitle, 1u);
    SlideShowDefaultProfile = saved;
}

} // namespace
