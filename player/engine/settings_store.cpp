// player/engine/settings_store.cpp
//
// The registry store (one instance while anybody holds it, made and ended under one lock so
// that a concurrent Get never returns an object being freed) and the INI store.
#include "player/engine/settings_store.h"

#include "platform/ole/ref_counted.h"
#include "platform/win32/registry/registry.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Settings pass through here as PropertyValue records, to and from either per-user registry values
// or an INI section. The kind of the default given to ReadValue decides what a store looks for,
// and the typed helpers do no more than wrap a Boolean, an integer or a whole property set in the
// right kind. The registry store opens its key for one call and closes it again, so what lasts
// between calls is the reference count, the shared registry instance and the INI id. Writing
// returns nothing, so a caller cannot learn that a value was not kept.
constexpr char kSettingsKey[] = "Software\\Corvan Software\\Glimmora Player";
constexpr char kIniFileName[] = "kdplayss.ini";

// The key holding the setting's value and the value's name; null when it cannot be had.
HKEY OpenSettingKey(LPCSTR name, bool create, std::string& valueName)
{
    // The root key comes first in both cases. With create false a missing root ends the call, so
    // reading never brings the key into being.
    HKEY root = nullptr;
    const REGSAM access = KEY_READ | KEY_WRITE;
    const LSTATUS opened = create ? RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0,
                               access, nullptr, &root, nullptr)
                                  : RegOpenKeyEx(HKEY_CURRENT_USER, kSettingsKey, 0, access, &root);
    if (opened != ERROR_SUCCESS)
        return nullptr;
    const std::string full = name;
    // The last backslash splits the name: "a\b\c" gives the subkey "a\b" and the value "c", while
    // "c" alone is a value of the root.
    const size_t slash = full.rfind('\\');
    if (slash == std::string::npos) {
        valueName = full;
        return root;
    }
    valueName = full.substr(slash + 1);
    const std::string sub = full.substr(0, slash);
    HKEY key = nullptr;
    const LSTATUS subOpened = create
        ? RegCreateKeyEx(root, sub.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr)
        : RegOpenKeyEx(root, sub.c_str(), 0, access, &key);
    // An open subkey does not depend on its parent's handle, so the root is closed whether or not
    // the second step worked. The caller gets exactly one handle and must close it.
    RegCloseKey(root);
    return subOpened == ERROR_SUCCESS ? key : nullptr;
}

