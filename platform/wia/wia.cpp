// platform/wia/wia.cpp
//
// The WIA camera interfaces over libgphoto2. A camera is opened once per root item and shared
// by its items (one reference each); the item tree is read lazily, folder by folder, when
// children are enumerated. Thumbnails are the camera's previews when it has them, else the
// picture itself scaled down with the imaging kit.
#include "platform/wia/wia.h"
#include "platform/wia/gphoto2_imports.h"

#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/ref_counted.h"
#include "platform/ole/task_memory.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/leak_check.h"
#include "platform/win32/user/user.h"

#include <gphoto2/gphoto2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Presents cameras that libgphoto2 finds as WIA devices and items. The device manager detects
// cameras or parses a device id, and both ways lead to OpenRoot, which opens a Camera and wraps it
// in a root item. Items share that Camera through a shared_ptr, so it closes when the last of them
// is released, and they take its lock around their gphoto2 calls. EnumerateChildren turns one
// folder into child items, while file contents, thumbnails and properties are fetched when asked
// for. Strings and arrays in returned properties belong to the caller, who frees them with
// PropVariantClear.
const IID IID_IWiaDevMgr
    = { 0x5EB2502A, 0x8CF1, 0x11D1, { 0xBF, 0x92, 0x00, 0x60, 0x08, 0x1E, 0xD8, 0x11 } };
const IID IID_IWiaItem
    = { 0x4DB1AD10, 0x3391, 0x11D2, { 0x9A, 0x33, 0x00, 0xC0, 0x4F, 0xA3, 0x61, 0x45 } };
const IID IID_IEnumWiaItem
    = { 0x5E8383FC, 0x3391, 0x11D2, { 0x9A, 0x33, 0x00, 0xC0, 0x4F, 0xA3, 0x61, 0x45 } };
const IID IID_IWiaPropertyStorage
    = { 0x98B5E8A0, 0x29CC, 0x491A, { 0xAA, 0xC0, 0xE6, 0xDB, 0x4F, 0xDC, 0xCE, 0xB6 } };
const IID IID_IWiaDataTransfer
    = { 0xA6CEF998, 0xA5B0, 0x11D2, { 0xA0, 0x8F, 0x00, 0xC0, 0x4F, 0x72, 0xDC, 0x3C } };
const IID IID_IWiaDataCallback
    = { 0xA558A866, 0xA5B0, 0x11D2, { 0xA0, 0x8F, 0x00, 0xC0, 0x4F, 0x72, 0xDC, 0x3C } };
// This and the two formats below are the answers ReadOne gives for WIA_IPA_FORMAT, chosen by file
// extension.
const GUID WiaImgFmt_CIFF
    = { 0x9821A8AB, 0x3A7E, 0x4215, { 0x94, 0xE0, 0xD2, 0x7A, 0x46, 0x0C, 0x03, 0xB2 } };
const GUID WiaImgFmt_JPEG
    = { 0xB96B3CAE, 0x0728, 0x11D3, { 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E } };
const GUID WiaImgFmt_UNDEFINED
    = { 0xB96B3CA9, 0x0728, 0x11D3, { 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E } };

HRESULT PropVariantClear(PROPVARIANT* value)
{
    if (!value)
        return E_POINTER;
    // Frees by type what ReadOne allocates: strings with SysFreeString, the GUID and the arrays
    // with CoTaskMemFree. Types that hold a plain value, such as VT_I4, own nothing. A new
    // allocated type in ReadOne needs its branch here, or it leaks.
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    else if (value->vt == VT_CLSID)
        CoTaskMemFree(value->puuid);
    else if (value->vt == (VT_VECTOR | VT_UI1))
        CoTaskMemFree(value->caub.pElems);
    else if (value->vt == (VT_VECTOR | VT_UI2))
        CoTaskMemFree(value->caui.pElems);
    // Zero is VT_EMPTY, so clearing the same value again frees nothing twice.
    std::memset(value, 0, sizeof *value);
    return S_OK;
}

