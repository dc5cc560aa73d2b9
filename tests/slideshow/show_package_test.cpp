// tests/slideshow/show_package_test.cpp
//
// Show packages built through the storage library and read back through its cursors, table
// by table; the player copy's packaged-show record; the password block.
#include "show/show_password.h"
#include "slideshow/export/show_package.h"

#include "core/settings.h"
#include "platform/win32/kernel/kernel.h"
#include "property_set/property_set.h"
#include "storage/kdstg.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// One record as the cursor gives it: field name to value (text as UTF-8, numbers in
// decimal, byte blocks and streams as their bytes).
using Record = std::map<std::string, std::string>;

// Takes over what the value holds: text and byte blocks are freed and a stream reference is
// released, although v is const. Pass each value read from a cursor here exactly once, and do not
// use its pointers afterwards. The result is an independent copy.
std::string ValueText(const TypedValue& v)
{
    switch (v.type) {
    case STGVT_TEXT: {
        // A null text gives an empty string, so the caller cannot tell the two apart; a field with
        // no value at all is sorted out earlier, by the read's result.
        std::string text = v.text ? glimmora::os::Utf8FromWide(v.text) : std::string();
        if (v.text)
            CoTaskMemFree(v.text);
        return text;
    }
    case STGVT_BYTES: {
        // aux is the length in bytes. The string is built with it because the data may contain
        // zeros.
        std::string bytes(v.data ? reinterpret_cast<const char*>(v.data) : "", v.aux);
        if (v.data)
            CoTaskMemFree(v.data);
        return bytes;
    }
    case STGVT_STREAM: {
        std::string bytes;
        const auto value = ComPtr<IUnknown>::Adopt(v.stream); // the reference the read handed out
        ComPtr<IPageStream> stream;
        if (value && SUCCEEDED(value.As(IID_IPageStream, &stream))) {
            char buf[4096];
            DWORD read = 0;
            // A read may return less than asked, so the loop goes on until one gives no bytes or
            // fails. A failure midway leaves a shorter string, which the comparison in the test
            // then shows.
            while (SUCCEEDED(stream->Read(buf, sizeof buf, &read)) && read > 0)
                bytes.append(buf, read);
        }
        return bytes;
    }
    case STGVT_INT32:
        return std::to_string(v.i32);
    case STGVT_INT64:
        return std::to_string(v.i64);
    // A type the tests do not expect becomes a question mark, so it shows up as a mismatch.
    default:
        return "?";
    }
}

// A whole table copied into plain values, so the tests can compare it after the connection and
// cursor have been released.
struct Table {
    // Tells a table that is not in the package from one with no records; a show without music must
    // have no playlist table at all.
    bool exists = false;
    std::vector<std::string> fields; // those the definition has, of the names asked
    std::vector<Record> records;
};

// The names asked of each table, whichever it is. Table::fields keeps this order, so the lists
// that tests expect must follow it too: F_THUMB comes before F_IMAGE, for example. A new field has
// to be added here before any test can see it.
const char* const kAllFields[] = { "F_NAME", "F_STREAM", "F_PATH", "F_SOUND_PATH", "F_CAPTION",
    "F_SIZE", "F_MODIFIED", "F_FORMAT", "F_WIDTH", "F_HEIGHT", "F_BPP", "F_TRANSITION",
    "F_BK_TEXTURE", "F_THUMB", "F_IMAGE", "F_SOUND" };

