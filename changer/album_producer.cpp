// changer/album_producer.cpp
//
// The album image producer: which picture of the changer album comes next, its conversion to a
// temporary bitmap and its delivery to the engine.
#include "changer/internal/album_producer.h"

#include "changer/internal/stream_io.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <mutex>

namespace corvace {

namespace {

// Used to compare paths without regard to case. The unsigned char parameter matters: tolower is
// undefined for negative values, which the bytes of a UTF-8 path can be where char is signed.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Guards the pointer below, both its replacement and its creation on first use, but not the calls
// made on the source.
std::mutex g_sourceLock;
std::unique_ptr<AlbumPictureSource> g_source;

} // namespace

// Writes index only on success, so a caller must check the result before using it.
HRESULT ChooseAlbumPicture(
    ULONG mode, const std::string& url, const std::vector<AlbumPicture>& pictures, size_t& index)
{
    if (pictures.empty() || mode > 1)
        return E_FAIL;
    if (url.empty()) {
        if (mode != 0)
            return E_FAIL;
        index = 0;
        return S_OK;
    }
    const std::string wanted = Lower(url);
    size_t i = 0;
    // Without a match i ends as pictures.size(), which both modes below rely on.
    while (i < pictures.size() && Lower(pictures[i].path) != wanted)
        ++i;
    if (mode == 0) {
        // With three pictures, a match at 0 gives 1 and a match at 2 wraps to 0; no match leaves i
        // at 3, which gives 0 too.
        index = i + 1 < pictures.size() ? i + 1 : 0;
        return S_OK;
    }
    if (i >= pictures.size())
        return E_FAIL;
    index = i;
    return S_OK;
}

// The source held before is destroyed here. A null one makes the next CurrentAlbumPictureSource
// build the changer album's own again.
void SetAlbumPictureSource(std::unique_ptr<AlbumPictureSource> source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_source = std::move(source);
}

// The reference outlives the lock and is good only until SetAlbumPictureSource replaces the
// object, so a replacement must not overlap a GetImage.
AlbumPictureSource& CurrentAlbumPictureSource()
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    if (!g_source)
        g_source = MakeChangerAlbumSource();
    return *g_source;
}

// The action index doubles as the mode of ChooseAlbumPicture: GetImage passes it on unchanged.
STDMETHODIMP KdxChangerAlbumProducer::GetActionDesc(
    ULONG dwActionIndex, SKdxChangerImageActionDesc* pDesc)
{
    if (!pDesc || dwActionIndex > 1)
        return E_INVALIDARG;
    pDesc->dwFlags = dwActionIndex == 0 ? 0u : KDX_ACTION_USES_URL;
    pDesc->bstrName = BstrFromText(dwActionIndex == 0
            ? std::u16string(u"Get the next image from the list and set as wallpaper")
            : std::u16string(u"Set the specified image as wallpaper"));
    return pDesc->bstrName ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP KdxChangerAlbumProducer::GetImage(
    ULONG dwActionIndex, IKdxChangerImageConsumer* pConsumer)
{
    if (!pConsumer || dwActionIndex > 1)
        return E_INVALIDARG;
    try {
        AlbumPictureSource& source = CurrentAlbumPictureSource();
        std::vector<AlbumPicture> pictures;
        HRESULT hr = source.Pictures(pictures);
        if (FAILED(hr))
            return hr;
        size_t index = 0;
        hr = ChooseAlbumPicture(dwActionIndex, Utf8FromText(m_url), pictures, index);
        if (FAILED(hr))
            return hr;
        const AlbumPicture& picture = pictures[index];

        char folder[MAX_PATH] = {};
        char temporary[MAX_PATH] = {};
        // With 0 as its number GetTempFileName also creates the file, so from here on a failed
        // conversion has a file to delete.
        if (!GetTempPath(MAX_PATH, folder) || !GetTempFileName(folder, "kdx", 0, temporary))
            return E_FAIL;
        // The position moves on before the conversion. With pictures A, B, C and B unreadable, the
        // request after A fails but leaves B as the url, so the next one gives C; set later, it
        // would stick at B. Action 1 leaves the position alone.
        if (dwActionIndex == 0)
            m_url = TextFromUtf8(picture.path);
        hr = source.ToBitmap(picture.path, temporary);
        if (FAILED(hr)) {
            DeleteFile(temporary); // a half-written bitmap is nobody's
            return hr;
        }
        SKdxChangerImage image {};
        // Marks the path as a temporary file for the consumer; once delivered, it is not deleted
        // here.
        image.dwFlags = KDX_IMAGE_TEMPORARY;
        image.bstrPath = BstrFromText(TextFromUtf8(temporary));
        image.bstrMusic
            = picture.music.empty() ? nullptr : BstrFromText(TextFromUtf8(picture.music));
        // The consumer's result becomes the result of GetImage. The cast settles which base's
        // IUnknown is passed.
        hr = image.bstrPath
            ? pConsumer->ImageArrived(static_cast<IKdxChangerImageProducer*>(this), &image)
            : E_OUTOFMEMORY;
        // The strings are freed as soon as the consumer returns, so it must copy what it wants to
        // keep. SysFreeString accepts null, as for a picture without music.
        SysFreeString(image.bstrPath);
        SysFreeString(image.bstrMusic);
        return hr;
    } catch (...) {
        // No exception may cross a COM interface, so each one becomes a failure code.
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP KdxChangerAlbumProducer::SetUrl(BSTR bstrUrl)
{
    try {
        m_url = TextFromBstr(bstrUrl);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP KdxChangerAlbumProducer::GetUrl(BSTR* pbstrUrl)
{
    if (!pbstrUrl)
        return E_INVALIDARG;
    *pbstrUrl = BstrFromText(m_url);
    // A null string is a proper answer when no url is set; it means lack of memory only when there
    // is one.
    return (m_url && !*pbstrUrl) ? E_OUTOFMEMORY : S_OK;
}

STDMETHODIMP KdxChangerAlbumProducer::GetClassID(CLSID* pClassID)
{
    if (!pClassID)
        return E_INVALIDARG;
    *pClassID = CLSID_KdxChangerAlbumProducer;
    return S_OK;
}

STDMETHODIMP KdxChangerAlbumProducer::Load(IStream* pStm)
{
    if (!pStm)
        return E_INVALIDARG;
    try {
        ULONG version = 0;
        HRESULT hr = ReadDword(pStm, version);
        if (FAILED(hr))
            return hr;
        // Cleared once the version has been read: a failure in the text leaves no url, while a
        // failure in the version keeps the old one.
        m_url.reset();
        std::optional<std::u16string> url;
        hr = ReadText(pStm, url);
        if (SUCCEEDED(hr))
            m_url = std::move(url);
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// Writes the version and then the url, the order in which Load reads them. The flag argument is
// ignored.
STDMETHODIMP KdxChangerAlbumProducer::Save(IStream* pStm, BOOL)
{
    if (!pStm)
        return E_INVALIDARG;
    HRESULT hr = WriteDword(pStm, kStreamVersion);
    if (SUCCEEDED(hr))
        hr = WriteText(pStm, m_url);
    return hr;
}

} // namespace corvace
