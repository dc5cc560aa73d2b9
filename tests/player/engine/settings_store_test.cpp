// tests/player/engine/settings_store_test.cpp
//
// The settings stores: which kinds each keeps, subkeys, deleting by a null text, integers read
// from any short value, the INI store's id and defaults, property sets kept as one value, and
// the registry store taken and released from two threads.
#include "player/engine/settings_store.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/registry/registry.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Drives the registry and INI stores through the shared ISettingsStore interface and checks them
// against what really lies in the registry or the file. SetRaw and RawExists go to the registry
// directly under this key, so a store cannot hide its own mistakes by writing and reading alike.
// Nothing here clears the key between tests, so each registry test uses value names of its own.
constexpr char kKey[] = "Software\\Corvan Software\\Glimmora Player";

ComPtr<ISettingsStore> Registry()
{
    ComPtr<ISettingsStore> store;
    EXPECT_EQ(GetRegistrySettingsStore(store.GetAddressOf()), S_OK);
    return store;
}

// Creates the key when it is missing; a null sub means the player's key itself. A failed ASSERT_EQ
// leaves only this helper, and the calling test runs on.
void SetRaw(LPCSTR sub, LPCSTR name, DWORD type, const void* bytes, DWORD size)
{
    HKEY key = nullptr;
    std::string path = std::string(kKey) + (sub ? std::string("\\") + sub : "");
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                  &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(bytes), size);
    RegCloseKey(key);
}

