// tests/print/html/html_gallery_test.cpp
//
// Whole galleries made by the batch step for a fixture folder whose file names and captions
// hold markup and ampersands: every page validates with tidy, every text from file names is
// escaped, every link is relative and names a file that exists. Also the page counts of the
// table and frame kinds, new names for existing images, a cancel during the copy, and the
// step registered by the main library's start.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "core/corva_doc.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/start_entry.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/imaging/kit.h"
#include "print/html/html_gallery_services.h"
#include "print/html/html_generator_function.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sys/wait.h>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;

namespace {

// Runs the gallery step the way a batch would and inspects the files it leaves on disk.
// MakeFixture writes small PNGs, Generate configures the step, runs it over them and returns
// result, outcome and output folder, and CheckGallery reads the pages back. The stub document only
// supplies the source folder, which reaches the step through the parameter bag. Source and output
// are fixed folders under the test home, so a test that generates twice removes the output in
// between.
class FolderDoc : public CCorvaDoc {
public:
    explicit FolderDoc(const std::string& folder)
        : m_folder(folder.c_str())
    {
    }
    void GetSourcePath(CString& out) override { out = m_folder; }

private:
    CString m_folder;
};

struct Fixture {
    std::string source;
    std::vector<std::string> names;
};

// The special names count towards the total, and numbering goes on after them: a count of 5 with
// three special names adds img3.png and img4.png.
Fixture MakeFixture(int count, const std::vector<std::string>& special = {})
{
    Fixture f;
    f.source = HomePath("photos");
    CreateFolderPath(nullptr, f.source.c_str(), FALSE, FALSE);
    std::vector<std::string> names = special;
    for (int i = static_cast<int>(names.size()); i < count; ++i)
        names.push_back("img" + std::to_string(i) + ".png");
    for (const auto& name : names) {
        KitBitmapPtr bitmap = NewBitmap(64, 48, 24, 0x4080C0, nullptr);
        KitSaveFile((f.source + "/" + name).c_str(), bitmap.Get(), KIT_FMT_PNG, 24, 0, 0, nullptr);
    }
    f.names = names;
    return f;
}

struct GalleryRun {
    HRESULT hr = S_OK;
    int outcome = 0;
    CStringArray created;
    std::string output;
};

// A progress callback whose negative result asks the step to stop; the cancel test passes it in
// place of the batch processor's own.
int Cancel(int, int, ProgressContext*)
{
    return -1;
}

// Sets defaults that already hold markup and an ampersand, then lets the caller's setup change
// them. The step is driven in the order Prepare, ProcessAll, EndRun, and the result of ProcessAll
// is kept for the test to judge, not asserted here.
GalleryRun Generate(const Fixture& f, const std::function<void(HtmlGeneratorSettings&)>& setup,
    ProgressCallback callback = CBatchProcessor::ProgressCallbackProc)
{
    RegisterHtmlGeneratorFunction();
    ComPtr<IScenarioFunction> step;
    EXPECT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncHtmlGenerator), S_OK);
    // The cast relies on kFuncHtmlGenerator always creating this class; it is needed to reach the
    // generator's settings, which the interface pointer does not offer here.
    auto* function = static_cast<CHtmlGeneratorFunction*>(step.Get());
    HtmlGeneratorSettings& s = function->GetGenerator()->Settings;
    GalleryRun run;
    run.output = HomePath("gallery");
    s.OutputBase = run.output.c_str();
    s.LaunchBrowser = false;
    s.ThumbnailText = "<Name> & more";
    s.HeaderText = "Trip <2024> & friends";
    function->GetThumbnailFunction()->params.width = 32;
    function->GetThumbnailFunction()->params.height = 32;
    // Runs after the defaults above, so a test can override any of them, even the output folder.
    setup(s);
    const auto document = ComPtr<FolderDoc>::Adopt(new FolderDoc(f.source));
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    bag->PutPointer(kBagDocument, document.Get());
    // The array holds plain pointers to the items, so they must outlive ProcessAll and EndRun and
    // are freed by DeleteBatchItems afterwards.
    CPtrArray items;
    for (const auto& name : f.names)
        items.Add(new CBatchItem((f.source + "/" + name).c_str()));
    CBatchProcessor processor;
    ProgressContext context;
    context.processor = &processor;
    CString message;
    function->Prepare(bag.Get(), nullptr);
    run.hr = function->ProcessAll(
        &items, bag.Get(), &run.created, callback, &context, &message, &run.outcome);
    function->EndRun(bag.Get());
    DeleteBatchItems(&items);
    return run;
}

std::vector<std::string> Pages(const std::string& folder)
{
    CStringArray files;
    CollectFilesBelow(folder.c_str(), files);
    std::vector<std::string> pages;
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        if (files[i].Right(4) == ".htm")
            pages.push_back((LPCTSTR)files[i]);
    // Sorted so that the result does not depend on the order in which the folder is listed.
    std::sort(pages.begin(), pages.end());
    return pages;
}

