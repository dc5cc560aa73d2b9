// player/engine/show_listing.cpp
//
// The bounded opening of a show's content (see show_listing.h for the rules it keeps).
#include "player/engine/show_listing.h"

#include "player/engine/image_decoders.h"

#include "player/engine/item_path.h"

#include <algorithm>

namespace {

// S_GENERAL holds a few dozen settings; a set many times this size is no settings set.
constexpr ULONGLONG kMaxSettingsBytes = 16ull << 20;

// Copies by length, so a zero byte inside the string would not cut it short.
std::string ShowListingText(const CString& s)
{
    return std::string(static_cast<LPCSTR>(s), static_cast<size_t>(s.GetLength()));
}

// The size of the show's container: the file's size less the container offset.
BOOL ContainerBytes(LPCSTR path, DWORD offset, ULONGLONG& bytes)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data))
        return FALSE;
    const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Tested before the subtraction, which is unsigned and would wrap. A file of 1000 bytes with
    // offset 400 leaves 600; with offset 1000 it holds no container.
    if (size <= offset)
        return FALSE;
    bytes = size - offset;
    return TRUE;
}

CString FolderOf(LPCSTR path)
{
    const CString p(path ? path : "");
    // "/shows/a.kds" gives "/shows", "/a.kds" gives "/" so that the root is not lost, and "a.kds"
    // gives ".".
    const int at = p.ReverseFind('/');
    return at > 0 ? p.Left(at) : (at == 0 ? CString("/") : CString("."));
}

CString ContainerItem(const CString& stored, ULONGLONG id)
{
    CString query;
    // The record id goes into the path as a query beside the stored name; an empty query is passed
    // on as none.
    MakeRecordQuery(nullptr, id, query);
    return MakeItemPath("kdx:", "db:", nullptr, stored, query.IsEmpty() ? nullptr : LPCSTR(query));
}

// The item path of a stored path by where the show keeps its files; FALSE for a path that
// would leave the show's folder.
BOOL MakeShowItemPath(const ShowSettings& settings, const CString& showFolder,
    const CString& subFolder, const CString& stored, ULONGLONG id, CString& out)
{
    switch (settings.inside) {
    case kInsidePackage:
        if (!IsContainedStoredPath(stored))
            return FALSE;
        out = ContainerItem(stored, id);
        return TRUE;
    // In this mode a show refers to files by their own stored paths, so they are not tied to its
    // folder, and only an empty result is refused.
    case kInsideStoredPaths:
        out = StoredPathToDisk(stored);
        return !out.IsEmpty();
    // The path is joined from the show's folder, the subfolder if there is one, and the stored
    // path. Only the stored path is checked here; for kInsideFolders, LoadShowContent has checked
    // the subfolder before the first call.
    default: {
        if (!IsContainedStoredPath(stored))
            return FALSE;
        CString folder = showFolder;
        if (!subFolder.IsEmpty())
            folder = MakeItemPath(nullptr, nullptr, folder, StoredPathToDisk(subFolder), nullptr);
        out = MakeItemPath(nullptr, nullptr, folder, StoredPathToDisk(stored), nullptr);
        return TRUE;
    }
    }
}

} // namespace

namespace {

// A named stream of T_STREAMS read whole (up to limit); a record without a stream is
// skipped, one that holds too much is refused with a message naming it.
HRESULT ReadOptionalStream(IShowTable* t, ULONGLONG limit, const char* what,
    std::vector<BYTE>& bytes, std::string& message)
{
    PropertyValue value;
    // A field that cannot be read counts as absent too: the call succeeds and bytes stays as it
    // was.
    if (FAILED(t->GetValue("F_STREAM", &value)) || value.kind != PVK_UNKNOWN)
        return S_OK;
    if (!ReadStreamBytes(value.unknown, value.extra, limit, bytes, message)) {
        message = std::string("the show's ") + what + " is damaged: " + message;
        bytes.clear();
        return E_FAIL;
    }
    return S_OK;
}

} // namespace

BOOL ReadStreamBytes(IUnknown* unknown, DWORD declared, ULONGLONG limit, std::vector<BYTE>& bytes,
    std::string& message)
{
    bytes.clear();
    ComPtr<IPageStream> stream = ComPtr<IUnknown>(unknown).As<IPageStream>();
    if (!stream) {
        message = "a stream value holds no stream";
        return FALSE;
    }
    // The declared length serves only for this early refusal. The loop below counts what really
    // arrives, because the two need not agree.
    if (declared > limit) {
        message = "a stream claims " + std::to_string(declared) + " bytes, more than the "
            + std::to_string(limit) + " its container can hold";
        return FALSE;
    }
    BYTE piece[4096];
    for (;;) {
        DWORD read = 0;
        // A failed read ends the loop just as the end of the stream does, so TRUE does not promise
        // that the declared number of bytes was delivered.
        if (FAILED(stream->Read(piece, sizeof piece, &read)) || read == 0)
            break;
        // Tested before the piece is added, so bytes never grows past limit. With a limit of 5000
        // the first 4096 bytes fit; a second full piece would make 8192, and the whole stream is
        // refused.
        if (bytes.size() + read > limit) {
            message = "a stream runs past the " + std::to_string(limit) + " bytes it may hold";
            bytes.clear();
            return FALSE;
        }
        bytes.insert(bytes.end(), piece, piece + read);
    }
    return TRUE;
}