// Reads a table of the package through a read-only connection and a cursor.
Table ReadTable(const std::string& path, const char* name, DWORD baseOffset = 0)
{
    Table table;
    ComPtr<IUnknown> unknown;
    // Failures here are recorded with EXPECT, since ASSERT needs a function returning void. The
    // early returns below then hand back the table as far as it got.
    EXPECT_EQ(
        kdStgOpenDBConnection(path.c_str(), "", GENERIC_READ, baseOffset, unknown.GetAddressOf()),
        0u);
    ComPtr<IDbConnection> connection;
    if (!unknown
        || FAILED(unknown->QueryInterface(
            IID_IDbConnection, reinterpret_cast<void**>(connection.GetAddressOf()))))
        return table;
    ComPtr<IDbTableSource> source;
    // A missing table is an answer, not a failure: exists stays false and nothing is reported.
    if (FAILED(connection->OpenTable(name, source.GetAddressOf())) || !source)
        return table;
    table.exists = true;
    ComPtr<IDbTable> cursor;
    if (FAILED(source->OpenCursor(cursor.GetAddressOf())) || !cursor)
        return table;
    // The cursor names no field definitions; a field the table lacks is refused with
    // E_INVALIDARG by its records.
    for (const char* field : kAllFields) {
        TypedValue v {};
        const HRESULT hr = cursor->GetValue(field, &v);
        // Any result but E_INVALIDARG counts as a declared field, including one saying that this
        // record has no value. That is how F_BK_TEXTURE can be among the fields while its value
        // stays unset.
        if (hr != E_INVALIDARG)
            table.fields.push_back(field);
        // The text is thrown away; the call is there to free what the read handed out.
        if (hr == S_OK)
            ValueText(v);
    }
    DWORD count = 0;
    cursor->GetRecordCount(&count);
    DWORD status = 0, moved = 0;
    cursor->MoveFirst(&status);
    // The loop is bounded by the record count, so the status words that the moves fill in are not
    // needed.
    for (DWORD i = 0; i < count; ++i) {
        Record record;
        for (const std::string& field : table.fields) {
            TypedValue v {};
            // Only a value that is really there enters the record. An unset field therefore has no
            // key: at() throws for it, and Get gives "<unset>".
            if (cursor->GetValue(field.c_str(), &v) == S_OK)
                record[field] = ValueText(v);
        }
        table.records.push_back(record);
        cursor->MoveNext(&status, 1, &moved);
    }
    return table;
}

// The profile has several values that are stored in another form, such as sequentialOrder 0
// becoming random 1, and three effects of which only one belongs in the transition list.
CSlideShowProfile ShowProfile()
{
    CSlideShowProfile p(FALSE);
    p.delayMs = 4000;
    p.loop = 1;
    p.sequentialOrder = 0;
    p.settings.manualAdvance = 1;
    p.settings.captionBackground = 0;
    p.settings.imageMargin = 7;
    EffectParams params;
    params.order = 3;
    params.direction = 1;
    EffectKey dx;
    dx.kind = kEffectKindTransform;
    dx.setting.SetClsid(CLSID { 0x11223344, 0x5566, 0x7788, { 1, 2, 3, 4, 5, 6, 7, 8 } });
    p.settings.imageEffect.SetEffectParams(dx, params, 1);
    // Differs from dx in the last byte of the identifier only, 9 instead of 8, and is not checked.
    // If the writer ignored the check mark, a second entry would appear and change the size of the
    // list.
    EffectKey unchecked = dx;
    unchecked.setting.data[15] = 9;
    p.settings.imageEffect.SetEffectParams(unchecked, params, 0);
    // A numbered, built-in effect. It is checked, so only its kind can keep it out of the
    // transition list.
    p.settings.imageEffect.SetEffectParams(EffectKey::Kit(2000), params, 1);
    // Grain and delay come from this table, matched by key, while order and direction come from
    // the parameters above. All four values differ, 3, 6, 9 and 1, so a swap would be noticed.
    auto entry = std::make_unique<EffectEntry>();
    entry->key = dx;
    entry->grain = 6;
    entry->delay = 9;
    p.effectTable.Add(std::move(entry));
    return p;
}

// Numbers go into the names, sizes, times and bytes, so a value read from the wrong record is seen
// at once: slide 1 has size 1001, thumbnail "t1" and image "im1".
ShowPackageSlide Slide(int n)
{
    ShowPackageSlide s;
    s.path.Format("slide%d.jpg", n);
    // Slide 1 names a sound but carries no sound bytes, which lets the tests check the path and
    // the block independently.
    s.soundPath = n == 1 ? "voice.wav" : "";
    s.size = 1000u + static_cast<DWORD>(n);
    s.modified = 0x01D9000011112222ull + static_cast<ULONGLONG>(n);
    s.format = 98;
    s.width = 640;
    s.height = 480;
    s.bitsPerPixel = 24;
    s.hasThumbnail = TRUE;
    s.thumbnail = { 't', static_cast<BYTE>('0' + n) };
    s.image = { 'i', 'm', static_cast<BYTE>('0' + n) };
    // The caption text is set on each slide but counts only with this flag, so slide 1 must be
    // stored with an empty caption despite having "Second" in it.
    s.hasCaption = n == 2;
    s.caption = "Second";
    return s;
}

