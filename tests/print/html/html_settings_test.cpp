// tests/print/html/html_settings_test.cpp
//
// The gallery settings' stored form: a round trip, the signature, an older version without
// the caption templates, booleans, and a damaged stream.
#include "batch/memory_stream.h"
#include "print/html/html_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ComPtr<IStream> Stream(const std::vector<unsigned char>& bytes = {})
{
    return NewMemoryStream(bytes.data(), bytes.size());
}

std::vector<unsigned char> Bytes(IStream* stream)
{
    return MemoryStreamBytes(stream);
}

std::vector<unsigned char> Saved(HtmlGeneratorSettings& s)
{
    auto stream = Stream();
    EXPECT_EQ(SaveHtmlSettings(s, stream.Get()), S_OK);
    return Bytes(stream.Get());
}

} // namespace

TEST(HtmlSettings, RoundTripKeepsEveryField)
{
    HtmlGeneratorSettings s;
    s.Kind = 2;
    s.Title = "Holidays & <friends>";
    s.ThumbsFrame.NoResize = true;
    s.ImageFrame.TableFormat.CellPadding = 7;
    s.BkMusic = "/music/a.mid";
    s.ThumbsFrameSize = 0x00010096;
    const auto bytes = Saved(s);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 2023);
    EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16, 0x010009);
    HtmlGeneratorSettings back;
    auto stream = Stream(bytes);
    ASSERT_EQ(LoadHtmlSettings(back, stream.Get()), S_OK);
    EXPECT_EQ(Saved(back), bytes);
    EXPECT_EQ(CString("Holidays & <friends>"), back.Title);
    EXPECT_TRUE(back.ThumbsFrame.NoResize);
    EXPECT_EQ(back.ImageFrame.TableFormat.CellPadding, 7);
}

TEST(HtmlSettings, WrongSignatureFailsAndChangesNothing)
{
    HtmlGeneratorSettings s;
    auto bytes = Saved(s);
    bytes[0] = 0xE6;
    HtmlGeneratorSettings back;
    back.Title = "kept";
    auto stream = Stream(bytes);
    EXPECT_EQ(LoadHtmlSettings(back, stream.Get()), E_FAIL);
    EXPECT_EQ(CString("kept"), back.Title);
    EXPECT_EQ(LoadHtmlSettings(back, nullptr), E_INVALIDARG);
}

TEST(HtmlSettings, TruncatedStreamFailsWithTheFieldsReadSoFar)
{
    HtmlGeneratorSettings s;
    s.Kind = 3;
    auto bytes = Saved(s);
    bytes.resize(20);
    HtmlGeneratorSettings back;
    auto stream = Stream(bytes);
    EXPECT_EQ(LoadHtmlSettings(back, stream.Get()), E_FAIL);
    EXPECT_EQ(back.Kind, 3u);
}

// Version 0x00010005 lacks the two caption templates: everything else loads, the templates
// keep their values; a boolean stored as 2 reads as true and is written back as 1.
TEST(HtmlSettings, OlderVersionWithoutTemplates)
{
    HtmlGeneratorSettings s;
    s.ThumbnailText = "never stored";
    s.Rows = 5;
    auto bytes = Saved(s);
    // Cut the two template strings out: they follow FontColor, located by saving a record
    // whose template strings are unique.
    const std::string marker = "never stored";
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    const size_t start = static_cast<size_t>(at - bytes.begin()) - 1;
    const size_t length = 1 + marker.size() + 1 + 6; // and "<Name>" with its length byte
    bytes.erase(bytes.begin() + start, bytes.begin() + start + length);
    bytes[4] = 0x05;
    // OutputToFolder (the third field, after Kind and "htm") stored as 2.
    bytes[8 + 4 + 4] = 2;
    HtmlGeneratorSettings back;
    auto stream = Stream(bytes);
    ASSERT_EQ(LoadHtmlSettings(back, stream.Get()), S_OK);
    EXPECT_EQ(CString("<Name>"), back.ThumbnailText);
    EXPECT_EQ(CString("<Name>"), back.ImageText);
    EXPECT_EQ(back.Rows, 5u);
    EXPECT_TRUE(back.OutputToFolder);
    const auto again = Saved(back);
    EXPECT_EQ(again[16], 1);
}
