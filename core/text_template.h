// core/text_template.h
//
// Text templates: user text with placeholders in angle brackets ("<Name>", "<Exif Make>",
// "<Date>") expanded for one item of a document. The engine (CTextTemplateEngine behind
// ITextTemplate) parses the template and looks each placeholder up, in order: the caller's
// special values (date, time, counters; names ignore case), then the document's fields for
// the item (reached through ITemplateFieldSource, which the document side implements), then
// "Name without Extension"; a name beginning "Exif " is looked up only among the EXIF
// fields. A placeholder that is not found, or is empty, expands to nothing.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ole/guid.h"
#include "platform/win32/kernel/counted.h"
#include "platform/win32/kernel/kernel.h"

// Special field kinds (bits).
inline constexpr DWORD kTemplateTime = 1;
inline constexpr DWORD kTemplateDate = 2;
inline constexpr DWORD kTemplateLongDate = 4;
inline constexpr DWORD kTemplatePageNumber = 8;
inline constexpr DWORD kTemplateAlbumName = 16;
inline constexpr DWORD kTemplateImageIndex = 32;
inline constexpr DWORD kTemplateTotalPages = 64;
inline constexpr DWORD kTemplateTotalImages = 128;
inline constexpr DWORD kTemplateImagePage = 256;
inline constexpr DWORD kTemplateTotalImagePages = 512;

struct TemplateValue {
    CString name;
    CString value;
};
// Pointers to heap TemplateValue pairs; FreeTemplateValues deletes them.
using TemplateValueList = CPtrArray;

// The document and item a template is expanded for.
class ITemplateFieldSource {
public:
    // A field the document's field masks enable for the use, matched exactly by name: its
    // display text for the item ("Name" gives the file name with its extension).
    virtual BOOL GetDocumentFieldText(int use, LPCTSTR name, CString& value) const = 0;
    // A document that gathers items of several albums.
    virtual BOOL IsParkingDocument() const = 0;
    // One of the item's own custom fields by name (parking documents).
    virtual BOOL GetItemCustomFieldText(LPCTSTR name, CString& value) const = 0;
    virtual CString GetItemFileTitle() const = 0; // the file name without its extension
    // An EXIF field by name (any case); the item's metadata are read first when they were
    // not yet.
    virtual BOOL GetExifFieldText(LPCTSTR exifName, CString& value) const = 0;

protected:
    ~ITemplateFieldSource() = default;
};

// The fields of a picture known only by its file: "Name" (with its extension) and "Folder
// name"; the engine derives "Name without Extension" from the title. Captions of pages made
// from files (contact sheets, galleries) describe their pictures through it.
class CFileTemplateFields : public ITemplateFieldSource {
public:
    explicit CFileTemplateFields(LPCTSTR path)
        : m_path(path)
    {
    }
    BOOL GetDocumentFieldText(int use, LPCTSTR name, CString& value) const override;
    BOOL IsParkingDocument() const override { return FALSE; }
    BOOL GetItemCustomFieldText(LPCTSTR, CString&) const override { return FALSE; }
    CString GetItemFileTitle() const override;
    BOOL GetExifFieldText(LPCTSTR, CString&) const override { return FALSE; }

private:
    CString m_path;
};

class ITextTemplate {
public:
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT SetText(LPCTSTR text) = 0;
    virtual HRESULT GetText(CString* out) = 0;
    // The insert-field menu at a screen point: the chosen placeholder replaces the edit's
    // selection. fields may be null (then only the values are offered).
    virtual HRESULT ShowFieldMenu(HWND edit, int x, int y, const CStringArray* fieldNames,
        BOOL withExif, const TemplateValueList* values)
        = 0;
    // Appends the expansion of templ to out; fields null: special values only.
    virtual HRESULT Expand(int use, const ITemplateFieldSource* fields,
        const TemplateValueList* values, LPCTSTR templ, CString* out)
        = 0;

protected:
    virtual ~ITextTemplate() = default;
};

// Counted by CCounted, which answers ITextTemplate's AddRef and Release.
class CTextTemplateEngine : public CCounted<CTextTemplateEngine, ITextTemplate> {
public:
    static HRESULT Create(ITextTemplate** out);

    HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    HRESULT SetText(LPCTSTR text) override;
    HRESULT GetText(CString* out) override;
    HRESULT ShowFieldMenu(HWND edit, int x, int y, const CStringArray* fieldNames, BOOL withExif,
        const TemplateValueList* values) override;
    HRESULT Expand(int use, const ITemplateFieldSource* fields, const TemplateValueList* values,
        LPCTSTR templ, CString* out) override;

private:
    CString m_text;
};

HRESULT CreateTextTemplateEngine(ITextTemplate** out);

// The name of one special kind bit; "" for anything else.
CString GetSpecialFieldName(DWORD kind);
// Appends one pair per requested kind in the order Date, Long date, Time, Page number,
// Album name (only when allowed), Image index, Total pages, Total images, Image page, Total
// image pages; the date and time values are filled only with withCurrentTime.
void AddSpecialTemplateFields(
    TemplateValueList& values, DWORD kinds, BOOL withCurrentTime, BOOL albumNameAllowed);
void SetTemplateValue(TemplateValueList& values, DWORD kind, LPCTSTR value);
void FreeTemplateValues(TemplateValueList& values);
