// explorer/favorites.h
//
// Favourites: the user's shortcuts to albums, folders and files, shared by all windows and
// kept as shell links in "Fav.dat" (Config folder), a compound file with one stream "Main":
// DWORD 0xC2AA, DWORD 0x10009 (not checked when read), DWORD count N, then N entries of a
// DWORD kind (1 file, 2 folder, 4 album) and the link's own persistent form. Nothing is
// cached: each operation loads the file afresh. A save writes a new file beside the old one
// and puts it in place only when whole, so a failed save loses nothing.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/shell/shell.h"

inline constexpr DWORD kFavoriteFile = 1;
inline constexpr DWORD kFavoriteFolder = 2;
inline constexpr DWORD kFavoriteAlbum = 4;
inline constexpr DWORD kFavoritesMagic = 0xC2AA;
inline constexpr DWORD kFavoritesVersion = 0x10009;

struct FavoriteEntry {
    DWORD kind = 0;
    ComPtr<CShellLink> link;
};

// Pointers to new FavoriteEntry records in file order.
using FavoriteList = CPtrArray;

struct NewFavorite {
    DWORD kind;
    CString path;
    CString description;
};

CString GetFavoritesFilePath();
// Drops the entry's link before the entry itself goes.
void ReleaseFavoriteEntry(FavoriteEntry* entry);
void ClearFavoriteList(FavoriteList* list);

HRESULT LoadFavorites(FavoriteList* list);
HRESULT SaveFavorites(FavoriteList* list);
HRESULT AddFavorites(const CArray<NewFavorite>& favorites);
HRESULT GetFavorite(INT_PTR index, FavoriteEntry* out);
HRESULT UpdateFavorite(INT_PTR index, FavoriteEntry* in);
HRESULT ResolveFavorite(HWND owner, FavoriteEntry* entry, CString* path, BYTE* changed);
HRESULT GetFavoriteText(FavoriteEntry* entry, CString* text);
HRESULT GetFavoritePath(FavoriteEntry* entry, CString* path);