std::string Unescape(std::string text)
{
    const std::pair<const char*, const char*> entities[]
        = { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&amp;", "&" } };
    // The ampersand entity comes last on purpose: "&amp;lt;" has to become "&lt;", and decoding
    // the ampersand first would turn it into "<".
    for (const auto& [entity, plain] : entities)
        for (size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, strlen(entity), plain);
    return text;
}

// tidy's exit status: 0 clean, 1 warnings only, 2 errors.
int Tidy(const std::string& page)
{
    const std::string command = "tidy -errors -q '" + page + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // A shell that did not exit normally gives -1, and a missing tidy gives the shell's 127;
    // CheckGallery accepts neither, so both fail the test.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CheckGallery(const std::string& output, const Fixture& f)
{
    const auto pages = Pages(output);
    ASSERT_FALSE(pages.empty());
    // Group 1 is the attribute's value. Only values in double quotes match, so an unquoted link
    // would not be looked at.
    const std::regex link("(?:href|src|background)=\"([^\"]*)\"");
    for (const auto& page : pages) {
        const int tidy = Tidy(page);
        EXPECT_TRUE(tidy == 0 || tidy == 1) << page << " tidy " << tidy;
        const std::string text = ReadFileBytes(page);
        // Markup from file names and captions never reaches the page as markup.
        EXPECT_EQ(text.find("<script>"), std::string::npos) << page;
        // This text comes from the header that Generate sets, "Trip <2024> & friends".
        EXPECT_EQ(text.find("<2024>"), std::string::npos) << page;
        // Outside the slideshow's script element (where text is a script string) an
        // ampersand only ever starts an entity.
        std::string markup = text;
        const size_t script = markup.find("<script language=");
        // Cuts from the opening tag up to, but not including, the closing one, so the rest of the
        // page is still searched.
        if (script != std::string::npos)
            markup.erase(script, markup.find("</script>") - script);
        EXPECT_EQ(markup.find(" & "), std::string::npos) << page;
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            // Decoded first, because the file on disk is called "Tom & Jerry.png" while the link
            // spells the ampersand as an entity.
            const std::string url = Unescape((*it)[1]);
            if (url.rfind("javascript:", 0) == 0 || url.rfind("https://", 0) == 0)
                continue;
            EXPECT_NE(url.front(), '/') << url;
            // The link is resolved against the output folder, so a link holding a full path or
            // another scheme fails here too.
            EXPECT_TRUE(IsExistingFile((output + "/" + url).c_str())) << page << " -> " << url;
        }
    }
    (void)f;
}

// Between them the names hold angle brackets, an ampersand and a double quote, the characters that
// Unescape knows how to turn back.
const std::vector<std::string> kSpecial
    = { "x<script>alert(1).png", "Tom & Jerry.png", "quote\"d.png" };

} // namespace

TEST(HtmlGallery, EveryKindValidatesEscapesAndLinksExistingFiles)
{
    struct Kind {
        const char* what;
        DWORD kind;
        bool dhtml;
    };
    // The last two rows are the same kind and differ only in the flag: plain slide pages against
    // one driven by script.
    const Kind kinds[] = { { "table", 1, false }, { "frame", 2, false }, { "slides", 3, false },
        { "script", 3, true } };
    for (const Kind& k : kinds) {
        Fixture f = MakeFixture(5, kSpecial);
        GalleryRun run = Generate(f, [&](HtmlGeneratorSettings& s) {
            s.Kind = k.kind;
            s.UseDhtml = k.dhtml;
        });
        ASSERT_EQ(run.hr, S_OK) << k.what;
        CheckGallery(run.output, f);
        // The script page keeps file names out of the script's markup too.
        if (k.dhtml) {
            const std::string text = ReadFileBytes(run.output + "/Page1.htm");
            // \074 is the octal escape for "<" in a script string, so the browser shows the name
            // but never sees an opening tag inside the script.
            EXPECT_NE(text.find("x\\074script>alert(1).png"), std::string::npos);
        }
        // Every kind writes to the same folder; pages left by one kind would otherwise be checked
        // as if the next had made them.
        std::string cleanup = "rm -rf '" + run.output + "'";
        ASSERT_EQ(std::system(cleanup.c_str()), 0);
    }
}

TEST(HtmlGallery, CaptionTemplatesExpandTheirFieldsAndStayEscaped)
{
    Fixture f = MakeFixture(1, { "Tom & Jerry.png" });
    GalleryRun run = Generate(f, [&](HtmlGeneratorSettings& s) {
        s.Kind = 1;
        s.ThumbnailText = "<Name without Extension> & co";
    });
    ASSERT_EQ(run.hr, S_OK);
    const std::string text = ReadFileBytes(run.output + "/Page1.htm");
    // The ampersand from the file name and the one typed in the template are both escaped, once
    // each. The brackets at either end pin the whole caption, so a leftover ".png" would fail.
    EXPECT_NE(text.find(">Tom &amp; Jerry &amp; co<"), std::string::npos) << text;
    EXPECT_EQ(text.find("Name without Extension"), std::string::npos);
}

