// tests/platform/ole/com_runtime_test.cpp
//
// The component runtime over a real in-process server: libComponentProbe.so beside the test
// program registers itself, is created by class identifier and program identifier, and is
// unloaded once nothing of it is alive; and the refusals: an unregistered class, a missing
// library, a library outside the program's folder, an uninitialised thread.
#include "platform/ole/class_factory.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/registry/registry.h"
#include "tests/platform/ole/component_probe.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

namespace {

// The address of this very function leads to the module that contains it, so the result is the
// folder of the test program itself, whatever the working directory is.
std::string ProgramFolder()
{
    return std::filesystem::path(
        glimmora::ModulePathOfAddress(reinterpret_cast<const void*>(&ProgramFolder)))
        .parent_path()
        .string();
}

// Registers a class by hand: writes value as the default value of the class's InprocServer32 key,
// creating the key if needed. A second call for the same class overwrites the first. The entry
// stays behind, and a failed ASSERT here ends only this helper, not the calling test.
void SetInprocServer(REFCLSID clsid, const std::string& value)
{
    // A braced identifier is 38 characters and its terminator makes 39, so 40 is enough.
    char text[40];
    StringFromGUID2(clsid, text, sizeof text);
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT,
                  (std::string("CLSID\\") + text + "\\InprocServer32").c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &h, nullptr),
        ERROR_SUCCESS);
    // REG_SZ data counts its terminator: "ComponentProbe" has 14 characters and is stored as 15
    // bytes.
    ASSERT_EQ(RegSetValueEx(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1)),
        ERROR_SUCCESS);
    RegCloseKey(h);
}

// Reads a text value below HKEY_CLASSES_ROOT; a null name means the key's default value. Failures
// come back as marker texts, so that one comparison can tell an absent key from a key without the
// value.
std::string ReadText(const std::string& key, const char* name)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<no key>";
    // The buffer is zeroed and one byte is kept from the query, so the text ends properly even if
    // it was stored without a terminator.
    char buf[1024] = {};
    DWORD size = sizeof buf - 1, type = 0;
    LSTATUS status = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(h);
    return status == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

// Gives each test a thread in the multithreaded model. S_OK, and not S_FALSE, is demanded: an
// earlier test that left the thread initialised would show up here.
class ComRuntime : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(ComRuntime, RegisteredServerIsCreatedByClassAndUnloadedWhenNothingLives)
{
    // The flag chooses the direction: false writes the registry entries, true, used at the end of
    // this test, removes them.
    ASSERT_EQ(glimmora::RegisterServerModule("ComponentProbe", false), S_OK);
    char clsid[40];
    StringFromGUID2(CLSID_ComponentProbe, clsid, sizeof clsid);
    const std::string key = std::string("CLSID\\") + clsid;
    EXPECT_EQ(
        ReadText(key + "\\InprocServer32", nullptr), ProgramFolder() + "/libComponentProbe.so");
    EXPECT_EQ(ReadText(key + "\\InprocServer32", "ThreadingModel"), "Free");
    EXPECT_EQ(ReadText(key + "\\ProgID", nullptr), "Glimmora.ComponentProbe.1");
    EXPECT_EQ(ReadText("Glimmora.ComponentProbe\\CLSID", nullptr), clsid);

