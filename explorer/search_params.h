// explorer/search_params.h
//
// CSearchParams: the one record that describes a search (where to look, which text in which
// fields, which categories, file names, folders, dates and sizes, and which sample picture the
// found images must look like), with its date range CDateRange, its stored form (the album's
// "SEARCH" stream, the saved searches, "srcparam.sav") and the tests that decide whether a
// file or an item meets it (search_matching.cpp).
//
// Stored form (archive encodings; every number little-endian):
//   CDateRange   version 0x10009, mode, before, after (32-bit time_t each);
//                >= 0x10002 before-has-time, after-has-time
//   text part    album paths, custom field names (string arrays), version 0x10009, text
//                fields, reserved A, search text, reserved B, case sensitive, all custom
//                fields; > 0x10004 EXIF fields, all EXIF fields, chosen EXIF fields;
//                > 0x10005 use text (0x10005 itself: use text = 1); > 0x10007 text mode,
//                without, exact words, not empty, use attributes, use looks like, use
//                categories, any category, without categories, category names, found flag,
//                folder patterns
//   whole record the text part, then version 0x10009, the date range, folders, sample image,
//                name patterns, similarity, size mode, size at most, size at least, search
//                folders, search albums, more careful, find flipped; > 0x10002 sample page
// Loading sets only what the stored version holds; a version above 0x10009 reads as 0x10009.
#pragma once

#include "album/stored_blob.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/afx/object.h"
#include "platform/win32/kernel/kernel.h"

#include <ctime>

class CArchive;
class CBaseItem;
struct ImageSignature;
struct KeywordItemsQuery;

inline constexpr DWORD kSearchRecordVersion = 0x10009;

// Date range modes: flags 1 (before) and 2 (after), or the value 4 (between).
inline constexpr DWORD kDateBefore = 1;
inline constexpr DWORD kDateAfter = 2;
inline constexpr DWORD kDateBetween = 4;

// Size modes, the same way: 1 less than, 2 more than, 4 between.
inline constexpr DWORD kSizeLess = 1;
inline constexpr DWORD kSizeMore = 2;
inline constexpr DWORD kSizeBetween = 4;

// The looks-like settings as the record keeps them: the slider's "Exact", "Much the same" and
// "Looks like" (its positions 0 to 2).
inline constexpr DWORD kSimilarityExact = 3;
inline constexpr DWORD kSimilarityMuchTheSame = 26;
inline constexpr DWORD kSimilarityLooksLike = 51;
// The largest signature distance a setting accepts as looking alike. The distance is the root
// mean square difference of the two pictures' 32 x 32 grids of luminance (0..255), at which
// the same scene resized, recompressed, a quarter brighter or cropped stays within about 20,
// while pictures of other scenes mostly lie 30 and more apart (at the stored 51 a plain
// gradient passed for a photograph). So "Looks like" accepts 26 and "Much the same" 13;
// "Exact" keeps its 3, and any other stored value is its own largest distance. The stored
// values stay as they were, so saved searches keep their setting.
WORD SimilarityDistanceLimit(DWORD similarity);

// Text field bits.
inline constexpr DWORD kTextKeywords = 0x001;
inline constexpr DWORD kTextComments = 0x002;
inline constexpr DWORD kTextCustom = 0x004;
inline constexpr DWORD kTextUrl = 0x008;
inline constexpr DWORD kTextSound = 0x010;
inline constexpr DWORD kTextLabel = 0x020;
inline constexpr DWORD kTextName = 0x040;
inline constexpr DWORD kTextVolumeLabel = 0x080;
inline constexpr DWORD kTextVolumeId = 0x100;

// Text modes.
inline constexpr DWORD kTextExactPhrase = 0;
inline constexpr DWORD kTextAllWords = 1;
inline constexpr DWORD kTextAnyWord = 2;

class CDateRange {
public:
    explicit CDateRange(LPCTSTR sectionName = nullptr);

    void Reset();
    BOOL IsSet() const { return m_mode != 0; }
    BOOL IsBetween() const { return (m_mode & kDateBetween) != 0; }
    BOOL Match(time_t time) const;
    // A file time (UTC) against the range.
    BOOL MatchFileTime(const FILETIME& ft) const;
    void Store(CArchive& ar) const;
    void Load(CArchive& ar);

    CString m_sectionName; // never stored
    DWORD m_mode = 0;
    time_t m_before = 0; // stored as a 32-bit time_t
    time_t m_after = 0;
    DWORD m_beforeHasTime = 0;
    DWORD m_afterHasTime = 1;
};

class CSearchParams : public CObject, public IOlderFormReader {
public:
    CSearchParams();
    ~CSearchParams() override;
    CSearchParams(const CSearchParams&) = delete;
    CSearchParams& operator=(const CSearchParams&) = delete;

