// fuzz/platform/win32/gdi/metafile_fuzzer.cpp
//
// The bytes as an enhanced metafile and as a Windows metafile (plain, and its placeable form
// stretched onto the picture), each played onto a 64 x 64 bitmap: every record reader and
// the player's drawing, clipping, paths and bitmaps under damaged input.
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/memory_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    glimmora::gdi::MemoryBitmap canvas;
    if (!canvas.Create(64, 64))
        return 0;
    const RECT whole { 0, 0, 64, 64 };
    if (HENHMETAFILE emf = SetEnhMetaFileBits(UINT(size), data)) {
        PlayEnhMetaFile(canvas.Dc(), emf, &whole);
        DeleteEnhMetaFile(emf);
    }
    if (HMETAFILE wmf = SetMetaFileBitsEx(UINT(size), data)) {
        PlayMetaFile(canvas.Dc(), wmf);
        glimmora::gdi::PlayMetaFileInRect(canvas.Dc(), wmf, &whole);
        DeleteMetaFile(wmf);
    }
    return 0;
}
