// player/engine/image_decoders.cpp
//
// The two decoders over the imaging kit, the process's decoder list and the format names.
// A decoder first reads its stream whole (bounded by kMaxEncodedImageBytes), asks the kit
// for the picture's size and depth, then has the kit decode into a bitmap in DIB order and
// hands the packed DIB to a CDibImage. Anything the kit or the allocator throws ends the
// decode with E_FAIL.
#include "player/engine/image_decoders.h"

#include "platform/imaging/kit.h"
#include "platform/ole/ref_counted.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Turns an encoded picture in a stream into a player image. DecodeImage peeks at the first two
// bytes, has the shared list make a decoder for them, and lets that new object decode from the
// same position. CKitDecoder holds the common path, and its two subclasses supply the signature,
// format code, depth and any mending. The listed decoders serve as patterns and do not decode
// themselves, so a picture held between Decode and GetImage isn't shared through the list.
// RegisterImageDecoders has to run first, as an empty list fails every picture.
constexpr WORD kJpegSignature = 0xD8FF; // FF D8
// Signatures are the first two bytes, low byte first: 'B' is 0x42 and 'M' is 0x4D, which makes
// 0x4D42.
constexpr WORD kBitmapSignature = 0x4D42; // "BM"

// The stream from its position to its end, or an error: the stream's own, or E_FAIL past
// the bound.
HRESULT ReadWhole(IPageStream* stream, std::vector<BYTE>& bytes)
{
    bytes.clear();
    constexpr DWORD kBlock = 64 * 1024;
    for (;;) {
        const size_t used = bytes.size();
        // Checked before each block, so a stream without end can't grow the buffer by more than
        // one block beyond the bound.
        if (used >= kMaxEncodedImageBytes)
            return E_FAIL;
        bytes.resize(used + kBlock);
        DWORD read = 0;
        HRESULT hr = stream->Read(bytes.data() + used, kBlock, &read);
        if (FAILED(hr))
            return hr;
        // Trims the block to what arrived; the min keeps a stream that reports more than it was
        // asked for from growing the buffer.
        bytes.resize(used + std::min(read, kBlock));
        // A short read is taken as the end, so the stream must fill each block until then. A
        // length of exactly 131072 takes two full reads and a third of 0 bytes.
        if (read < kBlock)
            return S_OK;
    }
}

// Carries the callback and its cookie through the kit's single data pointer. It lives on
// DecodeBytes' stack, which lasts as long as the load does.
struct ProgressRelay {
    ImageProgressCallback progress;
    void* cookie;
};

int RelayRows(KitFileInfo*, KitBitmap* bitmap, BYTE*, DWORD, LONG row, LONG lines, void* data)
{
    const auto* relay = static_cast<const ProgressRelay*>(data);
    const LONG height = std::max<LONG>(bitmap->Height, 1);
    // The last band may reach past the picture and is clipped to 100 percent; a height of at least
    // 1 avoids a division by zero. Row 72 with 8 lines of 150 gives 80 * 100 / 150, or 53.
    const int percent = MulDiv(std::min<LONG>(row + lines, height), 100, height);
    // A false answer from the callback stops the kit, and DecodeBytes then returns S_FALSE.
    return relay->progress(percent, relay->cookie) ? KIT_SUCCESS : KIT_ERROR_USER_ABORT;
}

class CKitDecoder : public CRefCounted<Implements<IImageDecoder>> {
public:
    STDMETHODIMP_(DWORD) MatchSignature(WORD signature) override
    {
        return signature == Signature() ? DECODER_CAN_READ : 0;
    }

    STDMETHODIMP GetImage(IPlayerImage** image) override
    {
        if (!image)
            return E_POINTER;
        *image = m_image.Detach();
        // Detach hands the caller the decoder's own reference, so a second call, or one without a
        // decoded picture, gets E_POINTER.
        return *image ? S_OK : E_POINTER;
    }

