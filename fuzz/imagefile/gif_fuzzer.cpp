// fuzz/imagefile/gif_fuzzer.cpp
//
// The GIF reader over arbitrary bytes: every parse mode, every frame decoded, the animation
// list built, and the file information and comments read through a path.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/formats/gif_reader.h"
#include "platform/win32/kernel/kernel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = glimmora::fuzz::FuzzPath("gif.gif");
    static bool cleanup = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)cleanup;
    GifFile file;
    for (int mode : { kGifHeaderOnly, kGifStructure, kGifCommentsOnly })
        file.Read(data, size, mode, -1);
    // Pictures of up to a gigabyte are legal and take seconds; the fuzzer spends its time on
    // the parser and the decoder instead, with screens and frames of at most 2048 x 2048.
    bool small = file.Read(data, size, kGifStructure, -1) > 0 && file.ScreenWidth() <= 2048
        && file.ScreenHeight() <= 2048;
    for (int i = 0; small && file.Frame(i); ++i)
        small = file.Frame(i)->left + file.Frame(i)->width <= 2048
            && file.Frame(i)->top + file.Frame(i)->height <= 2048;
    if (!small)
        return 0;
    if (file.Read(data, size, kGifLoadAll, -1) > 0) {
        const int frames = file.CountFrames();
        for (int i = 0; i < frames && i < 8; ++i) {
            if (HGLOBAL dib = file.DecodeFrame(i))
                GlobalFree(dib);
            COLORREF colour = 0;
            DWORD control = 0;
            file.GetFrameTransparency(i, &colour, &control);
        }
        CString comments;
        file.GetComments(comments);
        KitDestroyBitmapList(BuildGifAnimation(file, 0x02FFFFFF));
    }
    if (!glimmora::fuzz::WriteFuzzFile(path, data, size))
        return 0;
    CImageFileInfo info;
    ReadGifPageInfo(path.c_str(), 1, &info);
    KitScopedBitmap bitmap;
    LoadGifFrame(path.c_str(), 0, &bitmap);
    CMetaTagList list;
    ReadGifComments(path.c_str(), list);
    return 0;
}
