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
IStorage* OpenFile(const CString& path, BOOL create)
{
    HRESULT hr = S_OK;
    IStorage* storage = OpenStorageFileEx(path, STG_MODE_EXCLUSIVE, &hr);
    if (storage || !create)
        return storage;
    if (IsExistingFile(path)) {
        if (hr != STG_E_DOCFILECORRUPT && hr != STG_E_FILEALREADYEXISTS)
            return nullptr;
        if (!MoveFileAside(path))
            return nullptr;
    }
    return CreateStorageFileEx(path, STG_MODE_EXCLUSIVE);
}

BOOL RunOnStream(IStream* stream, UINT mode, const std::function<void(CArchive&)>& body)
{
    if (!stream)
        return FALSE;
    const BOOL ok = album_archive::RunArchive(stream, mode, body);
    stream->Release();
    return ok;
}

BOOL IsReservedProfile(const CString& name)
{
    return name == "Default" || name == LoadResString(59684) || name == "__SSGen__";
}

} // namespace

void ListSavedSearches(CStringArray& names)
{
    IStorage* file = OpenFile(SearchFile(), FALSE);
    ElementEnum e;
    if (BeginEnumElements(file, &e)) {
        while (NextStorageElement(&e)) {
            if (e.isStream)
                names.Add(e.name);
        }
        EndEnumElements(&e);
    }
    ReleaseStorageObject(file);
}

BOOL LoadSavedSearch(LPCTSTR name, CObject& criteria)
{
    IStorage* file = OpenFile(SearchFile(), FALSE);
    const BOOL ok = RunOnStream(OpenStorageStreamEx(file, name, STG_MODE_READONLY), CArchive::load,
        [&](CArchive& ar) { criteria.Serialize(ar); });
    ReleaseStorageObject(file);
    return ok;
}

BOOL SaveSavedSearch(LPCTSTR name, CObject& criteria)
{
    IStorage* file = OpenFile(SearchFile(), TRUE);
    const BOOL ok = RunOnStream(CreateStorageStreamEx(file, name, 0), CArchive::store,
                        [&](CArchive& ar) { criteria.Serialize(ar); })
        && CommitStorage(file);
    ReleaseStorageObject(file);
    return ok;
}

void DeleteSavedSearch(LPCTSTR name)
{
    IStorage* file = OpenFile(SearchFile(), FALSE);
    DeleteStorageElement(file, name);
    ReleaseStorageObject(file);
}

void ListSlideshowProfiles(CStringArray& names)
{
    IStorage* file = OpenFile(ProfileFile(), FALSE);
    ElementEnum e;
    if (BeginEnumElements(file, &e)) {
        while (NextStorageElement(&e)) {
            if (!e.isStream && !IsReservedProfile(e.name))
                names.Add(e.name);
        }
        EndEnumElements(&e);
    }
    ReleaseStorageObject(file);
}

BOOL LoadSlideshowProfile(LPCTSTR name, CObject& profile)
{
    IStorage* file = OpenFile(ProfileFile(), FALSE);
    IStorage* child = OpenSubStorageEx(file, name, STG_MODE_READONLY);
    const BOOL ok = RunOnStream(OpenStorageStreamEx(child, kProperties, STG_MODE_READONLY),
        CArchive::load, [&](CArchive& ar) { profile.Serialize(ar); });
    ReleaseStorageObject(child);
    ReleaseStorageObject(file);
    return ok;
}

BOOL SaveSlideshowProfile(LPCTSTR name, CObject& profile)
{
    IStorage* file = OpenFile(ProfileFile(), TRUE);
    IStorage* child = CreateSubStorageEx(file, name, 0);
    BOOL ok = RunOnStream(CreateStorageStreamEx(child, kProperties, 0), CArchive::store,
        [&](CArchive& ar) { profile.Serialize(ar); });
    ReleaseStorageObject(child);
    ok = ok && CommitStorage(file);
    ReleaseStorageObject(file);
    return ok;
}

void DeleteSlideshowProfile(LPCTSTR name)
{
    IStorage* file = OpenFile(ProfileFile(), FALSE);
    DeleteStorageElement(file, name);
    ReleaseStorageObject(file);
}
