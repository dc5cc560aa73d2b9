// batch/scenario_store.cpp
//
// The scenario store over the library's compound-file layer.
#include "batch/scenario_store.h"

#include "album/album_storage.h"
#include "batch/scenario.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "platform/ole/com_ptr.h"

namespace {

// These names only fill the scenario list. Nothing in the store writes them to the file, so
// LoadScenario finds one of them only after it was saved under that name.
const char* const kPredefined[] = { "Convert format", "Export thumbnails", "Acquire scenario",
    "Rename files", "HTML Generator", "Contact Sheet", "Stamp", "Edge", "Frame",
    "Create Multipage Image", "Slideshow Creator", "Wia Get Scenario" };

// The open store. With the default file its attributes are normal while it is open and
// hidden and system afterwards, also when it could not be opened.
class StoreFile {
public:
    // A null path selects the default store. An open that fails leaves Root() null, which each
    // caller must test before using the store. create matters only when no file lies at the path,
    // so an existing one is never replaced.
    StoreFile(LPCTSTR path, bool create)
    {
        m_default = !path;
        m_path = path ? CString(path) : GetScenarioStorePath();
        if (m_default)
            SetFileAttributes(m_path, FILE_ATTRIBUTE_NORMAL);
        HRESULT hr = S_OK;
        m_root = ComPtr<IStorage>::Adopt(OpenStorageFileEx(m_path, STG_MODE_EXCLUSIVE, &hr));
        // Only these two codes count as damage: a corrupt compound file, or a file that exists but
        // is no compound file. Another failure, such as a store held open elsewhere, leaves the
        // file where it is. The rename happens for reading callers too, whatever create says.
        if (!m_root && m_default && IsExistingFile(m_path)
            && (hr == STG_E_DOCFILECORRUPT || hr == STG_E_FILEALREADYEXISTS)) {
            // A damaged store: keep it beside, never write over it. A file given by path
            // (an import) is the user's and stays as it is.
            if (MoveFileAside(m_path))
                m_movedAside = true;
        }
        // The existence test is repeated because a successful rename has just freed the path. If
        // the rename failed, or the file could merely not be opened, it is still there and no new
        // store is made over it.
        if (!m_root && create && !IsExistingFile(m_path)) {
            CreateFolderPath(nullptr, GetFileFolder(m_path), FALSE, FALSE);
            m_root = ComPtr<IStorage>::Adopt(CreateStorageFileEx(m_path, STG_MODE_EXCLUSIVE));
        }
    }
    ~StoreFile()
    {
        // Callers declare their child storage after the StoreFile, so it is released before this
        // commit runs. The root is then released by hand, because members are destroyed only after
        // this body and the file would otherwise still be open when its attributes are set.
        if (m_root)
            CommitStorage(m_root.Get());
        m_root = nullptr;
        if (m_default)
            SetFileAttributes(m_path, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
    IStorage* Root() const { return m_root.Get(); }

private:
    bool m_default = true;
    bool m_movedAside = false;
    CString m_path;
    ComPtr<IStorage> m_root;
};

// Null and "" both mean "Default", so saving, loading and deleting agree on the stream used for an
// unnamed profile.
LPCTSTR ProfileName(LPCTSTR profile)
{
    return profile && *profile ? profile : "Default";
}

} // namespace

CString GetScenarioStorePath()
{
    return CombinePath(GetConfigFolder(), kScenarioStoreName);
}

void AddPredefinedScenarios(CPtrArray* list)
{
    if (!list)
        return;
    for (const char* name : kPredefined) {
        auto* entry = new ScenarioListEntry;
        entry->name = name;
        entry->profiles.Add("Default");
        // The list holds plain pointers and does not free them; DeleteScenarioListEntries does.
        list->Add(entry);
    }
}

void AddSavedScenarios(CPtrArray* list, LPCTSTR path)
{
    if (!list)
        return;
    if (path && !IsExistingFile(path))
        return;
    // With no file there is nothing to list, and returning here keeps StoreFile from touching the
    // attributes of a missing file.
    if (!path && !IsExistingFile(GetScenarioStorePath()))
        return;
    StoreFile file(path, false);
    if (!file.Root())
        return;
    ElementEnum e;
    if (!BeginEnumElements(file.Root(), &e))
        return;
    while (NextStorageElement(&e)) {
        if (e.isStream)
            continue;
        auto* entry = new ScenarioListEntry;
        entry->name = e.name;
        // A storage that cannot be opened still gives an entry, with no profiles. The last-used
        // stream is listed among the profiles here, whereas ListProfiles leaves it out.
        auto child = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Root(), e.name));
        ElementEnum inner;
        if (child && BeginEnumElements(child.Get(), &inner)) {
            while (NextStorageElement(&inner))
                if (inner.isStream)
                    entry->profiles.Add(inner.name);
            EndEnumElements(&inner);
        }
        list->Add(entry);
    }
    EndEnumElements(&e);
}

