// changer/album_pictures.h
//
// The changer album's pictures as the main library's changer exports hand them out: which
// picture of the current profile comes for a request, and a picture turned into the
// uncompressed BMP the desktop shows. The album producer uses the same two steps.
#pragma once

#include "platform/ole/ole.h"

#include <string>

namespace corvace {

// mode 0: the picture after url in the album's order (the first for an empty url, after the
// last, or for a url not in the album); mode 1: url's own. E_FAIL without a current profile,
// an album that cannot be opened or has no picture, mode 1 without a match, and other modes;
// the outputs are then left as they were.
HRESULT PictureOfChangerAlbum(
    ULONG mode, const std::string& url, std::string& picture, std::string& music);

// The first page of any picture the image files can read, as an uncompressed BMP; E_FAIL when
// it cannot be read or written (a half-written file is removed).
HRESULT ChangerPictureToBmp(const std::string& source, const std::string& destination);

} // namespace corvace
