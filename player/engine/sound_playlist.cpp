// player/engine/sound_playlist.cpp
//
// The music playlist's order (sequence or shuffled, once or repeating, skipping marked
// tracks) and the extraction of stored sounds into files a sound player can open.
#include "player/engine/sound_playlist.h"

#include "player/engine/item_path.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kSoundFolder = "KdxShowSounds";

// A failed call without an error code is still a failure, never S_OK.
HRESULT LastErrorResult()
{
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// The extension of the item's file name, dot included, or empty.
CString ItemExtension(LPCSTR path)
{
    CString name;
    GetItemFileName(path, name);
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot);
}

} // namespace

// Seeded from the system's entropy: playlists made within one second (a seed from the
// clock) would all shuffle alike.
CSoundPlaylist::CSoundPlaylist()
    : m_randomEngine(std::random_device {}())
{
}

CSoundPlaylist::~CSoundPlaylist()
{
    Clear();
}

void CSoundPlaylist::ResetPosition()
{
    m_current = -1;
    m_orderPosition = -1;
    m_order.clear();
}

void CSoundPlaylist::SetMode(DWORD flags)
{
    const BYTE repeat = (flags & SOUNDPLAYLIST_REPEAT) ? TRUE : FALSE;
    const BYTE random = (flags & SOUNDPLAYLIST_RANDOM) ? TRUE : FALSE;
    if (repeat == m_repeat && random == m_random)
        return;
    m_repeat = repeat;
    m_random = random;
    ResetPosition();
}

DWORD CSoundPlaylist::GetMode() const
{
    return (m_repeat ? SOUNDPLAYLIST_REPEAT : 0u) | (m_random ? SOUNDPLAYLIST_RANDOM : 0u);
}

void CSoundPlaylist::AddItem(LPCSTR path)
{
    if (!path)
        return;
    m_items.push_back(SoundPlaylistItem { CString(path), CString(), FALSE });
    ResetPosition();
}

// Every playable item once, in a uniformly random order (Fisher-Yates): every order can
// come, including ones that leave an item in its place.
void CSoundPlaylist::Shuffle()
{
    m_order.clear();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!m_items[i].skip)
            m_order.push_back(static_cast<DWORD>(i));
    for (size_t k = m_order.size(); k > 1; --k) {
        std::uniform_int_distribution<size_t> pick(0, k - 1);
        std::swap(m_order[k - 1], m_order[pick(m_randomEngine)]);
    }
    m_orderPosition = 0;
}

BOOL CSoundPlaylist::Advance()
{
    if (m_random) {
        if (m_orderPosition + 1 < static_cast<int>(m_order.size())) {
            m_current = static_cast<int>(m_order[++m_orderPosition]);
            return TRUE;
        }
        if (!m_repeat)
            return FALSE;
        Shuffle();
        if (m_order.empty())
            return FALSE;
        m_current = static_cast<int>(m_order[0]);
        return TRUE;
    }
    if (m_current + 1 < static_cast<int>(m_items.size())) {
        ++m_current;
        return TRUE;
    }
    if (!m_repeat)
        return FALSE;
    m_current = 0;
    return TRUE;
}

BOOL CSoundPlaylist::GetNext(CString& path)
{
    const bool anyPlayable
        = std::any_of(m_items.begin(), m_items.end(), [](const auto& i) { return !i.skip; });
    if (!anyPlayable)
        return FALSE;
    if (m_current < 0) {
        if (m_random) {
            Shuffle();
            if (m_order.empty())
                return FALSE;
            m_current = static_cast<int>(m_order[0]);
        } else {
            m_current = 0;
        }
    } else if (!Advance()) {
        return FALSE;
    }
    // At least one item is playable, so a repeating list meets it within one round; a list
    // that does not repeat ends at its last item.
    while (m_items[static_cast<size_t>(m_current)].skip)
        if (!Advance())
            return FALSE;
    path = m_items[static_cast<size_t>(m_current)].path;
    return TRUE;
}

