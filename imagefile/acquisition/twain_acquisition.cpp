// imagefile/acquisition/twain_acquisition.cpp
//
// One-image acquisition, the source chooser and the scanner error box. Every kit call that
// opens the scanner connection is followed by closing it, so that no device stays claimed
// between commands.
#include "imagefile/acquisition/twain_acquisition.h"

#include "core/path_functions.h"
#include "core/string_resources.h"
#include "imagefile/acquisition/twain_advanced_dialog.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_file_dialogs.h"
#include "platform/afx/wnd.h"
#include "platform/imaging/kit_twain.h"
#include "platform/win32/user/user.h"

#include <cstring>

namespace {

// Runs single scans, source selection and source listing through the kit, and turns the kit's
// results into return codes and message boxes. Settings travel between the stored record and the
// kit's structure through one shared field list, used in both directions. An acquisition can first
// show the advanced dialog, whose record is saved and applied before the scan; the new bitmap then
// gets a usable resolution and passes to the caller. Text fields are copied whole with the last
// character forced to zero, so a name that fills its field still ends.
template <size_t N> void CopyField(char (&to)[N], const char (&from)[N])
{
    std::memcpy(to, from, N);
    to[N - 1] = 0;
}

// Calls copy(kit field, record field) for every field the two have in common.
template <class Kit, class Record, class Copy> void EachField(Kit& p, Record& s, Copy copy)
{
    // The kit's field is the first argument in each call, so the callable alone decides the
    // direction. A field added to both structures is carried only once it is listed here.
    copy(p.Manufacturer, s.manufacturer);
    copy(p.ProductFamily, s.productFamily);
    copy(p.ProductName, s.productName);
    copy(p.SourceName, s.sourceName);
    copy(p.Reserved, s.reserved);
    copy(p.PixelType, s.pixelType);
    copy(p.Bits, s.bits);
    copy(p.Resolution, s.resolution);
    copy(p.XPos, s.x);
    copy(p.YPos, s.y);
    copy(p.Width, s.width);
    copy(p.Height, s.height);
    copy(p.Brightness, s.brightness);
    copy(p.Contrast, s.contrast);
    copy(p.Orientation, s.orientation);
    copy(p.Words[0], s.words[0]);
    copy(p.Words[1], s.words[1]);
}

// Arrays cannot be assigned, so the more specialised overload takes char arrays and the other
// takes numbers. Two text fields of different lengths match neither and do not compile.
struct Assign {
    template <size_t N> void operator()(char (&to)[N], const char (&from)[N]) const
    {
        CopyField(to, from);
    }
    template <class T> void operator()(T& to, const T& from) const { to = from; }
};

} // namespace

void TwainSettingsToKit(const TwainSettings& s, KitTwainProperties& p)
{
    EachField(p, s, Assign {});
}

void TwainSettingsFromKit(const KitTwainProperties& p, TwainSettings& s)
{
    // The kit's field still comes first but is the source here, so the lambda swaps the two before
    // assigning.
    EachField(p, s, [](const auto& from, auto& to) { Assign {}(to, from); });
}

void ApplyTwainSettings(HWND window, const TwainSettings& settings)
{
    // Zeroed first, so kit fields outside the shared list are passed as 0 and not as stack
    // leftovers.
    KitTwainProperties properties {};
    TwainSettingsToKit(settings, properties);
    KitTwainSetProperties(window, &properties, KIT_TWAIN_SET_SOURCE | KIT_TWAIN_SET_VALUES);
}

namespace {

CString PixelTypeName(int type)
{
    static const char* const names[] = { "line art", "grey", "palette colour", "colour" };
    // Values outside 0..3, such as -1 for the default, have no name of their own.
    return type >= 0 && type < 4 ? CString(names[type]) : CString("its own mode");
}

CString Inches(int units)
{
    CString text;
    // Lengths are in 1/1440 inch: 12240 gives "8.50".
    text.Format("%.2f", units / 1440.0);
    return text;
}

} // namespace