// Builds a package with two slides (and music when given) and returns its path.
std::string BuildPackage(const std::string& name, const ShowPackageSettings& settings,
    const CSlideShowProfile& profile, const std::vector<BYTE>* texture,
    const std::vector<ShowPackageMusic>& music, const BYTE* password = nullptr)
{
    const std::string path = HomePath(name);
    CShowPackageWriter writer;
    // EXPECT is used because the function returns a value. A failed step does not stop the build,
    // so later failures in the same test may merely follow from the first one reported.
    EXPECT_EQ(writer.Create(path.c_str()), 0u);
    EXPECT_EQ(writer.WriteStreams(BuildShowGeneral(profile, settings, password), texture,
                  BuildShowTransitions(profile)),
        S_OK);
    EXPECT_EQ(writer.BeginSlides(settings), S_OK);
    for (int n = 1; n <= 2; ++n)
        EXPECT_EQ(writer.AddSlide(Slide(n)), S_OK);
    EXPECT_EQ(writer.WriteMusic(music), S_OK);
    // Closed before the path is handed back, since callers open the file for reading straight
    // away.
    writer.Close();
    return path;
}

// The value of a field, "<unset>" when the record gave none.
std::string Get(const Record& record, const char* field)
{
    // Keeps "no value" apart from "empty value": an empty caption gives "", while a sound that was
    // never stored gives "<unset>".
    const auto it = record.find(field);
    return it == record.end() ? "<unset>" : it->second;
}

// Copies four bytes, so any offset will do, aligned or not. The value comes out in the machine's
// own byte order, which has to be little-endian for the checks to hold. The caller must make sure
// that at + 4 does not pass the end, as nothing here checks it.
DWORD Le32(const std::string& bytes, size_t at)
{
    DWORD v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(ShowPackage, StreamsTableHoldsTheSettingsAndTransitions)
{
    ShowPackageSettings settings;
    settings.titleText = "Holidays";
    settings.authorText = "Ana";
    settings.imagesFolder = "images";
    settings.soundsFolder = "sounds";
    settings.createdTime = 0x01DA0000AABBCCDDull;
    settings.includeThumbnails = TRUE;
    settings.thumbWidth = 160;
    settings.thumbHeight = 120;
    const CSlideShowProfile profile = ShowProfile();
    const std::string path = BuildPackage("streams.kds", settings, profile, nullptr, {});

    const Table streams = ReadTable(path, "T_STREAMS");
    ASSERT_TRUE(streams.exists);
    ASSERT_EQ(streams.records.size(), 2u) << "no texture: S_GENERAL and S_TRANSITIONS";
    // The order is part of the check: the general settings come first and the transitions last,
    // with a texture between them when there is one.
    EXPECT_EQ(streams.records[0].at("F_NAME"), "S_GENERAL");
    EXPECT_EQ(streams.records[1].at("F_NAME"), "S_TRANSITIONS");

    const std::string general = streams.records[0].at("F_STREAM");
    ComPtr<IPropertySet> set;
    ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    ASSERT_TRUE(set->LoadFromMemory(
        reinterpret_cast<const BYTE*>(general.data()), static_cast<DWORD>(general.size())));
    // v starts as 0xDEAD, so a missing key fails twice, once on the lookup and once on the value,
    // and never looks like a stored 0.
    const auto u32 = [&](const char* key) {
        DWORD v = 0xDEAD;
        EXPECT_TRUE(set->TryGetUInt32ByName(key, &v)) << key;
        return v;
    };
    EXPECT_EQ(u32("ver"), kSlideshowRecordVersion);
    EXPECT_EQ(u32("inside"), 0u);
    EXPECT_EQ(u32("delay"), 4000u);
    EXPECT_EQ(u32("onend"), 1u);
    EXPECT_EQ(u32("manual"), 1u);
    // Stored the other way round from the profile, where sequentialOrder is 0.
    EXPECT_EQ(u32("random"), 1u);
    EXPECT_EQ(u32("bordersize"), 7u);
    // ShowProfile switches the caption background off, and that is stored as a colour value with
    // all bits set, not as a key of its own.
    EXPECT_EQ(u32("capbkcolor"), 0xFFFFFFFFu) << "no caption background";
    EXPECT_EQ(u32("thumbcx"), 160u);
    EXPECT_EQ(u32("thumbcy"), 120u);
    CString text;
    EXPECT_TRUE(set->TryGetStringByName("title", text));
    EXPECT_EQ(text, CString("Holidays"));
    EXPECT_TRUE(set->TryGetStringByName("images", text));
    EXPECT_EQ(text, CString("images"));
    LONGLONG created = 0;
    EXPECT_TRUE(set->TryGetInt64ByName("created", &created));
    // The property is signed and the setting unsigned, so the value is cast back before comparing.
    EXPECT_EQ(static_cast<ULONGLONG>(created), settings.createdTime);
    LOGFONT font {};
    EXPECT_TRUE(set->GetBinaryByName("capfont", &font, sizeof font));
    EXPECT_EQ(font.lfHeight, profile.settings.captionFont.lf.lfHeight);
    PropertyValue* none = nullptr;
    // The password pointer passed to BuildShowGeneral was null. The key is then left out
    // altogether, and its absence is what marks a show without a password.
    EXPECT_FALSE(set->GetValueByName("psw", &none)) << "no password, no key";

    // One checked plug-in transition; the unchecked one and the built-in effect stay out.
    const std::string transitions = streams.records[1].at("F_STREAM");
    // 52 bytes in all: a 12-byte header with the entry count at offset 8, then one entry made of a
    // DWORD, a 16-byte identifier and five more DWORDs. A second effect that slipped through would
    // make it 92.
    ASSERT_EQ(transitions.size(), 12u + 4 + 16 + 20);
    EXPECT_EQ(Le32(transitions, 0), kSlideshowRecordVersion);
    EXPECT_EQ(Le32(transitions, 8), 1u);
    EXPECT_EQ(Le32(transitions, 12), 0u) << "a class identifier follows";
    EXPECT_EQ(Le32(transitions, 16), 0x11223344u);
    EXPECT_EQ(Le32(transitions, 32), 3u) << "order";
    EXPECT_EQ(Le32(transitions, 36), 6u) << "grain from the effect table";
    EXPECT_EQ(Le32(transitions, 40), 9u) << "delay from the effect table";
    EXPECT_EQ(Le32(transitions, 44), 1u) << "direction";
    EXPECT_EQ(Le32(transitions, 48), 0u);
}

TEST(ShowPackage, BuiltInEffectsOnlyGiveAnEmptyTransitionList)
{
    CSlideShowProfile profile(FALSE);
    EffectParams params;
    // The effect is checked, so the empty list below comes from its being built in and not from
    // its being switched off.
    profile.settings.imageEffect.SetEffectParams(EffectKey::Kit(2000), params, 1);
    const std::vector<BYTE> bytes = BuildShowTransitions(profile);
    // Only the header is left. The list is still written, with a count of 0, so a parser finds a
    // complete form and not an empty stream.
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[8], 0);
}

