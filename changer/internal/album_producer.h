// changer/internal/album_producer.h
//
// The album image producer (KdxChangerAlbumProducer): action 0 delivers the picture after the
// one it delivered last (walking the changer album in the album's own order, the first after
// the last), action 1 the picture its url names. The album's pictures and the conversion to a
// bitmap come through an AlbumPictureSource, which tests replace.
#pragma once

#include "changer/changer.h"

#include <optional>
#include <string>
#include <vector>

namespace corvace {

// One picture of the changer album, in the album's order.
struct AlbumPicture {
    std::string path; // full path
    std::string music; // the attached sound as stored, may be empty
};

// Where the pictures come from: the changer album's items (after the album's own filter and
// sort), and the conversion of a picture into a BMP file.
class AlbumPictureSource {
public:
    virtual ~AlbumPictureSource() = default;
    virtual HRESULT Pictures(std::vector<AlbumPicture>& pictures) = 0;
    virtual HRESULT ToBitmap(const std::string& source, const std::string& destination) = 0;
};

// The index mode (0 next after url, 1 url itself) picks: mode 0 gives the picture after url's
// (the first when url is empty, is the last, or is not in the album), mode 1 url's own; paths
// compare without regard to case. E_FAIL for an empty list, mode 1 without a match and any
// other mode.
HRESULT ChooseAlbumPicture(
    ULONG mode, const std::string& url, const std::vector<AlbumPicture>& pictures, size_t& index);

// The changer album of the current profile through the album storage.
std::unique_ptr<AlbumPictureSource> MakeChangerAlbumSource();

// The source the producer uses (null: the changer album through the album storage).
void SetAlbumPictureSource(std::unique_ptr<AlbumPictureSource> source);
AlbumPictureSource& CurrentAlbumPictureSource();

class KdxChangerAlbumProducer final
    : public CRefCounted<Implements<IKdxChangerImageProducer, IID_IKdxChangerImageProducer>,
          Implements<IPersistStream, IID_IPersistStream, IID_IPersist>> {
public:
    STDMETHODIMP GetActionDesc(ULONG dwActionIndex, SKdxChangerImageActionDesc* pDesc) override;
    STDMETHODIMP GetImage(ULONG dwActionIndex, IKdxChangerImageConsumer* pConsumer) override;
    STDMETHODIMP SetUrl(BSTR bstrUrl) override;
    STDMETHODIMP GetUrl(BSTR* pbstrUrl) override;
    STDMETHODIMP Configure(HWND, ULONG) override { return E_NOTIMPL; }

    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream* pStm) override;
    STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

private:
    std::optional<std::u16string> m_url;
    glimmora::CModuleObject m_alive;
};

} // namespace corvace
