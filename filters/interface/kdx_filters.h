// filters/interface/kdx_filters.h
//
// The contract of the import and export filters: the five interfaces (methods in slot order),
// their identifiers, the four filter classes' identifiers, and the result codes a filter
// leaves in its plResult. The album program includes this header and creates the filters by
// class identifier through the component runtime; libCorvaCnv.so implements them.
//
// Text crosses these interfaces as BSTRs (UTF-16); inside the filters it is UTF-8, the
// system's "ANSI" code page here, so nothing is lost on the way. Lists of category and custom
// field names travel as one BSTR in which every name is followed by ";".
#pragma once

#include "platform/ole/com_ptr.h"
#include "platform/ole/unknown.h"
#include "platform/ole/variant.h"

struct IKdxDataSource;
struct IKdxRecord;

struct IKdxImport : public IUnknown {
    STDMETHOD(OpenDataSource)(HWND hWndParent, IKdxDataSource** ppIDataSource, LONG* plResult) PURE;

protected:
    ~IKdxImport() = default;
};

struct IKdxExport : public IUnknown {
    STDMETHOD(CreateDataSource)
    (HWND hWndParent, IKdxDataSource** ppIDataSource, LONG* plResult) PURE;

protected:
    ~IKdxExport() = default;
};

struct IKdxInfo : public IUnknown {
    STDMETHOD(GetTitleAndComments)(BSTR* pbstrTitle, BSTR* pbstrComments) PURE;

protected:
    ~IKdxInfo() = default;
};

struct IKdxDataSource : public IUnknown {
    STDMETHOD(Start)() PURE;
    STDMETHOD(Stop)() PURE;
    STDMETHOD(Close)() PURE;
    STDMETHOD(WriteCategories)(BSTR bstrCats) PURE;
    STDMETHOD(GetCategories)(BSTR* pbstrCats) PURE;
    STDMETHOD(WriteCustomFields)(BSTR bstrFields) PURE;
    STDMETHOD(GetCustomFields)(BSTR* pbstrFields) PURE;
    STDMETHOD(GetFieldCount)(LONG* plCount) PURE;
    STDMETHOD(GetFieldName)(int iNumber, BSTR* pbstrName) PURE;
    STDMETHOD(GetNextRecord)(IKdxRecord** ppRecord) PURE;
    STDMETHOD(CreateRecord)(IKdxRecord** ppRecord) PURE;
    STDMETHOD(SaveRecord)(IKdxRecord* pRecord, LONG* plResult) PURE;
    STDMETHOD(CreateField)(int iIndex, BSTR bstrName, LONG nCustom) PURE;

protected:
    ~IKdxDataSource() = default;
};

struct IKdxRecord : public IUnknown {
    STDMETHOD(GetFieldValue)(int iNumber, BSTR* pbstrValue) PURE;
    STDMETHOD(SetFieldValue)(int iNumber, BSTR bstrValue) PURE;
    STDMETHOD(GetNextField)(LONG* pposition, int* piNumber, BSTR* pbstrValue) PURE;
    STDMETHOD(ResetPosition)(LONG position) PURE;

protected:
    ~IKdxRecord() = default;
};

// {7B499380-C19E-11D4-B14E-00C095EC553B}
inline constexpr IID IID_IKdxImport
    = { 0x7B499380, 0xC19E, 0x11D4, { 0xB1, 0x4E, 0x00, 0xC0, 0x95, 0xEC, 0x55, 0x3B } };
// {4DBE6000-C6FB-11D4-B14E-00C095EC553B}
inline constexpr IID IID_IKdxExport
    = { 0x4DBE6000, 0xC6FB, 0x11D4, { 0xB1, 0x4E, 0x00, 0xC0, 0x95, 0xEC, 0x55, 0x3B } };
// {E97B1FE0-C6F3-11D4-B14E-00C095EC553B}
inline constexpr IID IID_IKdxInfo
    = { 0xE97B1FE0, 0xC6F3, 0x11D4, { 0xB1, 0x4E, 0x00, 0xC0, 0x95, 0xEC, 0x55, 0x3B } };
// {52B88600-C1F6-11D4-92AA-00104B7A6B3F}
inline constexpr IID IID_IKdxDataSource
    = { 0x52B88600, 0xC1F6, 0x11D4, { 0x92, 0xAA, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0x3F } };
// {7DDE67C0-C265-11D4-B14E-00C095EC553B}
inline constexpr IID IID_IKdxRecord
    = { 0x7DDE67C0, 0xC265, 0x11D4, { 0xB1, 0x4E, 0x00, 0xC0, 0x95, 0xEC, 0x55, 0x3B } };

// {7B499381-C19E-11D4-B14E-00C095EC553B}
inline constexpr CLSID CLSID_KdxImportTxt
    = { 0x7B499381, 0xC19E, 0x11D4, { 0xB1, 0x4E, 0x00, 0xC0, 0x95, 0xEC, 0x55, 0x3B } };
// {4DBE6001-C6FB-11D4-B14E-00C095EC553B}
inline constexpr CLSID CLSID_KdxExportTxt
    = { 0x4DBE6001, 0xC6FB, 0x11D4, { 0xB1, 0x4E, 0x00, 0xC0, 0x95, 0xEC, 0x55, 0x3B } };
// {1AFE1D47-9B50-4920-8299-4F90234729C3}
inline constexpr CLSID CLSID_KdxExportXML
    = { 0x1AFE1D47, 0x9B50, 0x4920, { 0x82, 0x99, 0x4F, 0x90, 0x23, 0x47, 0x29, 0xC3 } };
// {1EB1F679-7041-4370-BD86-150C15D39D26}
inline constexpr CLSID CLSID_KdxImportXML
    = { 0x1EB1F679, 0x7041, 0x4370, { 0xBD, 0x86, 0x15, 0x0C, 0x15, 0xD3, 0x9D, 0x26 } };
// The type library CORVACNVLib: {096395C0-C19B-11D4-B14E-00C095EC553B}
inline constexpr GUID LIBID_CORVACNVLib
    = { 0x096395C0, 0xC19B, 0x11D4, { 0xB1, 0x4E, 0x00, 0xC0, 0x95, 0xEC, 0x55, 0x3B } };

template <> inline constexpr const IID* kInterfaceId<IKdxImport> = &IID_IKdxImport;
template <> inline constexpr const IID* kInterfaceId<IKdxExport> = &IID_IKdxExport;
template <> inline constexpr const IID* kInterfaceId<IKdxInfo> = &IID_IKdxInfo;
template <> inline constexpr const IID* kInterfaceId<IKdxDataSource> = &IID_IKdxDataSource;
template <> inline constexpr const IID* kInterfaceId<IKdxRecord> = &IID_IKdxRecord;

// plResult of OpenDataSource and CreateDataSource; the album program goes on only with 0.
enum : LONG {
    KDX_RESULT_OK = 0, // a data source was returned
    KDX_RESULT_CANCELLED = -1, // the user cancelled the options dialog
    KDX_RESULT_FILE = -2, // the file cannot be opened or created
    KDX_RESULT_SOURCE = -3, // the data source cannot be made (SaveRecord: writing failed)
    KDX_RESULT_FOLDER = -5, // the export folder does not exist and cannot be made
};