HRESULT WalkTable(IShowTable* table, ULONGLONG containerBytes,
    const std::function<HRESULT(IShowTable*)>& visit, std::string& message)
{
    if (!table)
        return E_INVALIDARG;
    const DWORD count = table->GetCount();
    // A record takes up at least kMinRecordBytes, so the container's size bounds the count, and an
    // impossible one is refused before the loop relies on it.
    if (count > containerBytes / kMinRecordBytes) {
        message = "a table claims " + std::to_string(count) + " records, more than its "
            + std::to_string(containerBytes) + "-byte container can hold";
        return E_FAIL;
    }
    // An empty table succeeds without a visit; a caller that needs records has to check for them
    // afterwards.
    if (count == 0)
        return S_OK;
    if (FAILED(table->MoveFirst())) {
        message = "a table's first record cannot be read";
        return E_FAIL;
    }
    for (DWORD i = 0; i < count; ++i) {
        // The visitor finds the cursor on its record and must leave it there, since the loop steps
        // on from that place. Its failure code ends the walk, and the message is the visitor's to
        // set.
        const HRESULT hr = visit(table);
        if (FAILED(hr))
            return hr;
        // There is no step after the last record, as it would meet the table's end and be taken
        // for a missing record.
        if (i + 1 == count)
            break;
        DWORD moved = 0;
        // Move succeeds at the end of the table too, so only moved shows that another record was
        // reached.
        if (FAILED(table->Move(1, &moved)) || moved != 1) {
            message = "a table ends after " + std::to_string(i + 1) + " of the "
                + std::to_string(count) + " records it claims";
            return E_FAIL;
        }
    }
    return S_OK;
}

