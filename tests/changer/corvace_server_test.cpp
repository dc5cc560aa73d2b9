// tests/changer/corvace_server_test.cpp
//
// libCorvace.so as a host meets it: registered, the engine and its producers created by class
// identifier through the registry, one engine for every request, its options kept across
// requests, and unregistered again.
#include "changer/changer.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/registry/registry.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Reads one registered string of a class: the default value of its CLSID key or of the given
// subkey, except that InprocServer32 gives its ThreadingModel value instead. A missing key and a
// missing value come back as different marker texts, so a failed comparison shows which of the two
// was absent.
std::string ClassValue(REFCLSID clsid, const char* subkey)
{
    // A GUID in braces takes 38 characters and a NUL, so 40 bytes hold it.
    char text[40];
    StringFromGUID2(clsid, text, sizeof text);
    const std::string key
        = std::string("CLSID\\") + text + (subkey ? std::string("\\") + subkey : "");
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<no key>";
    char buf[1024] = {};
    // One byte less than the zeroed buffer is offered, so the text ends in a NUL even if the
    // stored value has none.
    DWORD size = sizeof buf - 1, type = 0;
    const LSTATUS status = RegQueryValueEx(h,
        subkey && std::string(subkey) == "InprocServer32" ? "ThreadingModel" : nullptr, nullptr,
        &type, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(h);
    return status == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

class CorvaceServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The module's engine must never reach the real desktop of whoever runs the tests.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        unsetenv("XDG_CURRENT_DESKTOP");
        // S_FALSE would mean COM was already initialised on this thread, so an unbalanced earlier
        // call fails here too.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_EQ(glimmora::RegisterServerModule("Corvace", false), S_OK);
    }
    // GoogleTest runs this even after a fatal failure in SetUp or the test body, so the
    // registration does not outlive a failed test.
    void TearDown() override
    {
        EXPECT_EQ(glimmora::RegisterServerModule("Corvace", true), S_OK);
        // The key itself has to be gone, not just its values.
        EXPECT_EQ(ClassValue(CLSID_KdxChanger, nullptr), "<no key>");
        CoUninitialize();
    }
};

} // namespace

TEST_F(CorvaceServer, ClassesAreRegisteredAndCreatedThroughTheRegistry)
{
    EXPECT_EQ(ClassValue(CLSID_KdxChanger, nullptr), "Glimmora Wallpaper Changer");
    EXPECT_EQ(ClassValue(CLSID_KdxChangerAlbumProducer, "InprocServer32"), "Apartment");
    CLSID byName {};
    ASSERT_EQ(CLSIDFromProgID("Glimmora.Changer", &byName), S_OK);
    EXPECT_EQ(byName, CLSID_KdxChanger);

    ComPtr<IKdxChanger> engine;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxChanger, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxChanger,
                  reinterpret_cast<void**>(engine.GetAddressOf())),
        S_OK);
    // Starts the engine, which has to come before asking it for a producer by index.
    ASSERT_EQ(engine->Action(0), S_OK);
    ComPtr<IKdxChangerEventProducer> periodic;
    ASSERT_EQ(engine->GetProducer(0, periodic.GetAddressOf()), S_OK);
    SKdxChangerProducerProperties props {};
    ASSERT_EQ(periodic->GetProperties(&props), S_OK);
    EXPECT_EQ(props.dwFlags, 0u);
    // The name string belongs to the caller, even though only the flags are checked.
    SysFreeString(props.bstrName);

    SKdxChangerOptions options {};
    options.dwStyle = 2;
    options.clrCaptions = 0xFFFFFFFFu;
    ASSERT_EQ(engine->SetOptions(&options), S_OK);

    // One engine per module: a second request gets the same object and its options.
    ComPtr<IKdxChanger> second;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxChanger, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxChanger,
                  reinterpret_cast<void**>(second.GetAddressOf())),
        S_OK);
    // Equal interface pointers show one object; the style of 2 read back below shows that its
    // state is shared as well.
    EXPECT_EQ(second.Get(), engine.Get());
    SKdxChangerOptions got {};
    ASSERT_EQ(second->GetOptions(&got), S_OK);
    EXPECT_EQ(got.dwStyle, 2u);
    SysFreeString(got.bstrWallpaper);
    SysFreeString(got.bstrPattern);
    EXPECT_TRUE(engine.As<IPersistStream>());

    ComPtr<IKdxChangerImageProducer> album;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxChangerAlbumProducer, nullptr, CLSCTX_INPROC_SERVER,
                  IID_IKdxChangerImageProducer, reinterpret_cast<void**>(album.GetAddressOf())),
        S_OK);
    ComPtr<IKdxChangerEventProducer> calendar;
    ASSERT_EQ(CoCreateInstance(CLSID_KdxChangerCalendarProducer, nullptr, CLSCTX_INPROC_SERVER,
                  IID_IKdxChangerEventProducer, reinterpret_cast<void**>(calendar.GetAddressOf())),
        S_OK);
    // The class is registered and can be created but lacks this interface, so the error is
    // E_NOINTERFACE and not an unregistered class.
    ComPtr<IKdxChanger> wrong;
    EXPECT_EQ(CoCreateInstance(CLSID_KdxChangerAlbumProducer, nullptr, CLSCTX_INPROC_SERVER,
                  IID_IKdxChanger, reinterpret_cast<void**>(wrong.GetAddressOf())),
        E_NOINTERFACE);

    // The engine is shared by the whole module, so it is detached from its window and ended here.
    // The local pointers are then released as the body ends, before TearDown uninitialises COM.
    engine->SetNtfWindow(nullptr, 0, 0);
    engine->Action(1);
}
