// platform/wia/wia.h
//
// Windows Image Acquisition for digital cameras, over libgphoto2: the device manager with its
// camera chooser, the item tree of a camera (folders, pictures, movies, sounds), item
// properties read as PROPVARIANTs, transfer of an item into a file, and deleting an item.
//
// Cameras are what gphoto2 detects, plus folders that stand for a memory card: every folder
// named in GLIMMORA_CAMERA_FOLDERS (separated by ':') is gphoto2's "Directory Browse" camera
// on the port "disk:<folder>". A device ID is "<model>|<port>".
//
// Items are plain reference-counted objects with no thread affinity; each camera has one
// lock that every gphoto2 call on it takes, so items may be used from any thread.
#pragma once

#include "platform/ole/drag_drop.h"
#include "platform/ole/guid.h"
#include "platform/ole/unknown.h"
#include "platform/ole/variant.h"
#include "platform/win32/kernel/kernel.h"

// --- Results of the published interface -------------------------------------------------------
#define WIA_ERROR_GENERAL_ERROR (static_cast<HRESULT>(0x80210001u))
#define WIA_ERROR_OFFLINE (static_cast<HRESULT>(0x80210005u))
#define WIA_ERROR_BUSY (static_cast<HRESULT>(0x80210006u))
#define WIA_ERROR_USER_INTERVENTION (static_cast<HRESULT>(0x80210008u))
#define WIA_ERROR_ITEM_DELETED (static_cast<HRESULT>(0x80210009u))
#define WIA_ERROR_DEVICE_COMMUNICATION (static_cast<HRESULT>(0x8021000Au))
#define WIA_ERROR_INVALID_COMMAND (static_cast<HRESULT>(0x8021000Bu))
#define WIA_ERROR_INCORRECT_HARDWARE_SETTING (static_cast<HRESULT>(0x8021000Cu))
#define WIA_ERROR_EXCEPTION_IN_DRIVER (static_cast<HRESULT>(0x8021000Eu))
#define WIA_ERROR_INVALID_DRIVER_RESPONSE (static_cast<HRESULT>(0x8021000Fu))
#define WIA_S_NO_DEVICE_AVAILABLE (static_cast<HRESULT>(0x80210015u))

// --- Item types -------------------------------------------------------------------------------
constexpr LONG WiaItemTypeImage = 0x00000001;
constexpr LONG WiaItemTypeFile = 0x00000002;
constexpr LONG WiaItemTypeFolder = 0x00000004;
constexpr LONG WiaItemTypeRoot = 0x00000008;
constexpr LONG WiaItemTypeAudio = 0x00000020;
constexpr LONG WiaItemTypeDevice = 0x00000040;
constexpr LONG WiaItemTypeHasAttachments = 0x00008000;
constexpr LONG WiaItemTypeVideo = 0x00010000;

// --- Property identifiers ---------------------------------------------------------------------
using PROPID = ULONG;
constexpr PROPID WIA_DIP_DEV_ID = 2;
constexpr PROPID WIA_DIP_DEV_NAME = 7;
constexpr PROPID WIA_IPA_ITEM_NAME = 4098;
constexpr PROPID WIA_IPA_FULL_ITEM_NAME = 4099;
constexpr PROPID WIA_IPA_ITEM_TIME = 4100;
constexpr PROPID WIA_IPA_ACCESS_RIGHTS = 4102;
constexpr PROPID WIA_IPA_FORMAT = 4106;
constexpr PROPID WIA_IPA_ITEM_SIZE = 4116;
constexpr PROPID WIA_IPA_FILENAME_EXTENSION = 4123;
constexpr PROPID WIA_IPC_THUMBNAIL = 5122;
constexpr PROPID WIA_IPC_THUMB_WIDTH = 5123;
constexpr PROPID WIA_IPC_THUMB_HEIGHT = 5124;

constexpr LONG WIA_ITEM_READ = 0x1;
constexpr LONG WIA_ITEM_WRITE = 0x2;
constexpr LONG WIA_ITEM_CAN_BE_DELETED = 0x80;

constexpr LONG StiDeviceTypeDigitalCamera = 2;
constexpr LONG WIA_SELECT_DEVICE_NODEFAULT = 0x1; // show the chooser even for one camera

