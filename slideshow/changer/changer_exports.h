// slideshow/changer/changer_exports.h
//
// The main library's exports for the changer programs: the tray program loads and saves its
// engine's options and state with kdxChangerStorage, and asks, as the engine's album producer
// does, for the next picture of the changer album (kdxChangerGetFromAlbum) and for a picture
// as a BMP file (kdxChangerToBMP). They work on the changer window's files: "Global.sav" and
// the current profile, both in the WPC folder.
#pragma once

#include "platform/ole/ole.h"

// The request of kdxChangerGetFromAlbum, passed by pointer within one process and zeroed by the
// caller. The callee allocates the two out texts (the caller frees them) and never touches url.
struct ChangerAlbumRequest {
    DWORD mode; // in: 0 the picture after url, 1 the picture url names
    BSTR url; // in: full path of the reference picture; null or empty: none
    BSTR imagePath; // out: full path of the chosen picture
    BSTR musicPath; // out: its attached sound as stored, possibly empty
};

extern "C" {
// Loads (load non-zero) or saves the options and state of an engine the caller made.
HRESULT kdxChangerStorage(int load, IUnknown* engine);
HRESULT kdxChangerGetFromAlbum(ChangerAlbumRequest* request);
HRESULT kdxChangerToBMP(BSTR source, BSTR destination);
}