BOOL CSoundPlaylist::GetItem(int index, CString& path) const
{
    if (index == -1)
        index = m_current;
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return FALSE;
    path = m_items[static_cast<size_t>(index)].path;
    return TRUE;
}

void CSoundPlaylist::SetSkip(int index, BOOL skip)
{
    if (index == -1)
        index = m_current;
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    m_items[static_cast<size_t>(index)].skip = skip ? TRUE : FALSE;
}

void CSoundPlaylist::Rewind()
{
    ResetPosition();
}

int CSoundPlaylist::FindItem(LPCSTR path) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].path.CompareNoCase(path) == 0)
            return static_cast<int>(i);
    return -1;
}

BOOL CSoundPlaylist::FindExtractedFile(LPCSTR path, CString& file) const
{
    if (!path)
        return FALSE;
    const int at = FindItem(path);
    if (at < 0 || m_items[static_cast<size_t>(at)].extractedFile.IsEmpty())
        return FALSE;
    file = m_items[static_cast<size_t>(at)].extractedFile;
    return TRUE;
}

CString CSoundPlaylist::MakeTempFileName(LPCSTR path, BOOL single)
{
    const std::string folder = glimmora::RuntimeHome() + "/" + kSoundFolder;
    CreateDirectory(folder.c_str(), nullptr); // an existing folder is fine
    CString name;
    if (single) {
        name = "KdxSingle";
    } else {
        char number[16];
        std::snprintf(number, sizeof number, "%08x", m_nameCounter++);
        name = number;
    }
    name += ItemExtension(path);
    return CString(folder.c_str()) + "/" + name;
}

HRESULT CSoundPlaylist::ExtractItem(LPCSTR path, IPageStream* stream, DWORD size, CString& file)
{
    if (!path || !stream || size == 0)
        return E_INVALIDARG;
    const int at = FindItem(path);
    if (at < 0)
        return E_FAIL;
    const CString name = MakeTempFileName(path, FALSE);
    const HRESULT hr = WriteStreamToFile(name, stream, size);
    if (FAILED(hr))
        return hr;
    m_items[static_cast<size_t>(at)].extractedFile = name;
    file = name;
    return hr;
}

HRESULT CSoundPlaylist::ExtractSingle(LPCSTR path, IPageStream* stream, DWORD size, CString& file)
{
    if (!path || !stream || size == 0)
        return E_INVALIDARG;
    if (!m_singleFile.IsEmpty()) {
        DeleteFile(m_singleFile);
        m_singleFile.Empty();
    }
    const CString name = MakeTempFileName(path, TRUE);
    const HRESULT hr = WriteStreamToFile(name, stream, size);
    if (SUCCEEDED(hr)) {
        m_singleFile = name;
        file = name;
    }
    return hr;
}

void CSoundPlaylist::Clear()
{
    for (const SoundPlaylistItem& item : m_items)
        if (!item.extractedFile.IsEmpty())
            DeleteFile(item.extractedFile);
    ResetPosition();
    m_items.clear();
    if (!m_singleFile.IsEmpty()) {
        DeleteFile(m_singleFile);
        m_singleFile.Empty();
    }
}

HRESULT WriteStreamToFile(LPCSTR fileName, IPageStream* stream, DWORD size)
{
    if (!fileName || !stream || size == 0)
        return E_INVALIDARG;
    HANDLE file
        = CreateFile(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastErrorResult();
    HRESULT hr = S_OK;
    HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, size, nullptr);
    if (!mapping) {
        hr = LastErrorResult();
    } else {
        void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size);
        if (!view) {
            hr = LastErrorResult();
        } else {
            hr = stream->Read(view, size, nullptr);
            UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
    }
    FlushFileBuffers(file);
    CloseHandle(file);
    // A file that does not hold the sound is no use to anybody: it goes.
    if (FAILED(hr))
        DeleteFile(fileName);
    return hr;
}
