// explorer/search_params.cpp
//
// The search criteria record: defaults, copy, the criteria tests, the stored form and the
// shared criteria file "srcparam.sav".
#include "explorer/search_params.h"

#include "explorer/internal/hidden_data_file.h"

#include "core/archive_values.h"
#include "core/data_folders.h"
#include "core/path_functions.h"
#include "imagefile/image_signature.h"
#include "platform/afx/archive.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/file.h"

#include <vector>

using glimmora::ReadDword;

namespace {

// A CTime is stored as its 32-bit time_t.
void StoreTime(CArchive& ar, time_t t)
{
    ar << static_cast<DWORD>(static_cast<uint32_t>(t));
}

time_t LoadTime(CArchive& ar)
{
    // The stored word is read as signed, so a time before 1970 survives the round trip: -1 is
    // stored as 0xFFFFFFFF and comes back as -1, not as 4294967295.
    return static_cast<time_t>(static_cast<int32_t>(ReadDword(ar)));
}

void CopyStrings(CStringArray& to, const CStringArray& from)
{
    // Emptied first, since Append adds behind what is there. A list copied onto itself would
    // therefore end up empty; Copy rules that out before it gets here.
    to.RemoveAll();
    to.Append(from);
}

void CopyDwords(CDWordArray& to, const CDWordArray& from)
{
    to.RemoveAll();
    to.Append(from);
}

DWORD ReadVersion(CArchive& ar)
{
    const DWORD version = ReadDword(ar);
    // A record from a newer program is read as the newest form known here: 0x1000A counts as
    // 0x10009, so the version tests in the loaders see no higher value.
    return version > kSearchRecordVersion ? kSearchRecordVersion : version;
}

} // namespace

// --- CDateRange ---------------------------------------------------------------------------------

CDateRange::CDateRange(LPCTSTR sectionName)
    : m_sectionName(sectionName ? sectionName : "")
{
    // Reset leaves the section name alone, so the name given here lasts through later resets. A
    // null name becomes an empty string.
    Reset();
}

void CDateRange::Reset()
{
    m_mode = 0;
    // Both ends start at the same present moment. With mode 0 IsSet is FALSE, so these times are
    // only starting values for the controls until a mode is chosen.
    m_before = m_after = std::time(nullptr);
    m_beforeHasTime = 0;
    m_afterHasTime = 1;
}

void CDateRange::Store(CArchive& ar) const
{
    // The order of the fields is the file format and must match Load. The range carries a version
    // word of its own, apart from those of the record around it.
    ar << kSearchRecordVersion << m_mode;
    StoreTime(ar, m_before);
    StoreTime(ar, m_after);
    ar << m_beforeHasTime << m_afterHasTime;
}

void CDateRange::Load(CArchive& ar)
{
    const DWORD version = ReadVersion(ar);
    m_mode = ReadDword(ar);
    m_before = LoadTime(ar);
    m_after = LoadTime(ar);
    // A range older than 0x10002 ends after the two times. Its has-time flags are not in the
    // archive, so both members keep the values they had before the load.
    if (version >= 0x10002) {
        m_beforeHasTime = ReadDword(ar);
        m_afterHasTime = ReadDword(ar);
    }
}

// --- CSearchParams ------------------------------------------------------------------------------

CSearchParams::CSearchParams()
{
    Reset(FALSE);
}

CSearchParams::~CSearchParams()
{
    ReleaseSimilarImage();
    FreePreparedExif();
    if (m_ownsCategoryMap)
        delete m_pCategoryMap;
    m_pCategoryMap = nullptr;
}

void CSearchParams::FreePreparedExif()
{
    // The prepared list may be m_chosenExifFields itself, a member that must not be deleted; any
    // other pointer is owned by the record. Deleting null does nothing, so the call is harmless
    // when nothing was prepared.
    if (m_pPreparedExif != &m_chosenExifFields)
        delete m_pPreparedExif;
    m_pPreparedExif = nullptr;
}

