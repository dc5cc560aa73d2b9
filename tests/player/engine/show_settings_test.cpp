// tests/player/engine/show_settings_test.cpp
//
// The show settings record: defaults, and S_GENERAL's keys mapped onto it.
#include "player/engine/show_settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fills property sets by hand, reads them with ReadShowGeneral and compares the resulting record.
// Each case starts from an empty set and from a record that Reset has brought to its defaults.
// Reading then goes over those defaults, so a key left out does not simply keep them: Reset gives
// a delay of 10, while a set without a delay gives 1.
ComPtr<IPropertySet> NewSet()
{
    ComPtr<IPropertySet> set;
    EXPECT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    return set;
}

TEST(ShowSettings, DefaultsBeforeAnyShow)
{
    ShowSettings s;
    // Spoiled on purpose, so that Reset is seen to overwrite a used record.
    s.title = "old";
    s.options.delay = 99;
    s.Reset();
    EXPECT_TRUE(s.title.IsEmpty());
    EXPECT_EQ(s.options.show, 0x36u);
    EXPECT_EQ(s.options.delay, 10u);
    EXPECT_EQ(s.options.onend, 3u);
    EXPECT_EQ(s.options.frame, 9u);
    EXPECT_EQ(s.options.audio, 7u);
    EXPECT_EQ(s.options.captions.opacity, 96u);
    EXPECT_EQ(s.options.captions.backColor, 0xFFFFFFFFu);
    // The font is kept as the bytes of a LOGFONT, whose face name follows five LONGs and eight
    // single bytes: 5 * 4 + 8 = 28.
    EXPECT_STREQ(reinterpret_cast<const char*>(s.options.captions.font + 28), "Arial");
    EXPECT_EQ(s.options.transforms.words[8], 32u);
    EXPECT_EQ(s.ToolbarFS, 2u);
    EXPECT_EQ(s.ToolbarFSTrans, 255);
    EXPECT_FALSE(s.HasPassword());
}

TEST(ShowSettings, GeneralKeysMapOntoTheRecord)
{
    struct Case {
        const char* key;
        DWORD stored;
        DWORD ShowSettings::*field; // or null: look at the options
        DWORD ShowOptions::*option;
        DWORD expected;
    };
    // Each row fills either the field or the option, and the loop reads the one that is set. The
    // delay goes from milliseconds to whole seconds, rounded down: 2500 gives 2, and 999 would
    // give 0 but is raised to 1. Border types 3 and 4 become frames 5 and 10, while 7 is kept.
    const Case cases[] = {
        { "inside", 0, &ShowSettings::inside, nullptr, kInsideFolders },
        { "inside", 1, &ShowSettings::inside, nullptr, kInsidePackage },
        { "inside", 2, &ShowSettings::inside, nullptr, kInsideStoredPaths },
        { "delay", 2500, nullptr, &ShowOptions::delay, 2 },
        { "delay", 999, nullptr, &ShowOptions::delay, 1 }, // never a zero-second slide
        { "bordertype", 3, nullptr, &ShowOptions::frame, 5 },
        { "bordertype", 4, nullptr, &ShowOptions::frame, 10 },
        { "bordertype", 7, nullptr, &ShowOptions::frame, 7 },
        { "onend", 1, nullptr, &ShowOptions::onend, 1 },
        { "bordersize", 12, nullptr, &ShowOptions::margins, 12 },
        { "thumbcx", 64, &ShowSettings::thumbcx, nullptr, 64 },
    };
    for (const Case& c : cases) {
        ComPtr<IPropertySet> set = NewSet();
        set->SetUInt32ByName(c.key, c.stored);
        ShowSettings s;
        s.Reset();
        ReadShowGeneral(s, set.Get());
        const DWORD got = c.field ? s.*c.field : s.options.*c.option;
        EXPECT_EQ(got, c.expected) << c.key << " " << c.stored;
    }

    ComPtr<IPropertySet> set = NewSet();
    set->SetUInt32ByName("capalign", 1);
    set->SetUInt32ByName("random", 1);
    // A value other than 1 must set the flag too.
    set->SetUInt32ByName("manual", 5);
    set->SetUInt32ByName("bkmusic", 0);
    set->SetStringByName("title", "Trip", -1);
    // The low half comes first and the high half second.
    set->SetInt64ByName("created", 0x89ABCDEF, 0x01234567);
    set->SetUInt32ByName("ver", 0x10009);
    ShowSettings s;
    s.Reset();
    ReadShowGeneral(s, set.Get());
    EXPECT_EQ(s.options.captions.vertical, 2u);
    EXPECT_EQ(s.options.show & (kShowRandom | kShowManual), kShowRandom | kShowManual);
    EXPECT_EQ(s.options.audio & kAudioMusic, 0u);
    EXPECT_EQ(s.options.audio & kAudioLoop, kAudioLoop) << "no key names the loop bit";
    EXPECT_EQ(s.title, CString("Trip"));
    EXPECT_EQ(s.created, 0x0123456789ABCDEFull);
    EXPECT_EQ(s.ver, 0x10009u);
    EXPECT_EQ(s.options.delay, 1u) << "a missing delay is the shortest one, not zero";
    EXPECT_FALSE(s.HasPassword()) << "a missing password block is all zeros";
    const BYTE zeros[60] = {};
    EXPECT_EQ(std::memcmp(s.options.captions.font, zeros, sizeof zeros), 0)
        << "a missing caption font is all zeros";
}

TEST(ShowSettings, KeysOfAnotherKindReadAsMissing)
{
    ComPtr<IPropertySet> set = NewSet();
    // The text is not turned into a number: the delay comes out as 1, the same as for a missing
    // key, and not as 5.
    set->SetStringByName("delay", "5000", -1);
    set->SetUInt32ByName("title", 7);
    const char face[80] = "A face name longer than its field, without an end";
    // Offers 80 bytes for a font of 60, so index 59 is the last byte that is kept.
    set->SetBinaryByName("capfont", face, sizeof face);
    ShowSettings s;
    s.Reset();
    ReadShowGeneral(s, set.Get());
    EXPECT_EQ(s.options.delay, 1u);
    EXPECT_TRUE(s.title.IsEmpty());
    EXPECT_EQ(s.options.captions.font[59], 0) << "the face name always ends";
    // Without a set the call has only to return.
    ReadShowGeneral(s, nullptr);
}

} // namespace
