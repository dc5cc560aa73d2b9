// batch/param_bag.h
//
// CParamBag: the named values through which the wizards, the batch processor and the steps
// of a run pass their context (destination folder, overwrite rule, the running number ...).
// A key holds either a 32-bit value or a string; storing one kind replaces the other. The two
// object references of a run ("Document", "Scenario") are kept as pointers, a third kind of
// cell, because a pointer does not fit the 32-bit value here.
//
// Used by one thread at a time (the wizard before and after a run, the worker during it);
// only the reference count (CCounted) is interlocked.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/ole/guid.h"
#include "platform/win32/kernel/counted.h"
#include "platform/win32/kernel/kernel.h"

#include <map>
#include <string>

class CParamBag final : public CCounted<CParamBag> {
public:
    // A new bag with one reference.
    static CParamBag* Create();
    // A new bag (one reference) with copies of every cell.
    CParamBag* Clone() const;

    HRESULT QueryInterface(const GUID& iid, void** object);

    HRESULT PutDword(LPCSTR key, DWORD value); // 0
    // 0 found, S_FALSE missing, E_FAIL when the key holds another kind; value untouched then.
    HRESULT GetDword(LPCSTR key, DWORD* value) const;
    HRESULT PutString(LPCSTR key, LPCSTR text); // a null text changes nothing
    // A new copy (delete[] it), S_FALSE missing, E_FAIL another kind.
    HRESULT GetString(LPCSTR key, char** text) const;
    HRESULT Remove(LPCSTR key);

    // Conveniences over the same cells.
    HRESULT GetString(LPCSTR key, CString& text) const;
    DWORD GetDwordOr(LPCSTR key, DWORD fallback) const;
    BOOL HasKey(LPCSTR key) const;
    HRESULT PutPointer(LPCSTR key, void* pointer);
    void* GetPointer(LPCSTR key) const; // null when missing or another kind

private:
    friend class CCounted<CParamBag>;
    CParamBag() = default;
    ~CParamBag() = default;
    struct Cell {
        int type = 0; // 0 value, 1 string, 2 pointer
        DWORD value = 0;
        std::string text;
        void* pointer = nullptr;
    };
    // The cell of key when it holds type; else null with *status S_FALSE (missing) or E_FAIL.
    const Cell* Find(LPCSTR key, int type, HRESULT* status) const;

    std::map<std::string, Cell> m_cells;
};

// Bag keys.
inline constexpr const char* kBagDocument = "Document";
inline constexpr const char* kBagScenario = "Scenario";
inline constexpr const char* kBagSelection = "Selection";
inline constexpr const char* kBagRootSrcFolder = "RootSrcFolder";
inline constexpr const char* kBagIncSubFWildCard = "IncSubFWildCard";
inline constexpr const char* kBagIncludeSubFolders = "IncludeSubFolders";
inline constexpr const char* kBagDestFolderInit = "DestFolderInit";
inline constexpr const char* kBagHideRetainBox = "HideRetainBox";
inline constexpr const char* kBagHideMultiPage = "HideMultiPage";
inline constexpr const char* kBagGeneralLight = "GeneralLight";
inline constexpr const char* kBagParentHwnd = "ParentHwnd";
inline constexpr const char* kBagIncrement = "Increment";
inline constexpr const char* kBagTwainFlags = "TwainFlags";
inline constexpr const char* kBagDestFolder = "DestFolder";
inline constexpr const char* kBagOverwriteFile = "OverwriteFile";
inline constexpr const char* kBagRetainFolderStructure = "RetainFolderStructure";
inline constexpr const char* kBagSaveMultiPage = "SaveMultiPage";
inline constexpr const char* kBagDefaultThumb = "DefaultThumb";
