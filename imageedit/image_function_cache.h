// imageedit/image_function_cache.h
//
// Remembered image function settings. Each image window keeps, per function id, a prototype
// holding the parameters last applied in it; the registry keeps them for every window and
// later sessions, one REG_BINARY value per id under kImageFunctionSettingsKey named by the id
// in eight upper-case hex digits ("00000190" for 400), holding the function's parameters in
// the stored property-set form (its SaveToStream). A window that opens a function starts with
// its own prototype, else the registry's value, else the function's defaults.
//
// Not thread-safe: the cache belongs to the edit history of one window.
#pragma once

#include "imageedit/image_function.h"
#include "platform/afx/cstring.h"

#include <map>

constexpr LPCSTR kImageFunctionSettingsKey
    = "Software\\Corvan Software\\Glimmora\\ImageFunctionsSettings";

// The registry value name of a function id.
CString ImageFunctionSettingsValueName(DWORD id);

class CImageFunctionCache {
public:
    CImageFunctionCache() = default;
    CImageFunctionCache(const CImageFunctionCache&) = delete;
    CImageFunctionCache& operator=(const CImageFunctionCache&) = delete;

    // A new function (one reference, the caller's) with the remembered parameters, or null
    // for id 0, an unknown id or no memory. Functions without parameters are made fresh and
    // never cached.
    IImageFunction* GetImageFunctionWithSettings(DWORD id);
    // Makes a copy of the function the id's prototype and writes its parameters to the
    // registry. Nothing for null or a function without parameters; a failed write is not
    // reported (the window's prototype is updated all the same).
    void RememberImageFunctionSettings(IImageFunction* pFunction);

private:
    std::map<DWORD, ComPtr<IImageFunction>> m_prototypes; // id -> parameters last remembered
};
