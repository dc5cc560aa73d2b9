// changer/album_source.cpp
//
// The changer album as the album image producer reads it. Until the album storage is read
// here, no album is available and every request fails as one without a changer album does.
#include "changer/internal/album_producer.h"

namespace corvace {

namespace {

class NoAlbumSource final : public AlbumPictureSource {
public:
    HRESULT Pictures(std::vector<AlbumPicture>&) override { return E_FAIL; }
    HRESULT ToBitmap(const std::string&, const std::string&) override { return E_FAIL; }
};

} // namespace

std::unique_ptr<AlbumPictureSource> MakeChangerAlbumSource()
{
    return std::make_unique<NoAlbumSource>();
}

} // namespace corvace