// The value's bytes when it has the type (any type for REG_NONE) and at most limit bytes
// (0: any size).
bool QueryBytes(HKEY key, const std::string& name, DWORD type, DWORD limit, std::vector<BYTE>& out)
{
    DWORD stored = 0, size = 0;
    // The first query passes no buffer and learns only type and size, so an unsuitable value is
    // turned away before memory is set aside for it.
    if (RegQueryValueEx(key, name.c_str(), nullptr, &stored, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if ((type != REG_NONE && stored != type) || (limit && size > limit))
        return false;
    out.assign(size, 0);
    // An empty value counts as found, so an integer read from one gives 0 and not the default. A
    // caller that needs content has to check for it.
    if (size == 0)
        return true;
    DWORD got = size;
    if (RegQueryValueEx(key, name.c_str(), nullptr, &stored, out.data(), &got) != ERROR_SUCCESS)
        return false;
    // The value may have shrunk since the first query, so the buffer is cut to what was delivered.
    // One that grew makes the second query fail instead.
    out.resize(got);
    return true;
}

// This class counts its own references because reaching zero and clearing the shared pointer must
// be one step under the lock that Get takes.
class CRegistrySettingsStore final : public ISettingsStore {
public:
    static HRESULT Get(ISettingsStore** store)
    {
        if (!store)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(Lock());
        // A new object starts with a count of 1, which is this caller's reference, so only an
        // existing instance is counted up.
        if (!s_instance) {
            s_instance = new (std::nothrow) CRegistrySettingsStore();
            if (!s_instance)
                return E_OUTOFMEMORY;
        } else {
            ++s_instance->m_count;
        }
        *store = s_instance;
        return S_OK;
    }

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        std::lock_guard<std::mutex> hold(Lock());
        return ++m_count;
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The count is copied while the lock is held: once it is released, another thread's last
        // Release may free the object, and m_count could no longer be read.
        ULONG left;
        {
            std::lock_guard<std::mutex> hold(Lock());
            left = --m_count;
            // After this a concurrent Get builds a fresh object instead of reviving this one, so
            // the delete can run outside the lock.
            if (left == 0 && s_instance == this)
                s_instance = nullptr;
        }
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP_(BOOL)
    ReadValue(LPCSTR name, const PropertyValue& fallback, PropertyValue& out) override
    {
        bool found = false;
        std::string valueName;
        // A null name leaves key null and ends in the default, like a key that cannot be opened.
        HKEY key = name ? OpenSettingKey(name, false, valueName) : nullptr;
        if (key) {
            std::vector<BYTE> bytes;
            switch (fallback.kind) {
            case PVK_TEXT:
                if (QueryBytes(key, valueName, REG_SZ, 0, bytes)) {
                    // REG_SZ data need not end in a zero, so the text is cut at the first one if
                    // there is any: the bytes "ab\0" give "ab", and "ab" without a zero stays
                    // whole.
                    const std::string text(bytes.begin(), bytes.end());
                    const std::string upToZero = text.substr(0, text.find('\0'));
                    found = out.SetText(upToZero.c_str(), static_cast<DWORD>(upToZero.size()));
                }
                break;
            case PVK_UINT32:
            case PVK_INT64:
                // The type is not looked at: any value of at most the integer's size is taken.
                if (QueryBytes(
                        key, valueName, REG_NONE, fallback.kind == PVK_UINT32 ? 4 : 8, bytes)) {
                    // Both words start at zero, so a shorter value is widened: a 4-byte value read
                    // as PVK_INT64 gets a high word of 0.
                    DWORD words[2] = {};
                    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<BYTE*>(words));
                    out.SetScalar(fallback.kind, words[0], words[1]);
                    found = true;
                }
                break;
            case PVK_BINARY:
                if (QueryBytes(key, valueName, REG_BINARY, 0, bytes) && !bytes.empty())
                    found = out.SetBinary(bytes.data(), static_cast<DWORD>(bytes.size()));
                break;
            default:
                break; // Booleans and interfaces are never kept here
            }
            RegCloseKey(key);
        }
        // The same object may serve as default and output; it then already holds the answer.
        if (!found && &out != &fallback)
            out.Copy(fallback);
        return found;
    }

    STDMETHODIMP_(void) WriteValue(LPCSTR name, const PropertyValue& value) override
    {
        if (!name)
            return;
        const WORD kind = value.kind;
        // Kinds not kept here leave before OpenSettingKey, which would otherwise create the key
        // for nothing.
        if (kind != PVK_TEXT && kind != PVK_UINT32 && kind != PVK_INT64 && kind != PVK_BINARY)
            return;
        std::string valueName;
        HKEY key = OpenSettingKey(name, true, valueName);
        if (!key)
            return;
        const char* v = valueName.c_str();
        // A text without a buffer removes the value, so the next read gives its caller's default.
        if (kind == PVK_TEXT && !value.text) {
            RegDeleteValue(key, v);
        } else if (kind == PVK_TEXT) {
            RegSetValueEx(key, v, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text),
                value.BufferLength() + 1);
        } else if (kind == PVK_UINT32) {
            RegSetValueEx(key, v, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value.value), 4);
        } else if (kind == PVK_INT64) {
            // The low word goes first, the order in which ReadValue copies the bytes back:
            // 0x100000002 is stored as the words 2 and 1.
            const DWORD words[2] = { value.value, value.extra };
            RegSetValueEx(key, v, 0, REG_BINARY, reinterpret_cast<const BYTE*>(words), 8);
        } else {
            RegSetValueEx(key, v, 0, REG_BINARY, value.binary, value.BufferLength());
        }
        RegCloseKey(key);
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock; // guards s_instance and every count
        return lock;
    }
    ~CRegistrySettingsStore() override = default;

    // Not a counted reference: it points to the live object and is cleared by the Release that
    // ends it.
    static inline CRegistrySettingsStore* s_instance = nullptr;
    ULONG m_count = 1;
};

class CIniSettingsStore final : public CRefCounted<Implements<ISettingsStore>> {
public:
    explicit CIniSettingsStore(ULONGLONG id)
        : m_id(id)
    {
    }