    {
        // The inner scope ends the lives of probe and factory before the unload is checked; a
        // reference still held there would keep the module count at 1.
        ComPtr<IComponentProbe> probe;
        ASSERT_EQ(CoCreateInstance(CLSID_ComponentProbe, nullptr, CLSCTX_INPROC_SERVER,
                      IID_IComponentProbe, reinterpret_cast<void**>(probe.GetAddressOf())),
            S_OK);
        LONG answer = 0, alive = 0;
        ASSERT_EQ(probe->Answer(&answer, &alive), S_OK);
        EXPECT_EQ(answer, 42);
        EXPECT_EQ(alive, 1);
        EXPECT_NE(GetModuleHandle("ComponentProbe"), nullptr);

        // A living object keeps its module.
        CoFreeUnusedLibraries();
        EXPECT_EQ(glimmora::ComRuntimeLoadedModuleCount(), 1u);
        EXPECT_EQ(probe->Answer(&answer, &alive), S_OK);

        // So does a server lock on the class object.
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(CoGetClassObject(CLSID_ComponentProbe, CLSCTX_INPROC_SERVER, nullptr,
                      IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
        ASSERT_EQ(factory->LockServer(TRUE), S_OK);
        // Both pointers are dropped so that the server lock is all that holds the module. With
        // either one alive, the count of 1 below would prove nothing about the lock.
        factory = nullptr;
        probe = nullptr;
        CoFreeUnusedLibraries();
        EXPECT_EQ(glimmora::ComRuntimeLoadedModuleCount(), 1u);
        // The lock belongs to the module and not to the pointer that took it, so a newly fetched
        // class object can undo it. Without this balancing call the module would stay loaded.
        ASSERT_EQ(CoGetClassObject(CLSID_ComponentProbe, CLSCTX_INPROC_SERVER, nullptr,
                      IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
            S_OK);
        ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    }
    CoFreeUnusedLibraries();
    EXPECT_EQ(glimmora::ComRuntimeLoadedModuleCount(), 0u);
    // Checks the process itself as well as the runtime's own count: the library is really gone.
    EXPECT_EQ(GetModuleHandle("ComponentProbe"), nullptr);

    // By program identifier, and a second time after the unload.
    CLSID byName;
    ASSERT_EQ(CLSIDFromProgID("Glimmora.ComponentProbe", &byName), S_OK);
    EXPECT_EQ(byName, CLSID_ComponentProbe);
    ComPtr<IUnknown> again;
    EXPECT_EQ(CoCreateInstance(byName, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(again.GetAddressOf())),
        S_OK);
    // Lets go of the object before its class is unregistered, and leaves the pointer empty for its
    // next use as an out-parameter below.
    again = nullptr;

    ASSERT_EQ(glimmora::RegisterServerModule("ComponentProbe", true), S_OK);
    EXPECT_EQ(ReadText(key, nullptr), "<no key>");
    EXPECT_EQ(ReadText("Glimmora.ComponentProbe", nullptr), "<no key>");
    // Unregistering must take away the probe's own keys and leave the parent that other classes
    // share.
    EXPECT_NE(ReadText("CLSID", nullptr), "<no key>");
    EXPECT_EQ(CoCreateInstance(CLSID_ComponentProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(again.GetAddressOf())),
        REGDB_E_CLASSNOTREG);
}

// Runs one creation per row, then two cases in the program's folder itself: a link that is refused
// and a plain path that is accepted.
TEST_F(ComRuntime, RefusalsLeaveTheOutPointerNull)
{
    const std::string folder = ProgramFolder();
    // Each row registers the probe's class under a value (or not at all) and names the result.
    struct Case {
        const char* what;
        std::string inprocServer; // empty: the class is not registered
        DWORD context;
        const CLSID* clsid;
        HRESULT expected;
    };
    // The folder holds a true copy of the library, so a refusal can come only from where the file
    // lies, not from what is in it.
    const std::filesystem::path outside = glimmora::test::HomePath("elsewhere");
    std::filesystem::create_directories(outside);
    std::filesystem::copy_file(folder + "/libComponentProbe.so", outside / "libComponentProbe.so");
    std::filesystem::create_symlink(outside / "libComponentProbe.so", outside / "libLinked.so");
    // The order matters. Rows for the same class overwrite one another's registration and nothing
    // removes it between rows, so the unregistered case has to come first. A file absent from the
    // program's folder is reported as not found, while a path leading elsewhere is denied.
    const Case cases[] = {
        { "unregistered class", "", CLSCTX_INPROC_SERVER, &CLSID_ComponentProbe,
            REGDB_E_CLASSNOTREG },
        { "missing library", "NoSuchServer", CLSCTX_INPROC_SERVER, &CLSID_ComponentProbe,
            HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) },
        { "missing library by full path", folder + "/libNoSuchServer.so", CLSCTX_INPROC_SERVER,
            &CLSID_ComponentProbe, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) },
        { "copy outside the program's folder", (outside / "libComponentProbe.so").string(),
            CLSCTX_INPROC_SERVER, &CLSID_ComponentProbe, E_ACCESSDENIED },
        { "climbing out with ..", folder + "/../tests/../../" + (outside / "libLinked.so").string(),
            CLSCTX_INPROC_SERVER, &CLSID_ComponentProbe, E_ACCESSDENIED },
        { "relative path", "./libComponentProbe.so", CLSCTX_INPROC_SERVER, &CLSID_ComponentProbe,
            E_ACCESSDENIED },
        { "local server only", "ComponentProbe", CLSCTX_LOCAL_SERVER, &CLSID_ComponentProbe,
            REGDB_E_CLASSNOTREG },
        { "a class the server does not hold", "ComponentProbe", CLSCTX_INPROC_SERVER,
            &CLSID_ComponentProbeMissing, CLASS_E_CLASSNOTAVAILABLE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.inprocServer.empty())
            SetInprocServer(*c.clsid, c.inprocServer);
        // Starts as a non-null dummy, so that finding null afterwards proves the failed call
        // cleared it.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, c.context, IID_IUnknown, &out), c.expected);
        EXPECT_EQ(out, nullptr);
    }
    // A symbolic link placed in the program's folder that leads out is refused as well.
    const std::string link = folder + "/libComponentProbeLink.so";
    // A link left by an interrupted run would make create_symlink throw. Removing takes away the
    // link itself and not its target, and does nothing if there is none.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(outside / "libComponentProbe.so", link);
    SetInprocServer(CLSID_ComponentProbe, link);
    void* out = nullptr;
    EXPECT_EQ(
        CoCreateInstance(CLSID_ComponentProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
        E_ACCESSDENIED);
    // The link lies in the real program folder and not in the temporary home, so the test has to
    // clear it away itself.
    std::filesystem::remove(link);
    // The full path inside the folder is taken.
    SetInprocServer(CLSID_ComponentProbe, folder + "/libComponentProbe.so");
    // CLSCTX_ALL includes the in-process context, so this succeeds where the row asking for a
    // local server alone did not. The probe is released when the body ends, before TearDown
    // uninitialises the thread.
    ComPtr<IComponentProbe> probe;
    EXPECT_EQ(CoCreateInstance(CLSID_ComponentProbe, nullptr, CLSCTX_ALL, IID_IComponentProbe,
                  reinterpret_cast<void**>(probe.GetAddressOf())),
        S_OK);
}

// Does not use the fixture, because the thread must start uninitialised.
TEST(ComRuntimeInit, CountsPerThreadAndRequiresInitialisation)
{
    void* out = nullptr;
    // The class is registered first, so that the refusal below is about the thread and not about
    // an unknown class.
    SetInprocServer(CLSID_ComponentProbe, "ComponentProbe");
    EXPECT_EQ(
        CoCreateInstance(CLSID_ComponentProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
        CO_E_NOTINITIALIZED);
    // The count goes to 1, then 2; the refused change of model adds nothing. Two CoUninitialize
    // calls therefore balance the three attempts: the first leaves 1, and creation still works,
    // the second leaves 0.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    std::thread([] {
        // Another thread has its own count and may choose its own model.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ComPtr<IUnknown> other;
        EXPECT_EQ(CoCreateInstance(CLSID_ComponentProbe, nullptr, CLSCTX_INPROC_SERVER,
                      IID_IUnknown, reinterpret_cast<void**>(other.GetAddressOf())),
            S_OK);
        other.Reset(); // before the thread's runtime ends
        CoUninitialize();
    }).join();
    CoUninitialize();
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(CLSID_ComponentProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(object.GetAddressOf())),
        S_OK);
    // Released while the runtime is still up, since a living object would keep its module loaded
    // past the last uninitialise.
    object = nullptr;
    // The last uninitialise of the process unloads what can go.
    CoUninitialize();
    EXPECT_EQ(glimmora::ComRuntimeLoadedModuleCount(), 0u);
    EXPECT_EQ(
        CoCreateInstance(CLSID_ComponentProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
        CO_E_NOTINITIALIZED);
}

// Follows one error object through the thread's slot: set, taken out once, then found empty.
TEST(ComErrorInfo, SetThenGetHandsTheObjectOverOnce)
{
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
    std::u16string text = u"the file cannot be read";
    EXPECT_EQ(create->SetDescription(text.data()), S_OK);
    EXPECT_EQ(create->SetGUID(IID_IComponentProbe), S_OK);
    ComPtr<IErrorInfo> info = create.As<IErrorInfo>();
    ASSERT_TRUE(info);
    EXPECT_EQ(SetErrorInfo(0, info.Get()), S_OK);
    info = nullptr;

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    // GetErrorInfo passes its reference to the caller, so it is adopted; sharing it would add a
    // second one that nobody releases.
    ComPtr<IErrorInfo> held = ComPtr<IErrorInfo>::Adopt(got);
    BSTR description = nullptr;
    ASSERT_EQ(held->GetDescription(&description), S_OK);
    EXPECT_EQ(std::u16string(description), text);
    // The caller owns the returned string and frees it, after the comparison has copied it.
    SysFreeString(description);
    GUID guid;
    EXPECT_EQ(held->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, IID_IComponentProbe);
    // The first call emptied the slot. Overwriting got loses nothing, as held owns the object by
    // now.
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
    EXPECT_EQ(got, nullptr);
    // Another thread sees none of it.
    EXPECT_EQ(SetErrorInfo(0, held.Get()), S_OK);
    std::thread([] {
        IErrorInfo* none = nullptr;
        EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);
    }).join();
    // Setting null empties this thread's slot, so that later tests do not find the object there.
    EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
}

