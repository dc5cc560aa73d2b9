// core/text_template.cpp
//
// The text template engine: expansion, special values and the insert-field menu.
#include "core/text_template.h"

#include "core/display_texts.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "platform/win32/user/user.h"

#include <new>

namespace {

// Pairs one kind bit with the placeholder name users write. GetSpecialFieldName reads the pairs,
// and both building a value list and updating it go through that name.
struct SpecialName {
    DWORD kind;
    const char* name;
};

constexpr SpecialName kSpecialNames[] = {
    { kTemplateTime, "Time" },
    { kTemplateDate, "Date" },
    { kTemplateLongDate, "Long date" },
    { kTemplatePageNumber, "Page number" },
    { kTemplateAlbumName, "Album name" },
    { kTemplateImageIndex, "Image index" },
    { kTemplateTotalPages, "Total pages" },
    { kTemplateTotalImages, "Total images" },
    { kTemplateImagePage, "Image page" },
    { kTemplateTotalImagePages, "Total image pages" },
};

// LookUp cuts off five characters, so the length of this prefix and the 5s there must change
// together.
constexpr const char* kExifPrefix = "Exif ";
// Number of entries in one menu column before AddMenuItem starts the next.
constexpr UINT kMenuColumnBreak = 30;

// The first pair whose name matches wins. On a miss value is left untouched, and a pair with an
// empty value still counts as found, which Expand treats differently from a miss.
BOOL FindSpecialValue(const TemplateValueList* values, const CString& name, CString& value)
{
    if (!values)
        return FALSE;
    for (INT_PTR i = 0; i < values->GetSize(); ++i) {
        const auto* pair = static_cast<const TemplateValue*>((*values)[i]);
        if (pair && pair->name.CompareNoCase(name) == 0) {
            value = pair->value;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL LookUp(int use, const ITemplateFieldSource* fields, const TemplateValueList* values,
    const CString& name, CString& value)
{
    // The prefix is compared with its case: "Exif Make" asks for "Make" and goes no further, while
    // "exif Make" falls through to the ordinary lookups below.
    if (name.Left(5) == kExifPrefix)
        return fields && fields->GetExifFieldText(name.Mid(5), value);
    // The caller's values come before the document's fields, so a special value hides a document
    // field of the same name.
    if (FindSpecialValue(values, name, value))
        return TRUE;
    if (!fields)
        return FALSE;
    if (fields->GetDocumentFieldText(use, name, value))
        return TRUE;
    if (fields->IsParkingDocument() && fields->GetItemCustomFieldText(name, value))
        return TRUE;
    if (name == LoadResString(60019)) {
        value = fields->GetItemFileTitle();
        return TRUE;
    }
    return FALSE;
}

FILETIME Now()
{
    // GetSystemTime gives UTC, which is why AddSpecialTemplateFields passes FTT_LOCAL when it
    // formats the result.
    SYSTEMTIME st;
    GetSystemTime(&st);
    FILETIME ft {};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

// Appends one entry and advances both counters. The command id is also the entry's index in texts,
// which is how ShowFieldMenu gets from the chosen command back to its placeholder.
void AddMenuItem(HMENU menu, UINT& id, UINT& inGroup, const CString& text, CStringArray& texts)
{
    UINT flags = MF_STRING;
    // With 30 entries to a column, the 31st (inGroup 30) opens a new one; the test for 0 keeps a
    // group's first entry from doing so.
    if (inGroup > 0 && inGroup % kMenuColumnBreak == 0)
        flags |= MF_MENUBARBREAK;
    AppendMenu(menu, flags, id, text);
    texts.SetAtGrow(id, text);
    ++id;
    ++inGroup;
}

} // namespace

// --- The engine ---------------------------------------------------------------------------------

HRESULT CTextTemplateEngine::Create(ITextTemplate** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CTextTemplateEngine;
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateTextTemplateEngine(ITextTemplate** out)
{
    return CTextTemplateEngine::Create(out);
}

HRESULT CTextTemplateEngine::SetText(LPCTSTR text)
{
    m_text = text ? text : "";
    return S_OK;
}

HRESULT CTextTemplateEngine::GetText(CString* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = m_text;
    return S_OK;
}

HRESULT CTextTemplateEngine::Expand(int use, const ITemplateFieldSource* fields,
    const TemplateValueList* values, LPCTSTR templ, CString* out)
{
    if (!templ || !out)
        return E_INVALIDARG;
    // Work starts from what the caller already has in out, so repeated calls build up one text.
    CString result = *out;
    CString name;
    BOOL inside = FALSE;
    for (const char* p = templ; *p; ++p) {
        const char c = *p;
        if (!inside) {
            if (c == '<') {
                inside = TRUE;
                name.Empty();
            } else {
                result += c;
            }
            continue;
        }
        // For "a<b<Name>" the first bracket and "b" go back into the result as plain text, and the
        // second bracket starts a fresh name.
        if (c == '<') {
            // Not a placeholder after all: the text so far stays as it was written.
            result += '<';
            result += name;
            name.Empty();
            continue;
        }
        if (c != '>') {
            name += c;
            continue;
        }
        inside = FALSE;
        CString value;
        // A name that is not found adds nothing and skips the line handling below, so its line
        // break stays; only a field that was found but is empty can remove one.
        if (!LookUp(use, fields, values, name, value))
            continue;
        if (value.IsEmpty() && !result.IsEmpty() && result[result.GetLength() - 1] == '\n') {
            // An empty value alone on the last line, or on a line ended by CR LF, leaves no
            // empty line behind.
            const char next = p[1];
            const char second = next ? p[2] : '\0';
            if (next == '\0' || second == '\n' || second == '\0') {
                // Removes the break before the empty field. "Title\r\n<Date>\r\nEnd" with an empty
                // date is cut back to "Title", and the template's next CR LF then leads on to
                // "End".
                int cut = result.GetLength() - 1;
                if (cut > 0 && result[cut - 1] == '\r')
                    --cut;
                result = result.Left(cut);
            }
        }
        result += value;
    }
    // Trims both ends of the whole text, including whatever out held before the call.
    result.Trim(" \n\r");
    *out = result;
    return S_OK;
}

HRESULT CTextTemplateEngine::ShowFieldMenu(HWND edit, int x, int y, const CStringArray* fieldNames,
    BOOL withExif, const TemplateValueList* values)
{
    if (!edit)
        return E_INVALIDARG;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return E_FAIL;
    CStringArray texts;
    // Ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when the user dismisses
    // the menu. Slot 0 of texts therefore stays empty.
    UINT id = 1;
    UINT inGroup = 0;
    if (values) {
        for (INT_PTR i = 0; i < values->GetSize(); ++i) {
            const auto* pair = static_cast<const TemplateValue*>((*values)[i]);
            if (pair && !pair->name.IsEmpty())
                AddMenuItem(menu, id, inGroup, "<" + pair->name + ">", texts);
        }
    }
    if (fieldNames && fieldNames->GetSize() > 0) {
        // The separator is added only when the values above produced an entry.
        if (id > 1)
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        // The column count starts again for the document fields, while the ids run on so that
        // texts keeps one index per entry.
        inGroup = 0;
        for (INT_PTR i = 0; i < fieldNames->GetSize(); ++i)
            AddMenuItem(menu, id, inGroup, "<" + (*fieldNames)[i] + ">", texts);
    }
    (void)withExif; // the EXIF names come with fieldNames from the document side
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command to the owner
    // window.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_VCENTERALIGN, x, y, 0, GetParent(edit), nullptr));
    // The menu can go now because texts holds its own copies of the entries.
    DestroyMenu(menu);
    if (chosen > 0 && chosen < static_cast<UINT>(texts.GetSize())) {
        CString text = texts[chosen];
        if (text.GetLength() > 256)
            text = text.Left(256);
        SendMessage(
            edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
    }
    // Focus returns to the edit even when nothing was chosen.
    SetFocus(edit);
    return S_OK;
}

// --- Special values -----------------------------------------------------------------------------

CString GetSpecialFieldName(DWORD kind)
{
    // The whole value is compared, not single bits, so a combination such as 3 (time and date)
    // matches no entry and gives "".
    for (const SpecialName& s : kSpecialNames)
        if (s.kind == kind)
            return s.name;
    return CString();
}

void AddSpecialTemplateFields(
    TemplateValueList& values, DWORD kinds, BOOL withCurrentTime, BOOL albumNameAllowed)
{
    static constexpr DWORD kOrder[] = { kTemplateDate, kTemplateLongDate, kTemplateTime,
        kTemplatePageNumber, kTemplateAlbumName, kTemplateImageIndex, kTemplateTotalPages,
        kTemplateTotalImages, kTemplateImagePage, kTemplateTotalImagePages };
    // Read once, so that date and time in one list describe the same moment even around midnight.
    const FILETIME now = Now();
    for (DWORD kind : kOrder) {
        if (!(kinds & kind))
            continue;
        if (kind == kTemplateAlbumName && !albumNameAllowed)
            continue;
        // The list stores bare pointers, so the pair lives until FreeTemplateValues deletes it.
        auto* pair = new TemplateValue { GetSpecialFieldName(kind), CString() };
        // Counters and the album name start out empty here; SetTemplateValue fills them in later.
        if (withCurrentTime) {
            if (kind == kTemplateTime)
                pair->value = FormatFileTimeText(now, FTT_TIME | FTT_LOCAL);
            else if (kind == kTemplateDate)
                pair->value = FormatFileTimeText(now, FTT_DATE | FTT_LOCAL);
            else if (kind == kTemplateLongDate)
                pair->value = FormatFileTimeText(now, FTT_DATE | FTT_LONGDATE | FTT_LOCAL);
        }
        values.Add(pair);
    }
}

// Replaces the value of the pair carrying the kind's name, or appends a new pair when the list has
// none. A null value is stored as "".
void SetTemplateValue(TemplateValueList& values, DWORD kind, LPCTSTR value)
{
    const CString name = GetSpecialFieldName(kind);
    for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        auto* pair = static_cast<TemplateValue*>(values[i]);
        if (pair && pair->name.CompareNoCase(name) == 0) {
            pair->value = value ? value : "";
            return;
        }
    }
    values.Add(new TemplateValue { name, value ? value : "" });
}

void FreeTemplateValues(TemplateValueList& values)
{
    // The cast matters: deleting through the list's untyped pointer would not run the CString
    // destructors.
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        delete static_cast<TemplateValue*>(values[i]);
    // Drops the deleted pointers, so the list can be filled again.
    values.RemoveAll();
}

// ---- CFileTemplateFields ----------------------------------------------------------------------

BOOL CFileTemplateFields::GetDocumentFieldText(int, LPCTSTR name, CString& value) const
{
    // The use is ignored, and names match in any case here. Any other name returns FALSE, which
    // lets the engine go on to the file title.
    if (CString(name).CompareNoCase("Name") == 0) {
        value = GetFileName(m_path);
        return TRUE;
    }
    if (CString(name).CompareNoCase("Folder name") == 0) {
        value = GetFileFolder(m_path);
        return TRUE;
    }
    return FALSE;
}

CString CFileTemplateFields::GetItemFileTitle() const
{
    return GetFileName(m_path, TRUE);
}