BOOL IsScenarioProfileStored(LPCTSTR scenario, LPCTSTR profile)
{
    if (!scenario || !*scenario || !IsExistingFile(GetScenarioStorePath()))
        return FALSE;
    const CString wanted = profile && *profile ? profile : "Default";
    StoreFile file(nullptr, false);
    if (!file.Root())
        return FALSE;
    auto child = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Root(), scenario));
    ElementEnum e;
    if (!child || !BeginEnumElements(child.Get(), &e))
        return FALSE;
    BOOL found = FALSE;
    // Element names compare as the compound file compares them, without regard to case.
    while (!found && NextStorageElement(&e))
        found = e.isStream && wanted.CompareNoCase(e.name) == 0;
    EndEnumElements(&e);
    return found;
}

void ListProfiles(LPCTSTR scenario, CStringArray* profiles)
{
    if (!scenario || !profiles || !IsExistingFile(GetScenarioStorePath()))
        return;
    StoreFile file(nullptr, false);
    if (!file.Root())
        return;
    auto child = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Root(), scenario));
    ElementEnum e;
    // A scenario that is not in the store adds nothing at all, not even "Default".
    if (!child || !BeginEnumElements(child.Get(), &e))
        return;
    bool hasDefault = false;
    while (NextStorageElement(&e)) {
        if (!e.isStream || CString(e.name).CompareNoCase(kLastUsedProfileStream) == 0)
            continue;
        hasDefault = hasDefault || CString(e.name).CompareNoCase("Default") == 0;
        profiles->Add(e.name);
    }
    EndEnumElements(&e);
    // With only "Web" stored the result is "Web", "Default", although IsScenarioProfileStored
    // answers FALSE for that "Default". A stream named "default" counts as present, so no second
    // entry appears.
    if (!hasDefault)
        profiles->Add("Default");
}

void SaveScenario(LPCTSTR scenario, LPCTSTR profile, CScenario* s, LPCTSTR path)
{
    if (!scenario || !s)
        return;
    StoreFile file(path, true);
    if (!file.Root())
        return;
    // Opening is tried before creating, so the scenario's other profiles stay when one is saved.
    auto child = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Root(), scenario));
    if (!child)
        child = ComPtr<IStorage>::Adopt(CreateSubStorage(file.Root(), scenario));
    if (!child)
        return;
    s->Write(child.Get(), ProfileName(profile));
    // A child's commit reaches only its parent storage; the root's commit in ~StoreFile then
    // brings the change to the file.
    CommitStorage(child.Get());
}

BOOL LoadScenario(LPCTSTR scenario, LPCTSTR profile, CScenario* s, LPCTSTR path)
{
    if (!scenario || !s)
        return FALSE;
    if (!IsExistingFile(path ? CString(path) : GetScenarioStorePath()))
        return FALSE;
    StoreFile file(path, false);
    if (!file.Root())
        return FALSE;
    auto child = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Root(), scenario));
    if (!child)
        return FALSE;
    return s->Read(child.Get(), ProfileName(profile));
}