CString DescribeDeclinedTwainValues()
{
    DWORD declined = 0;
    KitTwainProperties used {};
    KitTwainProperties asked {};
    // used receives what the device scanned with, asked what the kit holds as applied. A failure
    // of either query gives the same empty text as a scan with nothing declined.
    if (KitTwainGetDeclined(&declined, &used) != KIT_TWAIN_SUCCESS || declined == 0
        || KitTwainGetProperties(&asked) != KIT_TWAIN_SUCCESS)
        return CString();
    CString text, line;
    if (declined & KIT_TWAIN_DECLINED_PIXEL_TYPE) {
        // The temporary strings live until Format has returned, so the pointers into them stay
        // valid during the call.
        line.Format("The scanner does not offer the %s mode; it scanned in %s.\r\n",
            PixelTypeName(asked.PixelType).GetString(), PixelTypeName(used.PixelType).GetString());
        text += line;
    }
    if (declined & KIT_TWAIN_DECLINED_BITS) {
        line.Format("The scanner does not offer %d bits per colour; it scanned with %d.\r\n",
            asked.Bits, used.Bits);
        text += line;
    }
    if (declined & KIT_TWAIN_DECLINED_RESOLUTION) {
        line.Format("The scanner does not offer %d dpi; it scanned at %d dpi.\r\n",
            asked.Resolution, used.Resolution);
        text += line;
    }
    if (declined & KIT_TWAIN_DECLINED_AREA) {
        line.Format("The scanner does not offer the scan area asked for; it scanned %s x %s "
                    "inches.\r\n",
            Inches(used.Width).GetString(), Inches(used.Height).GetString());
        text += line;
    }
    if (declined & KIT_TWAIN_DECLINED_BRIGHTNESS)
        text += "The scanner has no brightness setting; it scanned with its own.\r\n";
    if (declined & KIT_TWAIN_DECLINED_CONTRAST)
        text += "The scanner has no contrast setting; it scanned with its own.\r\n";
    return text;
}

void FixTwainResolution(KitBitmap* bitmap)
{
    // One missing value replaces both: 300 x 0 becomes 150 x 150.
    if (bitmap->XResolution <= 0 || bitmap->YResolution <= 0)
        bitmap->XResolution = bitmap->YResolution = kTwainDefaultDpi;
}

void ShowTwainError(HWND window, LPCTSTR text)
{
    CString message = LoadResString(513);
    if (text && *text)
        message += CString("\r\n") + text;
    ::MessageBox(window, message, "Scanner error", MB_OK | MB_ICONSTOP);
}

int AcquireFromTwain(HWND window, KitBitmap** out, BOOL advanced)
{
    if (!out)
        return -2;
    *out = nullptr;
    if (advanced) {
        TwainSettings settings;
        LoadTwainSettings(settings);
        CTwainAdvancedDlg dialog(CWnd::FromHandle(window), &settings);
        // Leaving here skips saving and applying, so a cancelled dialog changes neither the stored
        // settings nor the kit's.
        if (dialog.DoModal() != IDOK)
            return kTwainAdvancedCancelled;
        SaveTwainSettings(settings);
        ApplyTwainSettings(window, settings);
    }
    KitBitmapPtr bitmap = KitBitmapPtr::New();
    const int result = KitTwainAcquire(window, bitmap.Get());
    // Closed before the result is looked at, so success, cancel and error all release the device,
    // and it is not held while an error box waits.
    KitTwainClose(window);
    if (result == KIT_TWAIN_SUCCESS) {
        // Detach gives up the local ownership; otherwise the bitmap would be freed on return.
        FixTwainResolution(bitmap.Get());
        *out = bitmap.Detach();
        return 1;
    }
    bitmap.Reset();
    CString text;
    TwainErrorText(result, text, "Acquire image");
    if (result == kTwainCancelled)
        return 0;
    // Only negative codes bring up the box. Another positive code is returned silently and without
    // a bitmap, so callers should test the bitmap too.
    if (result < 0)
        ShowTwainError(window, text);
    return result;
}

int SelectTwainSource(HWND window)
{
    const int result = KitTwainSelectSource(window);
    KitTwainClose(window);
    if (result == kTwainCancelled)
        return 0;
    if (result == KIT_TWAIN_SUCCESS)
        return 1;
    CString text;
    TwainErrorText(result, text, "Select source");
    if (result < 0)
        ShowTwainError(window, text);
    return result;
}

int EnumTwainSources(HWND window, CStringList* list)
{
    if (!list || !::IsWindow(window))
        return -2;
    list->RemoveAll();
    // The lambda captures nothing, so it can serve as a plain callback; the list reaches it
    // through the data pointer.
    KitTwainEnumSources(
        window,
        [](const char* name, void* data) { static_cast<CStringList*>(data)->AddTail(name); }, list);
    // Counted from the list, so an enumeration that delivers no name returns 0.
    return static_cast<int>(list->GetCount());
}

void AcquireOneForDocument(HWND owner, LPCTSTR folder)
{
    KitBitmapPtr bitmap;
    // The result test covers cancel (0) and errors; the second test covers a positive code that
    // came without a picture.
    if (AcquireFromTwain(owner, bitmap.ReleaseAndGetAddressOf(), FALSE) < 1 || !bitmap)
        return;
    // The dialog starts in the document's folder with no name yet.
    char path[MAX_PATH] = {};
    // At most MAX_PATH - 1 characters are copied into a zeroed buffer, so the path stays
    // terminated even when cut.
    if (folder && *folder)
        std::strncpy(path, CombinePath(folder, ""), MAX_PATH - 1);
    ShowSaveImageDialog(owner, path, bitmap.Get(), 0, FALSE);
}
