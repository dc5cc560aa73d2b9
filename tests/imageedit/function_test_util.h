// tests/imageedit/function_test_util.h
//
// What the tests of the drawing, combining, stamp and frame functions share: a kit bitmap
// made and freed with the test, a function made by id with parameters loaded through its
// stored form, and selections built from shapes.
#pragma once

#include "imageedit/image_function.h"
#include "imageedit/selection/bitmap_region.h"
#include "imageedit/selection/selection_region.h"
#include "tests/imageedit/property_set_util.h"

#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace function_test {

struct Bitmap {
    KitBitmap b {};
    Bitmap(LONG w, LONG h, int bits = 24, COLORREF fill = RGB(128, 128, 128))
    {
        EXPECT_EQ(KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, w, h, bits, KIT_ORDER_BGR, nullptr,
                      KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&b, fill);
    }
    Bitmap(const Bitmap& o) { EXPECT_EQ(KitCopyBitmap(&b, &o.b), KIT_SUCCESS); }
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap() { KitFreeBitmap(&b); }
    COLORREF At(LONG x, LONG y) const { return KitGetPixelColor(&b, y, x); }
    void Put(LONG x, LONG y, COLORREF c) { KitPutPixelColor(&b, y, x, c); }
    bool Same(const Bitmap& o) const
    {
        if (b.Width != o.b.Width || b.Height != o.b.Height || b.BitsPerPixel != o.b.BitsPerPixel)
            return false;
        for (LONG y = 0; y < b.Height; ++y)
            for (LONG x = 0; x < b.Width; ++x)
                if (At(x, y) != o.At(x, y))
                    return false;
        return true;
    }
};

// One stored parameter: an integer, a boolean, a text or a binary block.
struct Param {
    WORD id;
    DWORD value = 0;
    WORD kind = PVK_UINT32;
    std::string text = {};
    std::vector<BYTE> bytes = {};
};
inline Param Text(WORD id, std::string text)
{
    return Param { id, 0, PVK_TEXT, std::move(text) };
}
inline Param Bool(WORD id, bool value)
{
    return Param { id, value ? 1u : 0u, PVK_BOOL };
}
inline Param Block(WORD id, std::vector<BYTE> bytes)
{
    return Param { id, 0, PVK_BINARY, {}, std::move(bytes) };
}

inline ComPtr<IPropertySet> ParamSet(const std::vector<Param>& params)
{
    ComPtr<IPropertySet> set = property_set_test::NewSet();
    for (const Param& p : params) {
        if (p.kind == PVK_BOOL)
            set->SetBoolById(p.id, p.value);
        else if (p.kind == PVK_TEXT)
            set->SetStringById(p.id, p.text.c_str(), -1);
        else if (p.kind == PVK_BINARY)
            set->SetBinaryById(p.id, p.bytes.data(), DWORD(p.bytes.size()));
        else
            set->SetUInt32ById(p.id, p.value);
    }
    return set;
}

inline void Load(IImageFunction* f, const std::vector<Param>& params)
{
    ComPtr<IStream> stream = property_set_test::NewStream();
    ParamSet(params)->Save(stream.Get());
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(f->LoadFromStream(stream.Get()), S_OK);
}

inline ComPtr<IImageFunction> Make(DWORD id, const std::vector<Param>& params = {})
{
    IImageFunction* raw = nullptr;
    EXPECT_EQ(CreateImageFunction(&raw, id), S_OK);
    auto f = ComPtr<IImageFunction>::Adopt(raw);
    if (f)
        Load(f.Get(), params);
    return f;
}

inline ComPtr<ISelectionRegion> Region(const std::function<void(ISelectionRegion*)>& build)
{
    ISelectionRegion* raw = nullptr;
    EXPECT_EQ(CreateSelectionRegion(&raw), S_OK);
    auto region = ComPtr<ISelectionRegion>::Adopt(raw);
    build(region.Get());
    return region;
}

inline HRESULT ApplyTo(IImageFunction* f, Bitmap& bm, ISelectionRegion* region = nullptr)
{
    return f->Execute(&bm.b, region, nullptr, nullptr, nullptr, nullptr);
}

// The smallest rectangle of the pixels where a and b differ (empty when none do).
inline RECT ChangedBounds(const Bitmap& a, const Bitmap& b)
{
    RECT r { a.b.Width, a.b.Height, 0, 0 };
    for (LONG y = 0; y < a.b.Height; ++y)
        for (LONG x = 0; x < a.b.Width; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    if (r.right == 0)
        return RECT {};
    return r;
}

// A fresh folder under /tmp for the files one test writes; the files named by Write are
// removed with it.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/function_test_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
    }
    void TearDown() override
    {
        for (const std::string& f : m_files) {
            std::remove(f.c_str());
            std::remove((f + ".saving").c_str());
        }
        rmdir(m_folder.c_str());
    }
    // A path in the folder, removed afterwards.
    std::string PathOf(const char* name)
    {
        m_files.push_back(m_folder + "/" + name);
        return m_files.back();
    }
    // The bitmap as a PNG in the folder; its path.
    std::string Write(const Bitmap& bm, const char* name)
    {
        const std::string path = PathOf(name);
        EXPECT_EQ(KitSaveFile(path.c_str(), &bm.b, KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
        return path;
    }

    std::string m_folder;
    std::vector<std::string> m_files;
};

} // namespace function_test
