// core/field_templates.cpp
#include "core/field_templates.h"

#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "platform/afx/archive.h"

namespace {

// Leads each stream: SaveFieldTemplate and LoadFieldTemplate must keep the same order, this number
// first and the names after it.
constexpr DWORD kTemplateVersion = 0x10009;
// Compound file element names hold at most 31 characters. Names alike in their first 30 characters
// map to one stream name on saving.
constexpr int kNameChars = 30;

ComPtr<IStorage> OpenTemplates(BOOL create)
{
    const CString path = FieldTemplatesPath();
    EnsureFieldTemplatesFile(path);
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path, STG_MODE_EXCLUSIVE));
    // Creation is only for a file that is still absent: one that exists but cannot be opened,
    // being in use or damaged, is not overwritten.
    if (!file && create && !IsExistingFile(path))
        file.Attach(CreateStorageFileEx(path, STG_MODE_EXCLUSIVE));
    return file;
}

} // namespace

CString FieldTemplatesPath()
{
    return CombinePath(GetDataFolder(), "corva.fld");
}

BOOL EnsureFieldTemplatesFile(LPCTSTR path)
{
    if (IsExistingFile(path))
        return TRUE;
    // The product ships no template of its own here: the file starts empty.
    auto file = ComPtr<IStorage>::Adopt(CreateStorageFileEx(path, STG_MODE_EXCLUSIVE));
    if (!file)
        return FALSE;
    CommitStorage(file.Get());
    file.Reset();
    return IsExistingFile(path);
}

void ListFieldTemplates(CStringArray& names)
{
    // The names are appended; what the caller already had in the array stays.
    ComPtr<IStorage> file = OpenTemplates(FALSE);
    ElementEnum e;
    if (BeginEnumElements(file.Get(), &e)) {
        while (NextStorageElement(&e)) {
            if (e.isStream)
                names.Add(e.name);
        }
        EndEnumElements(&e);
    }
}

void DeleteFieldTemplatesExcept(const CStringArray& keep)
{
    ComPtr<IStorage> file = OpenTemplates(TRUE);
    // Names are gathered first and deleted after the enumeration has ended, so the storage does
    // not change under it. With streams A, B and C and only B kept, doomed becomes A and C; an
    // empty keep dooms every stream.
    CStringArray doomed;
    ElementEnum e;
    if (BeginEnumElements(file.Get(), &e)) {
        while (NextStorageElement(&e)) {
            if (!e.isStream)
                continue;
            bool kept = false;
            for (const CString& name : keep)
                kept = kept || name == e.name;
            if (!kept)
                doomed.Add(e.name);
        }
        EndEnumElements(&e);
    }
    for (const CString& name : doomed)
        DeleteStorageElement(file.Get(), name);
    CommitStorage(file.Get());
}

void SaveFieldTemplate(LPCTSTR name, const CStringArray& fieldNames)
{
    if (!name)
        return;
    ComPtr<IStorage> file = OpenTemplates(TRUE);
    auto stream = ComPtr<IStream>::Adopt(
        CreateStorageStreamEx(file.Get(), CString(name).Left(kNameChars), 0));
    if (stream) {
        CStreamFile out(stream.Get());
        try {
            CArchive ar(&out, CArchive::store);
            ar << kTemplateVersion;
            // Serialize is one non-const function for both directions; storing only reads the
            // array, so the cast changes nothing for the caller.
            const_cast<CStringArray&>(fieldNames).Serialize(ar);
            // Closing flushes the archive's buffer into the stream and can throw, so it belongs
            // inside the try.
            ar.Close();
        } catch (CException* e) {
            e->Delete();
        }
        out.Close();
        out.Detach();
        stream.Reset(); // the stream is closed before the file commits
        CommitStorage(file.Get());
    }
}

BOOL LoadFieldTemplate(LPCTSTR name, CStringArray& fieldNames)
{
    ComPtr<IStorage> file = OpenTemplates(FALSE);
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(file.Get(), name, STG_MODE_READONLY));
    BOOL ok = FALSE;
    if (stream) {
        // Read aside: a damaged template leaves the caller's names as they were.
        CStringArray read;
        CStreamFile in(stream.Get());
        try {
            CArchive ar(&in, CArchive::load);
            DWORD version = 0;
            ar >> version;
            read.Serialize(ar);
            ar.Close();
            // Reached only when version, names and closing all went through; a stream that ends
            // early throws and leaves ok FALSE.
            ok = TRUE;
        } catch (CException* e) {
            e->Delete();
        }
        in.Detach();
        if (ok)
            fieldNames.Copy(read);
    }
    return ok;
}
