// fuzz/platform/imaging/kit_codec_fuzzer.cpp
//
// One reader of the imaging kit at a time (KIT_FUZZ_CODEC names it): its information of the
// first two pages, then loads of those pages, whole and (for JPEG) scaled, and its comment
// reader, and (KIT_FUZZ_ANIMATION) the frames of an animation. Pictures larger than 16 million
// pixels are only described, so the fuzzer spends its time on parsing, not on allocating; readers
// that start a program (KIT_FUZZ_DESCRIBE_ONLY) only describe. Containers of several items
// (KIT_FUZZ_CONTAINER_PARTS: HEIF and AVIF) also give their thumbnail and the place of their
// EXIF block.
#include "platform/imaging/codecs/kit_codec.h"

using namespace glimmora::kit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Codec& codec = KIT_FUZZ_CODEC;
    for (int page = 1; page <= 2; ++page) {
        KitFileInfo info {};
        if (codec.info(data, size, page, &info) != KIT_SUCCESS)
            continue;
        if (uint64_t(info.Width) * uint64_t(info.Height) > (16u << 20))
            continue;
#ifdef KIT_FUZZ_DESCRIBE_ONLY
        continue;
#endif
        for (LONG wanted : { 0, 8 }) {
            LoadRequest req;
            req.data = data;
            req.size = size;
            req.page = page;
            req.wantedWidth = wanted;
            req.wantedHeight = wanted;
            req.info = &info;
            KitScopedBitmap b;
            if (codec.load(req, &b) == KIT_SUCCESS
                && (b.Size < size_t(b.BytesPerLine) * size_t(b.Height)))
                __builtin_trap();
        }
#ifdef KIT_FUZZ_ANIMATION
        HKITBITMAPLIST frames = nullptr;
        if (KitCreateBitmapList(&frames) == KIT_SUCCESS) {
            KitLoadAnimationMemory(data, size, frames, KIT_ORDER_BGR, nullptr);
            KitDestroyBitmapList(frames);
        }
#endif
        if (codec.readComment) {
            std::string text;
            codec.readComment(data, size, page, 3, &text);
            codec.readComment(data, size, page, 37, &text);
        }
    }
#ifdef KIT_FUZZ_CONTAINER_PARTS
    KitScopedBitmap stamp;
    if (KitLoadStampMemory(data, size, &stamp, 0, KIT_ORDER_BGR) == KIT_SUCCESS
        && stamp.Size < size_t(stamp.BytesPerLine) * size_t(stamp.Height))
        __builtin_trap();
    size_t offset = 0, length = 0;
    if (KitFindContainerExif(data, size, &offset, &length) == KIT_SUCCESS
        && (offset > size || length > size - offset))
        __builtin_trap();
#endif
    return 0;
}
