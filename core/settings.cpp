// core/settings.cpp
//
// The settings functions (product key, sections) and the general registry helpers (any root
// key, tree copy, move and delete). Both groups are stateless: each call opens the keys it
// needs and closes them before it returns, so any thread may call any function at any time.
//
// HKEY_CURRENT_USER\Software always exists on a real system and the product relies on that;
// our registry starts empty, so OpenSettingsKey creates "Software" when it finds it missing.
#include "core/settings.h"

#include "platform/ole/ole.h"
#include "platform/win32/kernel/kernel.h"

#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace {

constexpr REGSAM kSettingsAccess = KEY_READ | KEY_WRITE;
constexpr DWORD kSettingsNameChars = 1024; // name buffers of the tree walkers
constexpr DWORD kSubkeyNameChars = 255; // 254 characters and the zero

bool IsEmptyName(LPCTSTR name)
{
    return name == nullptr || name[0] == '\0';
}

// An open section key, closed when it goes out of scope.
class KeyHolder {
public:
    explicit KeyHolder(HKEY key = nullptr)
        : m_key(key)
    {
    }
    ~KeyHolder()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    HKEY get() const { return m_key; }
    HKEY* out() { return &m_key; }
    explicit operator bool() const { return m_key != nullptr; }

private:
    HKEY m_key;
};

LONG CreateKey(HKEY parent, LPCTSTR name, REGSAM access, HKEY* key)
{
    DWORD disposition = 0;
    return RegCreateKeyEx(
        parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key, &disposition);
}

// The key the general helpers work on: the root itself for a null or empty subkey (then
// nothing is to be closed), else the opened or created subkey.
class SubkeyAccess {
public:
    SubkeyAccess(HKEY root, LPCTSTR subkey, REGSAM access, bool create)
    {
        if (root == nullptr) {
            m_result = ERROR_INVALID_HANDLE;
            return;
        }
        if (IsEmptyName(subkey)) {
            m_key = root;
            return;
        }
        m_result = create ? CreateKey(root, subkey, access, &m_key)
                          : RegOpenKeyEx(root, subkey, 0, access, &m_key);
        if (m_result == ERROR_SUCCESS)
            m_owned = true;
        else
            m_key = nullptr;
    }
    ~SubkeyAccess()
    {
        if (m_owned)
            RegCloseKey(m_key);
    }
    SubkeyAccess(const SubkeyAccess&) = delete;
    SubkeyAccess& operator=(const SubkeyAccess&) = delete;

    LONG result() const { return m_result; }
    HKEY key() const { return m_key; }

private:
    HKEY m_key = nullptr;
    bool m_owned = false;
    LONG m_result = ERROR_SUCCESS;
};

// The value's type and bytes (size query, then read). Returns the registry's code; a value
// that changed size between the two calls counts as a failed read.
LONG QueryValueBytes(HKEY key, LPCTSTR valueName, DWORD* type, std::vector<BYTE>& bytes)
{
    DWORD size = 0;
    LONG rc = RegQueryValueEx(key, valueName, nullptr, type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    bytes.assign(size, 0);
    DWORD got = size;
    rc = RegQueryValueEx(key, valueName, nullptr, type, bytes.data(), &got);
    if (rc == ERROR_SUCCESS && got != size)
        return ERROR_MORE_DATA;
    return rc;
}

// Text up to the first zero byte, or all of it when a stored text lacks its terminator.
CString TextOfBytes(const std::vector<BYTE>& bytes)
{
    if (bytes.empty())
        return CString();
    const char* text = reinterpret_cast<const char*>(bytes.data());
    return CString(text, static_cast<int>(strnlen(text, bytes.size())));
}

DWORD LittleEndianDword(const BYTE* b)
{
    return static_cast<DWORD>(b[0]) | (static_cast<DWORD>(b[1]) << 8)
        | (static_cast<DWORD>(b[2]) << 16) | (static_cast<DWORD>(b[3]) << 24);
}

} // namespace

// --- Settings of the product key -----------------------------------------------------------

