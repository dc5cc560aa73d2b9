// tests/platform/wia/wia_test.cpp
//
// The camera interfaces over gphoto2's "Directory Browse" camera on a folder the test fills:
// choosing the camera, the item tree and its types, the properties the import reads, the
// thumbnail, a transfer into a file (never a partial one), deleting an item, and the chooser
// shown when there are two cameras.
#include "platform/wia/wia.h"

#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/camera_folder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>

namespace {

// A w x h JPEG of one colour as a camera would store it.
bool WriteCameraPicture(const std::string& path, int w, int h, COLORREF color, time_t when)
{
    KitBitmap bitmap {};
    if (KitCreateBitmap(
            &bitmap, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return false;
    KitFillBitmap(&bitmap, color);
    BYTE* data = nullptr;
    size_t size = 0;
    const bool saved
        = KitSaveMemory(&data, &size, &bitmap, KIT_FMT_JFIF, 24, 2, nullptr) == KIT_SUCCESS;
    // The encoded bytes live in their own buffer, so the bitmap can go as soon as the save
    // returns. data is released separately, after WriteCameraFile has had its copy in a
    // std::string.
    KitFreeBitmap(&bitmap);
    if (saved)
        glimmora::test::WriteCameraFile(
            path, std::string(reinterpret_cast<char*>(data), size), when);
    KitFreeMemory(data);
    return saved;
}

namespace automation = glimmora::automation;
using glimmora::test::HomePath;

// Takes the length from SysStringLen rather than from a terminator. A null BSTR has length 0, and
// the u"" fallback keeps the view's pointer valid, so the result is an empty string.
std::string Text(BSTR text)
{
    return glimmora::os::Utf8FromWide(std::u16string_view(
        reinterpret_cast<const char16_t*>(text ? text : u""), SysStringLen(text)));
}

// Reads one property by its ID. An item without property storage yields the zeroed value, which is
// VT_EMPTY. The caller owns the result and must pass strings, vectors and class IDs to
// PropVariantClear.
PROPVARIANT Read(IWiaItem* item, PROPID id)
{
    ComPtr<IWiaPropertyStorage> storage;
    PROPVARIANT value {};
    if (FAILED(item->QueryInterface(
            IID_IWiaPropertyStorage, reinterpret_cast<void**>(storage.GetAddressOf()))))
        return value;
    PROPSPEC property { PRSPEC_PROPID, id };
    storage->ReadMultiple(1, &property, &value);
    return value;
}

// Gives an empty string for a property of any other type. The text is copied before
// PropVariantClear frees the BSTR.
std::string ReadText(IWiaItem* item, PROPID id)
{
    PROPVARIANT value = Read(item, id);
    std::string text = value.vt == VT_BSTR ? Text(value.bstrVal) : "";
    PropVariantClear(&value);
    return text;
}

// Returns -1 when the property is not a VT_I4, which keeps a missing property apart from a real 0.
// A VT_I4 owns no memory, so nothing is cleared.
LONG ReadLong(IWiaItem* item, PROPID id)
{
    PROPVARIANT value = Read(item, id);
    return value.vt == VT_I4 ? value.lVal : -1;
}

// Every item below parent by its full name.
void Collect(IWiaItem* parent, std::map<std::string, ComPtr<IWiaItem>>& out)
{
    ComPtr<IEnumWiaItem> children;
    // ASSERT_EQ needs a void function, which is why the items come back through out. A failure
    // ends this call but not the calling test, so the caller should check the map before relying
    // on it.
    ASSERT_EQ(parent->EnumChildItems(children.GetAddressOf()), S_OK);
    for (;;) {
        // child is declared inside the loop so that each Next call gets an empty pointer to fill.
        // Asking for one item at a time means any result other than S_OK ends the walk.
        ComPtr<IWiaItem> child;
        ULONG fetched = 0;
        if (children->Next(1, child.GetAddressOf(), &fetched) != S_OK)
            break;
        LONG type = 0;
        child->GetItemType(&type);
        out[ReadText(child.Get(), WIA_IPA_FULL_ITEM_NAME)] = child;
        // Folders are stored in the map like files and then walked in turn, so "/DCIM" and
        // "/DCIM/img_0012.jpg" both become keys.
        if (type & WiaItemTypeFolder)
            Collect(child.Get(), out);
    }
}

// Fixture with a single camera folder: img_0012.jpg has a sound of the same stem beside it,
// img_0013.jpg has none. Each test gets its own device manager, and TearDown removes the
// environment variable so the camera setup does not reach later tests.
class Wia : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A responder left over from an earlier test would otherwise answer this test's dialog and
        // upset the count that TearDown checks.
        automation::ClearDialogResponders();
        card = glimmora::test::UseCameraFolders("card");
        mkdir((card + "/DCIM").c_str(), 0755);
        ASSERT_TRUE(WriteCameraPicture(
            card + "/DCIM/img_0012.jpg", 320, 240, RGB(200, 30, 30), 1700000000));
        glimmora::test::WriteCameraSound(card + "/DCIM/snd_0012.wav", 1700000000);
        ASSERT_TRUE(
            WriteCameraPicture(card + "/DCIM/img_0013.jpg", 64, 48, RGB(30, 30, 200), 1700000600));
        ASSERT_EQ(CreateWiaDevMgr(manager.GetAddressOf()), S_OK);
    }
    void TearDown() override
    {
        // A responder still waiting means a dialog the test expected never appeared.
        EXPECT_EQ(automation::PendingDialogResponders(), 0u);
        unsetenv("GLIMMORA_CAMERA_FOLDERS");
    }
    std::string card;
    ComPtr<IWiaDevMgr> manager;
};

TEST_F(Wia, TheCardsItemsCarryTheirTypesAndProperties)
{
    BSTR id = nullptr;
    ComPtr<IWiaItem> root;
    // One camera is taken without a chooser.
    ASSERT_EQ(
        manager->SelectDeviceDlg(nullptr, StiDeviceTypeDigitalCamera, 0, &id, root.GetAddressOf()),
        S_OK);
    EXPECT_EQ(Text(id), "Directory Browse|disk:" + card);
    EXPECT_NE(ReadText(root.Get(), WIA_DIP_DEV_NAME).find(card), std::string::npos);
    std::map<std::string, ComPtr<IWiaItem>> items;
    Collect(root.Get(), items);
    // operator[] on a missing key would insert an empty ComPtr, and the calls below would go
    // through a null pointer. The keys are therefore asserted first.
    ASSERT_TRUE(items.count("/DCIM") && items.count("/DCIM/img_0012.jpg")
        && items.count("/DCIM/snd_0012.wav") && items.count("/DCIM/img_0013.jpg"));
    LONG type = 0;
    items["/DCIM/img_0012.jpg"]->GetItemType(&type);
    // The attachment flag comes from snd_0012.wav sharing the picture's stem. img_0013.jpg has no
    // such sound and must lack the flag.
    EXPECT_EQ(type, WiaItemTypeImage | WiaItemTypeFile | WiaItemTypeHasAttachments);
    items["/DCIM/img_0013.jpg"]->GetItemType(&type);
    EXPECT_EQ(type, WiaItemTypeImage | WiaItemTypeFile);
    items["/DCIM/snd_0012.wav"]->GetItemType(&type);
    EXPECT_EQ(type, WiaItemTypeAudio | WiaItemTypeFile);

    IWiaItem* picture = items["/DCIM/img_0012.jpg"].Get();
    EXPECT_EQ(ReadText(picture, WIA_IPA_ITEM_NAME), "img_0012");
    EXPECT_EQ(ReadText(picture, WIA_IPA_FILENAME_EXTENSION), "jpg");
    EXPECT_NE(ReadLong(picture, WIA_IPA_ACCESS_RIGHTS) & WIA_ITEM_CAN_BE_DELETED, 0);
    EXPECT_GT(ReadLong(picture, WIA_IPA_ITEM_SIZE), 0);
    PROPVARIANT time = Read(picture, WIA_IPA_ITEM_TIME);
    // The words are laid out as in SYSTEMTIME: year, month, day of the week, day. That is why the
    // day is element 3 and element 2 is passed over.
    ASSERT_EQ(time.vt, VT_VECTOR | VT_UI2);
    EXPECT_EQ(time.caui.pElems[0], 2023); // 1700000000 is 14 November 2023, 22:13:20 UTC
    EXPECT_EQ(time.caui.pElems[1], 11);
    EXPECT_EQ(time.caui.pElems[3], 14);
    PropVariantClear(&time);
    PROPVARIANT format = Read(picture, WIA_IPA_FORMAT);
    ASSERT_EQ(format.vt, VT_CLSID);
    EXPECT_TRUE(*format.puuid == WiaImgFmt_JPEG);
    PropVariantClear(&format);

    // The thumbnail: at most 160 pixels a side, the picture's proportions, its colour.
    const LONG w = ReadLong(picture, WIA_IPC_THUMB_WIDTH);
    const LONG h = ReadLong(picture, WIA_IPC_THUMB_HEIGHT);
    // 320 x 240 scaled to fit 160 a side is halved, giving 160 x 120.
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    PROPVARIANT thumb = Read(picture, WIA_IPC_THUMBNAIL);
    ASSERT_EQ(thumb.vt, VT_VECTOR | VT_UI1);
    // Rows of 24-bit pixels are padded to a multiple of four bytes. Here 160 * 3 = 480 needs no
    // padding, so the whole is 480 * 120 = 57600 bytes.
    EXPECT_EQ(thumb.caub.cElems, ULONG(((w * 3 + 3) & ~3) * h));
    // JPEG is lossy, so the colour is compared with a tolerance of 8 instead of exactly.
    EXPECT_NEAR(thumb.caub.pElems[2], 200, 8); // red of the first BGR pixel
    PropVariantClear(&thumb);
    // A sound reports a thumbnail width of 0. A missing property would read as -1 through
    // ReadLong.
    EXPECT_EQ(ReadLong(items["/DCIM/snd_0012.wav"].Get(), WIA_IPC_THUMB_WIDTH), 0);

    // The same device again by its ID.
    ComPtr<IWiaItem> again;
    EXPECT_EQ(manager->CreateDevice(id, again.GetAddressOf()), S_OK);
    // id came from SelectDeviceDlg and belongs to the caller. It is freed only here because
    // CreateDevice above still needs it.
    SysFreeString(id);
}

TEST_F(Wia, ATransferWritesTheWholeFileAndDeletingRemovesItFromTheCard)
{
    ComPtr<IWiaItem> root;
    ASSERT_EQ(manager->SelectDeviceDlg(
                  nullptr, StiDeviceTypeDigitalCamera, 0, nullptr, root.GetAddressOf()),
        S_OK);
    std::map<std::string, ComPtr<IWiaItem>> items;
    Collect(root.Get(), items);
    IWiaItem* picture = items["/DCIM/img_0013.jpg"].Get();
    ComPtr<IWiaDataTransfer> transfer;
    ASSERT_EQ(picture->QueryInterface(
                  IID_IWiaDataTransfer, reinterpret_cast<void**>(transfer.GetAddressOf())),
        S_OK);
    const std::string target = HomePath("copy.jpg");
    const std::u16string wide = glimmora::os::WideFromUtf8(target);
    // The caller names the target file. The medium only borrows the buffer of wide, so that string
    // has to live until the transfer returns.
    STGMEDIUM medium {};
    medium.tymed = TYMED_FILE;
    medium.lpszFileName = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(wide.c_str()));
    EXPECT_EQ(transfer->idtGetData(&medium, nullptr), S_OK);
    EXPECT_EQ(glimmora::test::ReadFileBytes(target),
        glimmora::test::ReadFileBytes(card + "/DCIM/img_0013.jpg"));
    EXPECT_FALSE(glimmora::test::FilesIn(HomePath("")).count("copy.jpg.part"));

