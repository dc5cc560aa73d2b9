// tests/core/raw_values.h
//
// Reading and writing registry values past the settings functions, so that the settings and
// options tests can plant exactly the bytes a damaged or old setting would hold and check
// exactly what was stored.
#pragma once

#include "core/settings.h"
#include "platform/win32/registry/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glimmora::test {

using Bytes = std::vector<BYTE>;

inline std::string SectionPath(const std::string& section)
{
    return std::string(kSettingsRootPath) + "\\" + section;
}

// Writes a raw value of any type into a section of the product key.
inline void PutRaw(const std::string& section, const char* name, DWORD type, const Bytes& data)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr,
                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    static const BYTE kNothing = 0;
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, data.empty() ? &kNothing : data.data(),
                  static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

// Type and bytes of a stored value; false when the key or value is missing.
inline bool GetRaw(HKEY root, const std::string& path, const char* name, DWORD* type, Bytes* data)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    bool ok = RegQueryValueEx(key, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS;
    if (ok) {
        data->assign(size + 1, 0);
        ok = RegQueryValueEx(key, name, nullptr, type, data->data(), &size) == ERROR_SUCCESS;
        data->resize(size);
    }
    RegCloseKey(key);
    return ok;
}

} // namespace glimmora::test
