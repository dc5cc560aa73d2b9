// changer/album_source.cpp
//
// The changer album as the album image producer reads it: the current profile (setting
// "CurWPCFile" of section "Wallpaper Changer") opened read-only as an album of its own, its
// stored items taken in the album's order (only the found ones when the album shows only
// those, then sorted by the album's sort key), and a picture turned into an uncompressed BMP
// through the image-file layer. Nothing is kept between requests.
#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "changer/album_pictures.h"
#include "changer/internal/album_producer.h"
#include "core/settings.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "imagefile/image_saving.h"

#include <algorithm>
#include <memory>

namespace corvace {

namespace {

bool IsHeldElsewhere(HRESULT opened)
{
    return opened == STG_E_SHAREVIOLATION || opened == STG_E_LOCKVIOLATION;
}

class AlbumItemCreator final : public IItemCreator {
public:
    CImageItem* CreateItem() const override { return new CAlbumItem; }
};

class ChangerAlbumSource final : public AlbumPictureSource {
public:
    HRESULT Pictures(std::vector<AlbumPicture>& pictures) override
    {
        const std::string path(ReadSettingString("Wallpaper Changer", "CurWPCFile", ""));
        if (path.empty())
            return E_FAIL;
        // A storage object of its own, read-only, released before the pictures are used.
        auto* storage = new CAlbumStorage;
        BOOL opened = storage->Open(path.c_str(), TRUE, TRUE, TRUE);
        std::unique_ptr<ProfileReading> copy;
        if (!opened && IsHeldElsewhere(storage->GetOpenResult())) {
            // The changer window has the profile open: what it saved last is read.
            copy = std::make_unique<ProfileReading>(path, true);
            opened = storage->Open(copy->Path().c_str(), TRUE, TRUE, TRUE);
        }
        if (!opened || !storage->HasStorage()) {
            // CAlbumStorage's own count (no ComPtr holds it): it ends through its Release.
            if (storage->GetRefCount() == 0)
                storage->AddRef();
            CString ignored;
            storage->Release(ignored);
            return E_FAIL;
        }
        DocumentSettings settings;
        storage->LoadSettings(settings);
        CDWordArray ids;
        storage->LoadItemIds(ids);
        const AlbumItemCreator creator;
        CPtrArray items;
        for (INT_PTR i = 0; i < ids.GetSize(); ++i)
            if (CImageItem* item = storage->LoadItem(ids[i], &creator))
                items.Add(item);
        // The album shows only the items of its stored search when its found filter is on.
        const BOOL onlyFound = settings.foundFilterA != 0;
        CDWordArray found;
        if (onlyFound)
            storage->LoadFoundItems(found);
        CString released;
        storage->Release(released);

        FilterAndSortItems(items, settings.lastSortKey ? settings.lastSortKey : kSortSequence,
            FALSE, settings.lastDescending != 0, onlyFound, &found, nullptr);
        pictures.clear();
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
            // The stored path is the full one; an album item's GetPath gives its name alone.
            const CString full = item->m_path;
            pictures.push_back(AlbumPicture {
                std::string(full), std::string(static_cast<LPCTSTR>(item->m_fields.sound)) });
        }
        return pictures.empty() ? E_FAIL : S_OK;
    }

    HRESULT ToBitmap(const std::string& source, const std::string& destination) override
    {
        const KitBitmapPtr bitmap = LoadImageFile(source.c_str(), nullptr);
        if (!bitmap)
            return E_FAIL;
        const int saved = SaveBitmapAsBmp(bitmap.Get(), destination.c_str());
        return saved < 1 ? E_FAIL : S_OK;
    }
};

} // namespace

ProfileReading::ProfileReading(const std::string& profile, bool share)
    : m_profile(profile)
{
    if (!share)
        return;
    const size_t slash = profile.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : profile.substr(0, slash);
    char copy[MAX_PATH] = {};
    if (!GetTempFileName(folder.c_str(), ".chg", 0, copy))
        return;
    if (CopyFile(profile.c_str(), copy, FALSE))
        m_copy = copy;
    else
        DeleteFile(copy);
}

ProfileReading::~ProfileReading()
{
    if (!m_copy.empty())
        DeleteFile(m_copy.c_str());
}

std::unique_ptr<AlbumPictureSource> MakeChangerAlbumSource()
{
    return std::make_unique<ChangerAlbumSource>();
}

} // namespace corvace

namespace corvace {

HRESULT PictureOfChangerAlbum(
    ULONG mode, const std::string& url, std::string& picture, std::string& music)
{
    std::vector<AlbumPicture> pictures;
    auto source = MakeChangerAlbumSource();
    HRESULT hr = source->Pictures(pictures);
    size_t index = 0;
    if (SUCCEEDED(hr))
        hr = ChooseAlbumPicture(mode, url, pictures, index);
    if (FAILED(hr))
        return hr;
    picture = pictures[index].path;
    music = pictures[index].music;
    return S_OK;
}

HRESULT ChangerPictureToBmp(const std::string& source, const std::string& destination)
{
    return MakeChangerAlbumSource()->ToBitmap(source, destination);
}

} // namespace corvace
