// slideshow/model/playlists.h
//
// Music playlists: ".m3u" (one path per line) and ".pls" (an INI file with section
// "playlist", "NumberOfEntries" and "File1".."FileN"). Bare file names in a playlist are
// taken from the playlist's folder; entries with a folder part of their own are kept as
// they stand. Lines of an ".m3u" that begin with '#' are the extended format's directives
// ("#EXTM3U", "#EXTINF:..."), never files.
//
// ExpandMusicList turns a show's music list into the sound files to play: playlists inside
// it (and playlists inside those) are replaced by their entries, and what cannot be played
// is left out and reported: entries whose file does not exist, playlists that name
// themselves or a playlist that includes them, playlists that cannot be opened.
#pragma once

#include "slideshow/model/stored_forms.h"

// Caps against hostile playlists: how deep playlists may include playlists, and how many
// files one expansion gives.
inline constexpr int kMaxPlaylistNesting = 16;
inline constexpr size_t kMaxMusicFiles = 10000;
// A playlist file larger than this is no playlist of ours: it is read as empty.
inline constexpr DWORD kMaxPlaylistBytes = 64u * 1024 * 1024;

// The extension is ".m3u" or ".pls", any case.
BOOL IsPlaylistFile(LPCSTR path);

// Appends the playlist's entries (resolved) to list. TRUE for an ".m3u" or ".pls" path, also
// when the file cannot be opened or holds nothing; FALSE for another extension or no path.
BOOL ReadPlaylist(LPCSTR path, StringList* list);
// The same with the entries as the playlist writes them (bare names stay bare): what a copy
// of the playlist elsewhere still lists.
BOOL ReadPlaylistAsListed(LPCSTR path, StringList* list);

// Writes the list as a playlist of the path's kind, replacing any file there. FALSE for no
// path, no list, another extension (no file is touched) or a file that cannot be made.
BOOL WritePlaylist(LPCSTR path, const StringList* list);

// The entry as it stands when it has a folder part; a bare name joined to the playlist's
// folder.
CString ResolvePlaylistEntry(LPCSTR playlistPath, LPCSTR entry);

struct MusicListExpansion {
    StringList files; // in play order
    StringList missing; // entries naming files that do not exist
    StringList repeated; // playlists naming themselves or a playlist that includes them
    StringList unreadable; // playlists that cannot be opened
    BOOL truncated = FALSE; // the caps above cut the expansion short
};

// Empty entries are dropped. With checkFiles, entries that are not existing files are left
// out (and listed in missing).
MusicListExpansion ExpandMusicList(const StringList& entries, BOOL checkFiles = TRUE);