    STDMETHODIMP Decode(IPageStream* stream, BOOL infoOnly, EntityImageInfo* info,
        ImageProgressCallback progress, void* cookie) override
    {
        if (!stream || !info)
            return E_INVALIDARG;
        // Drops an earlier picture so that GetImage can't hand it out after a decode that failed
        // or asked for information only.
        m_image.Reset();
        try {
            return DecodeBytes(stream, infoOnly, *info, progress, cookie);
        } catch (...) {
            return E_FAIL;
        }
    }

protected:
    virtual WORD Signature() const = 0;
    virtual DWORD FormatCode() const = 0;
    // The depth the kit is asked for, given the file's own; 0 keeps it.
    virtual int OutputDepth(int fileDepth) const = 0;
    // Lets a format mend what it reads before the kit sees it.
    virtual void Mend(std::vector<BYTE>&) const { }

private:
    HRESULT DecodeBytes(IPageStream* stream, BOOL infoOnly, EntityImageInfo& info,
        ImageProgressCallback progress, void* cookie)
    {
        std::vector<BYTE> bytes;
        HRESULT hr = ReadWhole(stream, bytes);
        if (FAILED(hr))
            return hr;
        // Decode may be called without the list having matched the stream, so the signature is
        // tested again; the size test comes first to keep the two indexes in range.
        if (bytes.size() < 2 || (bytes[0] | (bytes[1] << 8)) != Signature())
            return E_FAIL;
        Mend(bytes);
        KitFileInfo fileInfo {};
        if (KitFileInformationMemory(bytes.data(), bytes.size(), &fileInfo, nullptr) != KIT_SUCCESS)
            return E_FAIL;
        const int wanted = OutputDepth(fileInfo.BitsPerPixel);
        const int depth = wanted ? wanted : fileInfo.BitsPerPixel;
        // A picture from a turned camera stands as its orientation tag says, as the main
        // program shows it: a quarter turn swaps its sides.
        LONG width = fileInfo.Width;
        // A bitmap stored from the top down has a negative height, and only its size matters here.
        LONG height = std::labs(fileInfo.Height);
        // Orientations 5 to 8 are the quarter turns: 4000 by 3000 with orientation 6 becomes 3000
        // by 4000.
        if (fileInfo.Orientation >= 5 && fileInfo.Orientation <= 8)
            std::swap(width, height);
        // Anything but 8 bits is counted as at least 24: a 4-bit bitmap is sized as 24 bits and a
        // 32-bit one as 32, though info below still gets the depth itself.
        const ULONGLONG size
            = PackedDibSize(width, height, static_cast<WORD>(depth == 8 ? 8 : std::max(depth, 24)));
        if (size == 0)
            return E_FAIL; // a picture larger than the player takes
        // Filled in before the decoding, so the caller has the size even when the picture then
        // fails or is stopped.
        info = EntityImageInfo { FormatCode(), static_cast<DWORD>(width),
            static_cast<DWORD>(height), static_cast<DWORD>(depth), static_cast<DWORD>(size) };
        if (infoOnly)
            return S_OK;

        KitBitmapPtr bitmap = KitBitmapPtr::New();
        ProgressRelay relay { progress, cookie };
        KitLoadOptions options {};
        // Has the kit turn the pixels to match the sides swapped above.
        options.Orientation = KIT_ORIENTATION_UPRIGHT;
        const int rc = KitLoadMemory(bytes.data(), bytes.size(), bitmap.Get(), wanted,
            KIT_ORDER_BGR, KIT_LOAD_ALLOCATE | KIT_LOAD_STORE, progress ? RelayRows : nullptr,
            &relay, &options, nullptr);
        // S_FALSE is a success code, yet m_image stays empty, so success alone doesn't prove that
        // there is a picture.
        if (rc == KIT_ERROR_USER_ABORT)
            return S_FALSE;
        if (rc != KIT_SUCCESS)
            return E_FAIL;
        HGLOBAL dib = KitConvertToDIB(bitmap.Get());
        // Frees the kit's pixels as soon as the DIB stands, so that both aren't held while the
        // image is built.
        bitmap.Reset();
        if (!dib)
            return E_OUTOFMEMORY;
        hr = CreateDibImage(dib, info, m_image.ReleaseAndGetAddressOf());
        // The image takes over the memory only on success; after a failure it is still ours to
        // free.
        if (FAILED(hr)) {
            GlobalFree(dib);
            return hr;
        }
        // Replaces the figures worked out beforehand with those of the finished image.
        m_image->GetInfo(&info);
        return S_OK;
    }

    ComPtr<IPlayerImage> m_image; // of the last decode, until GetImage
};

struct FormatName {
    DWORD code;
    const char* longName;
    const char* shortName;
};

