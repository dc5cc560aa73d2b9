// tests/mosaic/thumbnail_worker_test.cpp
//
// The grid's window thread while its worker is stuck in slow work: a decode that does not
// end, and a metadata read that does not end. Both are held by a latch the test opens; the
// window must paint, scroll and refill meanwhile. A latch that nobody opens gives way after a
// long bound and says so, so a window thread that waited shows as a failure, not a hang.
// Then the worker while the window's thread renames the items it works on.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "album/thumbnails/thumbnail_maker.h"
#include "core/file_functions.h"
#include "mosaic/report_list.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

using namespace mosaic_test;
using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

// Work that waits at the latch until the test opens it.
class Latch {
public:
    void Reset()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open = false;
        m_waiting = 0;
        m_gaveWay = false;
    }
    // Called by the held work.
    void Wait()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        ++m_waiting;
        m_changed.notify_all();
        if (!m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_open; })) {
            // The test never opened it: something it did waited. It stays open from now on.
            m_gaveWay = true;
            m_open = true;
        }
        --m_waiting;
    }
    void Open()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    int Waiting()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_waiting;
    }
    bool GaveWay()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_gaveWay;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
    bool m_gaveWay = false;
};

Latch g_decodes;
Latch g_metadata;

KitBitmapPtr HeldLoader(LPCTSTR, CImageFileInfo*, LONG cx, LONG cy, BOOL, HANDLE, CBaseItem*)
{
    g_decodes.Wait();
    return KitBitmapPtr::Adopt(SolidBitmap(cx, cy * 3 / 4, RGB(40, 120, 200)));
}

BOOL QuickFileInfo(LPCTSTR, CImageFileInfo* info)
{
    info->format = 10; // any picture format: the metadata is read next
    info->width = 640;
    info->height = 480;
    return TRUE;
}

BOOL HeldMetadata(LPCTSTR, DWORD, std::vector<ItemMetadataValue>& values)
{
    g_metadata.Wait();
    values.push_back(ItemMetadataValue { 7, "held" });
    return TRUE;
}

void NoFieldName(int, CString& name)
{
    name.Empty();
}

class ThumbnailWorkerTest : public MosaicViewTest {
protected:
    void SetUp() override
    {
        g_decodes.Reset();
        g_metadata.Reset();
        previousImages = GetThumbnailImageSource();
        previousMetadata = GetItemMetadataSource();
        SetThumbnailImageSource(&kImages);
        SetItemMetadataSource(&kMetadata);
    }
    void TearDown() override
    {
        // Whatever happened, the held work ends before the view goes.
        g_decodes.Open();
        g_metadata.Open();
        Close();
        SetThumbnailImageSource(previousImages);
        SetItemMetadataSource(previousMetadata);
    }

    // Paints the whole view now, as an exposed window does.
    void PaintAll()
    {
        InvalidateRect(list->m_hWnd, nullptr, TRUE);
        UpdateWindow(list->m_hWnd);
    }

    static constexpr ThumbnailImageSource kImages { HeldLoader };
    static constexpr ItemMetadataSource kMetadata { QuickFileInfo, HeldMetadata, NoFieldName };
    const ThumbnailImageSource* previousImages = nullptr;
    const ItemMetadataSource* previousMetadata = nullptr;
};

TEST_F(ThumbnailWorkerTest, TheWindowPaintsScrollsAndRefillsWhileDecodesAreHeld)
{
    MakeDocument(120);
    decodeWorkers = 2;
    OpenView(600, 400);
    ASSERT_TRUE(PumpUntil([] { return g_decodes.Waiting() == 2; }))
        << "both decoding workers should be held in a decode";

    // Each of these used to wait until the decodes under way ended.
    PaintAll();
    list->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    list->SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
    PaintAll();
    list->SortBy(2); // a refill: the queue is emptied and filled again
    list->SortBy(1);
    PaintAll();
    EXPECT_EQ(g_decodes.Waiting(), 2) << "the decodes are still held";
    EXPECT_FALSE(g_decodes.GaveWay()) << "the window thread waited for a held decode";

    // Opened, the worker makes every thumbnail of the rows as they are now.
    g_metadata.Open();
    g_decodes.Open();
    ASSERT_TRUE(PumpUntil([&] {
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (!HasPicture(list->GetItemData(i)))
                return false;
        return true;
    }));
    EXPECT_FALSE(g_decodes.GaveWay());
}

TEST_F(ThumbnailWorkerTest, TheWindowPaintsAnItemWhoseMetadataIsBeingRead)
{
    MakeDocument(6);
    decodeWorkers = 1;
    OpenView(600, 400);
    g_decodes.Open();
    // The worker finishes the first item in the queue and reads its file's metadata.
    ASSERT_TRUE(PumpUntil([] { return g_metadata.Waiting() == 1; }));

    PaintAll(); // every cell, the one being read too
    EXPECT_EQ(g_metadata.Waiting(), 1) << "the metadata read is still held";
    EXPECT_FALSE(g_metadata.GaveWay()) << "the window thread waited for the item's lock";

    g_metadata.Open();
    ASSERT_TRUE(PumpUntil([&] { return list->IsWorkerIdle(); }));
    int withValue = 0;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        CString value;
        list->GetItemData(i)->GetMetadataValue(-10 - 7, value);
        withValue += value == "held";
    }
    EXPECT_EQ(withValue, list->GetItemCount()) << "what was read is taken over";
}

// The worker reads each item's path as it makes the item's thumbnail, on its own thread and
// on the decoding workers; a rename changes the path on the window's thread meanwhile. Both
// views read paths: the grid as it finishes an item, the list as it chooses the work.
TEST_F(ThumbnailWorkerTest, ItemsAreRenamedWhileTheWorkerMakesTheirThumbnails)
{
    for (CRuntimeClass* viewClass : { RUNTIME_CLASS(CMosaic), RUNTIME_CLASS(CMosaicList) }) {
        SCOPED_TRACE(viewClass->m_lpszClassName);
        g_decodes.Open();
        g_metadata.Open();
        const int count = 60;
        MakeDocument(count);
        const std::string folder = HomePath(viewClass->m_lpszClassName);
        ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
        doc->SetPathName(folder.c_str(), FALSE);
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "picture %03d.jpg", i);
            WriteFileBytes(folder + "/" + name, "not really a picture");
        }
        decodeWorkers = 2;
        OpenView(600, 400, viewClass);
        ASSERT_EQ(list->GetItemCount(), count);

        // Each row renamed and named back, on this thread, while the worker runs its passes.
        auto renameAll = [&](const char* form) {
            for (int i = 0; i < list->GetItemCount(); ++i) {
                const int n = atoi(NameAt(i).GetString() + NameAt(i).Find(' ') + 1);
                char name[64];
                std::snprintf(name, sizeof name, form, n);
                list->SelectOnly(i);
                ASSERT_TRUE(list->RenameSelectedItem(name)) << name;
            }
        };
        renameAll("renamed %03d.jpg");
        renameAll("picture %03d.jpg");
        renameAll("renamed %03d.jpg");

        ASSERT_TRUE(PumpUntil([&] { return list->IsWorkerIdle(); }));
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const CString name = NameAt(i);
            EXPECT_EQ(name.Left(8), "renamed ") << name;
            EXPECT_TRUE(IsExistingFile((folder + "/" + name.GetString()).c_str())) << name;
        }
        Close();
    }
}

} // namespace