    // Into a folder that does not exist: an error and no file at all.
    const std::u16string nowhere = glimmora::os::WideFromUtf8(HomePath("missing/copy.jpg"));
    medium.lpszFileName = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(nowhere.c_str()));
    EXPECT_TRUE(FAILED(transfer->idtGetData(&medium, nullptr)));

    // Deleting through the item removes the real file from the card folder, which the next check
    // sees on disk.
    EXPECT_EQ(picture->DeleteItem(0), S_OK);
    EXPECT_FALSE(glimmora::test::FilesIn(card + "/DCIM").count("img_0013.jpg"));
    EXPECT_TRUE(FAILED(transfer->idtGetData(&medium, nullptr)));
}

TEST_F(Wia, TwoCamerasAreOfferedInTheChooser)
{
    const std::string second = HomePath("second");
    mkdir(second.c_str(), 0755);
    // Calling this again replaces the single-camera setup from SetUp with two folders, so the
    // choice is no longer automatic.
    glimmora::test::UseCameraFolders("card", second);
    std::vector<std::string> listed;
    // The responder must be queued before SelectDeviceDlg, which does not return until the dialog
    // is closed. Capturing listed by reference works because the dialog runs while this function
    // is still active.
    automation::PushDialogResponder([&](HWND dialog) {
        listed = automation::ListItems(automation::FindWindowByControlId(dialog, WIA_DEVICE_LIST));
        // List indexes start at 0, so 1 picks the second camera, as the ID checked below confirms.
        automation::Select(automation::FindWindowByControlId(dialog, WIA_DEVICE_LIST), 1);
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    BSTR id = nullptr;
    ComPtr<IWiaItem> root;
    ASSERT_EQ(
        manager->SelectDeviceDlg(nullptr, StiDeviceTypeDigitalCamera, 0, &id, root.GetAddressOf()),
        S_OK);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(Text(id), "Directory Browse|disk:" + second);
    SysFreeString(id);

    automation::PushDialogResponder([](HWND dialog) {
        automation::Click(automation::FindWindowByControlId(dialog, IDCANCEL));
    });
    ComPtr<IWiaItem> none;
    // Cancelling gives S_FALSE, which SUCCEEDED would accept, so the code is compared exactly and
    // the item is checked to be still null.
    EXPECT_EQ(manager->SelectDeviceDlg(nullptr, StiDeviceTypeDigitalCamera,
                  WIA_SELECT_DEVICE_NODEFAULT, nullptr, none.GetAddressOf()),
        S_FALSE);
    EXPECT_EQ(none.Get(), nullptr);

    unsetenv("GLIMMORA_CAMERA_FOLDERS");
    EXPECT_EQ(manager->SelectDeviceDlg(
                  nullptr, StiDeviceTypeDigitalCamera, 0, nullptr, none.GetAddressOf()),
        WIA_S_NO_DEVICE_AVAILABLE);
}

} // namespace
