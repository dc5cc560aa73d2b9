// imagewindow/internal/image_view_parts.h
//
// What the image view's files share: the texts and codes its commands use and the helpers
// more than one of them calls. The view's face is image_view.h.
#pragma once

#include "imagewindow/image_view.h"

struct ImageFileDescriptor;

namespace image_view_parts {

constexpr UINT kStringUnableToOpen = 59461;
constexpr UINT kStringImageChanged = 59735;
constexpr UINT kStringCannotSave = 57346; // "Error writing to the file \"%1\"!"
constexpr UINT kStringRevert = 59789;
constexpr UINT kStringAskDeletePage = 59879;
constexpr UINT kStringCannotDeletePage = 59880;
constexpr UINT kStringCannotInsertPage = 59881;
constexpr UINT kStringCannotReplacePage = 59882;
constexpr UINT kStringCannotMovePage = 59883;
constexpr UINT_PTR kAnimationTimer = 0x414E;
constexpr UINT kMoviePlayerId = 101;
constexpr DWORD kFunctionResize = 1400; // its dialog shows no preview
constexpr DWORD kFunctionFill = 600;
constexpr DWORD kFunctionRedEye = 1010;
constexpr DWORD kFunctionCropBySelection = 1491;

struct FunctionCommand {
    UINT command;
    DWORD function;
};

SIZE UprightSize(const CImageFileInfo& info);
// file: the path's descriptor when the caller decided the file already (read through its
// open file), or null.
KitBitmapPtr QuickCanvas(LPCTSTR path, const CImageFileInfo& info, const KitBitmap& blank,
    ImageFileDescriptor* file = nullptr);
DWORD BestFitFlags();
RECT MapEdges(const RECT& r, const RECT& from, const RECT& to);
int CommandPercent(UINT id);

} // namespace image_view_parts
