// imageedit/image_function_cache.cpp
//
// The per-window settings cache and the registry values behind it.
#include "imageedit/image_function_cache.h"

#include "core/settings.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/win32/registry/registry.h"

#include <cstdio>

// Hands out image functions preset with the parameters last used, and records new ones. A request
// looks for the id's prototype in the window's map, on a miss builds one from the defaults and the
// registry value, and returns a clone of it. Remembering a function replaces the prototype first
// and then writes the same parameters to the registry, where prototypes not yet made will find
// them.
CString ImageFunctionSettingsValueName(DWORD id)
{
    char name[16];
    std::snprintf(name, sizeof name, "%08lX", static_cast<unsigned long>(id));
    return CString(name);
}

IImageFunction* CImageFunctionCache::GetImageFunctionWithSettings(DWORD id)
{
    if (id == 0)
        return nullptr;
    auto found = m_prototypes.find(id);
    if (found == m_prototypes.end()) {
        IImageFunction* created = nullptr;
        if (FAILED(CreateImageFunction(&created, id)))
            return nullptr;
        if (!created->HasParameters())
            return created; // nothing to remember: never cached, never cloned
        auto function = ComPtr<IImageFunction>::Adopt(created);
        ComPtr<IStream> stream;
        // Reached only while the id has no prototype; after that, values written by another window
        // are not picked up here.
        if (RegReadStream(HKEY_CURRENT_USER, kImageFunctionSettingsKey,
                ImageFunctionSettingsValueName(id), stream.GetAddressOf())
                == ERROR_SUCCESS
            && stream) {
            // A value that does not load leaves the defaults.
            function->LoadFromStream(stream.Get());
        }
        found = m_prototypes.emplace(id, std::move(function)).first;
    }
    IImageFunction* clone = nullptr;
    if (FAILED(found->second->Clone(&clone)))
        return nullptr;
    return clone;
}

void CImageFunctionCache::RememberImageFunctionSettings(IImageFunction* pFunction)
{
    if (!pFunction || !pFunction->HasParameters())
        return;
    const DWORD id = pFunction->GetId();
    // emplace would keep an existing entry, so the old prototype has to go first.
    m_prototypes.erase(id);
    IImageFunction* raw = nullptr;
    if (FAILED(pFunction->Clone(&raw)))
        return;
    auto clone = ComPtr<IImageFunction>::Adopt(raw);
    m_prototypes.emplace(id, clone);

    IStream* rawStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &rawStream)))
        return;
    auto stream = ComPtr<IStream>::Adopt(rawStream);
    if (FAILED(clone->SaveToStream(stream.Get())))
        return;
    // The end position gives the exact byte count; the memory block behind the stream can be
    // larger.
    LARGE_INTEGER zero {};
    ULARGE_INTEGER end {};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &end)) || end.QuadPart == 0
        || end.QuadPart > 0xFFFFFFFFu)
        return;
    // The stream keeps ownership of this block and frees it on its last release, so it is only
    // locked and unlocked here.
    HGLOBAL block = nullptr;
    if (FAILED(GetHGlobalFromStream(stream.Get(), &block)) || !block)
        return;
    const void* bytes = GlobalLock(block);
    if (!bytes)
        return;
    RegWriteBinary(HKEY_CURRENT_USER, kImageFunctionSettingsKey, ImageFunctionSettingsValueName(id),
        bytes, DWORD(end.QuadPart));
    GlobalUnlock(block);
}
