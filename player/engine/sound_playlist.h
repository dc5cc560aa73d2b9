// player/engine/sound_playlist.h
//
// CSoundPlaylist: the show's background music, the tracks in the order they were added with
// their play order (in sequence or shuffled, once or repeating) and a skip mark for a track
// that could not be played; and the files that sounds stored inside a show are written to
// before a sound player opens them: one numbered file per music track, extracted when it is
// first played, and one reusable file for the current slide's sound.
//
// Extracted files live in the folder "KdxShowSounds" of the user's runtime folder (mode 0700,
// see platform/win32/kernel/runtime_home.h), never in the shared temporary folder: the names
// are predictable, and a folder others can write to would let them plant links there. They
// are deleted by Clear; the folder stays.
//
// Used only on the show player's thread; no lock.
#pragma once

#include "storage/kdstg.h"

#include "platform/afx/cstring.h"

#include <cstdint>
#include <random>
#include <vector>

struct SoundPlaylistItem {
    CString path; // the sound's item path
    CString extractedFile; // full path of its extracted file, or empty
    BYTE skip = FALSE;
};

// SetMode flags.
#define SOUNDPLAYLIST_REPEAT 0x1u
#define SOUNDPLAYLIST_RANDOM 0x2u

class CSoundPlaylist {
public:
    CSoundPlaylist();
    ~CSoundPlaylist();
    CSoundPlaylist(const CSoundPlaylist&) = delete;
    CSoundPlaylist& operator=(const CSoundPlaylist&) = delete;

    // Bit 0 repeat, bit 1 random. A change of either starts the order again.
    void SetMode(DWORD flags);
    DWORD GetMode() const;

    // A null path adds nothing. Adding starts the order again.
    void AddItem(LPCSTR path);
    // The next track to play; FALSE when nothing (more) is to be played.
    BOOL GetNext(CString& path);
    // The item's path; index -1 is the current item. FALSE outside the list.
    BOOL GetItem(int index, CString& path) const;
    // Index -1 is the current item; ignored outside the list.
    void SetSkip(int index, BOOL skip);
    // The next GetNext starts from the beginning (and shuffles anew in random mode).
    void Rewind();
    int GetCount() const { return static_cast<int>(m_items.size()); }

    // The extracted file of the first item whose path equals path ignoring case.
    BOOL FindExtractedFile(LPCSTR path, CString& file) const;
    // Writes a music track's sound stream into a new numbered file and keeps it with the item.
    HRESULT ExtractItem(LPCSTR path, IPageStream* stream, DWORD size, CString& file);
    // Writes a slide's sound stream into the one "KdxSingle" file, replacing the last one.
    HRESULT ExtractSingle(LPCSTR path, IPageStream* stream, DWORD size, CString& file);
    // Deletes every extracted file and empties the list. The name counter keeps counting,
    // so no name is reused within a run.
    void Clear();

private:
    void ResetPosition();
    void Shuffle();
    BOOL Advance();
    int FindItem(LPCSTR path) const;
    CString MakeTempFileName(LPCSTR path, BOOL single);

    BYTE m_repeat = FALSE;
    BYTE m_random = FALSE;
    int m_current = -1; // item index, -1 before the first
    int m_orderPosition = -1; // index into m_order, -1 before the first
    std::vector<SoundPlaylistItem> m_items;
    std::vector<DWORD> m_order; // shuffled item indexes
    DWORD m_nameCounter = 0; // numbers the extracted music files
    CString m_singleFile; // the last slide sound's file, or empty
    std::mt19937 m_randomEngine; // the playlist's own, so no other thread's draws interfere
};

// Copies size bytes of the stream (one Read from its position) into a new file of that
// length through a file mapping. The file's system error as an HRESULT, or the read's; a
// short read leaves zeros at the end. A file that could not be written whole is removed.
HRESULT WriteStreamToFile(LPCSTR fileName, IPageStream* stream, DWORD size);
