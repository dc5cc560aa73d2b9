// platform/ole/drag_drop.h
//
// Data objects and drag and drop between the windows of this process: IDataObject (data in
// global memory blocks by clipboard format), the source's IDropSource, the target's
// IDropTarget registered per window, and DoDragDrop, the modal loop that carries a drag on
// the calling thread. Files another program drops on a window with a registered target come
// to that target as a CF_HDROP data object (see RegisterDragDrop).
#pragma once

#include "platform/ole/com_ptr.h"
#include "platform/ole/stream.h"
#include "platform/ole/unknown.h"
#include "platform/win32/user/user.h"

using CLIPFORMAT = WORD;

// Drop effects; DROPEFFECT_SCROLL is or-ed in by a target while it scrolls.
using DROPEFFECT = DWORD;
using SCODE = LONG;
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

// Key state beside the MK_* mouse bits: Alt held.
#define MK_ALT 0x0020u

#define DRAGDROP_S_DROP (static_cast<HRESULT>(0x00040100))
#define DRAGDROP_S_CANCEL (static_cast<HRESULT>(0x00040101))
#define DRAGDROP_S_USEDEFAULTCURSORS (static_cast<HRESULT>(0x00040102))
#define DRAGDROP_E_NOTREGISTERED (static_cast<HRESULT>(0x80040100u))
#define DRAGDROP_E_ALREADYREGISTERED (static_cast<HRESULT>(0x80040101u))
#define DRAGDROP_E_INVALIDHWND (static_cast<HRESULT>(0x80040102u))
#define DV_E_FORMATETC (static_cast<HRESULT>(0x80040064u))
#define DV_E_TYMED (static_cast<HRESULT>(0x80040069u))
#define DV_E_DVASPECT (static_cast<HRESULT>(0x8004006Bu))
#define OLE_E_ADVISENOTSUPPORTED (static_cast<HRESULT>(0x80040003u))

#define TYMED_NULL 0u
#define TYMED_HGLOBAL 1u
#define TYMED_FILE 2u
#define DVASPECT_CONTENT 1u
#define DATADIR_GET 1u

struct POINTL {
    LONG x;
    LONG y;
};

struct DVTARGETDEVICE;
struct IEnumFORMATETC;
struct IAdviseSink;
struct IEnumSTATDATA;

struct FORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};
using LPFORMATETC = FORMATETC*;

// Global memory travels between data objects; a file name (CoTaskMemAlloc'd) names where an
// image acquisition writes.
struct STGMEDIUM {
    DWORD tymed;
    union {
        HGLOBAL hGlobal;
        IStream* pstm;
        LPOLESTR lpszFileName;
    };
    IUnknown* pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM*;

// Frees what the medium holds (the block, or the stream's reference) and empties it.
void ReleaseStgMedium(LPSTGMEDIUM pmedium);
// A new movable, shareable block with the bytes of hSrc (a global memory block of any format),
// or null when it cannot be had. uiFlags is taken for the allocation flags (0: the default).
HANDLE OleDuplicateData(HANDLE hSrc, CLIPFORMAT cfFormat, UINT uiFlags);

// {0000010E-0000-0000-C000-000000000046}
extern const IID IID_IDataObject;
// {00000121-0000-0000-C000-000000000046}
extern const IID IID_IDropSource;
// {00000122-0000-0000-C000-000000000046}
extern const IID IID_IDropTarget;

struct IDataObject : IUnknown {
    // A copy of the data the caller owns (ReleaseStgMedium).
    STDMETHOD(GetData)(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) PURE;
    STDMETHOD(GetDataHere)(FORMATETC* pformatetc, STGMEDIUM* pmedium) PURE;
    STDMETHOD(QueryGetData)(FORMATETC* pformatetc) PURE;
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) PURE;
    // fRelease: the object takes the medium over; else it keeps a copy.
    STDMETHOD(SetData)(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) PURE;
    STDMETHOD(EnumFormatEtc)(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) PURE;
    STDMETHOD(DAdvise)
    (FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) PURE;
    STDMETHOD(DUnadvise)(DWORD dwConnection) PURE;
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA** ppenumAdvise) PURE;

protected:
    ~IDataObject() = default;
};
using LPDATAOBJECT = IDataObject*;
template <> inline constexpr const IID* kInterfaceId<IDataObject> = &IID_IDataObject;

struct IDropSource : IUnknown {
    // S_OK: go on; DRAGDROP_S_DROP: drop where the pointer is; DRAGDROP_S_CANCEL: stop.
    STDMETHOD(QueryContinueDrag)(BOOL fEscapePressed, DWORD grfKeyState) PURE;
    // The effect the target answers, for the cursor; DRAGDROP_S_USEDEFAULTCURSORS leaves the
    // cursor to the loop.
    STDMETHOD(GiveFeedback)(DWORD dwEffect) PURE;

protected:
    ~IDropSource() = default;
};
using LPDROPSOURCE = IDropSource*;
template <> inline constexpr const IID* kInterfaceId<IDropSource> = &IID_IDropSource;

// Points are screen coordinates; *pdwEffect comes in as the effects the source allows and
// goes out as the one the target would carry out.
struct IDropTarget : IUnknown {
    STDMETHOD(DragEnter)
    (IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
    STDMETHOD(DragOver)(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;
    STDMETHOD(DragLeave)() PURE;
    STDMETHOD(Drop)(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) PURE;

protected:
    ~IDropTarget() = default;
};
using LPDROPTARGET = IDropTarget*;
template <> inline constexpr const IID* kInterfaceId<IDropTarget> = &IID_IDropTarget;

// Makes pDropTarget the window's drop target (holding a reference until RevokeDragDrop).
// E_INVALIDARG for a null target, DRAGDROP_E_INVALIDHWND for a window that is not there,
// DRAGDROP_E_ALREADYREGISTERED when it has one. A window's target is called on the window's
// own thread only: a drag carried by another thread passes over it as over a window without
// one.
HRESULT RegisterDragDrop(HWND hwnd, LPDROPTARGET pDropTarget);
// DRAGDROP_E_NOTREGISTERED when the window has none.
HRESULT RevokeDragDrop(HWND hwnd);

// Carries a drag until the source drops or cancels: the mouse and keys go to the loop, the
// target under the pointer (the nearest window up the parent chain with one) hears
// DragEnter, DragOver and DragLeave, and at the drop Drop. Returns DRAGDROP_S_DROP (with
// *pdwEffect the effect the target carried out, DROPEFFECT_NONE where nobody took the
// data) or DRAGDROP_S_CANCEL (Escape, or the source's answer), E_INVALIDARG for a missing
// argument or no effect allowed.
HRESULT DoDragDrop(
    LPDATAOBJECT pDataObj, LPDROPSOURCE pDropSource, DWORD dwOKEffects, LPDWORD pdwEffect);

namespace glimmora {

// A data object holding global memory blocks by format, filled through SetData; GetData hands
// out copies. Null when out of memory.
ComPtr<IDataObject> CreateDataObject();
// Gives the object the block for the format (the object owns it afterwards, also on failure).
HRESULT SetGlobalData(IDataObject* data, CLIPFORMAT format, HGLOBAL block);
// A copy of the block of the format the caller owns, or null when the object does not offer it.
HGLOBAL GetGlobalDataCopy(IDataObject* data, CLIPFORMAT format);

} // namespace glimmora
