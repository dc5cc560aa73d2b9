// player/engine/settings_store.h
//
// Where the player keeps its settings: the registry store (one per process, under
// HKEY_CURRENT_USER "Software\Corvan Software\Glimmora Player") or the INI store bound to
// one show's settings id (file "kdplayss.ini" in the configuration folder, section "%016llx"
// of the id), behind one interface. Each store keeps only the kinds it knows; anything else
// reads back as the caller's default:
//   registry  texts (REG_SZ), 32-bit integers (REG_DWORD), 64-bit integers and byte blocks
//             (REG_BINARY); never Booleans. "sub\name" addresses a value of a subkey;
//   INI       32-bit integers and Booleans ("1"/"0"), only with a non-zero id.
// Neither store keeps a key or the file open between calls.
#pragma once

#include "property_set/property_set.h"
#include "property_set/property_value.h"

#include "platform/ole/unknown.h"
#include "platform/win32/kernel/kernel.h"

struct ISettingsStore : IUnknown {
    // TRUE with the stored value in out; FALSE with a copy of the default in out.
    STDMETHOD_(BOOL, ReadValue)
    (LPCSTR name, const PropertyValue& fallback, PropertyValue& out) PURE;
    STDMETHOD_(void, WriteValue)(LPCSTR name, const PropertyValue& value) PURE;

protected:
    virtual ~ISettingsStore() = default;
};

// The process's registry store with a reference of the caller's.
HRESULT GetRegistrySettingsStore(ISettingsStore** store);
HRESULT CreateIniSettingsStore(ISettingsStore** store, ULONGLONG settingsId);

// The typed helpers write value only when the store answered TRUE.
BOOL ReadBoolSetting(ISettingsStore* store, LPCSTR name, BYTE fallback, BYTE& value);
BOOL ReadIntSetting(ISettingsStore* store, LPCSTR name, DWORD fallback, DWORD& value);
void WriteBoolSetting(ISettingsStore* store, LPCSTR name, BYTE value);
void WriteIntSetting(ISettingsStore* store, LPCSTR name, DWORD value);

// A whole property set as one byte-block value. Load answers whether the value exists (a
// block of 0 bytes does not); the set is loaded from it only then.
BOOL LoadObjectFromStore(ISettingsStore* store, LPCSTR name, IPropertySet* set);
void SaveObjectToStore(ISettingsStore* store, LPCSTR name, IPropertySet* set);
