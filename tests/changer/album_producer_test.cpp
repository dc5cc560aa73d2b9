// tests/changer/album_producer_test.cpp
//
// The album producer's choice of picture over a fixture album.
#include "changer/internal/album_producer.h"

#include <gtest/gtest.h>

using namespace corvace;

TEST(ChangerAlbumProducer, ChoiceOrder)
{
    const std::vector<AlbumPicture> album
        = { { "/Pics/a.jpg", "" }, { "/Pics/B.jpg", "/m/b.wav" }, { "/Pics/c.jpg", "" } };
    struct Case {
        ULONG mode;
        const char* url;
        HRESULT result;
        size_t index;
    };
    const Case cases[] = {
        { 0, "", S_OK, 0 }, // no url: the first
        { 0, "/Pics/a.jpg", S_OK, 1 }, // the one after
        { 0, "/pics/b.JPG", S_OK, 2 }, // without regard to case
        { 0, "/Pics/c.jpg", S_OK, 0 }, // after the last: the first
        { 0, "/elsewhere.jpg", S_OK, 0 }, // not in the album: the first
        { 1, "/Pics/B.jpg", S_OK, 1 },
        { 1, "/elsewhere.jpg", E_FAIL, 0 },
        { 1, "", E_FAIL, 0 },
        { 2, "/Pics/a.jpg", E_FAIL, 0 },
    };
    for (const auto& c : cases) {
        size_t index = 99;
        EXPECT_EQ(ChooseAlbumPicture(c.mode, c.url, album, index), c.result)
            << c.mode << " " << c.url;
        if (c.result == S_OK)
            EXPECT_EQ(index, c.index) << c.mode << " " << c.url;
    }
    size_t index = 0;
    EXPECT_EQ(ChooseAlbumPicture(0, "", {}, index), E_FAIL);
}