void DeleteScenario(LPCTSTR scenario)
{
    if (!scenario || !IsExistingFile(GetScenarioStorePath()))
        return;
    StoreFile file(nullptr, false);
    // Removes the scenario with all its profiles. The change is made in the root itself, so the
    // commit in ~StoreFile is enough.
    if (file.Root())
        DeleteStorageElement(file.Root(), scenario);
}

void DeleteProfile(LPCTSTR scenario, LPCTSTR profile)
{
    if (!scenario || !IsExistingFile(GetScenarioStorePath()))
        return;
    StoreFile file(nullptr, false);
    if (!file.Root())
        return;
    auto child = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Root(), scenario));
    if (child) {
        // Only the one stream goes. The scenario's storage remains even when this was its last
        // profile, and AddSavedScenarios still lists it.
        DeleteStorageElement(child.Get(), ProfileName(profile));
        CommitStorage(child.Get());
    }
}

void SaveLastUsedProfile(CScenario* s, LPCTSTR profile)
{
    if (!s)
        return;
    StoreFile file(nullptr, true);
    if (!file.Root())
        return;
    auto child = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Root(), s->GetName()));
    if (!child)
        child = ComPtr<IStorage>::Adopt(CreateSubStorage(file.Root(), s->GetName()));
    if (!child)
        return;
    auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(child.Get(), kLastUsedProfileStream));
    if (!stream)
        return;
    // Unlike in SaveScenario, an empty name is stored as it is and not turned into "Default".
    const CString name = profile ? profile : "";
    CStreamFile out(stream.Get());
    try {
        CArchive ar(&out, CArchive::store);
        ar << DWORD(0x10009) << name;
        // Closing flushes the archive inside the try, so a write error at this point is caught as
        // well. The archive writes through out and must be finished before Detach.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
    }
    out.Detach();
    CommitStorage(child.Get());
}

void ReadLastUsedProfile(CScenario* s, CString* profile)
{
    if (!s || !profile || !IsExistingFile(GetScenarioStorePath()))
        return;
    StoreFile file(nullptr, false);
    if (!file.Root())
        return;
    auto child = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Root(), s->GetName()));
    auto stream = child
        ? ComPtr<IStream>::Adopt(OpenStorageStream(child.Get(), kLastUsedProfileStream))
        : ComPtr<IStream>();
    if (!stream)
        return;
    CStreamFile in(stream.Get());
    try {
        CArchive ar(&in, CArchive::load);
        DWORD version = 0;
        CString name;
        // The order must match SaveLastUsedProfile: version, then name. The version is read only
        // to get past it. Reading into a local leaves the caller's *profile unchanged when the
        // stream is cut short.
        ar >> version >> name;
        *profile = name;
    } catch (CException* e) {
        e->Delete();
    }
    in.Detach();
}

void LoadProfile(CScenario* s)
{
    if (!s)
        return;
    // Loading goes into a temporary, so a missing or unreadable profile leaves the settings of s
    // as they were.
    CScenario temporary;
    if (LoadScenario(s->GetName(), ProfileName(s->GetProfile()), &temporary, nullptr)) {
        s->CopySettingsFrom(&temporary);
    }
}

BOOL IsScenarioNameUnused(CPtrArray* list, LPCTSTR name)
{
    // Only the given list is searched, not the store, so the caller must have filled it with the
    // names that matter. A null list or name counts as unused.
    if (!list || !name)
        return TRUE;
    for (INT_PTR i = 0; i < list->GetSize(); ++i) {
        auto* entry = static_cast<ScenarioListEntry*>(list->GetAt(i));
        if (entry && entry->name == name)
            return FALSE;
    }
    return TRUE;
}

void DeleteScenarioListEntries(CPtrArray* list)
{
    if (!list)
        return;
    for (INT_PTR i = 0; i < list->GetSize(); ++i)
        delete static_cast<ScenarioListEntry*>(list->GetAt(i));
    // The pointers are dropped once their entries are deleted, so the list can be filled again;
    // the array itself stays the caller's.
    list->RemoveAll();
}