// Looks the code up in a decoder's table. Each output pointer may be null, and none is written
// when the code isn't found.
BOOL NameFormat(const FormatName* names, size_t count, DWORD format, DWORD* capability,
    CString* longName, CString* shortName)
{
    for (size_t i = 0; i < count; ++i) {
        if (names[i].code != format)
            continue;
        if (capability)
            *capability = DECODER_CAN_READ;
        if (longName)
            *longName = names[i].longName;
        if (shortName)
            *shortName = names[i].shortName;
        return TRUE;
    }
    return FALSE;
}

class CJpegDecoder final : public CKitDecoder {
public:
    STDMETHODIMP_(void) GetExtensions(std::vector<CString>& extensions) override
    {
        for (const char* e : { "jpg", "jpeg", "jpe", "jfif" })
            extensions.emplace_back(e);
    }
    STDMETHODIMP_(BOOL)
    GetFormatInfo(DWORD format, DWORD* capability, CString* longName, CString* shortName) override
    {
        static const FormatName kNames[] = {
            { 10, "Jpeg File Interchange Format", "JPEG" },
            { 21, "JPEG 4:1:1", "JPEG" },
            { 23, "JPEG 4:2:2", "JPEG" },
            { 98, "JPEG 4:2:2 compressed Exif file", "Exif" },
            { 101, "JPEG 4:1:1 compressed Exif file", "Exif" },
        };
        return NameFormat(kNames, std::size(kNames), format, capability, longName, shortName);
    }
    STDMETHODIMP CreateInstance(IImageDecoder** decoder) override
    {
        return CreateJpegDecoder(decoder);
    }

private:
    WORD Signature() const override { return kJpegSignature; }
    // Decoding reports 10 for every JPEG; the table's other codes only give names to values that
    // come from elsewhere.
    DWORD FormatCode() const override { return 10; }
    // Grey stays 8 bits with the grey table; colour (also CMYK, converted) becomes 24.
    int OutputDepth(int fileDepth) const override { return fileDepth == 8 ? 8 : 24; }
    // A file cut off in the middle (a package copied while it was written, a damaged card)
    // still shows: an end-of-image marker behind the data lets the library finish the
    // picture with what it has.
    void Mend(std::vector<BYTE>& bytes) const override
    {
        const size_t n = bytes.size();
        // Data ending in 12 34 gets FF D9 behind it; data that already ends in FF D9 stays as it
        // is. The length test comes first to protect the two indexes.
        if (n < 2 || bytes[n - 2] != 0xFF || bytes[n - 1] != 0xD9) {
            bytes.push_back(0xFF);
            bytes.push_back(0xD9);
        }
    }
};

class CDibDecoder final : public CKitDecoder {
public:
    STDMETHODIMP_(void) GetExtensions(std::vector<CString>& extensions) override
    {
        extensions.emplace_back("bmp");
        extensions.emplace_back("dib");
    }
    STDMETHODIMP_(BOOL)
    GetFormatInfo(DWORD format, DWORD* capability, CString* longName, CString* shortName) override
    {
        static const FormatName kNames[] = { { 6, "Windows Bitmap", "Windows Bitmap" } };
        return NameFormat(kNames, std::size(kNames), format, capability, longName, shortName);
    }
    STDMETHODIMP CreateInstance(IImageDecoder** decoder) override
    {
        return CreateDibDecoder(decoder);
    }

private:
    WORD Signature() const override { return kBitmapSignature; }
    DWORD FormatCode() const override { return 6; }
    // Zero keeps the file's own depth, so a 32-bit bitmap is asked for as it is.
    int OutputDepth(int) const override { return 0; }
};

} // namespace

HRESULT CreateJpegDecoder(IImageDecoder** decoder)
{
    return NewObject<CJpegDecoder>(decoder);
}

HRESULT CreateDibDecoder(IImageDecoder** decoder)
{
    return NewObject<CDibDecoder>(decoder);
}

CDecoderList::CDecoderList()
{
    InitializeCriticalSection(&m_lock);
}

CDecoderList::~CDecoderList()
{
    // Clear enters the critical section, so it has to run before the section is deleted.
    Clear();
    DeleteCriticalSection(&m_lock);
}

CDecoderList& GetDecoderList()
{
    static CDecoderList list; // made on first use, thread-safely; gone at process exit
    return list;
}

void CDecoderList::Add(IImageDecoder* decoder)
{
    if (!decoder)
        return;
    EnterCriticalSection(&m_lock);
    // Order matters: the searches go from the front, so the decoder added first wins when two
    // would match.
    m_decoders.emplace_back(decoder);
    LeaveCriticalSection(&m_lock);
}

