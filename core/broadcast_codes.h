// core/broadcast_codes.h
//
// The codes of the broadcasts windows post to every registered window through the master
// window (PostBroadcast, core/frame/master_frame.h): a receiver gets the code as the wParam of
// WM_CORVA_BROADCAST_NOTIFICATION (the frames in CBaseFrame::OnBroadcast, some views
// directly) and reads what the BroadcastRecord carries.
//
// A code means one thing wherever it is sent, whichever of its causes sent it. Windows of
// other processes post and receive them too, so a value never changes.
#pragma once

#include "platform/win32/kernel/kernel.h"

// An album got a new name. strings {album path, new name}.
inline constexpr DWORD kBroadcastAlbumRenamed = 10;
// A picture's display adjustments changed. strings {file path}; values: brightness, contrast,
// saturation, hue, mirror h, mirror v, the flag word, rotation.
inline constexpr DWORD kBroadcastAdjustments = 11;
// The folder tree deleted a folder: folder trees read the disk again. strings {folder path}.
// (Folder trees also rebuild themselves on codes 12 and 14, which nothing here sends.)
inline constexpr DWORD kBroadcastFolderDeleted = 13;
// An album was made or connected: album lists add it. strings {album path}.
inline constexpr DWORD kBroadcastAlbumConnected = 15;
// An album was disconnected or deleted: its windows close. strings {album path}.
inline constexpr DWORD kBroadcastAlbumRemoved = 16;
// A volume arrived or went (the master window's notice). No payload.
inline constexpr DWORD kBroadcastVolumesChanged = 17;
// The album's items changed (added, restored, synchronised): its windows read it again.
// strings {album path}.
inline constexpr DWORD kBroadcastAlbumChanged = 19;
// An item's record was written (saved, given a sound, its metadata read): windows showing it
// read it again. strings {the item's path}.
inline constexpr DWORD kBroadcastItemChanged = 20;
// The options changed. values {whether tool tips show}.
inline constexpr DWORD kBroadcastOptionsChanged = 21;
// The album's categories changed. strings {album path}.
inline constexpr DWORD kBroadcastCategoriesChanged = 23;
// Items cut from this album were pasted elsewhere. strings {album path}.
inline constexpr DWORD kBroadcastCutPasted = 24;
// The display gamma changed. No payload.
inline constexpr DWORD kBroadcastGammaChanged = 25;
// The field masks of an album or folder changed. strings {its path}.
inline constexpr DWORD kBroadcastFieldMasksChanged = 26;
// A folder's thumbnails were reset. strings {folder path}.
inline constexpr DWORD kBroadcastThumbnailsReset = 27;
// A folder's contents changed: its windows read it again. strings {folder path}.
inline constexpr DWORD kBroadcastFolderReload = 28;
// The album's custom fields changed (also after a restore). strings {album path}.
inline constexpr DWORD kBroadcastCustomFieldsChanged = 29;
// The album's main item changed. strings {album path}; values {the item's id}.
inline constexpr DWORD kBroadcastMainItem = 31;
// An item was removed from an album. strings {album path, the item's path}.
inline constexpr DWORD kBroadcastAlbumItemRemoved = 32;
// An item's bookmark changed. strings {album or folder path, the item's path}; values {bookmark}.
inline constexpr DWORD kBroadcastItemMark = 33;
// How picture files are read changed (the file types, or the resolutions of PhotoCD, WMF and
// WPG files): folder windows rescan. No payload.
inline constexpr DWORD kBroadcastFormatsChanged = 34;
// A picture file changed on disk: windows showing it read it again. strings {file path}.
inline constexpr DWORD kBroadcastFileChanged = 35;
// How pictures are drawn changed (halftone, captions): image views repaint. No payload.
inline constexpr DWORD kBroadcastRepaint = 36;
// The orientation setting changed: image views read their picture again. No payload.
inline constexpr DWORD kBroadcastRefresh = 37;
// The program moved or renamed a file or folder (RecordFileRename, core/file_rename_journal.h):
// album windows give the items of the old path the new one. strings {old path, new path};
// values {its number in the rename journal, 0 when it could not be written there}.
inline constexpr DWORD kBroadcastFileRenamed = 38;
