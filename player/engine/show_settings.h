// player/engine/show_settings.h
//
// ShowSettings: what describes the open show and how it is played. The show package's
// S_GENERAL property set fills the show's part (ReadShowGeneral); the playback options
// (ShowOptions) start from their defaults and are what the options sheet edits.
//
// Slide delays are kept in whole seconds and are at least 1: a package that stores no delay,
// or one below a second, would otherwise advance the slides as fast as they load.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"
#include "property_set/property_set.h"

// Caption appearance: a LOGFONT as stored (60 bytes), then five words (80 bytes in all).
struct CaptionStyle {
    BYTE font[60] = {};
    DWORD textColor = 0;
    DWORD opacity = 0;
    DWORD backColor = 0;
    DWORD vertical = 0; // 0 top, 1 centre, 2 bottom
    DWORD horizontal = 0; // 0 left, 1 centre, 2 right
};
static_assert(sizeof(CaptionStyle) == 80, "the caption style is stored as 80 bytes");

// The default caption font (Arial, 12 pixels), white text, opacity 96, no background
// colour, bottom, centred.
void DefaultCaptionStyle(CaptionStyle& style);

// How transitions are chosen (36 bytes): flags, order, the chosen entry's seven words.
struct TransitionSettings {
    DWORD words[9] = {};
};
static_assert(sizeof(TransitionSettings) == 36, "transition settings are stored as 36 bytes");

// Bits of ShowOptions::show.
enum : DWORD {
    kShowManual = 1u << 0,
    kShowCaptions = 1u << 1,
    kShowTexture = 1u << 2,
    kShowThumbnails = 1u << 3,
    kShowTransitions = 1u << 4,
    kShowHideCursor = 1u << 5,
    kShowRandom = 1u << 7,
};
// Bits of ShowOptions::audio.
enum : DWORD {
    kAudioMusic = 1u << 0,
    kAudioAnnotations = 1u << 1,
    kAudioLoop = 1u << 2,
    kAudioRandom = 1u << 3,
};

// The longest slide delay the player takes (a day, in seconds): a longer stored one would
// overflow the slide timer's milliseconds.
inline constexpr DWORD kMaxSlideDelay = 86400;

struct ShowOptions {
    DWORD show = 0;
    DWORD delay = 0; // seconds, at least 1
    DWORD onend = 0; // 0 exit, 1 repeat, 2 keep the first image, 3 keep the last image
    DWORD margins = 0;
    DWORD frame = 0; // edge kind: 0 none, 9 bump, 6 etched, 5 raised, 10 sunken
    DWORD capmode = 0;
    DWORD bkcolor = 0;
    DWORD audio = 0;
    CaptionStyle captions;
    TransitionSettings transforms;
};
static_assert(sizeof(ShowOptions) == 37 * 4, "the playback options are 37 words");

// Where the slides' and sounds' files are (the record's values, not the stored ones).
enum : DWORD {
    kInsideFolders = 0, // in the folders "images" and "sounds" beside the show file
    kInsideStoredPaths = 1, // at the paths as stored
    kInsidePackage = 2, // inside the package
};

struct ShowSettings {
    DWORD ver = 0;
    CString title;
    CString author;
    ULONGLONG created = 0;
    CString images;
    CString sounds;
    DWORD inside = kInsideFolders;
    BYTE psw[128] = {};
    DWORD thumbcx = 0;
    DWORD thumbcy = 0;
    DWORD ToolbarFS = 2;
    BYTE ToolbarFSTrans = 255;
    DWORD AspectRatio = 0;
    ShowOptions options;

    BOOL HasPassword() const;
    // Every field back to its default.
    void Reset();
};

void ResetShowOptions(ShowOptions& options);
void CopyShowOptions(ShowOptions& destination, const ShowOptions& source);
// Fills the record from a loaded S_GENERAL set; every key read overwrites its field (a
// missing key reads as 0, an empty text or zeros).
void ReadShowGeneral(ShowSettings& settings, IPropertySet* general);