// The status message of BandedDataCallback (lPercentComplete is the file's percent).
constexpr LONG IT_MSG_STATUS = 3;

// {9821A8AB-3A7E-4215-94E0-D27A460C03B2}: camera raw (CIFF) pictures.
extern const GUID WiaImgFmt_CIFF;
extern const GUID WiaImgFmt_JPEG; // {B96B3CAE-0728-11D3-9D7B-0000F81EF32E}
extern const GUID WiaImgFmt_UNDEFINED; // {B96B3CA9-0728-11D3-9D7B-0000F81EF32E}

// --- Property values --------------------------------------------------------------------------
constexpr VARTYPE VT_CLSID = 72;

constexpr ULONG PRSPEC_PROPID = 1;

struct PROPSPEC {
    ULONG ulKind; // PRSPEC_PROPID
    PROPID propid;
};

// The values the camera items give: VT_I4, VT_BSTR, VT_CLSID, VT_VECTOR | VT_UI1 (bytes) and
// VT_VECTOR | VT_UI2 (a SYSTEMTIME as eight words). Clear with PropVariantClear.
struct PROPVARIANT {
    VARTYPE vt;
    union {
        LONG lVal;
        BSTR bstrVal;
        GUID* puuid; // CoTaskMemAlloc'd
        struct {
            ULONG cElems;
            BYTE* pElems; // CoTaskMemAlloc'd
        } caub;
        struct {
            ULONG cElems;
            USHORT* pElems;
        } caui;
    };
};
HRESULT PropVariantClear(PROPVARIANT* value);

// --- Interfaces -------------------------------------------------------------------------------
struct IWiaItem;

struct IEnumWiaItem : IUnknown {
    STDMETHOD(Next)(ULONG celt, IWiaItem** items, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
};

struct IWiaItem : IUnknown {
    STDMETHOD(GetItemType)(LONG* type) PURE;
    STDMETHOD(EnumChildItems)(IEnumWiaItem** items) PURE;
    // Removes the item from the camera; flags 0.
    STDMETHOD(DeleteItem)(LONG flags) PURE;
    STDMETHOD(GetRootItem)(IWiaItem** root) PURE;
};

struct IWiaPropertyStorage : IUnknown {
    // One value per property asked for; a property the item does not have is VT_EMPTY (S_FALSE when none
    // of them exists).
    STDMETHOD(ReadMultiple)(ULONG count, const PROPSPEC* specs, PROPVARIANT* values) PURE;
};

struct IWiaDataCallback : IUnknown {
    STDMETHOD(BandedDataCallback)
    (LONG message, LONG status, LONG percentComplete, LONG offset, LONG length, LONG reserved,
        LONG bufferLength, BYTE* buffer) PURE;
};

struct IWiaDataTransfer : IUnknown {
    // medium->tymed TYMED_FILE with lpszFileName: the item's bytes into that file, written
    // beside it and renamed over it when whole. The callback may be null.
    STDMETHOD(idtGetData)(STGMEDIUM* medium, IWiaDataCallback* callback) PURE;
};

struct IWiaDevMgr : IUnknown {
    // The camera chooser (a list of the cameras); without WIA_SELECT_DEVICE_NODEFAULT a single
    // camera is taken without showing it. S_FALSE when the person cancelled,
    // WIA_S_NO_DEVICE_AVAILABLE when there is no camera.
    STDMETHOD(SelectDeviceDlg)
    (HWND parent, LONG deviceType, LONG flags, BSTR* deviceId, IWiaItem** root) PURE;
    STDMETHOD(CreateDevice)(BSTR deviceId, IWiaItem** root) PURE;
};

extern const IID IID_IWiaDevMgr;
extern const IID IID_IWiaItem;
extern const IID IID_IEnumWiaItem;
extern const IID IID_IWiaPropertyStorage;
extern const IID IID_IWiaDataTransfer;
extern const IID IID_IWiaDataCallback;

// The device manager (what CoCreateInstance(CLSID_WiaDevMgr) gives on Windows).
HRESULT CreateWiaDevMgr(IWiaDevMgr** manager);

// The camera chooser's list box (its OK is IDOK).
constexpr int WIA_DEVICE_LIST = 1000;
