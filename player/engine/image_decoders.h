// player/engine/image_decoders.h
//
// The player's picture decoders: JPEG (JFIF and Exif) and Windows bitmaps, chosen by a
// stream's first two bytes, each giving a bottom-up packed DIB wrapped in an IPlayerImage.
// The decoding itself is the imaging kit's (libjpeg-turbo for JPEG; its own bounded bitmap
// reader), so a picture looks the same in the player as in the album program, and the kit's
// checks of sizes and header values stand between a package and any allocation.
//
// One decoder list per process, registered at start-up: RegisterImageDecoders, then
// DecodeImage from any thread; CDecoderList::Clear at shutdown. Each decode runs on a fresh
// decoder object of its own; the list's lock is held only while a decoder is chosen.
#pragma once

#include "show/player_image.h"

#include "storage/kdstg.h"

#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"

#include <vector>

// Percent 0..100 of the rows decoded; FALSE stops the decode.
using ImageProgressCallback = BOOL (*)(int percent, void* cookie);

#define DECODER_CAN_READ 2u

// The most bytes a picture stream may hold; a longer one is refused unread.
inline constexpr DWORD kMaxEncodedImageBytes = 256u << 20;

struct IImageDecoder : IUnknown {
    // DECODER_CAN_READ when the first two bytes (little-endian) are the format's signature.
    STDMETHOD_(DWORD, MatchSignature)(WORD signature) PURE;
    STDMETHOD_(void, GetExtensions)(std::vector<CString>& extensions) PURE;
    // FALSE for a stored format code the decoder does not name.
    STDMETHOD_(BOOL, GetFormatInfo)
    (DWORD format, DWORD* capability, CString* longName, CString* shortName) PURE;
    STDMETHOD(CreateInstance)(IImageDecoder** decoder) PURE;
    // Reads the picture from the stream's position. info-only fills info alone; S_FALSE when
    // the callback stopped the decode (no image then).
    STDMETHOD(Decode)
    (IPageStream* stream, BOOL infoOnly, EntityImageInfo* info, ImageProgressCallback progress,
        void* cookie) PURE;
    // The image of the last decode, handed over once: E_POINTER when there is none.
    STDMETHOD(GetImage)(IPlayerImage** image) PURE;

protected:
    virtual ~IImageDecoder() = default;
};

class CDecoderList {
public:
    void Add(IImageDecoder* decoder);
    void Clear();
    BOOL IsEmpty();
    // A fresh decoder for the signature, or null.
    HRESULT CreateFor(WORD signature, IImageDecoder** decoder);
    BOOL GetFormatNames(DWORD format, DWORD* capability, CString* longName, CString* shortName);

private:
    friend CDecoderList& GetDecoderList();
    CDecoderList();
    ~CDecoderList();

    CRITICAL_SECTION m_lock {}; // guards m_decoders
    std::vector<ComPtr<IImageDecoder>> m_decoders; // registration order
};

CDecoderList& GetDecoderList();
HRESULT CreateJpegDecoder(IImageDecoder** decoder);
HRESULT CreateDibDecoder(IImageDecoder** decoder);
// JPEG, then bitmap; nothing when decoders are registered already.
void RegisterImageDecoders();

// The one way the player decodes: E_INVALIDARG for a null stream, E_FAIL for fewer than two
// bytes or no decoder for them, the decoder's failure, or E_POINTER when the callback
// stopped it. The stream's position is where the picture starts.
HRESULT DecodeImage(IPageStream* stream, BOOL infoOnly, EntityImageInfo* info,
    ImageProgressCallback progress, void* cookie, IPlayerImage** image);

// The display names of a stored format code; "Unknown" for both and FALSE when no decoder
// names it.
BOOL GetImageFormatNames(DWORD format, DWORD* capability, CString* longName, CString* shortName);
