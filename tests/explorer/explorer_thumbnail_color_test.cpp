// tests/explorer/explorer_thumbnail_color_test.cpp
//
// The explorer's grid makes the thumbnails of pictures tagged with a colour profile in the
// colours the profile gives them, as the image window shows them: a Display P3 JPEG and an
// Adobe RGB TIFF (tagged by ImageMagick at test time) against lcms2's own conversion.
#include "tests/explorer/window_fixture.h"

#include "album/mosaic_document.h"
#include "core/settings.h"
#include "explorer/explorer_doc.h"
#include "explorer/explorer_frame.h"
#include "explorer/explorer_services.h"
#include "mosaic/mosaic_view.h"
#include "mosaic/mosaic_windows.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "tests/support/color_profiles.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using glimmora::test::ColorBlockColors;
using glimmora::test::HomePath;
using glimmora::test::kColorBlock;
using glimmora::test::StoredBlockColors;
using glimmora::test::TestLcms;

// Checks that thumbnails of profile-tagged pictures come out colour-converted, by writing such
// pictures, opening their folder in an explorer window and sampling what the grid made. SetUp
// prepares the document template, Open fills m_doc and m_frame from it, and Thumbnails polls
// m_doc, so Open has to come first. The test then compares the middle of each colour block with
// lcms2's conversion of the colours stored in the file. The bitmaps it gets are copies that it
// must free itself.
class ExplorerThumbnailColorTest : public explorer_test::WindowTest {
protected:
    void SetUp() override
    {
        if (!glimmora::test::HaveTool("convert"))
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        if (!TestLcms::Get())
            GTEST_SKIP() << "lcms2 is not installed";
        WindowTest::SetUp();
        LoadExplorerSettings();
        RegisterMosaicWindowKinds();
        m_template = new CSingleDocTemplate(
            2, RUNTIME_CLASS(CExplorerDoc), RUNTIME_CLASS(CExplorerFrame), RUNTIME_CLASS(CMosaic));
    }
    void TearDown() override
    {
        if (m_frame && IsWindow(m_frame->m_hWnd))
            ::SendMessage(m_frame->m_hWnd, WM_CLOSE, 0, 0);
        // gtest runs TearDown even after SetUp has skipped. The template is assigned as SetUp's
        // last step, after the base class's own, so without one there is no base set-up to undo.
        if (m_template)
            WindowTest::TearDown();
    }
    void Open(const std::string& folder)
    {
        m_doc = static_cast<CExplorerDoc*>(m_template->CreateNewDocument());
        ASSERT_NE(m_doc, nullptr);
        m_doc->LoadSettings();
        m_frame = static_cast<CExplorerFrame*>(m_template->CreateNewFrame(m_doc, nullptr));
        ASSERT_NE(m_frame, nullptr);
        ::MoveWindow(m_frame->m_hWnd, 0, 0, 900, 640, TRUE);
        m_template->InitialUpdateFrame(m_frame, m_doc, TRUE);
        ExplorerWindowKind().finish(m_doc, m_frame, folder.c_str());
        Drain();
    }
    // The thumbnails the grid's worker made, by file name, once every item of the folder
    // has one (copies, so that the worker may go on with them).
    std::map<std::string, KitBitmap> Thumbnails(size_t count)
    {
        std::map<std::string, KitBitmap> out;
        // Each poll frees the copies of the pass before and collects again, so only the last
        // pass's bitmaps reach the caller.
        Pump([&] {
            for (auto& [name, bitmap] : out)
                KitFreeBitmap(&bitmap);
            out.clear();
            CPtrArray items;
            m_doc->GetAllItems(items);
            for (INT_PTR i = 0; i < items.GetSize(); ++i) {
                // Adopt takes over the reference that came with the list and drops it at the end
                // of each round, also on continue. The guard is declared after the item, so the
                // lock is released before the item can go away.
                const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
                std::lock_guard<std::recursive_mutex> guard(item->m_lock);
                const KitBitmap* picture = item->GetThumbnailBitmap();
                if (!picture)
                    continue;
                std::string path = item->m_path.GetString();
                KitBitmap copy {};
                if (KitCopyBitmap(&copy, picture) == KIT_SUCCESS)
                    out[path.substr(path.rfind('/') + 1)] = copy;
            }
            // An item still without a thumbnail, or one whose copy failed, leaves the map short,
            // and the wait goes on.
            return out.size() == count;
        });
        return out;
    }

    CExplorerDoc* m_doc = nullptr;
    CExplorerFrame* m_frame = nullptr;
};

// The middle of each colour block of a thumbnail of the block picture (scaled to its width).
std::vector<std::uint8_t> ThumbnailBlockColors(const KitBitmap& b)
{
    std::vector<std::uint8_t> out;
    const int blocks = int(ColorBlockColors().size() / 3);
    const int width = blocks * kColorBlock;
    for (int i = 0; i < blocks; ++i) {
        // Scales the block's middle from the stored width to the thumbnail's. With five blocks of
        // 40 pixels, width is 200; in a thumbnail 100 wide, block 1 is sampled at (40 + 20) * 100
        // / 200 = 30, the middle of its columns 20 to 39.
        const LONG x = LONG((i * kColorBlock + kColorBlock / 2) * b.Width / width);
        const COLORREF c = KitGetPixelColor(&b, b.Height / 2, x);
        out.push_back(GetRValue(c));
        out.push_back(GetGValue(c));
        out.push_back(GetBValue(c));
    }
    return out;
}

TEST_F(ExplorerThumbnailColorTest, ThumbnailsOfTaggedPicturesAreInTheirProfilesColours)
{
    const std::string folder = HomePath("tagged");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const struct {
        const char* name;
        std::vector<std::uint8_t> profile;
        // Full quality without chroma subsampling keeps neighbouring JPEG blocks from bleeding
        // into each other; LZW loses nothing.
        std::vector<std::string> options;
    } cases[] = {
        { "display-p3.jpg", glimmora::test::DisplayP3Profile(),
            { "-quality", "100", "-sampling-factor", "1x1" } },
        { "adobe-rgb.tif", glimmora::test::AdobeRgbProfile(), { "-compress", "lzw" } },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(
            glimmora::test::WriteTaggedColorBlocks(folder + "/" + c.name, c.profile, c.options));
    Open(folder);
    std::map<std::string, KitBitmap> thumbnails = Thumbnails(std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked before the lookup below, because operator[] would quietly insert an empty bitmap
        // for a missing name.
        ASSERT_EQ(thumbnails.count(c.name), 1u);
        const std::vector<std::uint8_t> stored = StoredBlockColors(folder + "/" + c.name);
        const std::vector<std::uint8_t> srgb = TestLcms::Get()->Convert(c.profile, stored);
        const std::vector<std::uint8_t> shown = ThumbnailBlockColors(thumbnails[c.name]);
        ASSERT_EQ(shown.size(), srgb.size());
        // Three channels follow each other per block: index 7 is block 2, channel 1, its green.
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(int(shown[i]), int(srgb[i]), 3)
                << "block " << i / 3 << " channel " << i % 3 << ", stored " << int(stored[i]);
    }
    for (auto& [name, bitmap] : thumbnails)
        KitFreeBitmap(&bitmap);
}

} // namespace