    void Reset(BOOL albumContext);
    void Copy(const CSearchParams& other);
    BOOL HasCriteria() const;
    BOOL IsActive() const { return HasCriteria() || m_found != 0; }

    void SerializeTextPart(CArchive& ar);
    void Serialize(CArchive& ar) override; // the whole record
    // The album's "SEARCH" stream of 0x10007 and older holds the text part alone.
    void SerializeOlderForm(CArchive& ar, DWORD version) override;

    // --- Matching (search_matching.cpp) ------------------------------------------------------
    void PrepareText();
    void ReleasePrepared();
    // The text test as a query of an album's keyword-to-items index: FALSE when the test is
    // not one the index answers exactly (other fields, "without", "not empty", EXIF values,
    // a word holding a word separator), and the album's items are all tested.
    BOOL GetKeywordItemsQuery(KeywordItemsQuery& query) const;
    BOOL PrepareSimilarImage();
    void ReleaseSimilarImage();
    // albumFields: the item comes from an album or mosaic whose own fields are kept.
    BOOL MatchText(const CBaseItem* item, BOOL albumFields) const;
    BOOL MatchWords(const CString& text) const;
    BOOL MatchCategories(const CBaseItem* item) const;
    BOOL MatchFileName(LPCTSTR fileName) const;
    BOOL MatchPathNames(LPCTSTR fullPath) const;
    BOOL MatchFindData(const WIN32_FIND_DATA& entry) const;
    BOOL MatchFindDataSize(const WIN32_FIND_DATA& entry) const;
    BOOL MatchFileTimeAndSize(const FILETIME& ft, ULONGLONG size) const;
    BOOL MatchSize(ULONGLONG size) const;
    BOOL MatchSimilarImage(LPCTSTR path, CBaseItem* item) const;

    CStringArray m_albumPaths;
    CStringArray m_customFieldNames;
    CString m_folders;
    CString m_sampleImage;
    DWORD m_similarity = 1; // a setting above, or a largest distance of its own
    CDateRange m_dateRange { "GlobalSearch" };
    CString m_namePatterns = "*.*";
    CString m_folderPatterns;
    DWORD m_sizeMode = 0;
    DWORD m_sizeAtMost = 1024;
    DWORD m_sizeAtLeast = 1024;
    DWORD m_searchFolders = 0;
    DWORD m_searchAlbums = 0;
    DWORD m_includeSubfolders = 1; // not stored
    DWORD m_allCustomFields = 0;
    DWORD m_textFields = 0;
    DWORD m_reservedA = 0;
    DWORD m_reservedB = 1;
    DWORD m_caseSensitive = 0;
    DWORD m_moreCareful = 0;
    DWORD m_findFlipped = 1;
    DWORD m_samplePage = 1;
    DWORD m_textMode = 0;
    DWORD m_without = 0;
    DWORD m_exactWords = 1;
    DWORD m_notEmpty = 0;
    CString m_searchText;
    DWORD m_customChoiceMade = 0;
    CDWordArray m_chosenCustomFields;
    DWORD m_exifFields = 0;
    CDWordArray m_chosenExifFields;
    DWORD m_allExifFields = 0;
    CDWordArray* m_pPreparedExif = nullptr; // m_chosenExifFields itself, or owned
    DWORD m_useText = 0;
    DWORD m_useAttributes = 1;
    DWORD m_useLooksLike = 0;
    DWORD m_useCategories = 0;
    DWORD m_found = 0;
    CStringArray m_preparedWords;
    CMapStringToPtr* m_pCategoryMap = nullptr; // lent unless m_ownsCategoryMap
    CDWordArray m_preparedCategoryIds;
    CStringArray m_categoryNames;
    DWORD m_ownsCategoryMap = 0;
    DWORD m_anyCategory = 0;
    DWORD m_withoutCategories = 0;
    void* m_pKeywordSource = nullptr; // the document keeping this record; never owned
    ImageSignature* m_pSampleSignature = nullptr; // owned
    ImageSignature* m_pMirroredSignature = nullptr; // owned
    DWORD m_comparisonFlags = 0;

private:
    void FreePreparedExif();
};

// TRUE when the occurrence of word at position stands whole: the text ends or one of
// " ,.!?;:" stands on each side.
BOOL IsWholeWordAt(const CString& word, const CString& text, int position);
// Case-insensitive wildcard test: '*' any run, '?' and '%' one character; a name without an
// extension matches a pattern ending in ".*".
BOOL MatchWildcard(LPCTSTR name, LPCTSTR pattern);

// "srcparam.sav" in the Data folder: DWORD 0x10009 and the whole record. Neither reports
// anything; a damaged file leaves what was read before the damage.
void LoadGlobalSearchParams(CSearchParams* params);
void SaveGlobalSearchParams(const CSearchParams* params);
