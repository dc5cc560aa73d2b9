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

// A profile read by the tray program while the changer window has it open, and so to itself
// (an album file being written is held by one program alone): a copy of what the window last
// put on the disk, beside the profile, deleted when this goes. Path() is the profile itself
// when no copy was asked for or none could be made.
class ProfileReading {
public:
    // A copy is made only when share is set: the caller found the profile held.
    ProfileReading(const std::string& profile, bool share);
    ~ProfileReading();
    ProfileReading(const ProfileReading&) = delete;
    ProfileReading& operator=(const ProfileReading&) = delete;
    const std::string& Path() const { return m_copy.empty() ? m_profile : m_copy; }

private:
    std::string m_profile;
    std::string m_copy;
};

} // namespace corvace
