// slideshow/model/album_slideshow_media.cpp
//
// The album's slideshow media read from and written into its stored profile (see the
// header). Each call reads the profile from its bytes and, for a change, writes the whole
// profile back, so that nothing else of the settings moves.
#include "slideshow/model/album_slideshow_media.h"

#include "album/album_document.h"
#include "core/file_functions.h"
#include "core/start_entry.h"
#include "slideshow/model/playlists.h"
#include "slideshow/model/slideshow_profile.h"

namespace {

// A profile that cannot be read is left alone: the runs then copy the settings whole.
BOOL LoadProfile(const CStoredBlob& blob, CSlideShowProfile& profile)
{
    return !blob.bytes.empty()
        && slideshow_forms::LoadFromBytes(
            blob.bytes.data(), blob.bytes.size(), [&](CArchive& ar) { profile.Serialize(ar); });
}

BOOL StoreProfile(CSlideShowProfile& profile, CStoredBlob& blob)
{
    std::vector<BYTE> bytes
        = slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.Serialize(ar); });
    if (bytes.empty())
        return FALSE;
    blob.bytes = std::move(bytes);
    return TRUE;
}

class CProfileMedia final : public ISlideShowMedia {
public:
    BOOL GetTexture(const CStoredBlob& blob, CString& path) override
    {
        CSlideShowProfile profile(TRUE);
        if (!LoadProfile(blob, profile) || profile.settings.backgroundTexture.IsEmpty())
            return FALSE;
        path = profile.settings.backgroundTexture;
        return TRUE;
    }

    BOOL SetTexture(CStoredBlob& blob, LPCTSTR path) override
    {
        CSlideShowProfile profile(TRUE);
        if (!LoadProfile(blob, profile))
            return FALSE;
        profile.settings.backgroundTexture = path ? path : "";
        return StoreProfile(profile, blob);
    }

    BOOL GetMusicList(const CStoredBlob& blob, CStringArray& files) override
    {
        CSlideShowProfile profile(TRUE);
        if (!LoadProfile(blob, profile))
            return FALSE;
        files.RemoveAll();
        for (const CString& file : profile.settings.musicFiles)
            files.Add(file);
        return TRUE;
    }

    BOOL SetMusicList(CStoredBlob& blob, const CStringArray& files) override
    {
        CSlideShowProfile profile(TRUE);
        if (!LoadProfile(blob, profile))
            return FALSE;
        profile.settings.musicFiles.assign(files.begin(), files.end());
        return StoreProfile(profile, blob);
    }

    BOOL IsPlaylist(LPCTSTR path) override { return IsPlaylistFile(path); }

    BOOL ReadPlaylist(LPCTSTR path, CStringArray& files) override
    {
        StringList listed;
        if (!IsPlaylistFile(path) || !IsExistingFile(path) || !ReadPlaylistAsListed(path, &listed))
            return FALSE;
        files.RemoveAll();
        for (const CString& file : listed)
            files.Add(file);
        return TRUE;
    }

    BOOL WritePlaylist(LPCTSTR path, const CStringArray& files) override
    {
        const StringList list(files.begin(), files.end());
        return ::WritePlaylist(path, &list);
    }
};

CProfileMedia g_profileMedia;

// Runs when the library is loaded (the main library links this layer whole).
const bool albumMediaRegistered = (AddSettingsLoader(&InstallAlbumSlideShowMedia), true);

} // namespace

void InstallAlbumSlideShowMedia()
{
    SetAlbumSlideShowMedia(&g_profileMedia);
}
