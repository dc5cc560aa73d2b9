// slideshow/export/show_package_reader.h
//
// Reading a show package back: the parsers of its streams' byte forms (S_GENERAL,
// S_TRANSITIONS, an item's F_TRANSITION) and CShowPackageReader, which opens a package
// read-only through the storage library (as a file of its own or at its offset inside a
// player copy) and walks its tables with cursors. The parsers take outside data: counts are
// bounded by the bytes that remain, and damaged forms are refused whole.
#pragma once

#include "slideshow/export/show_package.h"

#include <memory>

// One plug-in transition of S_TRANSITIONS (order is 0 in an item's F_TRANSITION).
struct ShowTransitionEntry {
    EffectKey key; // kind 2; numeric as stored
    DWORD order = 0;
    DWORD grain = 1;
    DWORD delay = 0;
    DWORD direction = 0;
};

struct ShowTransitions {
    DWORD version = 0;
    DWORD cycleOrder = 0;
    std::vector<ShowTransitionEntry> entries;
};

BOOL ParseShowTransitions(const BYTE* data, size_t size, ShowTransitions& out);
BOOL ParseItemTransition(const BYTE* data, size_t size, ShowTransitionEntry& out);

// The settings of S_GENERAL; keys the set lacks keep these values.
struct ShowGeneral {
    DWORD version = 0;
    BOOL hasPassword = FALSE;
    BYTE password[128] = {};
    CString title;
    CString author;
    DWORD storageMode = kStoreInPackage;
    CString imagesFolder;
    CString soundsFolder;
    ULONGLONG created = 0;
    DWORD playMusic = 0;
    DWORD playItemSounds = 0;
    DWORD delayMs = 5000;
    DWORD onEnd = 0;
    DWORD manual = 0;
    DWORD random = 0;
    COLORREF backgroundColor = 0;
    DWORD borderSize = 0;
    DWORD borderType = 0;
    COLORREF captionColor = 0;
    COLORREF captionBackColor = 0xFFFFFFFF;
    DWORD captionAlign = 0;
    DWORD captionMode = 0;
    DWORD captionBackAlpha = 255;
    BOOL hasCaptionFont = FALSE;
    LOGFONT captionFont {};
    DWORD thumbWidth = 0;
    DWORD thumbHeight = 0;
    DWORD showThumbs = 0;
};

// FALSE when the bytes are no property set.
BOOL ParseShowGeneral(const BYTE* data, size_t size, ShowGeneral& out);

struct ShowPackageEntry : ShowPackageSlide {
    ULONGLONG recordId = 0;
};

class CShowPackageReader {
public:
    CShowPackageReader();
    ~CShowPackageReader();
    CShowPackageReader(const CShowPackageReader&) = delete;
    CShowPackageReader& operator=(const CShowPackageReader&) = delete;

    // The storage library's detail code: 0 when the package opened.
    DWORD Open(LPCSTR path, DWORD baseOffset = 0);
    void Close();

    // The bytes of the T_STREAMS record of that name; FALSE when there is none.
    BOOL ReadStream(LPCSTR name, std::vector<BYTE>& bytes);
    // Every T_ENTITY record in cursor order (fields the table lacks stay empty).
    BOOL ReadSlides(std::vector<ShowPackageEntry>& slides);
    // Every T_PLAYLIST record; an empty list when the package has no music.
    BOOL ReadMusic(std::vector<ShowPackageMusic>& music);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