TEST(ShowPackage, SlideFieldsFollowTheOptions)
{
    // Each case gives the options and the fields they should add. Per-item settings add
    // F_TRANSITION and F_BK_TEXTURE, thumbnails add F_THUMB unless a screen saver is made, and
    // storing in the package adds F_IMAGE and F_SOUND.
    struct Case {
        const char* what;
        DWORD mode;
        BOOL perItem, thumbs, saver;
        std::vector<std::string> optional; // beyond the nine fields every package has
    };
    const Case cases[] = {
        { "subfolders", kStoreInSubfolders, FALSE, FALSE, FALSE, {} },
        { "single file", kStoreInPackage, FALSE, FALSE, FALSE, { "F_IMAGE", "F_SOUND" } },
        { "links", kStoreLinks, FALSE, TRUE, FALSE, { "F_THUMB" } },
        { "per item, thumbs", kStoreInSubfolders, TRUE, TRUE, FALSE,
            { "F_TRANSITION", "F_BK_TEXTURE", "F_THUMB" } },
        { "screen saver drops thumbs", kStoreInPackage, TRUE, TRUE, TRUE,
            { "F_TRANSITION", "F_BK_TEXTURE", "F_IMAGE", "F_SOUND" } },
    };
    // In the order of kAllFields, as the vectors are compared element by element. The optional
    // fields are appended after these, which works because they also come last there.
    const std::vector<std::string> always = { "F_PATH", "F_SOUND_PATH", "F_CAPTION", "F_SIZE",
        "F_MODIFIED", "F_FORMAT", "F_WIDTH", "F_HEIGHT", "F_BPP" };
    // Gives each case a file of its own, fields0.kds onwards, so no case reads what another one
    // wrote.
    int n = 0;
    for (const Case& c : cases) {
        ShowPackageSettings settings;
        settings.storageMode = c.mode;
        settings.perItemSettings = c.perItem;
        settings.includeThumbnails = c.thumbs;
        settings.createScreenSaver = c.saver;
        const std::string path = BuildPackage("fields" + std::to_string(n++) + ".kds", settings,
            CSlideShowProfile(FALSE), nullptr, {});
        const Table entity = ReadTable(path, "T_ENTITY");
        std::vector<std::string> want = always;
        want.insert(want.end(), c.optional.begin(), c.optional.end());
        EXPECT_EQ(entity.fields, want) << c.what;
        ASSERT_EQ(entity.records.size(), 2u) << c.what;
        const Record& first = entity.records[0];
        EXPECT_EQ(first.at("F_PATH"), "slide1.jpg") << c.what;
        EXPECT_EQ(first.at("F_SOUND_PATH"), "voice.wav") << c.what;
        // No sound path is stored as empty text, a value that is present; at() would throw if the
        // field were unset.
        EXPECT_EQ(entity.records[1].at("F_SOUND_PATH"), "") << c.what;
        EXPECT_EQ(first.at("F_SIZE"), "1001") << c.what;
        // The base time ends in 2222 and slide 1 adds 1, giving 2223. The value is shown in
        // decimal because the field is a 64-bit integer.
        EXPECT_EQ(first.at("F_MODIFIED"), std::to_string(0x01D9000011112223ll)) << c.what;
        EXPECT_EQ(first.at("F_BPP"), "24") << c.what;
        EXPECT_EQ(Get(first, "F_CAPTION"), "") << c.what << ": no caption was set";
        EXPECT_EQ(Get(entity.records[1], "F_CAPTION"), "Second") << c.what;
        if (c.mode == kStoreInPackage) {
            EXPECT_EQ(Get(first, "F_IMAGE"), "im1") << c.what;
            // An item without a sound gets an empty block, which the engine keeps as no
            // stream at all.
            EXPECT_EQ(Get(first, "F_SOUND"), "<unset>") << c.what;
        }
        // The screen-saver case asks for thumbnails too, but its table lacks the field, so there
        // is nothing to look up.
        if (c.thumbs && !c.saver)
            EXPECT_EQ(Get(first, "F_THUMB"), "t1") << c.what;
        if (c.perItem)
            EXPECT_EQ(Get(first, "F_BK_TEXTURE"), "<unset>")
                << c.what << ": declared, never written";
        EXPECT_FALSE(ReadTable(path, "T_PLAYLIST").exists) << c.what << ": no music";
    }
}

