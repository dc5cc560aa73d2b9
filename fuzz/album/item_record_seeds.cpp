// fuzz/album/item_record_seeds.cpp
//
// Writes item records made by our own writer into the folder it is given: an empty item,
// a full album item with metadata, CRW and MRW settings and its own slideshow settings,
// and an image item.
#include "album/internal/archive_helpers.h"
#include "album/item_records.h"
#include "fuzz/seed_registry.h"

#include <cstdio>
#include <string>

namespace {

// Each item goes through Serialize into memory first, and the bytes land in the file with nothing
// before or after them, which is the form the fuzzer hands straight to LoadFromBytes. MakeSeeds
// builds the items in turn and passes each one here. A file that cannot be opened is skipped
// silently, so MakeSeeds still returns 0.
void Save(const std::string& folder, const char* name, CBaseItem& item)
{
    const std::vector<BYTE> bytes
        = album_archive::StoreToBytes([&](CArchive& ar) { item.Serialize(ar); });
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A stored item subset of slideshow settings of the current form.
std::vector<BYTE> SlideShowSubset()
{
    // Nothing in these bytes names a field, so the order and width of the writes are the form
    // itself: the 4 DWORDs here and the 13 of the loop fill 68 bytes, and leaving one out would
    // shift all that follows by four.
    return album_archive::StoreToBytes([](CArchive& ar) {
        ar << DWORD(0x10009) << DWORD(1) << DWORD(5000) << DWORD(0x10009);
        for (int i = 0; i < 13; ++i)
            ar << DWORD(i);
        ar << DWORD(1) << CString("texture.jpg") << DWORD(2) << DWORD(3);
        // Must cover the longest raw write below, 60 bytes; the runs of 48 and 16 take only its
        // start.
        const BYTE zeros[60] = {};
        ar.Write(zeros, 48);
        for (int i = 0; i < 10; ++i)
            ar << DWORD(i);
        ar.Write(zeros, 48);
        ar << DWORD(1) << CString("shape.png");
        for (int i = 0; i < 33; ++i)
            ar << DWORD(i);
        ar << CString("title");
        for (int i = 0; i < 9; ++i)
            ar << DWORD(i);
        ar << CString("image.png");
        for (int i = 0; i < 4; ++i)
            ar << DWORD(i);
        ar.Write(zeros, 60);
        for (int i = 0; i < 15; ++i)
            ar << DWORD(i);
        ar.Write(zeros, 16);
    });
}

int MakeSeeds(const std::string& folder)
{
    auto empty = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    Save(folder, "empty_album_item", *empty);

    auto full = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    full->m_path = "/Photos/Trip/IMG_0001.JPG";
    full->m_id = 12;
    full->m_fileSize = 123456;
    full->m_fileInfo.width = 4000;
    full->m_fields.thumbLabel = "Beach";
    full->m_fields.keywords = "sea;sun";
    full->m_fields.categoryIds.Add(2);
    full->m_fields.customValues.Add("Paris");
    full->m_fields.carriedCategoryNames.Add("Trips");
    full->m_adjust = CImageAdjust(1, 2, 3, 4, TRUE, FALSE, 90);
    full->SetMetadataValue(-10, "Canon");
    full->SetMetadataRead();
    full->m_ownSlideShow = 1;
    // Held as ready serialized bytes, not as separate fields.
    full->m_slideShow.bytes = SlideShowSubset();
    full->m_mrw.SetOwnSettings(TRUE);
    full->m_pCrw = std::make_unique<CrwDevelopSettings>();
    Save(folder, "full_album_item", *full);

    // The fuzzer reads every input both as an album item and as an image item, so this seed
    // reaches both readers.
    auto image = ComPtr<CImageItem>::Adopt(new CImageItem);
    image->m_path = "IMG_2.JPG";
    image->m_thumbWidth = 160;
    Save(folder, "image_item", *image);
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_album_item_record", MakeSeeds);
