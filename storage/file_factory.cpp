// storage/file_factory.cpp
//
// The file factory: creation writes page 1, the bitmap (pages 2 to 5) and the root storage
// (header page 6, bucket page 7); opening reads page 1's header and block, loads the bitmap
// and opens the root. The magic and version are not examined (files of other versions open
// as long as their page size and block are sound); the page size is, since every position
// in the file depends on it.
#include "storage/internal/file_factory.h"

#include "storage/internal/stg_element.h"

#include <algorithm>
#include <cstring>

namespace {

ULONGLONG U64At(const BYTE* p)
{
    ULONGLONG v;
    std::memcpy(&v, p, 8);
    return v;
}

DWORD U32At(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// Page sizes above this are refused on opening: no file of ours uses them, and a damaged
// header must not make us allocate gigabytes per page.
constexpr DWORD kLargestPageSize = 16u << 20;

} // namespace

CStgFileFactory::~CStgFileFactory()
{
    if (m_open && !m_readOnly)
        Flush(nullptr);
    m_page1.reset();
    m_pages.Close();
}

void CStgFileFactory::MakePage1(const BYTE bytes[KDSTG_HEADER_USED])
{
    m_page1 = m_pages.NewPage(1);
    // With the smallest pages the trailer covers the last reserved bytes (they are zero, as
    // is the trailer's previous-page field there): the data area takes what fits.
    const DWORD n = std::min<DWORD>(KDSTG_HEADER_USED, m_page1->Capacity());
    m_page1->WriteData(0, bytes, n);
}

HRESULT CStgFileFactory::Create(const char* path, DWORD pageSize, IStgElement** root, DWORD* detail)
{
    // Above the largest page size we open, a new file could not be opened again.
    if (pageSize < KDSTG_MIN_PAGE_SIZE || pageSize > kLargestPageSize) {
        if (detail)
            *detail = KDSTG_DETAIL_PAGE_SIZE;
        return E_FAIL;
    }
    if (!path)
        return E_INVALIDARG;
    HRESULT hr = m_pages.OpenForCreate(path, detail);
    if (FAILED(hr))
        return hr;
    m_readOnly = false;
    m_pages.SetPageSize(pageSize);
    ComPtr<CStgElement> element;
    hr = StgGuard(detail, [&] {
        m_pages.Bitmap().Init(pageSize, KDSTG_FIRST_BITMAP_PAGE, KDSTG_NEW_BITMAP_PAGES);
        m_pages.Bitmap().MarkUsed(1);
        BYTE bytes[KDSTG_HEADER_USED] = {};
        std::memcpy(bytes, KDSTG_MAGIC, 8);
        const DWORD version = KDSTG_VERSION;
        std::memcpy(bytes + 8, &version, 4);
        std::memcpy(bytes + 12, &pageSize, 4);
        const ULONGLONG bitmapPage = KDSTG_FIRST_BITMAP_PAGE, rootPage = KDSTG_ROOT_PAGE, ids = 1;
        std::memcpy(bytes + 16, &bitmapPage, 8);
        std::memcpy(bytes + 24, &rootPage, 8);
        std::memcpy(bytes + 32, &ids, 8);
        MakePage1(bytes);
        m_idCounter = 1;
        m_pages.WritePage(*m_page1);
        m_open = true;
        if (!m_pages.Bitmap().MarkUsed(KDSTG_ROOT_PAGE)
            || !m_pages.Bitmap().MarkUsed(KDSTG_ROOT_PAGE + 1))
            ThrowStg(E_FAIL);
        // Allocated pages carry flag bit 0 like every other page in use.
        m_pages.NewPage(KDSTG_ROOT_PAGE);
        m_pages.NewPage(KDSTG_ROOT_PAGE + 1);
        auto registry = std::make_shared<CElementRegistry>(shared_from_this(), m_pages);
        element = CStgElement::CreateAt(registry, KDSTG_ROOT_PAGE, 2, 1, KDSTG_ROOT_NAME);
        m_pages.Bitmap().Flush();
        DWORD flushDetail = 0;
        if (FAILED(m_pages.FlushFile(&flushDetail)))
            ThrowStg(E_FAIL, flushDetail);
        return S_OK;
    });
    if (FAILED(hr)) {
        m_open = false;
        element.Reset(); // may end the registry, and with it our last other owner
        m_page1.reset();
        m_pages.CloseAndDelete();
        return hr;
    }
    if (detail)
        *detail = 0;
    *root = static_cast<IStgElement*>(element.Detach());
    return S_OK;
}

HRESULT CStgFileFactory::Open(
    const char* path, DWORD access, DWORD baseOffset, IStgElement** root, DWORD* detail)
{
    if (!path)
        return E_INVALIDARG;
    m_readOnly = access == GENERIC_READ;
    HRESULT hr = m_pages.OpenExisting(path, access, baseOffset, detail);
    if (FAILED(hr))
        return hr;
    ComPtr<CStgElement> element;
    hr = StgGuard(detail, [&] {
        BYTE bytes[KDSTG_HEADER_USED] = {};
        HRESULT read = m_pages.ReadFileHeader(bytes, bytes + 16, detail);
        if (FAILED(read))
            return read;
        const DWORD pageSize = U32At(bytes + 12);
        if (pageSize < KDSTG_MIN_PAGE_SIZE || pageSize > kLargestPageSize)
            return E_FAIL;
        m_pages.SetPageSize(pageSize);
        m_idCounter = U64At(bytes + 32);
        if (!m_readOnly)
            MakePage1(bytes);
        m_pages.Bitmap().Load(pageSize, U64At(bytes + 16));
        m_open = true;
        auto registry = std::make_shared<CElementRegistry>(shared_from_this(), m_pages);
        element = CStgElement::OpenAt(registry, U64At(bytes + 24), true);
        // A file that was not closed cleanly (closed-cleanly word 0) needs no repair: every
        // change reached the file when it was made.
        return S_OK;
    });
    if (FAILED(hr)) {
        m_open = false;
        element.Reset();
        m_page1.reset();
        m_pages.Close();
        return hr;
    }
    if (detail)
        *detail = 0;
    *root = static_cast<IStgElement*>(element.Detach());
    return S_OK;
}

HRESULT CStgFileFactory::Flush(DWORD* detail)
{
    if (m_readOnly || !m_page1 || !m_pages.IsWritable())
        return E_FAIL;
    return StgGuard(detail, [&] {
        m_pages.Bitmap().WriteDirty();
        const DWORD closed = 1;
        std::memcpy(m_page1->MutableData() + 32, &m_idCounter, 8);
        std::memcpy(m_page1->MutableData() + 40, &closed, 4);
        m_pages.WritePage(*m_page1);
        DWORD flushDetail = 0;
        if (FAILED(m_pages.FlushFile(&flushDetail)))
            ThrowStg(E_FAIL, flushDetail);
        return S_OK;
    });
}

ULONGLONG CStgFileFactory::NewElementId()
{
    if (m_readOnly || !m_page1)
        ThrowStg(E_FAIL);
    const ULONGLONG id = m_idCounter + 1;
    std::memcpy(m_page1->MutableData() + 32, &id, 8);
    m_pages.WritePagePart(*m_page1, 32, 8);
    m_page1->SetDirty(false);
    m_idCounter = id;
    return id;
}