TEST(ShowPackage, TextureAndMusic)
{
    ShowPackageSettings settings;
    settings.storageMode = kStoreInPackage;
    const std::vector<BYTE> texture = { 'B', 'M', 1, 2, 3 };
    // The middle tune has a path but no bytes. It must still take up a record, or "three.mp3"
    // would not be found at index 2.
    const std::vector<ShowPackageMusic> music
        = { { "one.mp3", { 'm', '1' } }, { "two.mp3", {} }, { "three.mp3", { 'm', '3' } } };
    const std::string path
        = BuildPackage("music.kds", settings, CSlideShowProfile(FALSE), &texture, music);
    const Table streams = ReadTable(path, "T_STREAMS");
    ASSERT_EQ(streams.records.size(), 3u);
    // The texture goes second, which moves the transitions to the third place; readers should look
    // streams up by name and not by index.
    EXPECT_EQ(streams.records[1].at("F_NAME"), "S_TEXTURE");
    EXPECT_EQ(streams.records[1].at("F_STREAM"), "BM\x01\x02\x03");
    const Table playlist = ReadTable(path, "T_PLAYLIST");
    ASSERT_TRUE(playlist.exists);
    EXPECT_EQ(playlist.fields, (std::vector<std::string> { "F_PATH", "F_SOUND" }));
    ASSERT_EQ(playlist.records.size(), 3u);
    EXPECT_EQ(playlist.records[2].at("F_PATH"), "three.mp3");
    EXPECT_EQ(playlist.records[2].at("F_SOUND"), "m3");
}

