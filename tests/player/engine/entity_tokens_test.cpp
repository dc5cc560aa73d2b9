// tests/player/engine/entity_tokens_test.cpp
//
// A slide's caption tokens: each group's fields in any case, sizes in both forms, format
// names with their fallback, and tokens answered with nothing so no other provider is asked.
#include "player/engine/image_decoders.h"
#include "player/engine/player_helpers.h"
#include "player/engine/show_database.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Uses the real splitter instead of filling the parts by hand, so the names in the tests are split
// by SplitTokenName too.
TokenParts Parts(const char* name)
{
    TokenParts parts;
    SplitTokenName(name, parts);
    return parts;
}

EntityInfo Slide()
{
    // Both tests call Slide, and the flag keeps the decoders from being registered a second time.
    static std::once_flag once;
    std::call_once(once, [] { RegisterImageDecoders(); });
    EntityInfo e(7);
    e.file.path = "/shows/harbour/dusk.jpg";
    e.file.size = 2048;
    e.file.modified = 133000000000000000ull;
    // The numbers all differ from one another, so a token that read the wrong field would give a
    // wrong text.
    e.image = EntityImageInfo { 98, 640, 480, 24, 921654 };
    e.data.caption = "Harbour at dusk";
    return e;
}

TEST(EntityTokens, FieldsOfEachGroup)
{
    const EntityInfo e = Slide();
    CString modified;
    // A FILETIME holds the 64-bit time as two halves, the low 32 bits first.
    FILETIME ft { static_cast<DWORD>(e.file.modified), static_cast<DWORD>(e.file.modified >> 32) };
    // The expected text comes from the same formatter, because local dates and times depend on the
    // machine's settings.
    FormatFileTime(&ft, PFT_LOCAL | PFT_SHORTDATE | PFT_TIME, modified);
    CString modifiedDate;
    FormatFileTime(&ft, PFT_LOCAL | PFT_SHORTDATE, modifiedDate);
    struct Case {
        const char* token;
        CString text;
    };
    // Values cover mixed case, and 2048 / 1024 gives "2.0 KB". The last three rows have an unknown
    // field, no field and an unknown group: they resolve to empty text but still answer TRUE.
    const Case cases[] = {
        { "Entity.File.Path", "/shows/harbour/dusk.jpg" },
        { "Entity.File.Name", "dusk.jpg" },
        { "Entity.File.Size", "2048" },
        { "entity.file.sizefmt", "2.0 KB" },
        { "Entity.File.Modified", modified },
        { "Entity.File.ModifiedDate", modifiedDate },
        { "Entity.Image.Format", "JPEG 4:2:2 compressed Exif file" },
        { "Entity.Image.FormatShort", "Exif" },
        { "ENTITY.IMAGE.WIDTH", "640" },
        { "Entity.Image.Height", "480" },
        { "Entity.Image.Bpp", "24" },
        { "Entity.Image.Size", "921654" },
        { "Entity.Data.Caption", "Harbour at dusk" },
        { "Entity.Image.Depth", "" },
        { "Entity.File", "" },
        { "Entity.Other.Caption", "" },
    };
    for (const Case& c : cases) {
        CString value;
        EXPECT_TRUE(e.ResolveToken(Parts(c.token), value)) << c.token;
        EXPECT_EQ(value, c.text) << c.token;
    }
}

TEST(EntityTokens, OtherTokensAndFallbacks)
{
    EntityInfo e = Slide();
    CString value;
    // A name from outside the Entity group, or no name at all, answers FALSE and so stays open to
    // other providers.
    EXPECT_FALSE(e.ResolveToken(Parts("List.Count"), value));
    EXPECT_FALSE(e.ResolveToken(TokenParts {}, value));

    // Below 1024, so the size is written in plain bytes and not in KB.
    e.file.size = 1000;
    e.image.format = 12345;
    e.data.caption.Empty();
    for (const char* token : { "Entity.Image.Format", "Entity.Image.FormatShort" }) {
        value.Empty();
        EXPECT_TRUE(e.ResolveToken(Parts(token), value));
        EXPECT_STREQ(value, "Unknown") << token;
    }
    value.Empty();
    e.ResolveToken(Parts("Entity.File.SizeFmt"), value);
    EXPECT_STREQ(value, "1000 bytes");
    value.Empty();
    e.ResolveToken(Parts("Entity.Data.Caption"), value);
    EXPECT_TRUE(value.IsEmpty());
}

} // namespace
