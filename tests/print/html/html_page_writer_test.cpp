// tests/print/html/html_page_writer_test.cpp
//
// Exact pieces of the page writer: colours, the navigation bar, fonts, include files,
// captions in both modes, the frameset and the slideshow script's timing.
#include "print/html/html_generator.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// Checks the HTML the generator builds in memory, one method at a time, against exact strings or
// fragments. Every test makes its own generator through this holder, so settings changed in one do
// not reach the next. Where a test calls several writers in turn, it empties the page string first
// so that each comparison sees one call's output.
struct Generator {
    Generator() { CHtmlGenerator::Create(g.GetAddressOf()); }
    CHtmlGenerator* operator->() const { return g.Get(); }
    ComPtr<CHtmlGenerator> g;
};

} // namespace

TEST(HtmlPageWriter, Colours)
{
    // The value has red in its lowest byte, while HTML writes red first: 0x00FFF9F2 has F2 as red,
    // F9 as green and FF as blue, hence #F2F9FF.
    EXPECT_EQ(CString("#F2F9FF"), CHtmlGenerator::FormatHtmlColor(0x00FFF9F2));
    EXPECT_EQ(CString("#FF0000"), CHtmlGenerator::FormatHtmlColor(0x000000FF));
    Generator g;
    CString page;
    g->Settings.BackgroundColor = 0x000000FF;
    g->WriteBodyStart(nullptr, page);
    EXPECT_EQ(CString("\r\n\r\n<body bgcolor=#FF0000>"), page);
}

TEST(HtmlPageWriter, NavigationBarOfTheFirstOfThreePages)
{
    Generator g;
    g->Settings.FontFace = "";
    CString page;
    // The page index starts at 0 but file names and the label start at 1. On the first page Home
    // and Prev are plain text, Next leads to Page2 and End to Page3.
    g->WriteNavigationBar(0, 3, page);
    EXPECT_EQ(CString("\r\n\r\n<div align=\"center\">Home&nbsp;Prev&nbsp;<a href=\"Page2.htm\">"
                      "Next</a>&nbsp;<a href=\"Page3.htm\">End</a><br>\r\nPage 1 of 3</div>"),
        page);
}

TEST(HtmlPageWriter, FontWithOnlyASize)
{
    Generator g;
    g->Settings.FontFace = "";
    g->Settings.FontSize = 3;
    g->Settings.HeaderText = "Top";
    CString page;
    g->WriteHeadings(page);
    EXPECT_EQ(CString("\r\n\r\n<h1 align=\"center\">\r\n<font size=\"3\">Top</font></h1>"), page);
}

TEST(HtmlPageWriter, IncludeFiles)
{
    Generator g;
    const std::string plain = glimmora::test::HomePath("plain.txt");
    const std::string markup = glimmora::test::HomePath("markup.txt");
    glimmora::test::WriteFileBytes(plain, "word");
    glimmora::test::WriteFileBytes(markup, "<b>bold</b>");
    CString page;
    g->AppendIncludeFile(plain.c_str(), page);
    // Plain text gets a paragraph tag put before it; the file that brings its own markup goes in
    // as it is.
    EXPECT_EQ(CString("\r\n\r\n<p>word"), page);
    page.Empty();
    g->AppendIncludeFile(markup.c_str(), page);
    EXPECT_EQ(CString("\r\n\r\n<b>bold</b>"), page);
    page.Empty();
    g->AppendIncludeFile(glimmora::test::HomePath("missing").c_str(), page);
    // A file that cannot be found adds nothing, not even the leading line breaks.
    EXPECT_TRUE(page.IsEmpty());
}

TEST(HtmlPageWriter, Captions)
{
    Generator g;
    g->Settings.FontFace = "";
    CString page;
    g->WriteCaption(FALSE, "one\ntwo", "Images/a.jpg", nullptr, page);
    // Only the first line of a caption becomes the link; a line break in the text turns into a tag
    // and what follows stays plain.
    EXPECT_EQ(CString("<br><a href=\"Images/a.jpg\">one</a><br>two"), page);
    page.Empty();
    g->WriteCaption(FALSE, "single", "Images/a.jpg", "frm", page);
    EXPECT_EQ(CString("<br><a href=\"Images/a.jpg\" target=\"frm\">single</a>"), page);
    page.Empty();
    g->WriteCaption(TRUE, "it's \"x\" \\", nullptr, nullptr, page);
    // In script mode quotes become octal escapes, \047 for the single and \042 for the double one,
    // and a backslash is doubled, so the caption cannot end the string it stands in.
    EXPECT_EQ(CString("<br>it\\047s \\042x\\042 \\\\"), page);
    EXPECT_EQ(CString("Tom &amp; Jerry &lt;script&gt;"), HtmlEscape("Tom & Jerry <script>"));
}

TEST(HtmlPageWriter, FramesetWithPixelSizeOnTheRight)
{
    Generator g;
    // The low word 0x96 is 150, the width that appears in the column list below.
    g->Settings.ThumbsFrameSize = 0x00010096;
    g->Settings.FrameLayout = 2;
    CString page;
    g->WriteFrameset(page);
    const int cols = page.Find("cols=\"*,150\">");
    ASSERT_GE(cols, 0);
    // Frames fill the columns in the order they are written, so the thumbnails must come second to
    // land in the 150 wide column on the right.
    EXPECT_LT(page.Find("name=\"frmImage\""), page.Find("name=\"frmThumbs\""));
    EXPECT_NE(page.Find("src=\"Image0.htm\""), -1);
    EXPECT_NE(page.Find("src=\"Page1.htm\""), -1);
}

TEST(HtmlPageWriter, SlideshowScriptTimingAndNoNavigation)
{
    Generator g;
    g->Settings.Kind = 3;
    CString page;
    g->WriteSlideshowScript(page);
    // No delay is set in this test, so 15000 is what the generator's default gives.
    EXPECT_NE(page.Find("nDir != 5 ? 15000 : 0);"), -1);
    EXPECT_NE(page.Find("pageNoID"), -1);
    g->Settings.NavigationBar = 0;
    // Emptied so that the page number element from the first script cannot be found in the second
    // search.
    page.Empty();
    g->WriteSlideshowScript(page);
    EXPECT_EQ(page.Find("pageNoID"), -1);
}
