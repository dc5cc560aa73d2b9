// tests/mosaic/shared_thumbnails_test.cpp
//
// A folder's grid and the desktop's shared thumbnail cache: the thumbnails the grid makes are
// PNG files another reader (PIL) accepts, named by the MD5 of the file's URI, carrying its URI,
// time stamp and size, private to the user; a folder whose pictures all have valid thumbnails
// there (made by another program) fills without one decode; a file changed since is decoded
// again, a file no reader takes is noted as failed and not tried again until it changes; and
// with the option off the cache folder is never touched. The decodes are counted by the
// thumbnail maker's source of pictures.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "album/thumbnails/shared_thumbnail_cache.h"
#include "album/thumbnails/thumbnail_maker.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "platform/imaging/kit.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

using namespace mosaic_test;
using glimmora::test::HomePath;
using glimmora::test::RunTool;
using glimmora::test::RunToolForData;

namespace {

std::atomic<int> g_sharedDecodes { 0 };
std::mutex g_sharedDecodedLock;
std::vector<std::string> g_sharedDecoded; // under g_sharedDecodedLock

// The file decoded by the kit, counted.
KitBitmapPtr CountingSharedDecoder(
    LPCTSTR path, CImageFileInfo*, LONG, LONG, BOOL, HANDLE, CBaseItem*)
{
    ++g_sharedDecodes;
    {
        std::lock_guard<std::mutex> guard(g_sharedDecodedLock);
        g_sharedDecoded.push_back(path);
    }
    KitBitmapPtr bitmap = KitBitmapPtr::New();
    if (KitLoadBitmap(path, bitmap.Get(), 24, KIT_ORDER_BGR) != KIT_SUCCESS) {
        return nullptr;
    }
    return bitmap;
}

// PIL's reading of a cached thumbnail: its format, size and text chunks, one "key=value" a
// line after "PNG width height"; and the URI and MD5 name the desktop's libraries give the
// file, made here with Python's own escaping and hashing.
constexpr const char* kPilKeys
    = "import sys, hashlib, urllib.parse; from PIL import Image\n"
      "Image.open(sys.argv[1]).verify()\n"
      "im = Image.open(sys.argv[1]); im.load()\n"
      "print(im.format, im.width, im.height)\n"
      "for k, v in im.text.items(): print('%s=%s' % (k, v))\n"
      "uri = 'file://' + urllib.parse.quote(sys.argv[2], safe=\"!$&'()*+,-./:=@_~\")\n"
      "print('uri=' + uri)\n"
      "print('md5=' + hashlib.md5(uri.encode()).hexdigest())\n";

// A thumbnail another program made: a PNG of the given colour with the standard's keys for
// the file as it is now (argv: png, file, r, g, b).
constexpr const char* kPilWriteThumbnail
    = "import os, sys, urllib.parse; from PIL import Image, PngImagePlugin\n"
      "path = sys.argv[2]; st = os.stat(path)\n"
      "uri = 'file://' + urllib.parse.quote(path, safe=\"!$&'()*+,-./:=@_~\")\n"
      "info = PngImagePlugin.PngInfo()\n"
      "info.add_text('Thumb::URI', uri)\n"
      "info.add_text('Thumb::MTime', str(int(st.st_mtime)))\n"
      "info.add_text('Thumb::Size', str(st.st_size))\n"
      "color = tuple(int(c) for c in sys.argv[3:6])\n"
      "Image.new('RGB', (128, 96), color).save(sys.argv[1], pnginfo=info)\n";

struct SharedPilView {
    bool read = false;
    int width = 0, height = 0;
    std::map<std::string, std::string> keys; // text chunks, and "uri", "md5" as Python makes them
};

SharedPilView ReadSharedThumbnail(const std::string& png, const std::string& file)
{
    SharedPilView view;
    std::string said;
    if (RunToolForData({ "/usr/bin/python3", "-c", kPilKeys, png, file }, &said) != 0)
        return view;
    std::istringstream lines(said);
    std::string format;
    lines >> format >> view.width >> view.height;
    view.read = format == "PNG";
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            view.keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return view;
}

mode_t SharedModeOf(const std::string& path)
{
    struct stat st { };
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The photos of the folder: name, size, colour.
struct SharedPhoto {
    const char* name;
    LONG width, height;
    COLORREF colour;
};
const SharedPhoto kSharedPhotos[] = {
    { "wide photo.jpg", 640, 400, RGB(200, 40, 40) },
    { "tall photo.jpg", 300, 450, RGB(40, 160, 60) },
    { "caf\xC3\xA9 #1.png", 200, 150, RGB(40, 80, 200) }, // escaped in its URI; smaller than 256
};

class SharedThumbnailsTest : public MosaicViewTest {
protected:
    void SetUp() override
    {
        folder = HomePath("photos");
        ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
        for (const SharedPhoto& photo : kSharedPhotos) {
            KitBitmap* picture = SolidBitmap(photo.width, photo.height, photo.colour);
            ASSERT_NE(picture, nullptr);
            const bool png = strcasecmp(strrchr(photo.name, '.'), ".png") == 0;
            EXPECT_EQ(KitSaveFile(PathOf(photo.name).c_str(), picture,
                          png ? KIT_FMT_PNG : KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
                KIT_SUCCESS);
            KitFreeBitmap(picture);
            delete picture;
        }
        previous = GetThumbnailImageSource();
        SetThumbnailImageSource(&kSource);
        savedOption = g_SharedThumbnails;
        g_SharedThumbnails = TRUE;
        g_sharedDecodes = 0;
    }
    void TearDown() override
    {
        Close();
        SetThumbnailImageSource(previous);
        g_SharedThumbnails = savedOption;
    }

    std::string PathOf(const std::string& name) const { return folder + "/" + name; }

    // The folder's grid with cells of size x size, until every item is dealt with.
    void ShowFolder(LONG size)
    {
        Close();
        SetImageTypeNameResolver([](LPCTSTR extension, CString& name) {
            name = "picture";
            return strcasecmp(extension, "jpg") == 0 || strcasecmp(extension, "png") == 0 ? TRUE
                                                                                          : FALSE;
        });
        doc = ComPtr<CMosaicDoc>::Adopt(new CMosaicDoc);
        doc->GetSettings().sizeCX = static_cast<DWORD>(size);
        doc->GetSettings().sizeCY = static_cast<DWORD>(size);
        doc->SetPathName(folder.c_str(), FALSE);
        doc->LoadContents();
        doc->Rescan(0, FALSE);
        SetImageTypeNameResolver(nullptr);
        OpenView(600, 400);
        ASSERT_GT(list->GetItemCount(), 0);
        ASSERT_TRUE(PumpUntil([&] { return list->IsWorkerIdle(); }));
        Pump(20);
    }

    // The item of the file name in the grid and the centre colour of its thumbnail.
    COLORREF ShownColour(const std::string& name)
    {
        for (int i = 0; i < list->GetItemCount(); ++i) {
            CImageItem* item = list->GetItemData(i);
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            if (name != item->m_path.GetString())
                continue;
            const KitBitmap* b = item->GetThumbnailBitmap();
            return b ? KitGetPixelColor(b, b->Height / 2, b->Width / 2) : CLR_INVALID;
        }
        return CLR_INVALID;
    }

    std::string CacheFile(const std::string& name, const char* size) const
    {
        return CSharedThumbnailCache::ThumbnailPath(PathOf(name), size);
    }

    static constexpr ThumbnailImageSource kSource { CountingSharedDecoder };
    const ThumbnailImageSource* previous = nullptr;
    BOOL savedOption = TRUE;
    std::string folder;
};

bool NearColour(COLORREF a, COLORREF b)
{
    return a != CLR_INVALID && std::abs(GetRValue(a) - GetRValue(b)) < 30
        && std::abs(GetGValue(a) - GetGValue(b)) < 30 && std::abs(GetBValue(a) - GetBValue(b)) < 30;
}

} // namespace

// Cells of 200 pixels take the "large" class (256): each photo's thumbnail is written there,
// as the desktop's readers expect it.
TEST_F(SharedThumbnailsTest, TheGridLeavesThumbnailsAnotherReaderAccepts)
{
    ShowFolder(200);
    EXPECT_EQ(g_sharedDecodes.load(), int(std::size(kSharedPhotos)));
    const std::string root = SharedThumbnailFolder();
    EXPECT_EQ(SharedModeOf(root), 0700u);
    EXPECT_EQ(SharedModeOf(root + "/large"), 0700u);
    for (const SharedPhoto& photo : kSharedPhotos) {
        SCOPED_TRACE(photo.name);
        const std::string path = PathOf(photo.name);
        const std::string png = CacheFile(photo.name, "large");
        EXPECT_EQ(SharedModeOf(png), 0600u);
        SharedPilView view = ReadSharedThumbnail(png, path);
        ASSERT_TRUE(view.read) << "PIL does not read " << png;
        EXPECT_EQ(png.substr(png.rfind('/') + 1), view.keys.at("md5") + ".png");
        EXPECT_EQ(view.keys["Thumb::URI"], view.keys.at("uri"));
        struct stat st { };
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(view.keys["Thumb::MTime"], std::to_string(st.st_mtime));
        EXPECT_EQ(view.keys["Thumb::Size"], std::to_string(st.st_size));
        EXPECT_EQ(view.keys["Thumb::Image::Width"], std::to_string(photo.width));
        EXPECT_EQ(view.keys["Thumb::Image::Height"], std::to_string(photo.height));
        EXPECT_EQ(view.keys["Software"], "Glimmora");
        // At most 256 long, as large as the photo allows, its proportions kept.
        EXPECT_EQ(std::max(view.width, view.height),
            std::min<int>(256, std::max(photo.width, photo.height)));
        EXPECT_NEAR(double(view.width) / view.height, double(photo.width) / photo.height, 0.02);
    }
    // Nothing but the thumbnails (and no temporary file) is left in the folder.
    EXPECT_EQ(glimmora::test::FilesIn(root + "/large").size(), std::size(kSharedPhotos));
}

// Thumbnails another program made (in colours the photos do not have) serve the grid: no photo
// is decoded and the cached pictures are shown. A photo changed since (a later time stamp) is
// decoded again, and its thumbnail replaced.
TEST_F(SharedThumbnailsTest, ValidCachedThumbnailsFillTheGridWithoutDecoding)
{
    const std::string normal = SharedThumbnailFolder() + "/normal";
    ASSERT_EQ(RunTool({ "mkdir", "-p", normal }), 0);
    const COLORREF cached = RGB(250, 250, 0);
    for (const SharedPhoto& photo : kSharedPhotos)
        ASSERT_EQ(RunTool({ "/usr/bin/python3", "-c", kPilWriteThumbnail,
                      CacheFile(photo.name, "normal"), PathOf(photo.name), "250", "250", "0" }),
            0);
    ShowFolder(100);
    EXPECT_EQ(g_sharedDecodes.load(), 0) << "a photo was decoded";
    for (const SharedPhoto& photo : kSharedPhotos)
        EXPECT_TRUE(NearColour(ShownColour(photo.name), cached)) << photo.name;

    // The wide photo a minute newer: it alone is decoded, its own picture shown and written.
    const std::string changed = PathOf(kSharedPhotos[0].name);
    struct stat st { };
    ASSERT_EQ(stat(changed.c_str(), &st), 0);
    const utimbuf later { st.st_atime + 60, st.st_mtime + 60 };
    ASSERT_EQ(utime(changed.c_str(), &later), 0);
    g_sharedDecodes = 0;
    {
        std::lock_guard<std::mutex> guard(g_sharedDecodedLock);
        g_sharedDecoded.clear();
    }
    ShowFolder(100);
    EXPECT_EQ(g_sharedDecodes.load(), 1);
    {
        std::lock_guard<std::mutex> guard(g_sharedDecodedLock);
        EXPECT_EQ(g_sharedDecoded, std::vector<std::string> { changed });
    }
    EXPECT_TRUE(NearColour(ShownColour(kSharedPhotos[0].name), kSharedPhotos[0].colour));
    EXPECT_TRUE(NearColour(ShownColour(kSharedPhotos[1].name), cached));
    SharedPilView view = ReadSharedThumbnail(CacheFile(kSharedPhotos[0].name, "normal"), changed);
    EXPECT_EQ(view.keys["Thumb::MTime"], std::to_string(st.st_mtime + 60));
}

// A file no reader takes is noted under fail/glimmora-<version>/ and not decoded by the next
// grid; once it changes it is tried again.
TEST_F(SharedThumbnailsTest, AFailedFileIsNotTriedAgainUntilItChanges)
{
    const std::string damaged = PathOf("damaged.jpg");
    glimmora::test::WriteFileBytes(damaged, "\xFF\xD8\xFF\xE0 not a picture");
    ShowFolder(100);
    const std::string failure = CSharedThumbnailCache::ThumbnailPath(damaged, nullptr);
    EXPECT_NE(failure.find("/fail/glimmora-"), std::string::npos);
    SharedPilView view = ReadSharedThumbnail(failure, damaged);
    ASSERT_TRUE(view.read) << "no failure entry a reader accepts";
    EXPECT_EQ(view.keys["Thumb::URI"], view.keys.at("uri"));

    g_sharedDecodes = 0;
    ShowFolder(100);
    EXPECT_EQ(g_sharedDecodes.load(), 0);

    struct stat st { };
    ASSERT_EQ(stat(damaged.c_str(), &st), 0);
    const utimbuf later { st.st_atime + 60, st.st_mtime + 60 };
    ASSERT_EQ(utime(damaged.c_str(), &later), 0);
    ShowFolder(100);
    EXPECT_EQ(g_sharedDecodes.load(), 1);
}

// With "Share folder thumbnails with the desktop" off the grid decodes every photo and leaves
// the cache folder as it found it: not even made.
TEST_F(SharedThumbnailsTest, TheOptionOffLeavesTheCacheUntouched)
{
    g_SharedThumbnails = FALSE;
    ShowFolder(200);
    EXPECT_EQ(g_sharedDecodes.load(), int(std::size(kSharedPhotos)));
    for (const SharedPhoto& photo : kSharedPhotos)
        EXPECT_TRUE(NearColour(ShownColour(photo.name), photo.colour)) << photo.name;
    struct stat st { };
    EXPECT_NE(stat(glimmora::test::HomePath("cache").c_str(), &st), 0)
        << "the cache folder was made";
}

// The names the desktop's libraries give: escapes as GLib writes them, MD5 as RFC 1321.
TEST(SharedThumbnailNames, UrisAndDigestsAreTheDesktopsOwn)
{
    EXPECT_EQ(SharedThumbnailUri("/home/me/a b/caf\xC3\xA9 #1;x?.jpg"),
        "file:///home/me/a%20b/caf%C3%A9%20%231%3Bx%3F.jpg");
    EXPECT_EQ(SharedThumbnailUri("/x/!$&'()*+,-.:=@_~"), "file:///x/!$&'()*+,-.:=@_~");
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(
        Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(Md5Hex("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697");
    CSharedThumbnailCache small(80, 80), cell(200, 150), big(600, 600), huge(2000, 10);
    EXPECT_STREQ(small.FolderName(), "normal");
    EXPECT_STREQ(cell.FolderName(), "large");
    EXPECT_STREQ(big.FolderName(), "xx-large");
    EXPECT_EQ(huge.Pixels(), 1024);
}