bool RawExists(LPCSTR sub, LPCSTR name)
{
    HKEY key = nullptr;
    std::string path = std::string(kKey) + (sub ? std::string("\\") + sub : "");
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // With null type, data and size pointers the query asks only whether the value exists. A key
    // that cannot be opened counts as a missing value.
    const bool found
        = RegQueryValueEx(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

TEST(SettingsStore, RegistryKeepsItsKindsAndNeverBooleans)
{
    ComPtr<ISettingsStore> store = Registry();
    WriteIntSetting(store.Get(), "ToolbarFS", 3);
    DWORD number = 0;
    EXPECT_TRUE(ReadIntSetting(store.Get(), "ToolbarFS", 2, number));
    EXPECT_EQ(number, 3u);

    WriteBoolSetting(store.Get(), "Flag", 1);
    EXPECT_FALSE(RawExists(nullptr, "Flag"));
    BYTE flag = 7;
    // The write was dropped, and the failed read leaves flag at 7 instead of giving it the default
    // 0.
    EXPECT_FALSE(ReadBoolSetting(store.Get(), "Flag", 0, flag));
    EXPECT_EQ(flag, 7);

    PropertyValue text, out, fallback;
    text.SetText("hello", 5);
    store->WriteValue("Shows\\Greeting", text);
    // The part before the backslash becomes a subkey, and the rest is the value's name.
    EXPECT_TRUE(RawExists("Shows", "Greeting"));
    fallback.SetText("none", 4);
    ASSERT_TRUE(store->ReadValue("Shows\\Greeting", fallback, out));
    EXPECT_STREQ(out.text, "hello");

    PropertyValue deleteIt;
    deleteIt.kind = PVK_TEXT; // a text with no characters at all
    store->WriteValue("Shows\\Greeting", deleteIt);
    // Unlike ReadBoolSetting above, ReadValue hands out the fallback when it returns false.
    EXPECT_FALSE(store->ReadValue("Shows\\Greeting", fallback, out));
    EXPECT_STREQ(out.text, "none");

    PropertyValue big;
    // The two halves differ, so swapped or lost halves would show in the checks below.
    big.SetScalar(PVK_INT64, 0x11223344, 0x55667788);
    store->WriteValue("Big", big);
    PropertyValue zero;
    zero.SetScalar(PVK_INT64, 0, 0);
    ASSERT_TRUE(store->ReadValue("Big", zero, out));
    EXPECT_EQ(out.value, 0x11223344u);
    EXPECT_EQ(out.extra, 0x55667788u);
}

TEST(SettingsStore, RegistryIntegersComeFromAnyShortValue)
{
    // Three bytes with the terminator, 61 62 00, are widened to a DWORD with the lowest byte
    // first: 0x00006261. The seven bytes of Long do not fit into four, so that read fails and
    // number keeps its 5.
    SetRaw(nullptr, "Short", REG_SZ, "ab", 3);
    SetRaw(nullptr, "Long", REG_SZ, "abcdef", 7);
    ComPtr<ISettingsStore> store = Registry();
    DWORD number = 0;
    EXPECT_TRUE(ReadIntSetting(store.Get(), "Short", 9, number));
    EXPECT_EQ(number, 0x00006261u);
    number = 5;
    EXPECT_FALSE(ReadIntSetting(store.Get(), "Long", 9, number));
    EXPECT_EQ(number, 5u);
}

TEST(SettingsStore, IniStoreByShowId)
{
    ComPtr<ISettingsStore> none;
    // Show id 0 still yields a store, but one that keeps nothing: the write is lost, and the read
    // fails without applying the default 10.
    ASSERT_EQ(CreateIniSettingsStore(none.GetAddressOf(), 0), S_OK);
    WriteIntSetting(none.Get(), "delay", 4);
    DWORD delay = 1;
    EXPECT_FALSE(ReadIntSetting(none.Get(), "delay", 10, delay));
    EXPECT_EQ(delay, 1u);

    ComPtr<ISettingsStore> store;
    ASSERT_EQ(CreateIniSettingsStore(store.GetAddressOf(), 0x1A2B), S_OK);
    EXPECT_TRUE(ReadIntSetting(store.Get(), "delay", 10, delay)); // missing: the default
    EXPECT_EQ(delay, 10u);
    WriteIntSetting(store.Get(), "delay", static_cast<DWORD>(-5));
    WriteBoolSetting(store.Get(), "sound", 2);
    EXPECT_TRUE(ReadIntSetting(store.Get(), "delay", 10, delay));
    EXPECT_EQ(static_cast<int>(delay), -5);
    BYTE sound = 0;
    EXPECT_TRUE(ReadBoolSetting(store.Get(), "sound", 0, sound));
    // Any nonzero flag is stored as 1, so the 2 written above does not come back.
    EXPECT_EQ(sound, 1);
    char text[16] = {};
    // The file is read without the store, which pins down its layout: the section is the show id
    // as 16 lowercase hex digits.
    GetPrivateProfileString("0000000000001a2b", "sound", "", text, sizeof text,
        (glimmora::ConfigHome() + "/kdplayss.ini").c_str());
    EXPECT_STREQ(text, "1");

    PropertyValue words, out;
    words.SetText("x", 1);
    store->WriteValue("text", words);
    // The INI store takes no texts, and a fallback does not turn the read into a success.
    EXPECT_FALSE(store->ReadValue("text", words, out));
}

TEST(SettingsStore, PropertySetsRoundTripAsOneValue)
{
    ComPtr<ISettingsStore> store = Registry();
    ComPtr<IPropertySet> set, back;
    ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
    ASSERT_EQ(CreatePropertySet(back.GetAddressOf()), S_OK);
    set->SetUInt32ByName("delay", 7);
    set->SetBinaryByName("captions", "abc", 3);
    SaveObjectToStore(store.Get(), "0000000000001a2b", set.Get());
    // The set is loaded into a second, empty object, so the delay found there can only have come
    // from the store.
    ASSERT_TRUE(LoadObjectFromStore(store.Get(), "0000000000001a2b", back.Get()));
    DWORD delay = 0;
    EXPECT_TRUE(back->TryGetUInt32ByName("delay", &delay));
    EXPECT_EQ(delay, 7u);

    SetRaw(nullptr, "Empty", REG_BINARY, nullptr, 0);
    ComPtr<IPropertySet> untouched;
    ASSERT_EQ(CreatePropertySet(untouched.GetAddressOf()), S_OK);
    untouched->SetUInt32ByName("kept", 1);
    // A value of zero bytes is no saved set. The load fails before it changes the target, which
    // still holds its own entry afterwards.
    EXPECT_FALSE(LoadObjectFromStore(store.Get(), "Empty", untouched.Get()));
    EXPECT_TRUE(untouched->TryGetUInt32ByName("kept", &delay));
}

TEST(SettingsStore, RegistryStoreTakenAndReleasedOnTwoThreads)
{
    // Each thread takes and drops the store 2000 times. The lambda returns nothing, as ASSERT_EQ
    // needs, and a failure ends only that thread's loop.
    auto churn = [] {
        for (int i = 0; i < 2000; ++i) {
            ComPtr<ISettingsStore> store;
            ASSERT_EQ(GetRegistrySettingsStore(store.GetAddressOf()), S_OK);
            // One more reference, dropped at once: the count is what the threads race on.
            const ComPtr<ISettingsStore> again = store;
        }
    };
    std::thread a(churn), b(churn);
    a.join();
    b.join();
    EXPECT_EQ(GetRegistrySettingsStore(nullptr), E_INVALIDARG);
}

} // namespace