HKEY OpenSettingsKey(LPCTSTR section)
{
    KeyHolder software;
    LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, kSettingsAccess, software.out());
    if (rc == ERROR_FILE_NOT_FOUND)
        rc = CreateKey(HKEY_CURRENT_USER, "Software", kSettingsAccess, software.out());
    if (rc != ERROR_SUCCESS)
        return nullptr;

    KeyHolder company;
    if (CreateKey(software.get(), "Corvan Software", kSettingsAccess, company.out())
        != ERROR_SUCCESS)
        return nullptr;
    KeyHolder product;
    if (CreateKey(company.get(), "Glimmora", kSettingsAccess, product.out()) != ERROR_SUCCESS)
        return nullptr;
    if (IsEmptyName(section)) {
        HKEY key = product.get();
        *product.out() = nullptr;
        return key;
    }
    HKEY key = nullptr;
    if (CreateKey(product.get(), section, kSettingsAccess, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

DWORD ReadSettingDword(LPCTSTR section, LPCTSTR valueName, DWORD defaultValue)
{
    KeyHolder key(OpenSettingsKey(section));
    if (!key)
        return defaultValue;
    // Deliberately no type check: a value of up to 4 bytes of any type reads as a number.
    BYTE bytes[4] = { 0, 0, 0, 0 };
    DWORD size = sizeof(bytes);
    if (RegQueryValueEx(key.get(), valueName, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS)
        return defaultValue;
    return LittleEndianDword(bytes);
}

void WriteSettingDword(LPCTSTR section, LPCTSTR valueName, DWORD value)
{
    KeyHolder key(OpenSettingsKey(section));
    if (!key)
        return;
    BYTE bytes[4] = { static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
        static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24) };
    RegSetValueEx(key.get(), valueName, 0, REG_DWORD, bytes, sizeof(bytes));
}

void ReadSettingString(LPCTSTR section, LPCTSTR valueName, LPCTSTR defaultText, CString& result)
{
    result = defaultText ? defaultText : "";
    KeyHolder key(OpenSettingsKey(section));
    if (!key)
        return;
    // Whatever the value's type: a number reads as its bytes up to the first zero.
    std::vector<BYTE> bytes;
    if (QueryValueBytes(key.get(), valueName, nullptr, bytes) == ERROR_SUCCESS)
        result = TextOfBytes(bytes);
}

CString ReadSettingString(LPCTSTR section, LPCTSTR valueName, LPCTSTR defaultText)
{
    CString result;
    ReadSettingString(section, valueName, defaultText, result);
    return result;
}

void WriteSettingString(LPCTSTR section, LPCTSTR valueName, LPCTSTR text)
{
    KeyHolder key(OpenSettingsKey(section));
    if (!key)
        return;
    if (text == nullptr) {
        RegDeleteValue(key.get(), valueName);
        return;
    }
    RegSetValueEx(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
        static_cast<DWORD>(std::strlen(text) + 1));
}

DWORD ReadSettingBinary(LPCTSTR section, LPCTSTR valueName, BYTE** data)
{
    if (data == nullptr)
        return 0;
    KeyHolder key(OpenSettingsKey(section));
    if (!key)
        return 0;
    DWORD size = 0;
    if (RegQueryValueEx(key.get(), valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS
        || size == 0) {
        *data = nullptr;
        return 0;
    }
    BYTE* buffer = new BYTE[size];
    DWORD got = size;
    // A value that changed size between the two calls counts as a failed read.
    if (RegQueryValueEx(key.get(), valueName, nullptr, nullptr, buffer, &got) != ERROR_SUCCESS
        || got != size) {
        delete[] buffer;
        *data = nullptr;
        return 0;
    }
    *data = buffer;
    return size;
}

void WriteSettingBinary(LPCTSTR section, LPCTSTR valueName, const void* data, DWORD size)
{
    KeyHolder key(OpenSettingsKey(section));
    if (!key)
        return;
    if (data == nullptr) {
        RegDeleteValue(key.get(), valueName);
        return;
    }
    RegSetValueEx(key.get(), valueName, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

void DeleteSetting(LPCTSTR section, LPCTSTR valueName)
{
    KeyHolder key(OpenSettingsKey(section));
    if (key)
        RegDeleteValue(key.get(), valueName);
}

void ListSettingsSubkeys(LPCTSTR section, CStringArray& names)
{
    KeyHolder key(OpenSettingsKey(section));
    if (!key)
        return;
    for (DWORD index = 0;; ++index) {
        char name[kSubkeyNameChars];
        DWORD chars = kSubkeyNameChars;
        if (RegEnumKeyEx(key.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            break;
        names.Add(CString(name, static_cast<int>(chars)));
    }
}

// --- General registry helpers ----------------------------------------------------------------

LONG RegQueryDword(HKEY key, LPCTSTR valueName, DWORD* value)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (value == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The type is asked first, so that a longer value of another type reports the wrong
    // type and not the small buffer.
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG rc = RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    // A REG_DWORD stored with another size is as wrong as another type.
    if (type != REG_DWORD || size != 4)
        return ERROR_INVALID_DATA;
    BYTE bytes[4] = { 0, 0, 0, 0 };
    size = sizeof(bytes);
    rc = RegQueryValueEx(key, valueName, nullptr, &type, bytes, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_DWORD || size != sizeof(bytes))
        return ERROR_INVALID_DATA;
    *value = LittleEndianDword(bytes);
    return ERROR_SUCCESS;
}

LONG RegReadDword(HKEY root, LPCTSTR subkey, LPCTSTR valueName, DWORD* value)
{
    SubkeyAccess access(root, subkey, KEY_QUERY_VALUE, false);
    if (access.result() != ERROR_SUCCESS)
        return access.result();
    return RegQueryDword(access.key(), valueName, value);
}

LONG RegQueryString(HKEY key, LPCTSTR valueName, CString& text)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    LONG rc = QueryValueBytes(key, valueName, &type, bytes);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_SZ)
        return ERROR_INVALID_DATA;
    text = TextOfBytes(bytes);
    return ERROR_SUCCESS;
}

LONG RegReadString(HKEY root, LPCTSTR subkey, LPCTSTR valueName, CString& text)
{
    SubkeyAccess access(root, subkey, KEY_QUERY_VALUE, false);
    if (access.result() != ERROR_SUCCESS)
        return access.result();
    return RegQueryString(access.key(), valueName, text);
}

LONG RegQueryStream(HKEY key, LPCTSTR valueName, IStream** stream)
{
    if (stream == nullptr)
        return ERROR_INVALID_PARAMETER;
    *stream = nullptr;
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG rc = RegQueryValueEx(key, valueName, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_BINARY)
        return ERROR_INVALID_DATA;

    // A block of at least one byte, so that an empty value still gives a valid stream.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (block == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    void* bytes = GlobalLock(block);
    if (bytes == nullptr) {
        GlobalFree(block);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    DWORD got = size;
    rc = RegQueryValueEx(key, valueName, nullptr, &type, static_cast<BYTE*>(bytes), &got);
    GlobalUnlock(block);
    if (rc == ERROR_SUCCESS && (type != REG_BINARY || got != size))
        rc = ERROR_INVALID_DATA;
    if (rc != ERROR_SUCCESS) {
        GlobalFree(block);
        return rc;
    }

    ComPtr<IStream> created;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, created.GetAddressOf())) || created == nullptr) {
        GlobalFree(block);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // From here on the stream owns the block.
    ULARGE_INTEGER newSize;
    newSize.QuadPart = size;
    LARGE_INTEGER origin;
    origin.QuadPart = 0;
    if (FAILED(created->SetSize(newSize))
        || FAILED(created->Seek(origin, STREAM_SEEK_SET, nullptr)))
        return ERROR_NOT_ENOUGH_MEMORY;
    *stream = created.Detach();
    return ERROR_SUCCESS;
}

LONG RegReadStream(HKEY root, LPCTSTR subkey, LPCTSTR valueName, IStream** stream)
{
    if (stream == nullptr)
        return ERROR_INVALID_PARAMETER;
    *stream = nullptr;
    SubkeyAccess access(root, subkey, KEY_QUERY_VALUE, false);
    if (access.result() != ERROR_SUCCESS)
        return access.result();
    return RegQueryStream(access.key(), valueName, stream);
}

LONG RegSetDword(HKEY key, LPCTSTR valueName, DWORD value)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    BYTE bytes[4] = { static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
        static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24) };
    return RegSetValueEx(key, valueName, 0, REG_DWORD, bytes, sizeof(bytes));
}

LONG RegWriteDword(HKEY root, LPCTSTR subkey, LPCTSTR valueName, DWORD value)
{
    SubkeyAccess access(root, subkey, KEY_SET_VALUE, true);
    if (access.result() != ERROR_SUCCESS)
        return access.result();
    return RegSetDword(access.key(), valueName, value);
}

LONG RegSetString(HKEY key, LPCTSTR valueName, LPCTSTR text)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    if (text == nullptr)
        text = "";
    return RegSetValueEx(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
        static_cast<DWORD>(std::strlen(text) + 1));
}

LONG RegWriteString(HKEY root, LPCTSTR subkey, LPCTSTR valueName, LPCTSTR text)
{
    SubkeyAccess access(root, subkey, KEY_SET_VALUE, true);
    if (access.result() != ERROR_SUCCESS)
        return access.result();
    return RegSetString(access.key(), valueName, text);
}

LONG RegWriteBinary(HKEY root, LPCTSTR subkey, LPCTSTR valueName, const void* data, DWORD size)
{
    SubkeyAccess access(root, subkey, KEY_SET_VALUE, true);
    if (access.result() != ERROR_SUCCESS)
        return access.result();
    static const BYTE kNothing = 0;
    if (data == nullptr)
        return RegSetValueEx(access.key(), valueName, 0, REG_BINARY, &kNothing, 0);
    return RegSetValueEx(
        access.key(), valueName, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

LONG RegRemoveValue(HKEY root, LPCTSTR subkey, LPCTSTR valueName)
{
    SubkeyAccess access(root, subkey, KEY_SET_VALUE, true);
    if (access.result() != ERROR_SUCCESS)
        return access.result();
    return RegDeleteValue(access.key(), valueName);
}

BOOL RegKeyHasNoSubkeys(HKEY key)
{
    if (key == nullptr)
        return FALSE;
    DWORD subkeys = 0;
    if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr)
        != ERROR_SUCCESS)
        return FALSE;
    return subkeys == 0 ? TRUE : FALSE;
}

namespace {

// Copies values and subkeys; `data` is the shared, growing value buffer of the whole walk.
LONG CopyKeyContents(HKEY source, HKEY target, std::vector<BYTE>& data)
{
    char name[kSettingsNameChars];
    for (DWORD index = 0;; ++index) {
        LONG rc;
        DWORD nameChars;
        DWORD type;
        DWORD size;
        for (;;) {
            nameChars = kSettingsNameChars;
            type = REG_NONE;
            size = static_cast<DWORD>(data.size());
            rc = RegEnumValue(source, index, name, &nameChars, nullptr, &type, data.data(), &size);
            if (rc != ERROR_MORE_DATA)
                break;
            // ERROR_MORE_DATA with a size that already fits means the name is too long:
            // growing the data buffer would not help, so stop instead of looping forever.
            if (size <= data.size())
                return rc;
            data.resize(size);
        }
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            return rc;
        rc = RegSetValueEx(target, name, 0, type, data.data(), size);
        if (rc != ERROR_SUCCESS)
            return rc;
    }

    for (DWORD index = 0;; ++index) {
        DWORD nameChars = kSettingsNameChars;
        LONG rc = RegEnumKeyEx(source, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (rc != ERROR_SUCCESS)
            return rc;
        KeyHolder sourceChild;
        rc = RegOpenKeyEx(
            source, name, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, sourceChild.out());
        if (rc != ERROR_SUCCESS)
            return rc;
        KeyHolder targetChild;
        rc = CreateKey(target, name, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, targetChild.out());
        if (rc != ERROR_SUCCESS)
            return rc;
        rc = CopyKeyContents(sourceChild.get(), targetChild.get(), data);
        if (rc != ERROR_SUCCESS)
            return rc;
    }
}

// True when `inner` names `outer` or a key below it (names compare ignoring case).
bool IsSameOrBelow(LPCTSTR outer, LPCTSTR inner)
{
    size_t outerLength = std::strlen(outer);
    if (strncasecmp(outer, inner, outerLength) != 0)
        return false;
    return inner[outerLength] == '\0' || inner[outerLength] == '\\';
}

} // namespace

LONG RegCopyKeyContents(HKEY source, HKEY target)
{
    if (source == nullptr || target == nullptr)
        return ERROR_INVALID_HANDLE;
    std::vector<BYTE> data(4);
    return CopyKeyContents(source, target, data);
}

LONG RegCopyKeyTree(HKEY sourceRoot, LPCTSTR sourceSubkey, HKEY targetRoot, LPCTSTR targetSubkey)
{
    if (sourceRoot == nullptr || targetRoot == nullptr)
        return ERROR_INVALID_HANDLE;
    if (sourceSubkey == nullptr || targetSubkey == nullptr)
        return ERROR_INVALID_PARAMETER;
    // A copy into the source's own subtree would find its own output while it walks and
    // never end.
    if (sourceRoot == targetRoot && !IsEmptyName(sourceSubkey) && !IsEmptyName(targetSubkey)
        && IsSameOrBelow(sourceSubkey, targetSubkey) && strcasecmp(sourceSubkey, targetSubkey) != 0)
        return ERROR_INVALID_PARAMETER;
    if (sourceRoot == targetRoot && IsEmptyName(sourceSubkey) && !IsEmptyName(targetSubkey))
        return ERROR_INVALID_PARAMETER;

    SubkeyAccess source(sourceRoot, sourceSubkey, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, false);
    if (source.result() != ERROR_SUCCESS)
        return source.result();
    SubkeyAccess target(targetRoot, targetSubkey, KEY_SET_VALUE | KEY_CREATE_SUB_KEY, true);
    if (target.result() != ERROR_SUCCESS)
        return target.result();
    return RegCopyKeyContents(source.key(), target.key());
}

LONG RegDeleteKeyTree(HKEY root, LPCTSTR subkey)
{
    if (root == nullptr)
        return ERROR_INVALID_HANDLE;
    // An empty name would delete the root key itself, which may be a predefined key.
    if (IsEmptyName(subkey))
        return ERROR_INVALID_PARAMETER;

    OSVERSIONINFO version;
    std::memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionEx(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return RegDeleteKey(root, subkey);

    // The NT registry refuses to delete a key with subkeys: empty it from the leaves up.
    {
        KeyHolder key;
        LONG rc = RegOpenKeyEx(root, subkey, 0, KEY_READ | KEY_WRITE, key.out());
        if (rc != ERROR_SUCCESS)
            return rc;
        for (;;) {
            char name[kSettingsNameChars];
            DWORD nameChars = kSettingsNameChars;
            if (RegEnumKeyEx(key.get(), 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr)
                != ERROR_SUCCESS)
                break;
            rc = RegDeleteKeyTree(key.get(), name);
            if (rc != ERROR_SUCCESS)
                return rc;
        }
    }
    return RegDeleteKey(root, subkey);
}

LONG RegMoveKeyTree(HKEY sourceRoot, LPCTSTR sourceSubkey, HKEY targetRoot, LPCTSTR targetSubkey)
{
    if (sourceRoot == nullptr || targetRoot == nullptr)
        return ERROR_INVALID_HANDLE;
    if (sourceSubkey == nullptr || targetSubkey == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (sourceRoot == targetRoot && strcasecmp(sourceSubkey, targetSubkey) == 0)
        return ERROR_SUCCESS;
    LONG rc = RegCopyKeyTree(sourceRoot, sourceSubkey, targetRoot, targetSubkey);
    if (rc != ERROR_SUCCESS)
        return rc;
    RegDeleteKeyTree(sourceRoot, sourceSubkey);
    return ERROR_SUCCESS;
}
