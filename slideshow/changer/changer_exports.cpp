// slideshow/changer/changer_exports.cpp
//
// The changer programs' exports of the main library. Nothing is kept between calls: each opens
// the files it needs and lets them go before it returns. The engine handed to
// kdxChangerStorage may come from another module: it is reached only through its interfaces.
#include "slideshow/changer/changer_exports.h"

#include "changer/album_pictures.h"
#include "changer/changer.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/frame/master_frame.h"
#include "core/path_functions.h"
#include "core/start_entry.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/kernel/kernel.h"
#include "slideshow/changer/wpc_document.h"

#include <atomic>
#include <memory>
#include <new>

namespace {

constexpr const char* kGlobalFile = "Global.sav";
constexpr const char* kGlobalStream = "Global";
constexpr const char* kEngineStream = "ChangerEngine";

// Set once the first storage call of a process has loaded the library's settings.
std::atomic<bool> g_settingsTaken { false };

std::string TextOf(BSTR text)
{
    return text ? std::string(TextFromWide(text)) : std::string();
}

BSTR AllocText(const std::string& text)
{
    const std::u16string wide = WideFromText(text.c_str());
    return SysAllocString(reinterpret_cast<const OLECHAR*>(wide.c_str()));
}

void StoreOptions(IKdxChanger* changer, BOOL load)
{
    const CString path = CombinePath(GetWpcFolder(), kGlobalFile);
    if (load) {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path, STG_MODE_EXCLUSIVE));
        auto stream = ComPtr<IStream>::Adopt(
            file ? OpenStorageStreamEx(file.Get(), kGlobalStream, STG_MODE_EXCLUSIVE) : nullptr);
        if (stream)
            changer->SetOptionsStream(stream.Get());
        return;
    }
    auto file = ComPtr<IStorage>::Adopt(CreateStorageFileEx(path, STG_MODE_EXCLUSIVE));
    auto stream = ComPtr<IStream>::Adopt(
        file ? CreateStorageStreamEx(file.Get(), kGlobalStream, STG_MODE_EXCLUSIVE) : nullptr);
    if (!stream)
        return;
    changer->GetOptionsStream(stream.Get());
    stream.Reset();
    CommitStorage(file.Get());
}

HRESULT StoreState(IPersistStream* persist, BOOL load)
{
    CString profile;
    if (!GetCurrentWpcFile(profile))
        return E_FAIL;
    HRESULT opened = S_OK;
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(profile, STG_MODE_EXCLUSIVE, &opened));
    if (load) {
        // The changer window holds the profile while it is open: what it saved last is read.
        std::unique_ptr<corvace::ProfileReading> copy;
        if (!file && (opened == STG_E_SHAREVIOLATION || opened == STG_E_LOCKVIOLATION)) {
            copy = std::make_unique<corvace::ProfileReading>(std::string(profile), true);
            file = ComPtr<IStorage>::Adopt(
                OpenStorageFileEx(copy->Path().c_str(), STG_MODE_EXCLUSIVE, nullptr));
        }
        auto stream = ComPtr<IStream>::Adopt(
            file ? OpenStorageStreamEx(file.Get(), kEngineStream, STG_MODE_EXCLUSIVE) : nullptr);
        return persist->Load(stream.Get()); // none: the default bindings
    }
    // Held by the changer window: it saves the profile itself once this has stopped.
    auto stream = ComPtr<IStream>::Adopt(
        file ? CreateStorageStreamEx(file.Get(), kEngineStream, STG_MODE_EXCLUSIVE) : nullptr);
    const HRESULT hr = persist->Save(stream.Get(), TRUE); // none: E_INVALIDARG
    stream.Reset();
    if (SUCCEEDED(hr) && file)
        CommitStorage(file.Get());
    return hr;
}

} // namespace

extern "C" HRESULT kdxChangerStorage(int load, IUnknown* engine)
{
    if (!engine)
        return E_INVALIDARG;
    try {
        ComPtr<IKdxChanger> changer;
        HRESULT hr = engine->QueryInterface(
            IID_IKdxChanger, reinterpret_cast<void**>(changer.GetAddressOf()));
        if (FAILED(hr))
            return hr;
        // A program that only loaded the library has none of its settings yet; the album
        // program itself has them all.
        bool expected = false;
        const bool ownSettings
            = !GetMasterFrame() && g_settingsTaken.compare_exchange_strong(expected, true);
        if (ownSettings)
            LoadAllSettings();
        StoreOptions(changer.Get(), load != 0);
        ComPtr<IPersistStream> persist;
        hr = engine->QueryInterface(
            IID_IPersistStream, reinterpret_cast<void**>(persist.GetAddressOf()));
        if (SUCCEEDED(hr))
            hr = StoreState(persist.Get(), load != 0);
        if (ownSettings)
            SaveAllSettings();
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

extern "C" HRESULT kdxChangerGetFromAlbum(ChangerAlbumRequest* request)
{
    if (!request)
        return E_INVALIDARG;
    try {
        CWaitCursor wait;
        std::string picture, music;
        const HRESULT hr
            = corvace::PictureOfChangerAlbum(request->mode, TextOf(request->url), picture, music);
        if (FAILED(hr))
            return hr;
        BSTR image = AllocText(picture);
        BSTR sound = AllocText(music);
        if (!image || !sound) {
            SysFreeString(image);
            SysFreeString(sound);
            return E_OUTOFMEMORY;
        }
        request->imagePath = image;
        request->musicPath = sound;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

extern "C" HRESULT kdxChangerToBMP(BSTR source, BSTR destination)
{
    if (!source || !destination)
        return E_INVALIDARG;
    try {
        return corvace::ChangerPictureToBmp(TextOf(source), TextOf(destination));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