void CSearchParams::Reset(BOOL albumContext)
{
    m_albumPaths.RemoveAll();
    m_customFieldNames.RemoveAll();
    m_folders.Empty();
    m_sampleImage.Empty();
    m_similarity = 1;
    m_dateRange.Reset();
    m_namePatterns = "*.*";
    m_sizeMode = 0;
    m_sizeAtMost = 1024;
    m_sizeAtLeast = 1024;
    m_searchFolders = 0;
    m_searchAlbums = 0;
    m_includeSubfolders = 1;
    m_allCustomFields = 0;
    m_textFields = 0;
    m_reservedA = 0;
    m_reservedB = 1;
    m_caseSensitive = 0;
    m_moreCareful = 0;
    m_findFlipped = 1;
    m_samplePage = 1;
    m_textMode = 0;
    m_without = 0;
    m_exactWords = 1;
    m_notEmpty = 0;
    m_searchText.Empty();
    m_customChoiceMade = 0;
    m_exifFields = 0;
    m_allExifFields = 0;
    m_useText = 0;
    // The context decides which kind of criteria starts in use: categories for an album,
    // attributes for the search form. The other three kinds start off in both cases.
    m_useAttributes = albumContext ? 0 : 1;
    m_useLooksLike = 0;
    m_useCategories = albumContext ? 1 : 0;
    m_found = 0;
    m_anyCategory = 0;
    m_withoutCategories = 0;
    m_pKeywordSource = nullptr;
    m_comparisonFlags = 0;
    // Pointers are forgotten, not freed: a reset record may be a copy that owns none of them.
    m_pPreparedExif = nullptr;
    m_pCategoryMap = nullptr;
    m_ownsCategoryMap = 0;
    m_pSampleSignature = nullptr;
    m_pMirroredSignature = nullptr;
}

void CSearchParams::Copy(const CSearchParams& other)
{
    // CopyStrings and CopyDwords empty the target before they read the source, so copying a record
    // onto itself would lose its lists.
    if (&other == this)
        return;
    CopyStrings(m_albumPaths, other.m_albumPaths);
    CopyStrings(m_customFieldNames, other.m_customFieldNames);
    m_folders = other.m_folders;
    m_sampleImage = other.m_sampleImage;
    m_similarity = other.m_similarity;
    m_dateRange = other.m_dateRange;
    m_namePatterns = other.m_namePatterns;
    m_folderPatterns = other.m_folderPatterns;
    m_sizeMode = other.m_sizeMode;
    m_sizeAtMost = other.m_sizeAtMost;
    m_sizeAtLeast = other.m_sizeAtLeast;
    m_searchFolders = other.m_searchFolders;
    m_searchAlbums = other.m_searchAlbums;
    m_includeSubfolders = other.m_includeSubfolders;
    m_allCustomFields = other.m_allCustomFields;
    m_textFields = other.m_textFields;
    m_reservedA = other.m_reservedA;
    m_reservedB = other.m_reservedB;
    m_caseSensitive = other.m_caseSensitive;
    m_moreCareful = other.m_moreCareful;
    m_findFlipped = other.m_findFlipped;
    m_samplePage = other.m_samplePage;
    m_textMode = other.m_textMode;
    m_without = other.m_without;
    m_exactWords = other.m_exactWords;
    m_notEmpty = other.m_notEmpty;
    m_searchText = other.m_searchText;
    CopyDwords(m_chosenCustomFields, other.m_chosenCustomFields);
    m_exifFields = other.m_exifFields;
    CopyDwords(m_chosenExifFields, other.m_chosenExifFields);
    m_allExifFields = other.m_allExifFields;
    m_useText = other.m_useText;
    m_useAttributes = other.m_useAttributes;
    m_useLooksLike = other.m_useLooksLike;
    m_useCategories = other.m_useCategories;
    m_found = other.m_found;
    // The copy borrows the map; only the record that made it deletes it.
    if (m_ownsCategoryMap && m_pCategoryMap != other.m_pCategoryMap)
        delete m_pCategoryMap;
    // The map is only lent, so the other record, or whoever owns its map, has to keep it alive as
    // long as this record uses it. The prepared words, the prepared EXIF list and the sample
    // signatures are not taken over.
    m_pCategoryMap = other.m_pCategoryMap;
    m_ownsCategoryMap = 0;
    CopyStrings(m_categoryNames, other.m_categoryNames);
    m_anyCategory = other.m_anyCategory;
    m_withoutCategories = other.m_withoutCategories;
    m_pKeywordSource = other.m_pKeywordSource;
}

