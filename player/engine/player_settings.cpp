// player/engine/player_settings.cpp
//
// Loading and saving the player's settings through the settings stores.
#include "player/engine/player_settings.h"

#include "player/engine/caption_renderer.h"
#include "player/engine/settings_store.h"

#include "platform/ole/com_ptr.h"

#include <cstdio>

namespace {

// The show's options as a property set's keys (capmode is not kept).
struct OptionKey {
    const char* name;
    // A member pointer lets loading and saving walk the same table, so the two cannot disagree
    // about which field a key belongs to.
    DWORD ShowOptions::*field;
};
// These names are the keys inside the stored set; renaming one cuts it off from values already
// saved.
const OptionKey kOptionKeys[] = {
    { "show", &ShowOptions::show },
    { "delay", &ShowOptions::delay },
    { "onend", &ShowOptions::onend },
    { "margins", &ShowOptions::margins },
    { "frame", &ShowOptions::frame },
    { "bkcolor", &ShowOptions::bkcolor },
    { "audio", &ShowOptions::audio },
};

// Sets or clears all of bits together and leaves the other flags of word alone.
void SetBit(DWORD& word, DWORD bits, bool on)
{
    word = on ? (word | bits) : (word & ~bits);
}

void LoadIni(ShowSettings& s)
{
    ComPtr<ISettingsStore> store;
    if (FAILED(CreateIniSettingsStore(store.GetAddressOf(), s.created)))
        return;
    ShowOptions& o = s.options;
    DWORD delay = 0;
    // The delay decides for the whole section: only when it is found and not 0 are the other three
    // values read. Otherwise the show's own four values are written out and its options stay as
    // they are.
    if (ReadIntSetting(store.Get(), "delay", 0, delay) && delay != 0) {
        o.delay = delay;
        // Put back to 1 before each read, so a 0 read for one key cannot carry over to the next.
        BYTE on = 1;
        ReadBoolSetting(store.Get(), "captions", 1, on);
        SetBit(o.show, kShowCaptions, on);
        on = 1;
        ReadBoolSetting(store.Get(), "sound", 1, on);
        // One INI value stands for both audio bits: a 1 sets music and annotations together, and
        // when writing, either bit is enough for a 1.
        SetBit(o.audio, kAudioMusic | kAudioAnnotations, on);
        on = 1;
        ReadBoolSetting(store.Get(), "transitions", 1, on);
        SetBit(o.show, kShowTransitions, on);
        return;
    }
    WriteIntSetting(store.Get(), "delay", o.delay);
    WriteBoolSetting(store.Get(), "captions", (o.show & kShowCaptions) ? 1 : 0);
    WriteBoolSetting(store.Get(), "sound", (o.audio & (kAudioMusic | kAudioAnnotations)) ? 1 : 0);
    WriteBoolSetting(store.Get(), "transitions", (o.show & kShowTransitions) ? 1 : 0);
}

} // namespace

CString ShowSettingsName(ULONGLONG settingsId)
{
    // Sixteen digits and the terminator need 17 bytes. The zero padding keeps the length fixed: id
    // 0xA3 becomes "00000000000000a3".
    char name[20];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(settingsId));
    return name;
}

// Player-wide values come first, then the show's options if it has an id. INI mode replaces both
// steps and never touches the registry store.
void LoadPlayerSettings(ShowSettings& s, BOOL iniMode)
{
    if (iniMode) {
        LoadIni(s);
        return;
    }
    ComPtr<ISettingsStore> store;
    if (FAILED(GetRegistrySettingsStore(store.GetAddressOf())))
        return;
    ReadIntSetting(store.Get(), "ToolbarFS", s.ToolbarFS, s.ToolbarFS);
    // Read through a DWORD because the field is a single byte; only the low eight bits are kept,
    // so 300 would become 44.
    DWORD trans = s.ToolbarFSTrans;
    if (ReadIntSetting(store.Get(), "ToolbarFSTrans", trans, trans))
        s.ToolbarFSTrans = static_cast<BYTE>(trans & 0xFF);
    // This value is not part of ShowSettings; it is fetched and set through functions of its own,
    // here and when saving.
    DWORD captions = GetCaptionsTransparency();
    if (ReadIntSetting(store.Get(), "RealCaptionsTransparency", captions, captions))
        SetCaptionsTransparency(captions);
    ReadIntSetting(store.Get(), "AspectRatio", s.AspectRatio, s.AspectRatio);
    if (s.created == 0)
        return;
    ComPtr<IPropertySet> set;
    // Without a stored set the show's own options stay untouched.
    if (FAILED(CreatePropertySet(set.GetAddressOf()))
        || !LoadObjectFromStore(store.Get(), ShowSettingsName(s.created), set.Get()))
        return;
    ShowOptions& o = s.options;
    for (const OptionKey& key : kOptionKeys) {
        // A fresh 0 for each key; the read's result is not tested, so the field is assigned either
        // way.
        DWORD value = 0;
        set->TryGetUInt32ByName(key.name, &value);
        o.*key.field = value;
    }
    // Reset first, so nothing of the show's own caption and transition settings mixes with the
    // stored bytes.
    o.captions = CaptionStyle {};
    o.transforms = TransitionSettings {};
    set->GetBinaryByName("captions", &o.captions, sizeof o.captions);
    set->GetBinaryByName("transforms", &o.transforms, sizeof o.transforms);
    o.captions.font[sizeof o.captions.font - 1] = 0; // a stored face name without its end
    if (o.delay == 0)
        o.delay = 1; // a stored 0 would advance the slides as fast as they load
}

void SavePlayerSettings(const ShowSettings& s, BOOL iniMode)
{
    if (iniMode)
        return;
    ComPtr<ISettingsStore> store;
    if (FAILED(GetRegistrySettingsStore(store.GetAddressOf())))
        return;
    WriteIntSetting(store.Get(), "ToolbarFS", s.ToolbarFS);
    WriteIntSetting(store.Get(), "ToolbarFSTrans", s.ToolbarFSTrans);
    WriteIntSetting(store.Get(), "RealCaptionsTransparency", GetCaptionsTransparency());
    WriteIntSetting(store.Get(), "AspectRatio", s.AspectRatio);
    // Id 0 names no show, so only the player-wide values above are kept.
    if (s.created == 0)
        return;
    ComPtr<IPropertySet> set;
    if (FAILED(CreatePropertySet(set.GetAddressOf())))
        return;
    for (const OptionKey& key : kOptionKeys)
        set->SetUInt32ByName(key.name, s.options.*key.field);
    // Both structures are stored as raw bytes, so their memory layout is the saved format;
    // changing a member changes how earlier saved values are read.
    set->SetBinaryByName("captions", &s.options.captions, sizeof s.options.captions);
    set->SetBinaryByName("transforms", &s.options.transforms, sizeof s.options.transforms);
    SaveObjectToStore(store.Get(), ShowSettingsName(s.created), set.Get());
}
