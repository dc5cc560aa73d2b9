// imagefile/acquisition/twain_acquisition.cpp
//
// One-image acquisition, the source chooser and the TWAIN error box. Every kit call that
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

template <size_t N> void CopyField(char (&to)[N], const char (&from)[N])
{
    std::memcpy(to, from, N);
    to[N - 1] = 0;
}

} // namespace

void TwainSettingsToKit(const TwainSettings& s, KitTwainProperties& p)
{
    CopyField(p.Manufacturer, s.manufacturer);
    CopyField(p.ProductFamily, s.productFamily);
    CopyField(p.ProductName, s.productName);
    CopyField(p.SourceName, s.sourceName);
    p.Reserved = s.reserved;
    p.PixelType = s.pixelType;
    p.Bits = s.bits;
    p.Resolution = s.resolution;
    p.XPos = s.x;
    p.YPos = s.y;
    p.Width = s.width;
    p.Height = s.height;
    p.Brightness = s.brightness;
    p.Contrast = s.contrast;
    p.Orientation = s.orientation;
    p.Words[0] = s.words[0];
    p.Words[1] = s.words[1];
}

void TwainSettingsFromKit(const KitTwainProperties& p, TwainSettings& s)
{
    CopyField(s.manufacturer, p.Manufacturer);
    CopyField(s.productFamily, p.ProductFamily);
    CopyField(s.productName, p.ProductName);
    CopyField(s.sourceName, p.SourceName);
    s.reserved = p.Reserved;
    s.pixelType = p.PixelType;
    s.bits = p.Bits;
    s.resolution = p.Resolution;
    s.x = p.XPos;
    s.y = p.YPos;
    s.width = p.Width;
    s.height = p.Height;
    s.brightness = p.Brightness;
    s.contrast = p.Contrast;
    s.orientation = p.Orientation;
    s.words[0] = p.Words[0];
    s.words[1] = p.Words[1];
}

void FixTwainResolution(KitBitmap* bitmap)
{
    if (bitmap->XResolution <= 0 || bitmap->YResolution <= 0)
        bitmap->XResolution = bitmap->YResolution = kTwainDefaultDpi;
}

void ShowTwainError(HWND window, LPCTSTR text)
{
    CString message = LoadResString(513);
    if (text && *text)
        message += CString("\r\n") + text;
    ::MessageBox(window, message, "TWAIN error", MB_OK | MB_ICONSTOP);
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
        if (dialog.DoModal() != IDOK)
            return kTwainAdvancedCancelled;
        SaveTwainSettings(settings);
        KitTwainProperties properties {};
        TwainSettingsToKit(settings, properties);
        KitTwainSetProperties(window, &properties, KIT_TWAIN_SET_SOURCE | KIT_TWAIN_SET_VALUES);
    }
    auto* bitmap = new KitBitmap {};
    const int result = KitTwainAcquire(window, bitmap);
    KitTwainClose(window);
    if (result == KIT_TWAIN_SUCCESS) {
        FixTwainResolution(bitmap);
        *out = bitmap;
        return 1;
    }
    FreeBitmap(bitmap);
    CString text;
    TwainErrorText(result, text, "Acquire image");
    if (result == kTwainCancelled)
        return 0;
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
    KitTwainEnumSources(
        window,
        [](const char* name, void* data) { static_cast<CStringList*>(data)->AddTail(name); }, list);
    return static_cast<int>(list->GetCount());
}

void AcquireOneForDocument(HWND owner, LPCTSTR folder)
{
    KitBitmap* bitmap = nullptr;
    if (AcquireFromTwain(owner, &bitmap, FALSE) < 1 || !bitmap)
        return;
    // The dialog starts in the document's folder with no name yet.
    char path[MAX_PATH] = {};
    if (folder && *folder)
        std::strncpy(path, CombinePath(folder, ""), MAX_PATH - 1);
    ShowSaveImageDialog(owner, path, bitmap, 0, FALSE);
    FreeBitmap(bitmap);
}
