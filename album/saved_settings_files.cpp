// album/saved_settings_files.cpp
#include "album/saved_settings_files.h"

#include "album/album_storage.h"
#include "album/internal/archive_helpers.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "platform/afx/archive.h"

#include <functional>

namespace {

// The stream inside each profile's storage; loading and saving must agree on it.
constexpr const char* kProperties = "SL_PROPERTIES";

CString SearchFile()
{
    return CombinePath(GetDataFolder(), "search.sav");
}
CString ProfileFile()
{
    return CombinePath(GetConfigFolder(), "sldshow.sav");
}

// Opens the file; a saving call makes it when it is missing. A file that exists but is not
// a readable compound file is kept beside the new one ("_"), and one that another thread or
// process holds is left alone: the call then does nothing.
ComPtr<IStorage> OpenFile(const CString& path, BOOL create)
{
    HRESULT hr = S_OK;
    auto storage = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path, STG_MODE_EXCLUSIVE, &hr));
    // A reading call stops here with null when the file cannot be opened; it neither creates nor
    // moves anything.
    if (storage || !create)
        return storage;
    if (IsExistingFile(path)) {
        // These two results mean that the contents are not a usable compound file. Any other
        // failure, such as a sharing violation, leaves the file where it is.
        if (hr != STG_E_DOCFILECORRUPT && hr != STG_E_FILEALREADYEXISTS)
            return nullptr;
        // If the old file cannot be moved, none is created in its place, so its contents are not
        // overwritten.
        if (!MoveFileAside(path))
            return nullptr;
    }
    return ComPtr<IStorage>::Adopt(CreateStorageFileEx(path, STG_MODE_EXCLUSIVE));
}

// Runs body over the stream (given with its reference) and closes the stream.
BOOL RunOnStream(IStream* stream, UINT mode, const std::function<void(CArchive&)>& body)
{
    auto held = ComPtr<IStream>::Adopt(stream);
    // A missing entry arrives as null: the body does not run, and the caller's object stays as it
    // was.
    if (!held)
        return FALSE;
    return album_archive::RunArchive(held.Get(), mode, body);
}

BOOL IsReservedProfile(const CString& name)
{
    // The comparison is exact, so "default" in small letters is an ordinary profile name.
    return name == "Default" || name == LoadResString(59684) || name == "__SSGen__";
}

} // namespace

void ListSavedSearches(CStringArray& names)
{
    ComPtr<IStorage> file = OpenFile(SearchFile(), FALSE);
    ElementEnum e;
    if (BeginEnumElements(file.Get(), &e)) {
        while (NextStorageElement(&e)) {
            // A search is a stream directly under the root; storages are passed over. Names are
            // added to what the array already holds.
            if (e.isStream)
                names.Add(e.name);
        }
        EndEnumElements(&e);
    }
}

BOOL LoadSavedSearch(LPCTSTR name, CObject& criteria)
{
    ComPtr<IStorage> file = OpenFile(SearchFile(), FALSE);
    const BOOL ok = RunOnStream(OpenStorageStreamEx(file.Get(), name, STG_MODE_READONLY),
        CArchive::load, [&](CArchive& ar) { criteria.Serialize(ar); });
    return ok;
}

BOOL SaveSavedSearch(LPCTSTR name, CObject& criteria)
{
    ComPtr<IStorage> file = OpenFile(SearchFile(), TRUE);
    // The commit follows only a successful write, after RunOnStream has finished with the stream.
    // A failure of either gives FALSE.
    const BOOL ok = RunOnStream(CreateStorageStreamEx(file.Get(), name, 0), CArchive::store,
                        [&](CArchive& ar) { criteria.Serialize(ar); })
        && CommitStorage(file.Get());
    return ok;
}

void DeleteSavedSearch(LPCTSTR name)
{
    // Opened without the create flag, so deleting from a missing file does not make one.
    ComPtr<IStorage> file = OpenFile(SearchFile(), FALSE);
    DeleteStorageElement(file.Get(), name);
}

void ListSlideshowProfiles(CStringArray& names)
{
    ComPtr<IStorage> file = OpenFile(ProfileFile(), FALSE);
    ElementEnum e;
    if (BeginEnumElements(file.Get(), &e)) {
        while (NextStorageElement(&e)) {
            // The reverse of the searches: each profile is a storage, so streams are skipped, and
            // so are the reserved names.
            if (!e.isStream && !IsReservedProfile(e.name))
                names.Add(e.name);
        }
        EndEnumElements(&e);
    }
}

BOOL LoadSlideshowProfile(LPCTSTR name, CObject& profile)
{
    ComPtr<IStorage> file = OpenFile(ProfileFile(), FALSE);
    // Declared after the file and therefore released before it, so the inner storage closes first.
    auto child = ComPtr<IStorage>::Adopt(OpenSubStorageEx(file.Get(), name, STG_MODE_READONLY));
    const BOOL ok = RunOnStream(OpenStorageStreamEx(child.Get(), kProperties, STG_MODE_READONLY),
        CArchive::load, [&](CArchive& ar) { profile.Serialize(ar); });
    return ok;
}

BOOL SaveSlideshowProfile(LPCTSTR name, CObject& profile)
{
    ComPtr<IStorage> file = OpenFile(ProfileFile(), TRUE);
    auto child = ComPtr<IStorage>::Adopt(CreateSubStorageEx(file.Get(), name, 0));
    BOOL ok = RunOnStream(CreateStorageStreamEx(child.Get(), kProperties, 0), CArchive::store,
        [&](CArchive& ar) { profile.Serialize(ar); });
    child.Reset(); // the profile's storage is closed before the file commits
    // A failed write skips the commit, and the caller gets FALSE.
    ok = ok && CommitStorage(file.Get());
    return ok;
}

void DeleteSlideshowProfile(LPCTSTR name)
{
    ComPtr<IStorage> file = OpenFile(ProfileFile(), FALSE);
    DeleteStorageElement(file.Get(), name);
}