// Works in a fixed order: the streams with the general settings, then the slides, then the music.
// The settings must come first because they decide how the stored paths of slides and tracks are
// turned into item paths. Everything is gathered in a local ShowContent, so a failure at any point
// leaves out as it was.
HRESULT LoadShowContent(IShowDatabase* database, LPCSTR showPath, DWORD containerOffset,
    ShowContent& out, std::string& message)
{
    if (!database || !showPath)
        return E_INVALIDARG;
    ULONGLONG containerBytes = 0;
    if (!ContainerBytes(showPath, containerOffset, containerBytes)) {
        message = "the show file cannot be read";
        return E_FAIL;
    }
    ShowContent content;
    content.settings.Reset();

    // S_GENERAL, found by name in any letter case.
    ComPtr<IShowTable> streams;
    if (FAILED(database->OpenTable("T_STREAMS", streams.GetAddressOf())) || !streams) {
        message = "this is no show package: it has no stream table";
        return E_FAIL;
    }
    // With the flag below this makes the first good record of its name count; later ones are
    // passed over.
    ComPtr<IPropertySet> general;
    bool haveTransitions = false;
    HRESULT hr = WalkTable(
        streams.Get(), containerBytes,
        [&](IShowTable* t) -> HRESULT {
            PropertyValue name;
            // A stream without a readable name is skipped, not treated as damage.
            if (FAILED(t->GetValue("F_NAME", &name)) || name.kind != PVK_TEXT)
                return S_OK;
            const CString streamName(name.text);
            // The texture has no flag of its own, so a record that gave no bytes does not keep a
            // later S_TEXTURE from being read.
            if (streamName.CompareNoCase("S_TEXTURE") == 0 && content.texture.empty())
                return ReadOptionalStream(t,
                    std::min<ULONGLONG>(containerBytes, kMaxEncodedImageBytes),
                    "background picture", content.texture, message);
            if (streamName.CompareNoCase("S_TRANSITIONS") == 0 && !haveTransitions) {
                std::vector<BYTE> list;
                HRESULT read = ReadOptionalStream(t, std::min(containerBytes, kMaxSettingsBytes),
                    "transition list", list, message);
                if (FAILED(read))
                    return read;
                // A record without a stream leaves list empty, and that empty list is still parsed
                // here.
                if (!ReadShowTransitions(list, content.transitionOrder, content.transitions)) {
                    message = "the show's transition list is damaged";
                    return E_FAIL;
                }
                haveTransitions = true;
                return S_OK;
            }
            if (general || streamName.CompareNoCase("S_GENERAL") != 0)
                return S_OK;
            PropertyValue value;
            // Unlike the optional streams, the general settings must have one, and its absence
            // ends the loading.
            if (FAILED(t->GetValue("F_STREAM", &value)) || value.kind != PVK_UNKNOWN) {
                message = "the show's general settings have no stream";
                return E_FAIL;
            }
            std::vector<BYTE> bytes;
            if (!ReadStreamBytes(value.unknown, value.extra,
                    std::min(containerBytes, kMaxSettingsBytes), bytes, message)) {
                message = "the show's general settings are damaged: " + message;
                return E_FAIL;
            }
            ComPtr<IPropertySet> set;
            if (FAILED(CreatePropertySet(set.GetAddressOf()))
                || !set->LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()))) {
                message = "the show's general settings are damaged";
                return E_FAIL;
            }
            // Handed over only after it has loaded, so a null general after the walk means that no
            // S_GENERAL record was found.
            general = std::move(set);
            return S_OK;
        },
        message);
    if (FAILED(hr))
        return hr;
    if (!general) {
        message = "this is no show package: it has no general settings";
        return E_FAIL;
    }
    ReadShowGeneral(content.settings, general.Get());
    const ShowSettings& settings = content.settings;
    // Tested before any path is built, because MakeShowItemPath sends each value it does not name
    // to its folder case.
    if (settings.inside > kInsidePackage) {
        message = "the show names an unknown place for its files ("
            + std::to_string(settings.inside) + ")";
        return E_FAIL;
    }
    // Both folder names are checked once here, before the slides and tracks are joined to them.
    if (settings.inside == kInsideFolders
        && (!IsContainedFolderName(settings.images) || !IsContainedFolderName(settings.sounds))) {
        message = "the show's picture or sound folder lies outside the show's folder";
        return E_FAIL;
    }
    const CString showFolder = FolderOf(showPath);

    ComPtr<IShowTable> entities;
    if (FAILED(database->OpenTable("T_ENTITY", entities.GetAddressOf())) || !entities) {
        message = "this is no show package: it has no slide table";
        return E_FAIL;
    }
    hr = WalkTable(
        entities.Get(), containerBytes,
        [&](IShowTable* t) -> HRESULT {
            ShowItem item;
            // Messages count slides from 1: with no items stored yet, this is slide 1.
            const size_t number = content.items.size() + 1;
            if (FAILED(t->ReadEntity(&item.entity))) {
                message = "slide " + std::to_string(number) + " cannot be read";
                return E_FAIL;
            }
            const EntityInfo& e = item.entity;
            if (!MakeShowItemPath(settings, showFolder, settings.images, e.file.path, e.recordId,
                    item.itemPath)) {
                message = "slide " + std::to_string(number)
                    + " names a picture outside the show: \"" + ShowListingText(e.file.path) + "\"";
                return E_FAIL;
            }
            // A slide without a sound keeps an empty soundItemPath.
            if (!e.data.soundPath.IsEmpty()
                && !MakeShowItemPath(settings, showFolder, settings.sounds, e.data.soundPath,
                    e.recordId, item.soundItemPath)) {
                message = "slide " + std::to_string(number) + " names a sound outside the show: \""
                    + ShowListingText(e.data.soundPath) + "\"";
                return E_FAIL;
            }
            PropertyValue transition;
            // A transition that is missing, empty or of another kind leaves the item's list of
            // bytes empty and is no error; only one that is too long ends the loading.
            if (SUCCEEDED(t->GetValue("F_TRANSITION", &transition)) && transition.kind == PVK_BINARY
                && transition.BufferLength() > 0) {
                if (transition.BufferLength() > kMaxItemTransitionBytes) {
                    message = "slide " + std::to_string(number) + " has a damaged transition";
                    return E_FAIL;
                }
                item.transition.assign(
                    transition.binary, transition.binary + transition.BufferLength());
            }
            // The item is moved away, so e, which refers into it, must not be used after this.
            content.items.push_back(std::move(item));
            return S_OK;
        },
        message);
    if (FAILED(hr))
        return hr;
    if (content.items.empty()) {
        message = "the show has no slides";
        return E_FAIL;
    }

    // The music is optional: a show without it has no playlist table.
    ComPtr<IShowTable> playlist;
    // A table that cannot be opened means a show without music, but once it is open, one
    // unreadable track or one refused path fails the whole show.
    if (SUCCEEDED(database->OpenTable("T_PLAYLIST", playlist.GetAddressOf())) && playlist) {
        hr = WalkTable(
            playlist.Get(), containerBytes,
            [&](IShowTable* t) -> HRESULT {
                PropertyValue path;
                ULONGLONG id = 0;
                // The record id is needed as well as the path, since a track kept inside the
                // package is addressed by both.
                if (FAILED(t->GetValue("F_PATH", &path)) || path.kind != PVK_TEXT
                    || FAILED(t->GetRecordId(&id))) {
                    message = "a music track cannot be read";
                    return E_FAIL;
                }
                CString itemPath;
                if (!MakeShowItemPath(
                        settings, showFolder, settings.sounds, CString(path.text), id, itemPath)) {
                    message
                        = std::string("a music track lies outside the show: \"") + path.text + "\"";
                    return E_FAIL;
                }
                content.music.push_back(itemPath);
                return S_OK;
            },
            message);
        if (FAILED(hr))
            return hr;
    }
    out = std::move(content);
    return S_OK;
}