BOOL CSearchParams::HasCriteria() const
{
    // These three kinds count by their use flag alone, even with an empty text or no category
    // names.
    if (m_useText || m_useLooksLike || m_useCategories)
        return TRUE;
    if (!m_useAttributes)
        return FALSE;
    // Attributes are in use by default, so they count only when they narrow something. A fresh
    // record has "*.*", no folder patterns, no dates and size mode 0, and gives FALSE; changing
    // the patterns to "*.jpg" gives TRUE.
    if (!m_namePatterns.IsEmpty() && m_namePatterns != "*.*")
        return TRUE;
    return !m_folderPatterns.IsEmpty() || m_dateRange.IsSet() || m_sizeMode != 0;
}

void CSearchParams::SerializeTextPart(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_albumPaths.Serialize(ar);
        m_customFieldNames.Serialize(ar);
        // The version word stands behind the two string arrays, so both arrays are read before the
        // version is known. Their form therefore cannot depend on it.
        ar << kSearchRecordVersion << m_textFields << m_reservedA << m_searchText << m_reservedB
           << m_caseSensitive << m_allCustomFields << m_exifFields << m_allExifFields;
        m_chosenExifFields.Serialize(ar);
        ar << m_useText << m_textMode << m_without << m_exactWords << m_notEmpty << m_useAttributes
           << m_useLooksLike << m_useCategories << m_anyCategory << m_withoutCategories;
        m_categoryNames.Serialize(ar);
        ar << m_found << m_folderPatterns;
        return;
    }
    m_albumPaths.Serialize(ar);
    m_customFieldNames.Serialize(ar);
    const DWORD version = ReadVersion(ar);
    ar >> m_textFields >> m_reservedA >> m_searchText >> m_reservedB >> m_caseSensitive
        >> m_allCustomFields;
    // From here each version test ends the read where the older form ended; members not reached
    // keep their present values. Reading on would take the bytes of whatever follows in the
    // archive as fields.
    if (version <= 0x10004)
        return;
    ar >> m_exifFields >> m_allExifFields;
    m_chosenExifFields.Serialize(ar);
    // Version 0x10005 has no use-text word, so the flag is set to 1. Version 0x10006 reads the
    // word from the archive and then stops at the next test, leaving the text mode and everything
    // after it as they were.
    if (version == 0x10005)
        m_useText = 1;
    else
        ar >> m_useText;
    if (version <= 0x10007)
        return;
    ar >> m_textMode >> m_without >> m_exactWords >> m_notEmpty >> m_useAttributes >> m_useLooksLike
        >> m_useCategories >> m_anyCategory >> m_withoutCategories;
    m_categoryNames.Serialize(ar);
    ar >> m_found >> m_folderPatterns;
}

void CSearchParams::Serialize(CArchive& ar)
{
    SerializeTextPart(ar);
    if (ar.IsStoring()) {
        // A second version word opens the rest of the record, because the text part can also be
        // stored alone. A whole record holds three: one in the text part, this one, and one in the
        // date range.
        ar << kSearchRecordVersion;
        m_dateRange.Store(ar);
        ar << m_folders << m_sampleImage << m_namePatterns << m_similarity << m_sizeMode
           << m_sizeAtMost << m_sizeAtLeast << m_searchFolders << m_searchAlbums << m_moreCareful
           << m_findFlipped << m_samplePage;
        return;
    }
    const DWORD version = ReadVersion(ar);
    m_dateRange.Load(ar);
    ar >> m_folders >> m_sampleImage >> m_namePatterns >> m_similarity >> m_sizeMode >> m_sizeAtMost
        >> m_sizeAtLeast >> m_searchFolders >> m_searchAlbums >> m_moreCareful >> m_findFlipped;
    // The sample page was added at the end of the form, so an older record leaves the page as it
    // was.
    if (version > 0x10002)
        ar >> m_samplePage;
}