TEST(ComClassFactory, RefusesAggregationAndCountsItsModule)
{
    // The member ties each CThing to the module's count for as long as it lives.
    struct CThing final : public CRefCounted<Implements<IUnknown>> {
        glimmora::CModuleObject alive;
    };
    // Taken as a baseline, since the test needs only the difference and not a count that starts at
    // zero.
    const LONG before = glimmora::ModuleLockCount();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ((glimmora::CreateComObject<glimmora::CClassFactory<CThing>>(
                  IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()))),
        S_OK);
    EXPECT_EQ(glimmora::ModuleCanUnloadNow(), S_FALSE);
    void* out = reinterpret_cast<void*>(1);
    // Any non-null outer object asks for aggregation; the factory merely serves as one that is at
    // hand.
    EXPECT_EQ(factory->CreateInstance(factory.Get(), IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    // The one extra count is the factory's. A CThing left over from the failed query would make it
    // before + 2.
    EXPECT_EQ(glimmora::ModuleLockCount(), before + 1);
    factory = nullptr;
    EXPECT_EQ(glimmora::ModuleLockCount(), before);
}

TEST(ComClassObjects, RegisteredOnesComeBeforeTheRegistryUntilRevoked)
{
    struct CThing final : public CRefCounted<Implements<IUnknown>> { };
    // {6F1B0C52-8D3E-4A57-9B1D-3C2E5F7A9B11}: no registry entry names it.
    const CLSID clsid
        = { 0x6F1B0C52, 0x8D3E, 0x4A57, { 0x9B, 0x1D, 0x3C, 0x2E, 0x5F, 0x7A, 0x9B, 0x11 } };
    // S_FALSE is accepted too, as it also adds to the count that the closing CoUninitialize takes
    // back.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    void* out = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
        REGDB_E_CLASSNOTREG);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ((glimmora::CreateComObject<glimmora::CClassFactory<CThing>>(
                  IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()))),
        S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(
        CoRegisterClassObject(clsid, nullptr, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        E_INVALIDARG);
    ASSERT_EQ(CoRegisterClassObject(
                  clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    ComPtr<IUnknown> made;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(made.GetAddressOf())),
        S_OK);
    made.Reset();
    // The table holds its own reference: the factory outlives ours until revoked.
    ComPtr<IClassFactory> last = factory;
    factory = nullptr;
    // Registration raised the factory's count from 1 to 2 and last made it 3. Clearing factory
    // leaves 2, and this Reset returns 1, the table's own reference.
    EXPECT_EQ(last.Reset(), 1u);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation; after it the lookup falls through to the registry,
    // which does not know the class.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
        REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

} // namespace