    STDMETHODIMP_(BOOL)
    ReadValue(LPCSTR name, const PropertyValue& fallback, PropertyValue& out) override
    {
        if (m_id == 0 || !name || (fallback.kind != PVK_UINT32 && fallback.kind != PVK_BOOL)) {
            if (&out != &fallback)
                out.Copy(fallback);
            return FALSE;
        }
        // GetPrivateProfileInt answers the default for an absent entry, so TRUE does not show
        // whether the entry exists.
        const UINT number = GetPrivateProfileInt(
            Section().c_str(), name, static_cast<INT>(fallback.value), File().c_str());
        if (fallback.kind == PVK_UINT32)
            out.SetScalar(PVK_UINT32, number);
        else
            out.SetScalar(PVK_BOOL, number != 0 ? 1 : 0);
        return TRUE;
    }

    STDMETHODIMP_(void) WriteValue(LPCSTR name, const PropertyValue& value) override
    {
        if (m_id == 0 || !name || (value.kind != PVK_UINT32 && value.kind != PVK_BOOL))
            return;
        char text[16];
        // Integers are written signed, so 4294967295 becomes "-1". The longest text,
        // "-2147483648", takes 12 bytes with its zero.
        if (value.kind == PVK_UINT32)
            std::snprintf(text, sizeof text, "%d", static_cast<int>(value.value));
        else
            std::snprintf(text, sizeof text, "%s", (value.value & 0xFF) ? "1" : "0");
        CreateDirectory(glimmora::ConfigHome().c_str(), nullptr); // a first run may lack it
        WritePrivateProfileString(Section().c_str(), name, text, File().c_str());
    }

private:
    std::string Section() const
    {
        // Sixteen digits and the zero need 17 bytes; id 0x2A gives "000000000000002a".
        char section[20];
        std::snprintf(section, sizeof section, "%016llx", static_cast<unsigned long long>(m_id));
        return section;
    }
    static std::string File() { return glimmora::ConfigHome() + "/" + kIniFileName; }

    ULONGLONG m_id;
};

} // namespace

HRESULT GetRegistrySettingsStore(ISettingsStore** store)
{
    return CRegistrySettingsStore::Get(store);
}

HRESULT CreateIniSettingsStore(ISettingsStore** store, ULONGLONG settingsId)
{
    return NewObject<CIniSettingsStore>(store, settingsId);
}

BOOL ReadBoolSetting(ISettingsStore* store, LPCSTR name, BYTE fallback, BYTE& value)
{
    PropertyValue in, out;
    in.SetScalar(PVK_BOOL, fallback);
    // The registry store finds no Boolean, so with it the answer is FALSE and value stays
    // untouched.
    if (!store || !store->ReadValue(name, in, out))
        return FALSE;
    value = static_cast<BYTE>(out.value & 0xFF);
    return TRUE;
}

BOOL ReadIntSetting(ISettingsStore* store, LPCSTR name, DWORD fallback, DWORD& value)
{
    PropertyValue in, out;
    in.SetScalar(PVK_UINT32, fallback);
    if (!store || !store->ReadValue(name, in, out))
        return FALSE;
    value = out.value;
    return TRUE;
}

void WriteBoolSetting(ISettingsStore* store, LPCSTR name, BYTE value)
{
    PropertyValue v;
    v.SetScalar(PVK_BOOL, value);
    if (store)
        store->WriteValue(name, v);
}

void WriteIntSetting(ISettingsStore* store, LPCSTR name, DWORD value)
{
    PropertyValue v;
    v.SetScalar(PVK_UINT32, value);
    if (store)
        store->WriteValue(name, v);
}

BOOL LoadObjectFromStore(ISettingsStore* store, LPCSTR name, IPropertySet* set)
{
    if (!store || !set)
        return FALSE;
    PropertyValue empty, block;
    // The empty block is there for its kind, which makes the store look for bytes.
    empty.SetBinary(nullptr, 0);
    const BOOL found = store->ReadValue(name, empty, block);
    // Whether the set accepted the block does not change the answer.
    if (found && block.kind == PVK_BINARY && block.BufferLength() > 0)
        set->LoadFromMemory(block.binary, block.BufferLength());
    return found;
}

void SaveObjectToStore(ISettingsStore* store, LPCSTR name, IPropertySet* set)
{
    if (!store || !set)
        return;
    std::vector<BYTE> bytes(set->GetSaveSize());
    // A set with nothing to save, or one that fails to save, leaves the stored value as it was.
    if (bytes.empty() || !set->SaveToMemory(bytes.data(), static_cast<DWORD>(bytes.size())))
        return;
    PropertyValue block;
    if (block.SetBinary(bytes.data(), static_cast<DWORD>(bytes.size())))
        store->WriteValue(name, block);
}