void CDecoderList::Clear()
{
    EnterCriticalSection(&m_lock);
    std::vector<ComPtr<IImageDecoder>> gone; // released once the lock is left
    gone.swap(m_decoders);
    LeaveCriticalSection(&m_lock);
}

BOOL CDecoderList::IsEmpty()
{
    EnterCriticalSection(&m_lock);
    const bool empty = m_decoders.empty();
    LeaveCriticalSection(&m_lock);
    return empty;
}

// Makes a new decoder from the first listed one that reads the signature. The lock is held through
// CreateInstance, which keeps the candidate in the list meanwhile. No match gives E_FAIL, and a
// failed creation is returned without trying another.
HRESULT CDecoderList::CreateFor(WORD signature, IImageDecoder** decoder)
{
    HRESULT hr = E_FAIL;
    EnterCriticalSection(&m_lock);
    for (const ComPtr<IImageDecoder>& candidate : m_decoders)
        if (candidate->MatchSignature(signature) & DECODER_CAN_READ) {
            hr = candidate->CreateInstance(decoder);
            break;
        }
    LeaveCriticalSection(&m_lock);
    return hr;
}

BOOL CDecoderList::GetFormatNames(
    DWORD format, DWORD* capability, CString* longName, CString* shortName)
{
    ComPtr<IImageDecoder> found;
    EnterCriticalSection(&m_lock);
    for (const ComPtr<IImageDecoder>& candidate : m_decoders) {
        DWORD can = 0;
        // Only asks whether the code is known and usable; the names are fetched later, outside the
        // lock.
        if (candidate->GetFormatInfo(format, &can, nullptr, nullptr) && can) {
            // The extra reference keeps the decoder alive if the list is cleared before the names
            // are read.
            found = candidate;
            break;
        }
    }
    LeaveCriticalSection(&m_lock);
    if (found && found->GetFormatInfo(format, capability, longName, shortName))
        return TRUE;
    if (longName)
        *longName = "Unknown";
    if (shortName)
        *shortName = "Unknown";
    // The names are usable even with FALSE, but capability isn't written on this path.
    return FALSE;
}

void RegisterImageDecoders()
{
    CDecoderList& list = GetDecoderList();
    // A repeated call leaves a filled list alone, which avoids duplicates.
    if (!list.IsEmpty())
        return;
    for (auto create : { CreateJpegDecoder, CreateDibDecoder }) {
        ComPtr<IImageDecoder> decoder;
        // The list holds its own reference, as the local one goes at the end of each turn. A
        // decoder that can't be made is passed over and the next is still added.
        if (SUCCEEDED(create(decoder.GetAddressOf())))
            list.Add(decoder.Get());
    }
}

HRESULT DecodeImage(IPageStream* stream, BOOL infoOnly, EntityImageInfo* info,
    ImageProgressCallback progress, void* cookie, IPlayerImage** image)
{
    if (!stream)
        return E_INVALIDARG;
    DWORD start = 0;
    // The picture may begin in the middle of the stream, so its start is remembered: from 4096 the
    // peek moves on to 4098, and the seek below goes back to 4096.
    HRESULT hr = stream->Seek(0, STREAM_SEEK_CUR, &start);
    if (FAILED(hr))
        return hr;
    BYTE head[2] = {};
    DWORD read = 0;
    hr = stream->Read(head, 2, &read);
    if (FAILED(hr))
        return hr;
    hr = stream->Seek(static_cast<LONG>(start), STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    // Tested after the seek back, so a stream that is too short is also left where it was.
    if (read < 2)
        return E_FAIL;
    ComPtr<IImageDecoder> decoder;
    hr = GetDecoderList().CreateFor(
        static_cast<WORD>(head[0] | (head[1] << 8)), decoder.GetAddressOf());
    if (FAILED(hr))
        return hr;
    EntityImageInfo scratch;
    // Decode refuses a null info, so scratch takes its place when the caller doesn't want the
    // figures.
    hr = decoder->Decode(stream, infoOnly, info ? info : &scratch, progress, cookie);
    // An information-only call never touches image, so it may be null then.
    if (SUCCEEDED(hr) && !infoOnly)
        hr = decoder->GetImage(image);
    return hr;
}

BOOL GetImageFormatNames(DWORD format, DWORD* capability, CString* longName, CString* shortName)
{
    return GetDecoderList().GetFormatNames(format, capability, longName, shortName);
}