TEST(ShowPackage, ItemTransitionOnlyForPluginEffects)
{
    const CSlideShowProfile show = ShowProfile();
    CSlideShowProfile item(FALSE);
    // A new profile's effect is a built-in one, for which the block is empty and not a block of
    // zeros.
    EXPECT_TRUE(BuildItemTransition(show.effectTable, item).empty()) << "built-in: no value";
    // The key is taken from the show's effect table so that the lookup by key succeeds and
    // supplies grain 6 and delay 9. The item itself gives only the direction.
    item.settings.imageEffect.key = show.effectTable.GetAt(0)->key;
    EffectParams params;
    params.direction = 2;
    item.settings.imageEffect.SetEffectParams(item.settings.imageEffect.key, params, 1);
    const std::vector<BYTE> block = BuildItemTransition(show.effectTable, item);
    const std::string bytes(block.begin(), block.end());
    // 36 bytes: a DWORD, the 16-byte identifier and four DWORDs. That is one DWORD less than an
    // entry of the show's list, since a single item has no order, so grain is at 20, delay at 24
    // and direction at 28.
    ASSERT_EQ(bytes.size(), 4u + 16 + 16);
    EXPECT_EQ(Le32(bytes, 20), 6u);
    EXPECT_EQ(Le32(bytes, 24), 9u);
    EXPECT_EQ(Le32(bytes, 28), 2u);
}

TEST(ShowPackage, PlayerCopyOpensAtTheRecordedOffset)
{
    ShowPackageSettings settings;
    settings.createdTime = 0x0123456789ABCDEFull;
    const std::string package
        = ReadFileBytes(BuildPackage("copy.kds", settings, CSlideShowProfile(FALSE), nullptr, {}));

    // A stand-in player program: code, the marker with an empty record, more code.
    std::string player(3000, 'P');
    // The marker takes bytes 1200 to 1207 and the record the 16 after it. Both replacements keep
    // the length at 3000, which has to stay equal to the package's offset.
    player.replace(1200, 8, reinterpret_cast<const char*>(kPackagedShowMarker), 8);
    player.replace(1208, 16, std::string(16, '\0'));
    // The package is appended before the record is filled in. That works because the record is
    // overwritten in place and moves nothing.
    std::string copy = player + package;
    // The fields are the packaged flag, the offset, which is the player's size of 3000, and the
    // settings' creation time as the id.
    const PackagedShowRecord record { 1, static_cast<DWORD>(player.size()), settings.createdTime };
    ASSERT_TRUE(
        WritePackagedShowRecord(reinterpret_cast<BYTE*>(copy.data()), player.size(), record));
    const std::string path = HomePath("player_copy");
    WriteFileBytes(path, copy);

    PackagedShowRecord back;
    ASSERT_TRUE(
        ReadPackagedShowRecord(reinterpret_cast<const BYTE*>(copy.data()), player.size(), back));
    EXPECT_EQ(back.packaged, 1u);
    EXPECT_EQ(back.packageOffset, player.size());
    EXPECT_EQ(back.settingsId, settings.createdTime);
    // Compares the first 16 bytes at the offset with the start of the package, which would catch
    // an offset that is off by even one byte.
    EXPECT_EQ(copy.compare(back.packageOffset, 16, package, 0, 16), 0)
        << "the package's header begins at the offset";

    // Uses the offset read back from the copy and not the known size, so the whole path from
    // record to tables is exercised.
    const Table streams = ReadTable(path, "T_STREAMS", back.packageOffset);
    ASSERT_EQ(streams.records.size(), 2u);
    EXPECT_EQ(streams.records[0].at("F_NAME"), "S_GENERAL");
    EXPECT_EQ(ReadTable(path, "T_ENTITY", back.packageOffset).records.size(), 2u);

    // The marker is looked for in the program only, and a program without one is refused.
    std::string bare(3000, 'P');
    EXPECT_FALSE(
        WritePackagedShowRecord(reinterpret_cast<BYTE*>(bare.data()), bare.size(), record));
    // Here the marker starts at byte 3000, the first one past the length given to the search
    // below. Marker bytes that happen to lie in the package must not be taken for the program's
    // record.
    std::string late = bare + std::string(reinterpret_cast<const char*>(kPackagedShowMarker), 8)
        + std::string(16, '\0');
    EXPECT_FALSE(
        WritePackagedShowRecord(reinterpret_cast<BYTE*>(late.data()), bare.size(), record));
    // Marker and record need 24 bytes from offset 3000, so the data has to reach 3024. One byte
    // less leaves the record incomplete, and the answer is -1.
    EXPECT_EQ(
        FindPackagedShowRecord(reinterpret_cast<const BYTE*>(late.data()), late.size() - 1), -1)
        << "a record cut by the end does not count";
}

