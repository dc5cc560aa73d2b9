// fuzz/slideshow/profile_fuzzer.cpp
//
// The slideshow profile readers over arbitrary bytes: the first byte picks the whole profile
// (as "sldshow.sav" and albums keep it) or an item's part. What was read must write and
// read back.
#include "slideshow/model/slideshow_profile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool itemPart = (data[0] & 1) != 0;
    ++data;
    --size;
    const auto read = [itemPart](CSlideShowProfile& p, CArchive& ar) {
        if (itemPart)
            p.SerializeItemPart(ar);
        else
            p.Serialize(ar);
    };
    CSlideShowProfile profile(FALSE);
    if (!slideshow_forms::LoadFromBytes(data, size, [&](CArchive& ar) { read(profile, ar); }))
        return 0;
    const std::vector<BYTE> again = slideshow_forms::StoreToBytes([&](CArchive& ar) {
        if (itemPart)
            profile.StoreItemForm(ar, kSlideshowRecordVersion);
        else
            profile.StoreForm(ar, kSlideshowRecordVersion);
    });
    CSlideShowProfile back(FALSE);
    if (!slideshow_forms::LoadFromBytes(
            again.data(), again.size(), [&](CArchive& ar) { read(back, ar); }))
        __builtin_trap(); // what the writer wrote, the reader must read
    return 0;
}