void CSearchParams::SerializeOlderForm(CArchive& ar, DWORD /*version*/)
{
    // The version argument is not needed, as the text part carries its own. Dates, folders,
    // patterns, sizes and the sample picture stay untouched.
    SerializeTextPart(ar);
}

// --- "srcparam.sav" -----------------------------------------------------------------------------

BOOL ReadHiddenDataFile(LPCTSTR name, const std::function<void(CArchive&)>& read)
{
    const CString path = CombinePath(GetDataFolder(), name);
    SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    CFile file;
    BOOL whole = FALSE;
    // When the file is absent or cannot be opened, read is never called and the result is FALSE,
    // so the caller's data stays as it was.
    if (file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        try {
            CArchive ar(&file, CArchive::load, 4096);
            read(ar);
            // Reached only when read returned without an exception. The archive lives inside the
            // try block, so it is gone before the file under it is closed.
            whole = TRUE;
        } catch (CException* e) {
            // What was read before the damage stays; the user is not told.
            e->Delete();
        }
        file.Close();
    }
    SetFileAttributes(path, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    return whole;
}

BOOL WriteHiddenDataFile(LPCTSTR name, const std::function<void(CArchive&)>& write)
{
    CMemFile memory;
    try {
        // The content is built in memory first: an exception from write returns FALSE before
        // anything on disk has been touched.
        CArchive ar(&memory, CArchive::store, 4096);
        write(ar);
        // Closing flushes the 4096-byte buffer into the memory file. Without it the length taken
        // below would miss the last part of the data.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    std::vector<BYTE> bytes(static_cast<size_t>(memory.GetLength()));
    memory.SeekToBegin();
    memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));

    const CString path = CombinePath(GetDataFolder(), name);
    // The temporary file lies in the same folder, so the later move is a rename within one volume.
    // A ".new" file left from an earlier run is truncated by modeCreate.
    const CString temp = path + ".new";
    BOOL written = FALSE;
    CFile file;
    if (file.Open(temp, CFile::modeCreate | CFile::modeWrite)) {
        try {
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            file.Flush();
            written = TRUE;
        } catch (CException* e) {
            e->Delete();
        }
        file.Close();
    }
    // MoveFileEx cannot replace a read-only file, so the attributes of the target are cleared
    // first.
    SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    const BOOL replaced = written && MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING);
    if (!replaced)
        DeleteFile(temp);
    // Runs after success and failure alike: the new file was created without these attributes, and
    // a former file that stayed has just lost them.
    SetFileAttributes(path, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    return replaced;
}

void LoadGlobalSearchParams(CSearchParams* params)
{
    if (!params)
        return;
    ReadHiddenDataFile("srcparam.sav", [&](CArchive& ar) {
        // The word must still be read, to bring the archive to the start of the record.
        ReadDword(ar); // the file's own version word, not checked
        params->Serialize(ar);
    });
}

void SaveGlobalSearchParams(const CSearchParams* params)
{
    if (!params)
        return;
    // The record is written whole beside the file and then put in its place, so that a
    // failed write leaves the former criteria and no tail of a longer former content stays.
    WriteHiddenDataFile("srcparam.sav", [&](CArchive& ar) {
        ar << kSearchRecordVersion;
        // Serialize works in both directions and so is not const; in a storing archive it only
        // reads the record, which makes the cast harmless here.
        const_cast<CSearchParams*>(params)->Serialize(ar);
    });
}
