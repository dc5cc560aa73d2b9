// slideshow/export/show_package.h
//
// Show packages (".kds"): one storage file that carries what a player needs to run one show
// without the album program. Written through the storage library's connection:
//
//   T_STREAMS   F_NAME, F_STREAM: "S_GENERAL" (a property set of the show's settings),
//               "S_TEXTURE" (the background texture file, when there is one),
//               "S_TRANSITIONS" (the checked plug-in transitions of the image effect)
//   T_ENTITY    one record per slide: F_PATH, F_SOUND_PATH, F_CAPTION, F_SIZE, F_MODIFIED,
//               F_FORMAT, F_WIDTH, F_HEIGHT, F_BPP, and by the export's options
//               F_TRANSITION, F_BK_TEXTURE (per-item settings), F_THUMB (thumbnails, not for
//               screen savers), F_IMAGE, F_SOUND (everything inside the package)
//   T_PLAYLIST  one record per music file: F_PATH, and F_SOUND inside the package; only for
//               shows with music
//
// A player copy is the player program with a package appended; the program's 16-byte
// packaged-show record behind an 8-byte marker then says where the package begins.
#pragma once

#include "slideshow/model/slideshow_profile.h"

#include "platform/afx/cstring.h"

#include <vector>

// Where the slides' and sounds' bytes are.
enum ShowStorageMode : DWORD {
    kStoreInSubfolders = 0, // beside the package, in the folders S_GENERAL names
    kStoreInPackage = 1,
    kStoreLinks = 2, // the source files' full paths
};

// What of the export's options the package records.
struct ShowPackageSettings {
    DWORD storageMode = kStoreInSubfolders;
    BOOL perItemSettings = FALSE;
    BOOL includeThumbnails = FALSE;
    BOOL createScreenSaver = FALSE;
    BOOL showThumbnails = FALSE;
    CString titleText;
    CString authorText;
    CString imagesFolder;
    CString soundsFolder;
    ULONGLONG createdTime = 0; // FILETIME (UTC) of the export's start; the settings id
    DWORD thumbWidth = 0; // of the source document
    DWORD thumbHeight = 0;
};

// The S_GENERAL property set in its stored form; passwordBlock (128 bytes) or null for a show
// without a password. Empty when the property set cannot be made.
std::vector<BYTE> BuildShowGeneral(const CSlideShowProfile& profile,
    const ShowPackageSettings& settings, const BYTE* passwordBlock);
// The S_TRANSITIONS stream: version, the image effect's cycle order, and its checked
// plug-in transitions with their timing from the profile's effect table.
std::vector<BYTE> BuildShowTransitions(const CSlideShowProfile& profile);
// An item's own transition (F_TRANSITION) when its effect is a plug-in transform; empty for
// a built-in effect, which gets no value.
std::vector<BYTE> BuildItemTransition(const EffectTable& table, const CSlideShowProfile& item);

struct ShowPackageSlide {
    CString path; // file name (modes 0 and 1) or full path (mode 2)
    CString soundPath; // empty when the item has no sound
    BOOL hasCaption = FALSE;
    CString caption;
    DWORD size = 0;
    ULONGLONG modified = 0; // FILETIME (UTC)
    DWORD format = 0;
    DWORD width = 0;
    DWORD height = 0;
    DWORD bitsPerPixel = 0;
    std::vector<BYTE> transition; // BuildItemTransition; empty: no value
    BOOL hasThumbnail = FALSE;
    std::vector<BYTE> thumbnail;
    std::vector<BYTE> image; // mode 1
    std::vector<BYTE> sound; // mode 1; empty when there is none
};

struct ShowPackageMusic {
    CString path; // file name (modes 0 and 1) or full path (mode 2)
    std::vector<BYTE> sound; // mode 1
};

class CShowPackageWriter {
public:
    CShowPackageWriter() = default;
    ~CShowPackageWriter();
    CShowPackageWriter(const CShowPackageWriter&) = delete;
    CShowPackageWriter& operator=(const CShowPackageWriter&) = delete;

    // Creates the package file (it must not exist) and opens its connection. The storage
    // library's detail code: 0 on success.
    DWORD Create(LPCSTR path);

    // T_STREAMS with S_GENERAL, S_TEXTURE (when texture is given) and S_TRANSITIONS.
    HRESULT WriteStreams(const std::vector<BYTE>& general, const std::vector<BYTE>* texture,
        const std::vector<BYTE>& transitions);
    // T_ENTITY with the fields the settings call for; then one AddSlide per slide page.
    HRESULT BeginSlides(const ShowPackageSettings& settings);
    HRESULT AddSlide(const ShowPackageSlide& slide);
    // T_PLAYLIST, only for a non-empty list; a record that cannot be added is skipped.
    HRESULT WriteMusic(const std::vector<ShowPackageMusic>& music);

    // Releases the connection and the tables (the file is complete after every Save).
    void Close();

private:
    struct Impl;
    Impl* m_impl = nullptr;
};

// The 8-byte marker that precedes the packaged-show record in a player program.
inline constexpr BYTE kPackagedShowMarker[8] = { 0xC7, 0x92, 0xE5, 0xB5, 0xED, 0x07, 0x1A, 0xF3 };

struct PackagedShowRecord {
    DWORD packaged = 0; // 1 when a show is attached
    DWORD packageOffset = 0; // where the package begins: the player program's length
    ULONGLONG settingsId = 0; // the "created" value of the show's S_GENERAL
};

// The offset of the record (just behind the first marker) within the first length bytes;
// -1 when the marker is not there or the record would not fit.
long long FindPackagedShowRecord(const BYTE* data, size_t length);
BOOL ReadPackagedShowRecord(const BYTE* data, size_t length, PackagedShowRecord& record);
// Fills in the record of a player program (its first playerLength bytes only). FALSE when
// the program has no marker.
BOOL WritePackagedShowRecord(BYTE* data, size_t playerLength, const PackagedShowRecord& record);
