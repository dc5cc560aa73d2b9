// explorer/search_matching.cpp
//
// The tests that decide whether one file or one item record meets the criteria, with the
// preparation a run needs (the words, the EXIF field list, the sample's signatures) and its
// release. Every test but MatchText answers TRUE when its criterion is off.
#include "explorer/search_params.h"

#include "album/field_mask_set.h"
#include "album/item_records.h"
#include "album/keyword_item_index.h"
#include "core/path_functions.h"
#include "core/volume_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_file_descriptor.h"
#include "imagefile/image_loading.h"
#include "imagefile/image_signature.h"
#include "imagefile/metadata/exif_fields.h"

#include <cctype>
#include <cstring>

namespace {

// The keyword index cuts keywords at the same characters, so that a whole word the search
// finds is a word the index keeps.
constexpr const char* kWordSeparators = kKeywordWordSeparators;

BOOL IsSeparator(char c)
{
    return c != '\0' && std::strchr(kWordSeparators, c) != nullptr;
}

// The C library's upper-casing, byte by byte.
void UpperCase(CString& text)
{
    text.MakeUpper();
}

// Calls test on each ';'-separated piece of list; TRUE as soon as one passes.
template <class Test> BOOL AnyPiece(const CString& list, Test test)
{
    int start = 0;
    for (;;) {
        const int end = list.Find(';', start);
        const CString piece = end < 0 ? list.Mid(start) : list.Mid(start, end - start);
        if (test(piece))
            return TRUE;
        if (end < 0)
            return FALSE;
        start = end + 1;
    }
}

char AsciiUpperOf(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The first place of word in text (-1 when none); with fold, text's ASCII letters compare as
// upper case (word is upper case already). An empty word is found at 0, as CString::Find
// finds it.
int FindWord(const CString& text, const CString& word, BOOL fold)
{
    const int n = text.GetLength();
    const int m = word.GetLength();
    if (m == 0)
        return 0;
    const char* t = text.GetString();
    const char* w = word.GetString();
    const char first = w[0];
    for (int i = 0; i + m <= n; ++i) {
        if ((fold ? AsciiUpperOf(t[i]) : t[i]) != first)
            continue;
        int k = 1;
        while (k < m && (fold ? AsciiUpperOf(t[i + k]) : t[i + k]) == w[k])
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

// Calls add with each word of the search text as the mode takes it: the whole text for a
// phrase, else each part between blanks.
template <class Add> void ForEachSearchWord(const CString& text, DWORD mode, Add add)
{
    if (mode == kTextExactPhrase) {
        add(text);
    } else if (mode == kTextAllWords || mode == kTextAnyWord) {
        int start = 0;
        while (start <= text.GetLength()) {
            int end = text.Find(' ', start);
            if (end < 0)
                end = text.GetLength();
            if (end > start)
                add(text.Mid(start, end - start));
            start = end + 1;
        }
    }
}

BOOL MatchWildcardAt(const char* name, const char* pattern)
{
    for (;;) {
        if (pattern[0] == '.' && pattern[1] == '*' && *name == '\0')
            return TRUE;
        if (*pattern == '\0')
            return *name == '\0';
        if (*pattern == '?' || *pattern == '%') {
            if (*name == '\0')
                return FALSE;
        } else if (*pattern == '*') {
            for (const char* at = name;; ++at) {
                if (MatchWildcardAt(at, pattern + 1))
                    return TRUE;
                if (*at == '\0')
                    return FALSE;
            }
        } else if (std::toupper(static_cast<unsigned char>(*pattern))
            != std::toupper(static_cast<unsigned char>(*name))) {
            return FALSE;
        }
        ++pattern;
        ++name;
    }
}

// Seconds since 1970 of a FILETIME (UTC); a CTime made from it compares the same way after
// the local-time round trip.
time_t FileTimeToTime(const FILETIME& ft)
{
    const ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    constexpr ULONGLONG kEpoch = 116444736000000000ULL;
    if (ticks < kEpoch)
        return -static_cast<time_t>((kEpoch - ticks) / 10000000ULL);
    return static_cast<time_t>((ticks - kEpoch) / 10000000ULL);
}

ULONGLONG EntrySize(const WIN32_FIND_DATA& entry)
{
    // Whole 64-bit sizes: a large movie must not match by its size modulo 4 GiB.
    return (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

// The size test; folder entries take the less-than bound of both flags together as strict.
BOOL MatchSizeMode(DWORD mode, ULONGLONG size, DWORD atMost, DWORD atLeast, BOOL strictAtMost)
{
    if (mode == 0)
        return TRUE;
    if (mode & kSizeBetween)
        return atMost <= size && size <= atLeast;
    const BOOL less = (mode & kSizeLess) != 0;
    const BOOL more = (mode & kSizeMore) != 0;
    if (less && more)
        return (strictAtMost ? size < atMost : size <= atMost) && size > atLeast;
    if (less)
        return size <= atMost;
    if (more)
        return size >= atLeast;
    return FALSE;
}

} // namespace

BOOL IsWholeWordAt(const CString& word, const CString& text, int position)
{
    if (position < 0 || position > text.GetLength())
        return FALSE;
    if (position > 0 && !IsSeparator(text[position - 1]))
        return FALSE;
    const int after = position + word.GetLength();
    return after >= text.GetLength() || IsSeparator(text[after]);
}

BOOL MatchWildcard(LPCTSTR name, LPCTSTR pattern)
{
    return MatchWildcardAt(name ? name : "", pattern ? pattern : "");
}

BOOL CDateRange::Match(time_t time) const
{
    if (m_mode == 0)
        return TRUE;
    if (m_mode & kDateBetween)
        return m_before <= time && time <= m_after;
    const BOOL before = (m_mode & kDateBefore) != 0;
    const BOOL after = (m_mode & kDateAfter) != 0;
    if (before && after)
        return time <= m_before && time > m_after;
    if (before)
        return time <= m_before;
    if (after)
        return time >= m_after;
    return FALSE;
}

BOOL CDateRange::MatchFileTime(const FILETIME& ft) const
{
    return Match(FileTimeToTime(ft));
}

void CSearchParams::PrepareText()
{
    if (!m_useText)
        return;
    FreePreparedExif();
    if (m_exifFields) {
        if (m_allExifFields) {
            auto* list = new CDWordArray;
            CMetaTagList fields;
            ListExifFieldGroup(fields, 96);
            for (const MetaFieldRecord& record : fields)
                list->Add(static_cast<DWORD>(MetaFieldIndex(record.id)));
            fields.RemoveAll();
            m_pPreparedExif = list;
        } else {
            m_pPreparedExif = &m_chosenExifFields;
        }
    }
    if (m_notEmpty)
        return;
    auto addWord = [&](CString word) {
        if (!m_caseSensitive)
            UpperCase(word);
        m_preparedWords.Add(word);
    };
    ForEachSearchWord(m_searchText, m_textMode, addWord);
}

BOOL CSearchParams::GetKeywordItemsQuery(KeywordItemsQuery& query) const
{
    query.words.RemoveAll();
    if (!m_useText || m_notEmpty || m_without || m_exifFields || m_textFields != kTextKeywords
        || m_searchText.IsEmpty())
        return FALSE;
    // A whole word found in the keywords is one word between separators, and a part of a
    // word lies inside one: a search word that holds a separator spans words.
    BOOL kept = TRUE;
    ForEachSearchWord(m_searchText, m_textMode, [&](CString word) {
        if (!m_caseSensitive)
            UpperCase(word);
        kept = kept && !word.IsEmpty() && word.FindOneOf(kWordSeparators) < 0;
        query.words.Add(word);
    });
    query.wholeWords = m_textMode != kTextExactPhrase && m_exactWords;
    query.allWords = m_textMode == kTextAllWords;
    return kept && query.words.GetSize() > 0;
}

void CSearchParams::ReleasePrepared()
{
    FreePreparedExif();
    m_preparedWords.RemoveAll();
}

BOOL CSearchParams::MatchWords(const CString& text) const
{
    if (m_notEmpty)
        return !text.IsEmpty();
    // The words were upper-cased as they were prepared; the text is compared as upper case
    // byte by byte where it stands, never copied: a search tests every field of every item.
    const BOOL fold = !m_caseSensitive;
    BOOL result = m_textMode == kTextAllWords;
    for (INT_PTR i = 0; i < m_preparedWords.GetSize(); ++i) {
        const CString& word = m_preparedWords[i];
        const int at = FindWord(text, word, fold);
        switch (m_textMode) {
        case kTextExactPhrase:
            return at >= 0;
        case kTextAllWords:
            if (at < 0 || (m_exactWords && !IsWholeWordAt(word, text, at)))
                return FALSE;
            result = TRUE;
            break;
        case kTextAnyWord:
            if (at >= 0 && (!m_exactWords || IsWholeWordAt(word, text, at)))
                return TRUE;
            break;
        default:
            break;
        }
    }
    return result;
}

BOOL CSearchParams::MatchText(const CBaseItem* item, BOOL albumFields) const
{
    if (!item)
        return FALSE;
    if (!m_notEmpty && m_searchText.IsEmpty())
        return TRUE;
    BOOL tried = FALSE;
    BOOL found = FALSE;
    auto tryField = [&](DWORD bit, const CString& text) {
        if (found || !(m_textFields & bit))
            return;
        tried = TRUE;
        found = MatchWords(text);
    };
    const ItemFieldBlock& fields = item->m_fields;
    if (albumFields) {
        tryField(kTextKeywords, fields.keywords);
        tryField(kTextLabel, fields.thumbLabel);
    }
    tryField(kTextSound, fields.sound);
    // The name and the volume texts are made only when their field is searched.
    if (albumFields && (m_textFields & kTextName))
        tryField(kTextName, GetFileName(item->m_path));
    if (albumFields && (m_textFields & kTextVolumeLabel)) {
        CString label;
        item->GetVolumeLabel(label);
        tryField(kTextVolumeLabel, label);
    }
    if (albumFields && (m_textFields & kTextVolumeId))
        tryField(kTextVolumeId, FormatVolumeSerial(item->GetVolumeSerial()));
    tryField(kTextComments, fields.comments);
    tryField(kTextUrl, fields.url);
    if (!found && (m_textFields & kTextCustom)) {
        tried = TRUE;
        const CStringArray& values = fields.customValues;
        if (m_allCustomFields) {
            for (INT_PTR i = 0; !found && i < values.GetSize(); ++i)
                found = MatchWords(values[i]);
        } else {
            for (INT_PTR i = 0; !found && i < m_chosenCustomFields.GetSize(); ++i) {
                const DWORD index = m_chosenCustomFields[i];
                if (index < static_cast<DWORD>(values.GetSize()))
                    found = MatchWords(values[index]);
            }
        }
    }
    if (!found && m_exifFields) {
        tried = TRUE;
        if (m_pPreparedExif) {
            for (INT_PTR i = 0; !found && i < m_pPreparedExif->GetSize(); ++i) {
                CString text;
                item->GetFieldText(static_cast<int>((*m_pPreparedExif)[i]), text, 0, nullptr);
                if (!text.IsEmpty())
                    found = MatchWords(text);
            }
        }
    }
    if (!tried)
        return FALSE;
    return m_without ? !found : found;
}

BOOL CSearchParams::MatchCategories(const CBaseItem* item) const
{
    if (!m_useCategories)
        return TRUE;
    if (!item || m_preparedCategoryIds.GetSize() == 0)
        return FALSE;
    const CDWordArray& ids = item->m_fields.categoryIds;
    for (INT_PTR i = 0; i < m_preparedCategoryIds.GetSize(); ++i) {
        BOOL has = FALSE;
        for (INT_PTR j = 0; !has && j < ids.GetSize(); ++j)
            has = ids[j] == m_preparedCategoryIds[i];
        if (m_withoutCategories) {
            if (has)
                return FALSE;
        } else if (m_anyCategory) {
            if (has)
                return TRUE;
        } else if (!has) {
            return FALSE;
        }
    }
    return m_withoutCategories || !m_anyCategory;
}

BOOL CSearchParams::MatchFileName(LPCTSTR fileName) const
{
    if (!m_useAttributes || m_namePatterns.IsEmpty())
        return TRUE;
    const CString name = fileName ? fileName : "";
    return AnyPiece(m_namePatterns, [&](const CString& p) { return MatchWildcard(name, p); });
}

BOOL CSearchParams::MatchPathNames(LPCTSTR fullPath) const
{
    if (!m_useAttributes)
        return TRUE;
    const CString path = fullPath ? fullPath : "";
    if (!MatchFileName(GetFileName(path)))
        return FALSE;
    if (m_folderPatterns.IsEmpty())
        return TRUE;
    const CString folder = GetFileFolder(path);
    return AnyPiece(m_folderPatterns, [&](const CString& p) { return MatchWildcard(folder, p); });
}

BOOL CSearchParams::MatchSize(ULONGLONG size) const
{
    return MatchSizeMode(m_sizeMode, size, m_sizeAtMost, m_sizeAtLeast, FALSE);
}

BOOL CSearchParams::MatchFindDataSize(const WIN32_FIND_DATA& entry) const
{
    return MatchSizeMode(m_sizeMode, EntrySize(entry), m_sizeAtMost, m_sizeAtLeast, TRUE);
}

BOOL CSearchParams::MatchFindData(const WIN32_FIND_DATA& entry) const
{
    if (!m_useAttributes)
        return TRUE;
    return m_dateRange.MatchFileTime(entry.ftLastWriteTime) && MatchFindDataSize(entry);
}

BOOL CSearchParams::MatchFileTimeAndSize(const FILETIME& ft, ULONGLONG size) const
{
    if (!m_useAttributes)
        return TRUE;
    return m_dateRange.MatchFileTime(ft) && MatchSize(size);
}

WORD SimilarityDistanceLimit(DWORD similarity)
{
    struct Setting {
        DWORD stored;
        WORD distance;
    };
    static const Setting kSettings[] = {
        { kSimilarityExact, 3 },
        { kSimilarityMuchTheSame, 13 },
        { kSimilarityLooksLike, 26 },
    };
    for (const Setting& setting : kSettings)
        if (setting.stored == similarity)
            return setting.distance;
    return static_cast<WORD>(similarity);
}

BOOL CSearchParams::PrepareSimilarImage()
{
    m_comparisonFlags = m_moreCareful ? 0 : (kSignatureBrightness | kSignatureCrop);
    ReleaseSimilarImage();
    if (m_sampleImage.IsEmpty())
        return FALSE;
    const KitBitmapPtr bitmap
        = LoadImageFilePage(m_sampleImage, static_cast<int>(m_samplePage), nullptr);
    if (!bitmap)
        return FALSE;
    ImageSignature* signature = nullptr;
    if (CreateImageSignature(bitmap.Get(), &signature) == 1 && signature) {
        m_pSampleSignature = signature;
        m_pMirroredSignature = CreateMirroredSignature(signature);
    }
    return m_pSampleSignature != nullptr;
}

void CSearchParams::ReleaseSimilarImage()
{
    if (m_pSampleSignature)
        FreeImageSignature(m_pSampleSignature);
    if (m_pMirroredSignature)
        FreeImageSignature(m_pMirroredSignature);
    m_pSampleSignature = nullptr;
    m_pMirroredSignature = nullptr;
}

BOOL CSearchParams::MatchSimilarImage(LPCTSTR path, CBaseItem* item) const
{
    if (m_sampleImage.IsEmpty() || !m_useLooksLike)
        return TRUE;
    if (!path || !*path || !m_pSampleSignature)
        return FALSE;
    const WORD limit = SimilarityDistanceLimit(m_similarity);
    auto alike = [&](const ImageSignature* page, const ImageSignature* sample) {
        WORD distance = 0xFFFF;
        return sample && CompareImageSignatures(page, sample, &distance, m_comparisonFlags) == 1
            && distance <= limit;
    };
    CImageFileInfo info;
    int pageCount = 1;
    // Every page through one descriptor: the file is decided and opened once.
    ImageFileDescriptor file;
    DescribeImageFile(path, &file);
    for (int page = 0; page < pageCount; ++page) {
        KitBitmapPtr bitmap = page == 0
            ? LoadImageFileEx(file, &info, FALSE, FALSE, nullptr, nullptr, item, FALSE)
            : LoadImageFilePage(file, page + 1, item, &info); // pages count from 1
        if (page == 0)
            pageCount = info.pageCount > 0 ? static_cast<int>(info.pageCount) : 1;
        if (!bitmap)
            continue;
        ImageSignature* signature = nullptr;
        const BOOL made = CreateImageSignature(bitmap.Get(), &signature) == 1 && signature;
        bitmap.Reset(); // the signature is all the comparison needs
        if (!made)
            continue;
        BOOL match = alike(signature, m_pSampleSignature);
        if (!match && m_findFlipped && m_pMirroredSignature)
            match = alike(signature, m_pMirroredSignature);
        FreeImageSignature(signature);
        if (match)
            return TRUE;
    }
    return FALSE;
}