namespace {

// The longest side of a thumbnail in pixels; the other side follows from the picture's
// proportions.
constexpr int kThumbSide = 160;

// gphoto2 loads its camera and port drivers as modules and unloads them again; what a driver
// allocates for its tables is lost with it, in a form the leak checker of sanitizer builds
// reports as leaks of an unknown module. Allocations made while gphoto2 loads drivers are
// left out of the check.
using DriverLoading = glimmora::LeakCheckPause;

// The camera drivers' abilities, read once: every read loads every driver, which is slow.
CameraAbilitiesList* Abilities()
{
    static std::mutex lock;
    // Lives as long as the process and is shared: callers borrow the pointer and must not free it.
    static CameraAbilitiesList* list = nullptr;
    std::lock_guard guard(lock);
    // A failed attempt leaves list null, so the next call tries again. Both libraries are tested
    // before the first gphoto2 function is called.
    if (!list && glimmora::wia::Gphoto2Library().Available()
        && glimmora::wia::Gphoto2PortLibrary().Available()) {
        DriverLoading loading;
        GPContext* context = gp_context_new();
        // If loading fails after the list was created, the list is freed and reset, so callers see
        // either a loaded list or null.
        if (gp_abilities_list_new(&list) == GP_OK
            && gp_abilities_list_load(list, context) < GP_OK) {
            gp_abilities_list_free(list);
            list = nullptr;
        }
        gp_context_unref(context);
    }
    return list;
}

// --- Cameras ---------------------------------------------------------------------------------

struct CameraInfo {
    std::string model;
    std::string port;
    // The device id given out by SelectDeviceDlg, such as "Directory Browse|disk:/photos".
    // CreateDevice splits it at the first bar, so the order of the parts and the separator must
    // stay the same in both places.
    std::string Id() const { return model + "|" + port; }
};

std::vector<CameraInfo> DetectCameras()
{
    std::vector<CameraInfo> cameras;
    // Folders named in this variable, separated by colons, are offered as cameras alongside the
    // attached ones, and come first in the list.
    if (const char* folders = getenv("GLIMMORA_CAMERA_FOLDERS")) {
        std::string list = folders;
        size_t start = 0;
        while (start <= list.size()) {
            // min turns "no further colon" into the end of the text. For "/a:/b" the pieces are 0
            // to 2 and 3 to 5, then start becomes 6 and the loop ends; a trailing colon yields an
            // empty piece, which is skipped below.
            const size_t end = std::min(list.find(':', start), list.size());
            const std::string folder = list.substr(start, end - start);
            struct stat st { };
            // Entries that are not existing directories are dropped without an error. The model
            // name given here is the one Camera::Open looks up among the drivers' abilities.
            if (!folder.empty() && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                cameras.push_back({ "Directory Browse", "disk:" + folder });
            start = end + 1;
        }
    }
    // The attached cameras among the drivers' abilities read once (gphoto2's own autodetect
    // reads them all again on every call); "usb:" alone names no camera.
    CameraAbilitiesList* abilities = Abilities();
    // Without the library or its drivers there is no detection, and the result holds just the
    // folders from the variable.
    if (!abilities)
        return cameras;
    DriverLoading loading;
    GPContext* context = gp_context_new();
    GPPortInfoList* ports = nullptr;
    CameraList* list = nullptr;
    // Each step runs only if the one before succeeded, and the pointers start null, so the
    // clean-up below frees exactly what was created. Loading is compared with >= because a
    // positive result is a success too.
    if (gp_port_info_list_new(&ports) == GP_OK && gp_port_info_list_load(ports) >= GP_OK
        && gp_list_new(&list) == GP_OK) {
        if (gp_abilities_list_detect(abilities, ports, list, context) >= GP_OK)
            for (int i = 0; i < gp_list_count(list); ++i) {
                const char* model = nullptr;
                const char* port = nullptr;
                gp_list_get_name(list, i, &model);
                gp_list_get_value(list, i, &port);
                // Ports starting with "disk:" are left out, so folders come from the variable
                // alone and are not listed twice.
                if (model && port && std::strcmp(port, "usb:") != 0
                    && std::strncmp(port, "disk:", 5) != 0)
                    cameras.push_back({ model, port });
            }
    }
    if (list)
        gp_list_free(list);
    if (ports)
        gp_port_info_list_free(ports);
    gp_context_unref(context);
    return cameras;
}

// Translates a gphoto2 result into the WIA error a caller can act on: busy, deleted, offline and
// so on.
HRESULT ResultOf(int gp)
{
    switch (gp) {
    case GP_OK:
        return S_OK;
    case GP_ERROR_NO_MEMORY:
        return E_OUTOFMEMORY;
    case GP_ERROR_NOT_SUPPORTED:
        return WIA_ERROR_INVALID_COMMAND;
    case GP_ERROR_CAMERA_BUSY:
    case GP_ERROR_IO_USB_CLAIM:
        return WIA_ERROR_BUSY;
    case GP_ERROR_FILE_NOT_FOUND:
    case GP_ERROR_DIRECTORY_NOT_FOUND:
        return WIA_ERROR_ITEM_DELETED;
    case GP_ERROR_MODEL_NOT_FOUND:
    case GP_ERROR_IO_USB_FIND:
        return WIA_ERROR_OFFLINE;
    default:
        // gphoto2 errors are negative, so the range runs downward from GP_ERROR_IO to
        // GP_ERROR_IO_USB_CLAIM. It catches the remaining port errors, such as GP_ERROR_TIMEOUT;
        // the two USB errors with a case of their own never get here.
        return gp <= GP_ERROR_IO && gp >= GP_ERROR_IO_USB_CLAIM ? WIA_ERROR_DEVICE_COMMUNICATION
                                                                : WIA_ERROR_GENERAL_ERROR;
    }
}

// An open camera shared by the items of one device.
class Camera {
public:
    // Runs when the last item lets go of the camera. The order is fixed: exit needs both the
    // camera and the context, so the context goes last. Either may be null if Open stopped early.
    ~Camera()
    {
        DriverLoading unloading;
        if (m_camera) {
            gp_camera_exit(m_camera, m_context);
            gp_camera_unref(m_camera);
        }
        if (m_context)
            gp_context_unref(m_context);
    }

    // Meant to be called once on a new Camera, since it sets m_context and m_camera without
    // releasing earlier ones. After a failure the object is good only for being destroyed.
    HRESULT Open(const CameraInfo& info)
    {
        m_info = info;
        CameraAbilitiesList* abilities = Abilities();
        if (!abilities)
            return WIA_ERROR_GENERAL_ERROR;
        // Kept for the later calls on this camera; the destructor releases it, also when Open
        // fails further down.
        m_context = gp_context_new();
        // A negative index means that no driver knows the model, which is reported as offline.
        const int model = gp_abilities_list_lookup_model(abilities, info.model.c_str());
        if (model < 0)
            return WIA_ERROR_OFFLINE;
        DriverLoading loading;
        GPPortInfoList* ports = nullptr;
        int r = gp_port_info_list_new(&ports);
        if (r == GP_OK)
            r = gp_port_info_list_load(ports);
        if (r >= GP_OK) {
            const int port = gp_port_info_list_lookup_path(ports, info.port.c_str());
            CameraAbilities a {};
            GPPortInfo portInfo {};
            // The port must still be in the list, so a camera unplugged since its id was made ends
            // in the else branch, and ResultOf turns that into WIA_ERROR_OFFLINE.
            if (port >= 0 && gp_abilities_list_get_abilities(abilities, model, &a) == GP_OK
                && gp_port_info_list_get_info(ports, port, &portInfo) == GP_OK
                && gp_camera_new(&m_camera) == GP_OK) {
                // The driver and the port have to be set before gp_camera_init, which connects
                // using them.
                gp_camera_set_abilities(m_camera, a);
                gp_camera_set_port_info(m_camera, portInfo);
                r = gp_camera_init(m_camera, m_context);
            } else {
                r = GP_ERROR_MODEL_NOT_FOUND;
            }
        }
        if (ports)
            gp_port_info_list_free(ports);
        // A camera that failed to initialise is released here and set to null, so the destructor
        // does not call gp_camera_exit on it.
        if (r < GP_OK && m_camera) {
            gp_camera_unref(m_camera);
            m_camera = nullptr;
        }
        return r < GP_OK ? ResultOf(r) : S_OK;
    }

    const CameraInfo& Info() const { return m_info; }
    // Items of one camera may be used from several threads, so hold this around each gphoto2 call
    // on Handle(). It is not recursive: a method that takes it, such as ReadFile, must not be
    // called with it held.
    std::mutex& Lock() { return m_lock; }
    ::Camera* Handle() const { return m_camera; }
    GPContext* Context() const { return m_context; }

    // A name of the camera for people: the model, and for a folder its path.
    std::string DisplayName() const
    {
        // rfind with position 0 tests for a prefix. The port "disk:/photos" gives "Directory
        // Browse (/photos)".
        if (m_info.port.rfind("disk:", 0) == 0)
            return m_info.model + " (" + m_info.port.substr(5) + ")";
        return m_info.model;
    }

private:
    CameraInfo m_info;
    std::mutex m_lock;
    ::Camera* m_camera = nullptr;
    GPContext* m_context = nullptr;
};

std::string Join(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash: "/" and "DCIM" give "/DCIM", while "/DCIM" and "100" give
    // "/DCIM/100".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of UTF-8 names can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Either the camera's MIME type or the extension is enough, tested as image, then video, then
// audio. The extensions help with files whose type the camera does not report; what matches
// nothing is a plain file.
LONG TypeOfFile(const std::string& mime, const std::string& name)
{
    // Without a dot find_last_of gives npos, and npos + 1 is 0, so the whole name is taken as the
    // extension.
    const std::string extension = Lower(name.substr(name.find_last_of('.') + 1));
    if (mime.rfind("image/", 0) == 0 || extension == "crw" || extension == "nef"
        || extension == "cr2" || extension == "heic" || extension == "heif" || extension == "avif")
        return WiaItemTypeImage | WiaItemTypeFile;
    if (mime.rfind("video/", 0) == 0 || extension == "avi" || extension == "mov"
        || extension == "mpg" || extension == "mp4")
        return WiaItemTypeVideo | WiaItemTypeFile;
    if (mime.rfind("audio/", 0) == 0 || extension == "wav")
        return WiaItemTypeAudio | WiaItemTypeFile;
    return WiaItemTypeFile;
}

// The length is passed along, so the text is not cut at an embedded null. The caller owns the
// result and frees it with SysFreeString.
BSTR BstrOf(const std::string& text)
{
    const std::u16string wide = glimmora::os::WideFromUtf8(text);
    return SysAllocStringLen(
        reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
}

// --- Items -----------------------------------------------------------------------------------

class CWiaItem;
// Declared ahead because CWiaItem calls it and it creates CWiaItem objects in turn.
HRESULT EnumerateChildren(
    const std::shared_ptr<Camera>& camera, const std::string& folder, IEnumWiaItem** out);

class CWiaItem final : public CRefCounted<Implements<IWiaItem, IID_IWiaItem>,
                           Implements<IWiaPropertyStorage, IID_IWiaPropertyStorage>,
                           Implements<IWiaDataTransfer, IID_IWiaDataTransfer>> {
public:
    // folder is the gphoto2 folder of a file, or the folder itself; name empty for folders.
    CWiaItem(std::shared_ptr<Camera> camera, std::string folder, std::string name, LONG type,
        CameraFileInfo info)
        : m_camera(std::move(camera))
        , m_folder(std::move(folder))
        , m_name(std::move(name))
        , m_type(type)
        , m_info(info)
    {
    }

    STDMETHODIMP GetItemType(LONG* type) override
    {
        if (!type)
            return E_POINTER;
        *type = m_type;
        return S_OK;
    }

    STDMETHODIMP EnumChildItems(IEnumWiaItem** items) override
    {
        if (!items)
            return E_POINTER;
        // Files have no children; folders and the root are read from the camera anew on each call.
        if (!(m_type & (WiaItemTypeFolder | WiaItemTypeRoot)))
            return E_INVALIDARG;
        return EnumerateChildren(m_camera, m_folder, items);
    }

    STDMETHODIMP DeleteItem(LONG) override
    {
        // An empty name marks a folder or the root, which cannot be deleted through this
        // interface.
        if (m_name.empty())
            return WIA_ERROR_INVALID_COMMAND;
        std::lock_guard lock(m_camera->Lock());
        const int r = gp_camera_file_delete(
            m_camera->Handle(), m_folder.c_str(), m_name.c_str(), m_camera->Context());
        return r < GP_OK ? ResultOf(r) : S_OK;
    }

    STDMETHODIMP GetRootItem(IWiaItem** root) override
    {
        // Makes a new root object over the same open camera instead of keeping a pointer to the
        // first one, so items need no link to their parent. Two calls return different objects.
        if (!root)
            return E_POINTER;
        *root = new CWiaItem(m_camera, "/", "",
            WiaItemTypeFolder | WiaItemTypeRoot | WiaItemTypeDevice, CameraFileInfo {});
        return S_OK;
    }

    // Fills one value per requested property, in the same order. A property that is unknown or
    // that the item lacks is left as VT_EMPTY and is not an error.
    STDMETHODIMP ReadMultiple(ULONG count, const PROPSPEC* specs, PROPVARIANT* values) override
    {
        if (count && (!specs || !values))
            return E_POINTER;
        bool any = false;
        for (ULONG i = 0; i < count; ++i) {
            // Zeroing makes the value VT_EMPTY before ReadOne runs, so it can be cleared whatever
            // happens next.
            std::memset(&values[i], 0, sizeof values[i]);
            if (specs[i].ulKind != PRSPEC_PROPID)
                continue;
            const HRESULT hr = ReadOne(specs[i].propid, values[i]);
            if (FAILED(hr)) {
                // Clears the values filled so far, including the current one, so that a failed
                // call leaves the caller nothing to free.
                for (ULONG j = 0; j <= i; ++j)
                    PropVariantClear(&values[j]);
                return hr;
            }
            any = any || values[i].vt != VT_EMPTY;
        }
        // S_FALSE tells the caller that none of the requested properties had a value; asking for
        // none at all is S_OK.
        return any || count == 0 ? S_OK : S_FALSE;
    }

    STDMETHODIMP idtGetData(STGMEDIUM* medium, IWiaDataCallback* callback) override
    {
        // The one supported transfer is into a file whose name the caller supplies in the medium.
        if (!medium || medium->tymed != TYMED_FILE || !medium->lpszFileName)
            return E_INVALIDARG;
        if (m_name.empty())
            return WIA_ERROR_INVALID_COMMAND;
        const std::string target
            = glimmora::os::Utf8FromWide(reinterpret_cast<const char16_t*>(medium->lpszFileName));
        if (callback)
            callback->BandedDataCallback(IT_MSG_STATUS, 0, 0, 0, 0, 0, 0, nullptr);
        std::vector<char> bytes;
        // The whole file is read into memory first, and the camera's lock is released again before
        // anything is written to disk. The progress reports are therefore coarse: 0 at the start,
        // 50 after the read, 100 when the file is in place.
        HRESULT hr = ReadFile(GP_FILE_TYPE_NORMAL, bytes);
        if (FAILED(hr))
            return hr;
        if (callback)
            callback->BandedDataCallback(IT_MSG_STATUS, 0, 50, 0, 0, 0, 0, nullptr);
        // Written beside the target and renamed over it, so that a failure never leaves a
        // partial file under the target's name.
        const std::string partial = target + ".part";
        FILE* file = std::fopen(partial.c_str(), "wb");
        if (!file)
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose writes out what is still buffered, so a full disk may show up only here; without
        // this test a truncated file could be renamed over the target.
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed || std::rename(partial.c_str(), target.c_str()) != 0) {
            std::remove(partial.c_str());
            return HRESULT_FROM_WIN32(ERROR_CANNOT_MAKE);
        }
        if (callback)
            callback->BandedDataCallback(IT_MSG_STATUS, 0, 100, 0, 0, 0, 0, nullptr);
        return S_OK;
    }

private:
    // Fetches one form of the file, the original or the camera's preview, and takes the camera's
    // lock itself. On failure bytes keeps what it held before.
    HRESULT ReadFile(CameraFileType kind, std::vector<char>& bytes)
    {
        std::lock_guard lock(m_camera->Lock());
        CameraFile* file = nullptr;
        int r = gp_file_new(&file);
        if (r < GP_OK)
            return ResultOf(r);
        r = gp_camera_file_get(
            m_camera->Handle(), m_folder.c_str(), m_name.c_str(), kind, file, m_camera->Context());
        const char* data = nullptr;
        unsigned long size = 0;
        if (r >= GP_OK)
            r = gp_file_get_data_and_size(file, &data, &size);
        // data points into the CameraFile, so the bytes are copied before gp_file_unref releases
        // it.
        if (r >= GP_OK)
            bytes.assign(data, data + size);
        gp_file_unref(file);
        return r < GP_OK ? ResultOf(r) : S_OK;
    }

    // The thumbnail as rows of 24-bit BGR pixels, top row first, each padded to 4 bytes.
    bool MakeThumbnail()
    {
        // Held while ReadFile takes the camera's lock, so the order is thumbnail lock first,
        // camera lock second; taking them the other way round elsewhere could deadlock.
        std::lock_guard lock(m_thumbLock);
        if (m_thumbTried)
            return !m_thumb.empty();
        // Set before anything can fail, so a picture that cannot be read is not fetched from the
        // camera again for each thumbnail property.
        m_thumbTried = true;
        if (!(m_type & WiaItemTypeImage))
            return false;
        std::vector<char> bytes;
        KitBitmap bitmap {};
        bool loaded = false;
        // The preview comes first because it is small; the full picture is fetched only if the
        // preview is missing, empty or cannot be decoded.
        for (CameraFileType kind : { GP_FILE_TYPE_PREVIEW, GP_FILE_TYPE_NORMAL }) {
            bytes.clear();
            if (FAILED(ReadFile(kind, bytes)) || bytes.empty())
                continue;
            if (KitLoadMemory(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &bitmap,
                    24, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr)
                == KIT_SUCCESS) {
                loaded = true;
                break;
            }
        }
        if (!loaded)
            return false;
        // The cap of 1.0 keeps small pictures from being enlarged. A picture of 640 by 480 gets
        // the scale 0.25 and becomes 160 by 120.
        const double scale = std::min(
            1.0, std::min(double(kThumbSide) / bitmap.Width, double(kThumbSide) / bitmap.Height));
        // At least one pixel: 2000 by 10 scales by 0.08, which would leave a height of 0.
        const LONG width = std::max<LONG>(1, static_cast<LONG>(bitmap.Width * scale));
        const LONG height = std::max<LONG>(1, static_cast<LONG>(bitmap.Height * scale));
        if (KitSizeBitmap(&bitmap, width, height, KIT_SIZE_RESAMPLE) != KIT_SUCCESS) {
            KitFreeBitmap(&bitmap);
            return false;
        }
        // Rounds a row up to a multiple of 4 bytes: a width of 50 needs 150 bytes and gets 152, a
        // width of 160 needs 480 and stays there.
        const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
        m_thumb.assign(stride * static_cast<size_t>(height), 0);
        for (LONG y = 0; y < height; ++y)
            KitGetBitmapRow(&bitmap, m_thumb.data() + stride * y, y, stride);
        m_thumbWidth = width;
        m_thumbHeight = height;
        KitFreeBitmap(&bitmap);
        return true;
    }

    // Sets vt only when there is a value to give and its memory has been allocated. An absent
    // property leaves value untouched with S_OK, so the caller must pass it in zeroed; the only
    // failure is running out of memory.
    HRESULT ReadOne(PROPID id, PROPVARIANT& value)
    {
        // "img_0001.jpg" gives "img_0001"; with no dot, npos as the length keeps the whole name.
        const std::string stem = m_name.substr(0, m_name.find_last_of('.'));
        const size_t dot = m_name.find_last_of('.');
        switch (id) {
        case WIA_DIP_DEV_ID:
            value.vt = VT_BSTR;
            value.bstrVal = BstrOf(m_camera->Info().Id());
            break;
        case WIA_DIP_DEV_NAME:
            value.vt = VT_BSTR;
            value.bstrVal = BstrOf(m_camera->DisplayName());
            break;
        case WIA_IPA_ITEM_NAME:
            value.vt = VT_BSTR;
            value.bstrVal = BstrOf(m_name.empty() ? m_folder : stem);
            break;
        case WIA_IPA_FULL_ITEM_NAME:
            value.vt = VT_BSTR;
            value.bstrVal = BstrOf(m_name.empty() ? m_folder : Join(m_folder, m_name));
            break;
        case WIA_IPA_FILENAME_EXTENSION:
            if (m_name.empty() || dot == std::string::npos)
                break;
            value.vt = VT_BSTR;
            value.bstrVal = BstrOf(m_name.substr(dot + 1));
            break;
        case WIA_IPA_ITEM_TIME: {
            // The camera did not report a time, so the property stays empty instead of showing
            // 1970.
            if (!(m_info.file.fields & GP_FILE_INFO_MTIME))
                break;
            const time_t seconds = m_info.file.mtime;
            struct tm utc { };
            gmtime_r(&seconds, &utc);
            auto* words = static_cast<USHORT*>(CoTaskMemAlloc(8 * sizeof(USHORT)));
            if (!words)
                return E_OUTOFMEMORY;
            // The eight words follow the layout of SYSTEMTIME, with the weekday before the day. tm
            // counts years from 1900 and months from 0, hence the additions: second 0 becomes
            // 1970, 1, 4, 1, 0, 0, 0, 0, a Thursday.
            const USHORT time[8] = { USHORT(utc.tm_year + 1900), USHORT(utc.tm_mon + 1),
                USHORT(utc.tm_wday), USHORT(utc.tm_mday), USHORT(utc.tm_hour), USHORT(utc.tm_min),
                USHORT(utc.tm_sec), 0 };
            std::memcpy(words, time, sizeof time);
            value.vt = VT_VECTOR | VT_UI2;
            value.caui.cElems = 8;
            value.caui.pElems = words;
            break;
        }
        case WIA_IPA_ACCESS_RIGHTS: {
            LONG rights = WIA_ITEM_READ;
            const bool known = m_info.file.fields & GP_FILE_INFO_PERMISSIONS;
            // When the camera does not report permissions, the file is taken to be deletable, and
            // DeleteItem finds out from the camera itself.
            if (!known || (m_info.file.permissions & GP_FILE_PERM_DELETE))
                rights |= WIA_ITEM_CAN_BE_DELETED;
            value.vt = VT_I4;
            value.lVal = rights;
            break;
        }
        case WIA_IPA_ITEM_SIZE:
            value.vt = VT_I4;
            // VT_I4 is signed and has 32 bits, so a file of 3 GB is reported as 0x7FFFFFFF; an
            // unknown size is reported as 0.
            value.lVal = (m_info.file.fields & GP_FILE_INFO_SIZE)
                ? static_cast<LONG>(std::min<uint64_t>(m_info.file.size, 0x7FFFFFFF))
                : 0;
            break;
        case WIA_IPA_FORMAT: {
            if (m_name.empty())
                break;
            const std::string extension
                = Lower(dot == std::string::npos ? "" : m_name.substr(dot + 1));
            auto* guid = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
            if (!guid)
                return E_OUTOFMEMORY;
            *guid = extension == "crw"                        ? WiaImgFmt_CIFF
                : (extension == "jpg" || extension == "jpeg") ? WiaImgFmt_JPEG
                                                              : WiaImgFmt_UNDEFINED;
            value.vt = VT_CLSID;
            value.puuid = guid;
            break;
        }
        case WIA_IPC_THUMB_WIDTH:
        case WIA_IPC_THUMB_HEIGHT:
            value.vt = VT_I4;
            // Asking for a size already makes the thumbnail, which may mean a transfer from the
            // camera; later requests use the kept result. Both sides are 0 when there is none.
            value.lVal
                = MakeThumbnail() ? (id == WIA_IPC_THUMB_WIDTH ? m_thumbWidth : m_thumbHeight) : 0;
            break;
        case WIA_IPC_THUMBNAIL: {
            if (!MakeThumbnail())
                break;
            // The caller gets its own copy, since m_thumb stays with the item for later requests.
            auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(m_thumb.size()));
            if (!bytes)
                return E_OUTOFMEMORY;
            std::memcpy(bytes, m_thumb.data(), m_thumb.size());
            value.vt = VT_VECTOR | VT_UI1;
            value.caub.cElems = static_cast<ULONG>(m_thumb.size());
            value.caub.pElems = bytes;
            break;
        }
        default:
            break;
        }
        return S_OK;
    }

    // Keeps the camera open for as long as this item lives, even after the root item has been
    // released.
    std::shared_ptr<Camera> m_camera;
    std::string m_folder;
    std::string m_name;
    LONG m_type;
    CameraFileInfo m_info;
    std::mutex m_thumbLock; // the thumbnail is made once, whichever thread asks first
    bool m_thumbTried = false;
    // Empty means that there is no thumbnail, or none yet; m_thumbTried tells the two apart.
    std::vector<BYTE> m_thumb;
    LONG m_thumbWidth = 0;
    LONG m_thumbHeight = 0;
};

// A fixed list of children taken when the folder was read, with a position in it. Changes on the
// camera afterwards do not show here, and the list keeps a reference to each item until it is
// released.
class CEnumWiaItem final : public CRefCounted<Implements<IEnumWiaItem, IID_IEnumWiaItem>> {
public:
    void Add(ComPtr<IWiaItem> item) { m_items.push_back(std::move(item)); }

    STDMETHODIMP Next(ULONG celt, IWiaItem** items, ULONG* fetched) override
    {
        if (!items)
            return E_POINTER;
        ULONG n = 0;
        // CopyTo gives the caller a reference of its own, so items outlive the enumerator. With 3
        // children, asking for 2 twice yields 2 with S_OK, then 1 with S_FALSE.
        for (; n < celt && m_at < m_items.size(); ++n, ++m_at)
            m_items[m_at].CopyTo(&items[n]);
        if (fetched)
            *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override
    {
        m_at = std::min(m_items.size(), m_at + celt);
        return m_at < m_items.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override
    {
        m_at = 0;
        return S_OK;
    }

private:
    std::vector<ComPtr<IWiaItem>> m_items;
    size_t m_at = 0;
};

// Reads one folder in two phases: names and file details are collected under the camera's lock,
// then the items are built without it. An error while listing returns no enumerator at all rather
// than a partial one.
HRESULT EnumerateChildren(
    const std::shared_ptr<Camera>& camera, const std::string& folder, IEnumWiaItem** out)
{
    *out = nullptr;
    std::vector<std::string> folders, files;
    std::vector<CameraFileInfo> infos;
    {
        std::lock_guard lock(camera->Lock());
        CameraList* list = nullptr;
        int r = gp_list_new(&list);
        if (r < GP_OK)
            return ResultOf(r);
        r = gp_camera_folder_list_folders(
            camera->Handle(), folder.c_str(), list, camera->Context());
        // Testing r in the condition skips the loop when the listing failed; the same holds for
        // the files below.
        for (int i = 0; r >= GP_OK && i < gp_list_count(list); ++i) {
            const char* name = nullptr;
            gp_list_get_name(list, i, &name);
            if (name)
                folders.emplace_back(name);
        }
        // The list is used again for the files, so the folder names must be taken out first.
        gp_list_reset(list);
        if (r >= GP_OK)
            r = gp_camera_folder_list_files(
                camera->Handle(), folder.c_str(), list, camera->Context());
        for (int i = 0; r >= GP_OK && i < gp_list_count(list); ++i) {
            const char* name = nullptr;
            gp_list_get_name(list, i, &name);
            if (!name)
                continue;
            // Starts zeroed, so details the camera does not supply read as absent, and the file is
            // listed even if this call fails.
            CameraFileInfo info {};
            gp_camera_file_get_info(
                camera->Handle(), folder.c_str(), name, &info, camera->Context());
            // files and infos grow together, so the same index in both belongs to one file; a name
            // that is null is skipped before either changes.
            files.emplace_back(name);
            infos.push_back(info);
        }
        gp_list_free(list);
        if (r < GP_OK)
            return ResultOf(r);
    }
    // Adopt takes over the reference that new created, so early exits release the object without
    // an explicit call.
    auto children = ComPtr<CEnumWiaItem>::Adopt(new CEnumWiaItem);
    for (const std::string& name : folders)
        children->Add(ComPtr<IWiaItem>::Adopt(
            new CWiaItem(camera, Join(folder, name), "", WiaItemTypeFolder, {})));
    for (size_t i = 0; i < files.size(); ++i) {
        // The MIME type counts only if the camera marked it as valid; otherwise the extension
        // alone decides.
        LONG type = TypeOfFile(
            infos[i].file.fields & GP_FILE_INFO_TYPE ? infos[i].file.type : "", files[i]);
        // A camera's sound for img_NNNN.* is snd_NNNN.wav beside it.
        const std::string& name = files[i];
        if ((type & WiaItemTypeImage) && Lower(name).rfind("img_", 0) == 0) {
            // For "IMG_0042.JPG" the dot is at 8, so 4 characters from position 4 give "0042" and
            // the name sought is "snd_0042.wav". Both sides are lowered, so case does not matter.
            // The image only gains a flag; the sound remains an item of its own.
            const std::string sound
                = Lower("snd_" + name.substr(4, name.find_last_of('.') - 4) + ".wav");
            for (const std::string& other : files)
                if (Lower(other) == sound)
                    type |= WiaItemTypeHasAttachments;
        }
        children->Add(ComPtr<IWiaItem>::Adopt(new CWiaItem(camera, folder, name, type, infos[i])));
    }
    *out = children.Detach();
    return S_OK;
}

// --- The device manager ----------------------------------------------------------------------

struct Chooser {
    std::vector<CameraInfo> cameras;
    // Index into cameras; -1 until a row is confirmed, which SelectDeviceDlg treats as no choice.
    int chosen = -1;
};

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* chooser = reinterpret_cast<Chooser*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // The Chooser belongs to SelectDeviceDlg and outlives the modal dialog; its pointer is
        // stored here for the messages that follow.
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        chooser = reinterpret_cast<Chooser*>(lParam);
        HWND list = GetDlgItem(dialog, WIA_DEVICE_LIST);
        // Rows are added in the order of the vector and the list box is not sorted, so a row
        // number is also an index into cameras. Adding LBS_SORT to the template would break this.
        for (const CameraInfo& camera : chooser->cameras) {
            const std::string text = camera.port.rfind("disk:", 0) == 0
                ? camera.model + " (" + camera.port.substr(5) + ")"
                : camera.model + " (" + camera.port + ")";
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        SendMessage(list, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        // A double click on a camera counts as OK.
        if (LOWORD(wParam) == IDOK
            || (LOWORD(wParam) == WIA_DEVICE_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
            const LRESULT row = SendDlgItemMessage(dialog, WIA_DEVICE_LIST, LB_GETCURSEL, 0, 0);
            // Nothing is selected, so the dialog stays open.
            if (row < 0)
                return TRUE;
            chooser->chosen = static_cast<int>(row);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// Opens the camera and hands the caller a root item with one reference. If opening fails, the
// local shared_ptr is the sole owner and the Camera is destroyed on return.
HRESULT OpenRoot(const CameraInfo& info, IWiaItem** root)
{
    auto camera = std::make_shared<Camera>();
    const HRESULT hr = camera->Open(info);
    if (FAILED(hr))
        return hr;
    *root = new CWiaItem(camera, "/", "", WiaItemTypeFolder | WiaItemTypeRoot | WiaItemTypeDevice,
        CameraFileInfo {});
    return S_OK;
}

class CWiaDevMgr final : public CRefCounted<Implements<IWiaDevMgr, IID_IWiaDevMgr>> {
public:
    STDMETHODIMP SelectDeviceDlg(
        HWND parent, LONG deviceType, LONG flags, BSTR* deviceId, IWiaItem** root) override
    {
        if (!root)
            return E_POINTER;
        *root = nullptr;
        if (deviceId)
            *deviceId = nullptr;
        // Only digital cameras are supported; 0 stands for any device type.
        if (deviceType != StiDeviceTypeDigitalCamera && deviceType != 0)
            return WIA_S_NO_DEVICE_AVAILABLE;
        Chooser chooser;
        chooser.cameras = DetectCameras();
        if (chooser.cameras.empty())
            return WIA_S_NO_DEVICE_AVAILABLE;
        // A single camera is taken without asking, unless the caller insists on the dialog with
        // WIA_SELECT_DEVICE_NODEFAULT.
        if (chooser.cameras.size() == 1 && !(flags & WIA_SELECT_DEVICE_NODEFAULT)) {
            chooser.chosen = 0;
        } else {
            static const DLGITEMTEMPLATE items[] = {
                { "Static", "&Cameras:", 0xFFFF, WS_VISIBLE, 0, 7, 7, 200, 8 },
                { "ListBox", "", WIA_DEVICE_LIST,
                    WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 18, 200,
                    80 },
                { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 214, 18, 50,
                    14 },
                { "Button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 214, 36,
                    50, 14 },
            };
            static const DLGTEMPLATE dialog
                = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
                      "Select Device", 8, "MS Sans Serif", 0, 0, 271, 105, items,
                      static_cast<WORD>(std::size(items)) };
            // Cancelling gives S_FALSE, which is a success code, so callers must test for S_OK or
            // a non-null root, not just SUCCEEDED.
            if (DialogBoxIndirectParam(
                    nullptr, &dialog, parent, ChooserProc, reinterpret_cast<LPARAM>(&chooser))
                    != IDOK
                || chooser.chosen < 0)
                return S_FALSE;
        }
        const CameraInfo& info = chooser.cameras[static_cast<size_t>(chooser.chosen)];
        const HRESULT hr = OpenRoot(info, root);
        // The id is handed out only for a camera that did open; it can be given to CreateDevice
        // later to open the same one without the dialog.
        if (SUCCEEDED(hr) && deviceId)
            *deviceId = BstrOf(info.Id());
        return hr;
    }

    STDMETHODIMP CreateDevice(BSTR deviceId, IWiaItem** root) override
    {
        if (!root)
            return E_POINTER;
        *root = nullptr;
        // A null id has length 0 and becomes empty text, which fails the test for the bar with
        // E_INVALIDARG.
        const std::string id = glimmora::os::Utf8FromWide(std::u16string_view(
            reinterpret_cast<const char16_t*>(deviceId ? deviceId : u""), SysStringLen(deviceId)));
        const size_t bar = id.find('|');
        if (bar == std::string::npos)
            return E_INVALIDARG;
        // Splits as CameraInfo::Id joined: "Directory Browse|disk:/photos" gives the model
        // "Directory Browse" and the port "disk:/photos". Whether that camera is still there is
        // found out in Camera::Open.
        return OpenRoot({ id.substr(0, bar), id.substr(bar + 1) }, root);
    }
};

} // namespace

// The entry point of the camera layer. It touches no camera and loads no library; that waits until
// a device is selected or created. The caller owns the one reference.
HRESULT CreateWiaDevMgr(IWiaDevMgr** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = new CWiaDevMgr;
    return S_OK;
}