TEST(HtmlGallery, TableAndFramePageCounts)
{
    Fixture f = MakeFixture(9);
    GalleryRun table = Generate(f, [](HtmlGeneratorSettings& s) { s.Kind = 1; });
    ASSERT_EQ(table.hr, S_OK);
    const std::string page1 = ReadFileBytes(table.output + "/Page1.htm");
    const std::string page2 = ReadFileBytes(table.output + "/Page2.htm");
    auto cells = [](const std::string& text) {
        size_t n = 0;
        // Stepping one character past each hit keeps the search from finding the same cell again.
        for (size_t at = 0; (at = text.find("<td", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    // Nine pictures fill the eight cells of the first page and leave one for the second, which has
    // no empty cells to pad it.
    EXPECT_EQ(cells(page1), 8u);
    EXPECT_EQ(cells(page2), 1u);
    EXPECT_FALSE(IsExistingFile((table.output + "/Page3.htm").c_str()));
    // A thumbnail takes the picture's base name plus "_tm" and is a JPEG, though the source is a
    // PNG.
    EXPECT_TRUE(IsExistingFile((table.output + "/Thumbs/img0_tm.jpg").c_str()));

    Fixture g = MakeFixture(25);
    std::system(("rm -rf '" + table.output + "'").c_str());
    GalleryRun frame = Generate(g, [](HtmlGeneratorSettings& s) { s.Kind = 2; });
    ASSERT_EQ(frame.hr, S_OK);
    // Besides Image1 to Image25, one for each picture, there is an Image0, and the 25 thumbnails
    // spread over exactly three pages.
    for (const char* name :
        { "ImageFrm1.htm", "Image0.htm", "Image1.htm", "Image25.htm", "Page1.htm", "Page3.htm" })
        EXPECT_TRUE(IsExistingFile((frame.output + "/" + name).c_str())) << name;
    EXPECT_FALSE(IsExistingFile((frame.output + "/Page4.htm").c_str()));
}

TEST(HtmlGallery, ExistingImagesGetNewNamesThatThePagesUse)
{
    Fixture f = MakeFixture(1, { "a.png" });
    CreateFolderPath(nullptr, HomePath("gallery/Images").c_str(), FALSE, FALSE);
    glimmora::test::WriteFileBytes(HomePath("gallery/Images/a.png"), "older");
    GalleryRun run = Generate(f, [](HtmlGeneratorSettings& s) {
        s.Kind = 3;
        s.UseDhtml = false;
        // The mode under test: the older a.png stays as it was and the copy becomes a001.png,
        // which the page must then link to.
        s.OverwriteMode = 2;
    });
    ASSERT_EQ(run.hr, S_OK);
    EXPECT_EQ(ReadFileBytes(HomePath("gallery/Images/a.png")), "older");
    EXPECT_NE(ReadFileBytes(run.output + "/Page1.htm").find("src=\"Images/a001.png\""),
        std::string::npos);
}

TEST(HtmlGallery, CancelDuringTheCopyWritesNoPages)
{
    Fixture f = MakeFixture(3);
    GalleryRun run = Generate(
        f, [](HtmlGeneratorSettings& s) { s.Kind = 3; }, Cancel);
    EXPECT_EQ(run.hr, E_FAIL);
    EXPECT_EQ(run.outcome, 3000);
    // The step stops in the copying phase, before it has written a page.
    EXPECT_TRUE(Pages(run.output).empty());
}

TEST(HtmlGallery, SameFolderForSourceAndOutputIsRefused)
{
    Fixture f = MakeFixture(2);
    GalleryRun run = Generate(f, [&](HtmlGeneratorSettings& s) {
        s.Kind = 3;
        // Overrides the output folder from Generate with the folder the pictures come from, which
        // the step must turn down with an error.
        s.OutputBase = f.source.c_str();
    });
    EXPECT_EQ(run.hr, E_INVALIDARG);
}

TEST(HtmlGalleryServices, TheStartRegistersTheGeneratorStep)
{
    // The loader is what the main library adds to its start; naming it links it in here.
    void (*volatile loader)() = &LoadHtmlGallerySettings;
    ASSERT_NE(loader, nullptr);
    // Unlike Generate, this test does not call RegisterHtmlGeneratorFunction itself; it goes
    // through the settings start instead.
    ASSERT_TRUE(LoadAllSettings());
    ComPtr<IScenarioFunction> step;
    ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncHtmlGenerator), S_OK);
    ASSERT_NE(step.Get(), nullptr);
}
