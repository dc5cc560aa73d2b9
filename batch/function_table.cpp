// batch/function_table.cpp
//
// The table of the built-in steps and the factory that makes a step by id.
#include "batch/builtin_functions.h"
#include "batch/scenario_function.h"

#include "imageedit/image_function.h"

#include <map>
#include <mutex>
#include <new>

namespace {

// Describes the built-in steps and makes step objects from their ids. The lookups return pointers
// into this constant table, which callers must not free, while CreateScenarioFunction chooses the
// class: ids below kFirstBuiltInFunction become image steps, the switch covers the classes known
// here, and the rest come from creators registered at run time. Table and factory are separate, so
// a row alone does not make an id creatable; it also needs a case or a registered creator.
const ScenarioFunctionInfo kTable[] = {
    { 16000, "Destination folder", "Save image to the specified folder", "Destination's options", 1,
        2, 1, -1, 0, 0 },
    { 16001, "Save format", "Save image in selected format", "Image format", 1, 2, 2, 1, 0, 0 },
    { 16003, "General for twain", "General for twain", "General", 0, 2, 4, -1, 1, 0 },
    { 16004, "Create thumbnail", "Creates thumbnail", "Thumbnail parameters", 1, 1, 4, 2, 0, 0 },
    { 16008, "HTML Generator", "Generates HTML pages from images", "Generate HTML pages", 2, 2, 64,
        -1, 0, 0 },
    { 16009, "Select type of thumbnail export", "Select the way how to generate thumbnails",
        "The way how to generate thumbnails", 1, 2, 16, -1, 1, 0 },
    { 16010, "Construct output filename",
        "Construct output filename. Does not perform file operation, requires 'File "
        "operations' or 'Convert format' function to be present",
        "Output file name", 1, 2, 8, 3, 0, 16012 },
    { 16011, "General", "Batch process general settings", "General settings", 0, 2, 16, -1, 0, 0 },
    { 16012, "File operations",
        "Rename, copy, move operaions (as a rule used with 'Construct output filename' "
        "funtion)",
        "File operations", 2, 2, 32, 4, 0, 0 },
    { 16013, "Take initial file", "Take the initial file for the following processing",
        "Take initial file", 1, 2, 16, 5, 0, 0 },
    { 16014, "Contact Sheet", "Generates Contact Sheet", "Generate Contact Sheet", 2, 2, 64, -1, 0,
        0 },
    { 16015, "Create multi page image", "Creates multi page image file", "Create multi page image",
        1, 2, 64, 6, 0, 0 },
    { 16016, "Slideshow Creator", "Creates standalone slideshow", "Standalone slideshow creator", 2,
        2, 64, -1, 0, 0 },
    { 16017, "Execute external command", "Execute external command", "Execute external command", 1,
        2, 16, -1, 0, 0 },
};

const char* const kCategoryNames[] = { "Image processing", "File processing" };
const char* const kCategoryDescriptions[] = { "Operations on image", "Operations on files" };

// Guards the map that Creators returns. Creators does not lock by itself, so its callers must hold
// this while they use the map.
std::mutex g_creatorsLock;
std::map<DWORD, ScenarioFunctionCreator>& Creators()
{
    // Built on first use, so a registration made during another file's static initialization finds
    // the map ready.
    static std::map<DWORD, ScenarioFunctionCreator> creators;
    return creators;
}

template <class T> HRESULT Create(IScenarioFunction** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // The nothrow form turns a failed allocation into E_OUTOFMEMORY, with *out already null.
    T* f = new (std::nothrow) T();
    if (!f)
        return E_OUTOFMEMORY;
    *out = f;
    return S_OK;
}

} // namespace

int GetScenarioFunctionCount()
{
    // Computed from the array, so a new row is counted without further changes.
    return static_cast<int>(sizeof kTable / sizeof kTable[0]);
}

const ScenarioFunctionInfo* GetScenarioFunctionInfo(int index)
{
    // index is a position in the table, not a step id; an index outside the table gives null.
    return index >= 0 && index < GetScenarioFunctionCount() ? &kTable[index] : nullptr;
}

const ScenarioFunctionInfo* FindScenarioFunctionInfo(DWORD id)
{
    for (const auto& row : kTable)
        if (row.id == id)
            return &row;
    // Callers have to expect null, for instance for a registered id that has no row.
    return nullptr;
}

LPCSTR GetScenarioCategoryName(DWORD category)
{
    // Categories count from 1, so 2 reads element 1. The test comes first because 0 - 1 would wrap
    // around in a DWORD.
    return category == 1 || category == 2 ? kCategoryNames[category - 1] : nullptr;
}

LPCSTR GetScenarioCategoryDescription(DWORD category)
{
    return category == 1 || category == 2 ? kCategoryDescriptions[category - 1] : nullptr;
}

void RegisterScenarioFunctionCreator(DWORD id, ScenarioFunctionCreator creator)
{
    std::lock_guard<std::mutex> guard(g_creatorsLock);
    // A second registration for the same id replaces the first. Creators for ids that the factory
    // handles itself are stored but never asked.
    Creators()[id] = creator;
}

HRESULT CreateScenarioFunction(IScenarioFunction** out, DWORD id)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // The id is not checked against the table here; the image step receives it as given.
    if (id < kFirstBuiltInFunction) {
        auto* step = new (std::nothrow) CImageFunctionStep(id);
        if (!step)
            return E_OUTOFMEMORY;
        *out = step;
        return S_OK;
    }
    switch (id) {
    case kFuncDestFolder:
        return Create<CDestFolderFunction>(out);
    case kFuncSaveFormat:
        return Create<CSaveFormatFunction>(out);
    case kFuncTwainGeneral:
        return Create<CTwainGeneralFunction>(out);
    case kFuncThumbnail:
        return Create<CThumbnailFunction>(out);
    case kFuncThumbExportType:
        return Create<CThumbExportTypeFunction>(out);
    case kFuncOutputName:
        return Create<COutputNameFunction>(out);
    case kFuncGeneral:
        return Create<CGeneralFunction>(out);
    case kFuncFileOperations:
        return Create<CFileOperationsFunction>(out);
    case kFuncTakeInitialFile:
        return Create<CTakeInitialFileFunction>(out);
    case kFuncMultiPage:
        return Create<CMultiPageImageFunction>(out);
    case kFuncExternalCommand:
        return Create<CExternalCommandFunction>(out);
    default:
        break;
    }
    // The pointer is copied under the lock and called after it is released. A creator may
    // therefore register or create other steps itself; with the lock held, that would deadlock, as
    // std::mutex is not recursive.
    ScenarioFunctionCreator creator = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_creatorsLock);
        auto it = Creators().find(id);
        if (it != Creators().end())
            creator = it->second;
    }
    // The creator fills *out and its result goes back unchanged. A null creator counts as not
    // registered.
    if (creator)
        return creator(out);
    return REGDB_E_CLASSNOTREG;
}
