// player/engine/show_settings.cpp
//
// Defaults of the show settings and the mapping of S_GENERAL's keys onto them.
#include "player/engine/show_settings.h"

#include "core/log_font.h"

#include <cstring>

namespace {

// Only the named bit changes, so flags that S_GENERAL has no key for, such as kShowCaptions or
// kAudioLoop, keep what the options held before.
void ShowSettingsSetBit(DWORD& word, DWORD bit, bool on)
{
    word = on ? (word | bit) : (word & ~bit);
}

} // namespace

void ResetShowOptions(ShowOptions& o)
{
    o.show = kShowCaptions | kShowTexture | kShowTransitions | kShowHideCursor;
    o.delay = 10;
    o.onend = 3;
    o.margins = 6;
    o.frame = 9;
    o.capmode = 0;
    o.bkcolor = 0;
    o.audio = kAudioMusic | kAudioAnnotations | kAudioLoop;
    DefaultCaptionStyle(o.captions);
    o.transforms = TransitionSettings { { 2, 0, 0, 0, 0, 0, 0, 0, 32 } };
}

void CopyShowOptions(ShowOptions& destination, const ShowOptions& source)
{
    destination = source;
}

// Scans all 128 bytes instead of stopping at a zero: a value that begins with a zero byte but has
// a nonzero one later still counts as a password.
BOOL ShowSettings::HasPassword() const
{
    for (BYTE b : psw)
        if (b)
            return TRUE;
    return FALSE;
}

void ShowSettings::Reset()
{
    *this = ShowSettings();
    // The member initialisers leave the options all zero, with a delay of 0 where at least 1 is
    // required, so the playback defaults must be put on top.
    ResetShowOptions(options);
}

// A null set changes nothing. Options without a key here (transitions, horizontal caption
// alignment, music order) survive the call, so their values must be set beforehand.
void ReadShowGeneral(ShowSettings& s, IPropertySet* general)
{
    if (!general)
        return;
    const auto u32 = [&](LPCSTR key) {
        DWORD v = 0;
        general->TryGetUInt32ByName(key, &v);
        return v;
    };
    // A failed read empties the field, so that no text of a previously read show remains.
    const auto text = [&](LPCSTR key, CString& out) {
        if (!general->TryGetStringByName(key, out))
            out.Empty();
    };
    ShowOptions& o = s.options;

    s.ver = u32("ver");
    general->GetBinaryByName("psw", s.psw, sizeof s.psw);
    // The stored numbers 1 and 2 are the reverse of the record's: stored 1 becomes kInsidePackage
    // (2) and stored 2 becomes kInsideStoredPaths (1). Others, 0 included, pass unchanged.
    switch (const DWORD inside = u32("inside")) {
    case 1:
        s.inside = kInsidePackage;
        break;
    case 2:
        s.inside = kInsideStoredPaths;
        break;
    default:
        s.inside = inside;
        break;
    }
    ShowSettingsSetBit(o.audio, kAudioMusic, u32("bkmusic") != 0);
    ShowSettingsSetBit(o.audio, kAudioAnnotations, u32("audiocap") != 0);
    // Stored in milliseconds and cut to whole seconds: 2500 gives 2, while 999 gives 0 and is
    // raised to 1.
    o.delay = u32("delay") / 1000;
    if (o.delay == 0)
        o.delay = 1;
    ShowSettingsSetBit(o.show, kShowRandom, u32("random") != 0);
    o.onend = u32("onend");
    ShowSettingsSetBit(o.show, kShowManual, u32("manual") != 0);
    o.bkcolor = u32("bkcolor");
    o.margins = u32("bordersize");
    // Indexed by the stored border type: 1 gives 9 (bump), 4 gives 10 (sunken). From 5 on the
    // stored value is used as it is.
    static constexpr DWORD kEdges[] = { 0, 9, 6, 5, 10 };
    const DWORD border = u32("bordertype");
    o.frame = border < 5 ? kEdges[border] : border;
    o.capmode = u32("capmode");
    o.captions.textColor = u32("capcolor");
    o.captions.backColor = u32("capbkcolor");
    o.captions.opacity = u32("capbktrans");
    const DWORD align = u32("capalign");
    // Stored 1 means bottom here, not centre, so it becomes 2; 0 stays top.
    o.captions.vertical = align == 1 ? 2 : align;
    s.thumbcx = u32("thumbcx");
    s.thumbcy = u32("thumbcy");
    ShowSettingsSetBit(o.show, kShowThumbnails, u32("showthumbs") != 0);
    text("title", s.title);
    text("author", s.author);
    text("images", s.images);
    text("sounds", s.sounds);
    LONGLONG created = 0;
    general->TryGetInt64ByName("created", &created);
    s.created = static_cast<ULONGLONG>(created);
    general->GetBinaryByName("capfont", o.captions.font, sizeof o.captions.font);
    // The face name is a NUL-terminated text: a stored one without its end is cut.
    o.captions.font[sizeof o.captions.font - 1] = 0;
}

void DefaultCaptionStyle(CaptionStyle& style)
{
    style = CaptionStyle {};
    LOGFONT lf;
    InitDefaultLogFont(&lf);
    // Fits only because the ANSI LOGFONT is 60 bytes, the size of font; the wide form would
    // overrun it.
    std::memcpy(style.font, &lf, sizeof lf);
    style.textColor = 0x00FFFFFF;
    style.opacity = 96;
    style.backColor = 0xFFFFFFFF;
    style.vertical = 2;
    style.horizontal = 1;
}
