// tests/player/engine/player_settings_test.cpp
//
// The player's settings: per-show options follow the show's id, two shows stay apart while
// the player-wide values are shared, a show without an id keeps only the player-wide ones,
// and the screen-saver's INI section is read, or written from the show when it has no delay.
#include "player/engine/player_settings.h"

#include "player/engine/caption_renderer.h"
#include "player/engine/settings_store.h"

#include "platform/ole/com_ptr.h"

#include <gtest/gtest.h>

namespace {

ShowSettings Show(ULONGLONG created)
{
    ShowSettings s;
    s.Reset();
    s.created = created;
    return s;
}

TEST(PlayerSettings, OptionsFollowTheShowAndPlayerValuesAreShared)
{
    ShowSettings first = Show(0x01D9000000000001ull);
    first.options.delay = 42;
    first.options.onend = 1;
    first.options.captions.opacity = 255;
    first.options.transforms.words[1] = 1;
    first.ToolbarFS = 3;
    SavePlayerSettings(first, FALSE);

    ShowSettings again = Show(first.created);
    LoadPlayerSettings(again, FALSE);
    EXPECT_EQ(again.options.delay, 42u);
    EXPECT_EQ(again.options.onend, 1u);
    EXPECT_EQ(again.options.captions.opacity, 255u);
    EXPECT_EQ(again.options.transforms.words[1], 1u);
    EXPECT_EQ(again.ToolbarFS, 3u);

    ShowSettings other = Show(0x01D9000000000002ull);
    LoadPlayerSettings(other, FALSE);
    EXPECT_EQ(other.options.delay, Show(0).options.delay); // its own S_GENERAL options stay
    EXPECT_EQ(other.ToolbarFS, 3u); // the toolbar place is the player's

    ShowSettings noId = Show(0);
    noId.options.delay = 9;
    noId.ToolbarFS = 1;
    SavePlayerSettings(noId, FALSE);
    ComPtr<ISettingsStore> store;
    ASSERT_EQ(GetRegistrySettingsStore(store.GetAddressOf()), S_OK);
    PropertyValue empty, out;
    empty.SetBinary(nullptr, 0);
    EXPECT_FALSE(store->ReadValue(ShowSettingsName(0), empty, out));
    EXPECT_STREQ(ShowSettingsName(0x1A), "000000000000001a");
}

TEST(PlayerSettings, CaptionTransparencyIsPlayerWide)
{
    SetCaptionsTransparency(150);
    SavePlayerSettings(Show(0), FALSE);
    SetCaptionsTransparency(96);
    ShowSettings s = Show(0);
    LoadPlayerSettings(s, FALSE);
    EXPECT_EQ(GetCaptionsTransparency(), 150u);
    SetCaptionsTransparency(96);
}

TEST(PlayerSettings, IniSectionIsReadOrWrittenFromTheShow)
{
    ShowSettings s = Show(0x77);
    s.options.delay = 6;
    s.options.show &= ~kShowCaptions;
    LoadPlayerSettings(s, TRUE); // no section yet: written from the show
    ComPtr<ISettingsStore> store;
    ASSERT_EQ(CreateIniSettingsStore(store.GetAddressOf(), 0x77), S_OK);
    DWORD delay = 0;
    ASSERT_TRUE(ReadIntSetting(store.Get(), "delay", 0, delay));
    EXPECT_EQ(delay, 6u);
    BYTE captions = 9;
    ASSERT_TRUE(ReadBoolSetting(store.Get(), "captions", 1, captions));
    EXPECT_EQ(captions, 0);

    WriteIntSetting(store.Get(), "delay", 3);
    WriteBoolSetting(store.Get(), "sound", 0);
    WriteBoolSetting(store.Get(), "captions", 1);
    ShowSettings later = Show(0x77);
    LoadPlayerSettings(later, TRUE);
    EXPECT_EQ(later.options.delay, 3u);
    EXPECT_EQ(later.options.audio & (kAudioMusic | kAudioAnnotations), 0u);
    EXPECT_NE(later.options.show & kShowCaptions, 0u);
}

} // namespace