TEST(ShowPassword, BlockLayoutAndCheck)
{
    const ShowPasswordParameters params = DefaultShowPasswordParameters();
    BYTE plain[kShowPasswordBlockSize];
    // The longest password fills its area completely, so any overlap with the words after it would
    // show.
    const std::string longest(kMaxShowPasswordLength, 'x');
    ASSERT_TRUE(BuildPlainPasswordBlock(longest.c_str(), params, plain));
    EXPECT_EQ(std::memcmp(plain + 4, longest.data(), 115), 0) << "offsets 4 to 118";
    DWORD word = 0;
    std::memcpy(&word, plain + 119, 4);
    EXPECT_EQ(word, params.fixedWord1);
    std::memcpy(&word, plain + 123, 4);
    EXPECT_EQ(word, params.fixedWord2);
    EXPECT_EQ(plain[127], 115);
    std::memcpy(&word, plain, 4);
    // The checksum covers the 124 bytes after itself, 4 to 127, the length byte included. It
    // therefore has to be worked out last, once the rest of the block is in place.
    EXPECT_EQ(word, ShowPasswordChecksum(plain + 4, 124, params.stepOdd, params.stepEven));

    ASSERT_TRUE(BuildPlainPasswordBlock("abc", params, plain));
    // "abc" takes offsets 4 to 6. Offset 7 held an x from the longest password, so a zero here
    // shows that the buffer is cleared and not just written over.
    EXPECT_EQ(plain[7], 0) << "zeros after the password";
    EXPECT_EQ(plain[127], 3);

    BYTE stored[kShowPasswordBlockSize];
    ASSERT_TRUE(BuildShowPasswordBlock("secret", params, stored));
    EXPECT_NE(std::memcmp(stored, plain, sizeof stored), 0);
    EXPECT_TRUE(CheckShowPassword("secret", stored, sizeof stored, params));
    EXPECT_FALSE(CheckShowPassword("Secret", stored, sizeof stored, params));
    EXPECT_FALSE(CheckShowPassword("", stored, sizeof stored, params));
    // The block is right but its stated length is one short of 128; the size is checked as well as
    // the content.
    EXPECT_FALSE(CheckShowPassword("secret", stored, 127, params));

    BYTE untouched[kShowPasswordBlockSize] = {};
    // 116 characters, one more than fits. The password is refused, not cut short, as a cut one
    // would let a different password match.
    const std::string tooLong(kMaxShowPasswordLength + 1, 'x');
    EXPECT_FALSE(BuildShowPasswordBlock(tooLong.c_str(), params, untouched));
    ShowPasswordParameters bad = params;
    // A modulus that is too short is refused as well. Both failed builds share the same buffer,
    // and its first byte must still be 0 afterwards.
    bad.modulusText = "12";
    EXPECT_FALSE(BuildShowPasswordBlock("secret", bad, untouched));
    EXPECT_EQ(untouched[0], 0);

    // The values are settings: another modulus gives another block, the same one the same.
    WriteSettingDword("Presentation", "PasswordExponent", 3);
    const ShowPasswordParameters configured = GetShowPasswordParameters();
    EXPECT_EQ(configured.exponent, 3u);
    EXPECT_EQ(configured.modulusText, params.modulusText);
    // A block depends on the parameters it was made with, so changing these settings makes
    // passwords stored earlier stop matching.
    EXPECT_FALSE(CheckShowPassword("secret", stored, sizeof stored, configured));

    // The stored password in a package's settings.
    const std::vector<BYTE> general
        = BuildShowGeneral(CSlideShowProfile(FALSE), ShowPackageSettings(), stored);
    ComPtr<IPropertySet> set;
    ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    ASSERT_TRUE(set->LoadFromMemory(general.data(), static_cast<DWORD>(general.size())));
    BYTE psw[kShowPasswordBlockSize] = {};
    // The key gives back the whole 128-byte block, and the check after it uses params, the set the
    // block was built with, not the configured ones.
    EXPECT_TRUE(set->GetBinaryByName("psw", psw, sizeof psw));
    EXPECT_TRUE(CheckShowPassword("secret", psw, sizeof psw, params));
}

} // namespace
