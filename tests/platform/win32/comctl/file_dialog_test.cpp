// tests/platform/win32/comctl/file_dialog_test.cpp
//
// The open and save file choosers answered through automation as a person would: picking a
// file in the list, opening a folder, changing the type, typing names, multiple selection,
// the overwrite and must-exist prompts, the explorer-style hook with a custom child template,
// and bad input reported through CommDlgExtendedError.
#include "tests/platform/win32/comctl/chooser_test.h"
#include "tests/support/temp_home.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Pairs of label and pattern, each ended by a NUL, with an empty string closing the list.
// nFilterIndex counts the pairs from 1: Pictures is 1, Text files is 2.
const char kFilter[] = "Pictures (*.jpg;*.png)\0*.jpg;*.png\0Text files\0*.txt\0\0";

class FileDialogTest : public ChooserFixture {
protected:
    // Builds the folder each test browses and a request that is valid as it stands, which the
    // tests then bend. The name .hidden.jpg matches the picture pattern, so its absence from a
    // list can only come from its leading dot. m_ofn keeps raw pointers into m_file and m_folder,
    // so neither may be replaced while a dialog uses them.
    void SetUp() override
    {
        ChooserFixture::SetUp();
        m_folder = HomePath("pics");
        std::filesystem::create_directories(m_folder + "/holiday");
        for (const char* name : { "a.jpg", "b.png", "notes.txt", "holiday/c.jpg", ".hidden.jpg" })
            WriteFileBytes(m_folder + "/" + name, "x");
        // The buffer works both ways: a name in it on entry is the dialog's starting name, and the
        // chosen path comes back in it.
        std::memset(m_file, 0, sizeof m_file);
        m_ofn = {};
        m_ofn.lStructSize = sizeof m_ofn;
        m_ofn.lpstrFilter = kFilter;
        m_ofn.lpstrFile = m_file;
        m_ofn.nMaxFile = sizeof m_file;
        m_ofn.lpstrInitialDir = m_folder.c_str();
        m_ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
    }

    std::string m_folder;
    char m_file[MAX_PATH] {};
    OPENFILENAME m_ofn {};
};

HWND Item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

// Selects a row of the list as a click would: the selection, then the list's notice.
void PickRow(HWND dialog, int row)
{
    automation::Select(Item(dialog, lst1), row);
    glimmora::test::DispatchQueued();
}

TEST_F(FileDialogTest, PicksAFileInsideAFolderOpenedFromTheList)
{
    std::vector<std::string> firstRows, innerRows;
    std::string innerFolder;
    // The call below is modal and returns only once the dialog ends, so the responder has to be
    // queued first. It runs while the dialog is up and leaves what it saw in the captured locals.
    automation::PushDialogResponder([&](HWND dialog) {
        firstRows = automation::ListItems(Item(dialog, lst1));
        PickRow(dialog, 0); // the folder
        ClickAndRun(Item(dialog, IDOK)); // OK on a folder opens it
        innerFolder = automation::WindowText(Item(dialog, stc1));
        innerRows = automation::ListItems(Item(dialog, lst1));
        // The inner folder has no folders of its own, so row 0 is already c.jpg.
        PickRow(dialog, 0);
        ClickAndRun(Item(dialog, IDOK));
    });
    char title[64] {};
    m_ofn.lpstrFileTitle = title;
    m_ofn.nMaxFileTitle = sizeof title;
    ASSERT_TRUE(GetOpenFileName(&m_ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // Folders first, then the files the type lets through; hidden names never.
    EXPECT_EQ(firstRows, (std::vector<std::string> { "[holiday]", "a.jpg", "b.png" }));
    EXPECT_EQ(innerFolder, m_folder + "/holiday");
    EXPECT_EQ(innerRows, (std::vector<std::string> { "c.jpg" }));
    std::string chosen = m_file;
    EXPECT_EQ(chosen, m_folder + "/holiday/c.jpg");
    // Both offsets count from the start of m_file. After the folder come "/holiday/", 9
    // characters, so the name starts at m_folder.size() + 9 and its extension 2 further on, past
    // "c.".
    EXPECT_STREQ(m_file + m_ofn.nFileOffset, "c.jpg");
    EXPECT_STREQ(m_file + m_ofn.nFileExtension, "jpg");
    EXPECT_STREQ(title, "c.jpg");
    // The index went in as 0 and comes back as the type in use, counted from 1.
    EXPECT_EQ(m_ofn.nFilterIndex, 1u);
    auto shown = automation::ShownDialogs();
    // The folder was opened inside the same dialog, so only one was shown.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Open");
}

TEST_F(FileDialogTest, TypeChangeUpAndTypedNamesAndWildcards)
{
    std::vector<std::string> textRows, maskRows, upRows;
    automation::PushDialogResponder([&](HWND dialog) {
        // The combo box counts from 0, so row 1 is Text files, which comes back as nFilterIndex 2.
        automation::Select(Item(dialog, cmb1), 1);
        glimmora::test::DispatchQueued();
        textRows = automation::ListItems(Item(dialog, lst1));
        // A name with a wildcard does not end the dialog: OK turns it into the list's filter and
        // empties the edit. Folders stay listed whatever the mask.
        automation::Type(Item(dialog, edt1), "*.png");
        ClickAndRun(Item(dialog, IDOK));
        maskRows = automation::ListItems(Item(dialog, lst1));
        EXPECT_EQ(automation::WindowText(Item(dialog, edt1)), "");
        automation::Type(Item(dialog, edt1), "holiday");
        ClickAndRun(Item(dialog, IDOK)); // a typed folder name opens it
        ClickAndRun(Item(dialog, psh1)); // and Up comes back
        upRows = automation::ListItems(Item(dialog, lst1));
        // The path is taken from the folder being shown. The mask *.png is still in force, yet
        // c.jpg is accepted: it filters the list, not what is typed.
        automation::Type(Item(dialog, edt1), "holiday/c.jpg");
        ClickAndRun(Item(dialog, IDOK));
    });
    ASSERT_TRUE(GetOpenFileName(&m_ofn));
    EXPECT_EQ(textRows, (std::vector<std::string> { "[holiday]", "notes.txt" }));
    EXPECT_EQ(maskRows, (std::vector<std::string> { "[holiday]", "b.png" }));
    EXPECT_EQ(upRows, maskRows); // a typed mask stays across folders until the type changes
    EXPECT_EQ(std::string(m_file), m_folder + "/holiday/c.jpg");
    // The typed mask replaced the pattern but not the selected type.
    EXPECT_EQ(m_ofn.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, CancelEndsWithoutAnError)
{
    automation::PushDialogResponder([](HWND dialog) { ClickAndRun(GetDlgItem(dialog, IDCANCEL)); });
    EXPECT_FALSE(GetOpenFileName(&m_ofn));
    // FALSE with error 0 is how a caller tells a cancel from a failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(m_file, "");
    // Nobody answering cancels too, so a test never hangs.
    EXPECT_FALSE(GetSaveFileName(&m_ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing)
{
    // The file that "report" becomes once the default extension is added, so that there is
    // something to replace.
    WriteFileBytes(m_folder + "/report.txt", "old");
    m_ofn.lpstrDefExt = "txt";
    m_ofn.Flags |= OFN_OVERWRITEPROMPT;
    m_ofn.nFilterIndex = 2;
    bool stayedOpen = false;
    automation::PushDialogResponder([&](HWND dialog) {
        // The answer has to be waiting before OK is clicked, because the message box opens inside
        // that click.
        automation::PushMessageBoxAnswer(IDNO);
        automation::Type(Item(dialog, edt1), "report");
        ClickAndRun(Item(dialog, IDOK));
        // The No brings the user back to the dialog with the name still in the edit, so the second
        // OK asks about the same file again.
        stayedOpen = IsWindowVisible(dialog) != FALSE;
        automation::PushMessageBoxAnswer(IDYES);
        ClickAndRun(Item(dialog, IDOK));
    });
    ASSERT_TRUE(GetSaveFileName(&m_ofn));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(std::string(m_file), m_folder + "/report.txt");
    auto boxes = automation::ShownMessageBoxes();
    // One box for each OK: the first answered No, the second Yes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("report.txt already exists"), std::string::npos);
    // The mask drops the icon and default button bits and leaves only the kind of box.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(automation::ShownDialogs().at(0).title, "Save As");

    // A new name is not asked about; a different extension is flagged.
    automation::ClearShownMessageBoxes();
    // Without this the path of report.txt would go in as the starting name of the second dialog.
    std::memset(m_file, 0, sizeof m_file);
    automation::PushDialogResponder([&](HWND dialog) {
        automation::Type(Item(dialog, edt1), "fresh.log");
        ClickAndRun(Item(dialog, IDOK));
    });
    ASSERT_TRUE(GetSaveFileName(&m_ofn));
    EXPECT_EQ(std::string(m_file), m_folder + "/fresh.log");
    // The name brings its own extension, so no .txt is added; log against the default txt is what
    // sets the flag in the caller's structure.
    EXPECT_TRUE(m_ofn.Flags & OFN_EXTENSIONDIFFERENT);
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
}

// The first name fails in a folder that exists, the second because its folder does not, and each
// has its own message. A refusal leaves the dialog open, so the responder has to cancel it at the
// end.
TEST_F(FileDialogTest, MissingFileOrFolderIsRefusedWhenTheyMustExist)
{
    m_ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    automation::PushDialogResponder([&](HWND dialog) {
        automation::PushMessageBoxAnswer(IDOK);
        automation::Type(Item(dialog, edt1), "missing.jpg");
        ClickAndRun(Item(dialog, IDOK));
        automation::PushMessageBoxAnswer(IDOK);
        // Replaces the whole text, so nothing of the refused name is left in front of the new one.
        automation::SetText(Item(dialog, edt1), "nowhere/a.jpg");
        ClickAndRun(Item(dialog, IDOK));
        ClickAndRun(Item(dialog, IDCANCEL));
    });
    EXPECT_FALSE(GetOpenFileName(&m_ofn));
    auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("File not found"), std::string::npos);
    EXPECT_NE(boxes[1].text.find("Path does not exist"), std::string::npos);
}

TEST_F(FileDialogTest, MultipleSelectionReturnsTheFolderAndEachName)
{
    m_ofn.Flags |= OFN_ALLOWMULTISELECT;
    std::string typed;
    automation::PushDialogResponder([&](HWND dialog) {
        HWND list = Item(dialog, lst1);
        // Row 0 is the folder, so rows 1 and 2 are a.jpg and b.png.
        SendMessage(list, LB_SETSEL, TRUE, 1);
        SendMessage(list, LB_SETSEL, TRUE, 2);
        // LB_SETSEL sent from code makes no notice, so the one a click would cause is sent by
        // hand; it is what brings the names into the edit.
        SendMessage(
            dialog, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        typed = automation::WindowText(Item(dialog, edt1));
        ClickAndRun(Item(dialog, IDOK));
    });
    ASSERT_TRUE(GetOpenFileName(&m_ofn));
    EXPECT_EQ(typed, "\"a.jpg\" \"b.png\"");
    std::vector<std::string> parts;
    // The buffer holds the folder, a NUL, then each name with its own NUL, and an empty string
    // ends the list. Stepping by the length plus one lands on the next part.
    for (const char* p = m_file; *p; p += std::strlen(p) + 1)
        parts.emplace_back(p);
    EXPECT_EQ(parts, (std::vector<std::string> { m_folder, "a.jpg", "b.png" }));
    // The first name starts just past the folder's NUL, which takes the place of a slash.
    EXPECT_EQ(m_ofn.nFileOffset, m_folder.size() + 1);
}

// A quote is a letter of a name on Linux: a typed name that does not start with a quote is
// one name, in a save, in an open and where several may be chosen.
TEST_F(FileDialogTest, ANameWithQuotesInItIsOneName)
{
    WriteFileBytes(m_folder + "/my \"best\" shot.jpg", "x");
    struct Case {
        bool save;
        DWORD flags;
        const char* typed;
        const char* chosen;
    };
    const Case cases[] = {
        { true, 0, "p2 \"edit\".jpg", "p2 \"edit\".jpg" },
        { false, OFN_FILEMUSTEXIST, "my \"best\" shot.jpg", "my \"best\" shot.jpg" },
        { false, OFN_ALLOWMULTISELECT, "my \"best\" shot.jpg", "my \"best\" shot.jpg" },
        { false, 0, "\"a.jpg\"", "a.jpg" }, // a whole name in quotes is that name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::memset(m_file, 0, sizeof m_file);
        // Built anew for each case, since the flags of the case before must not linger and the
        // call itself can set some in the structure.
        m_ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | c.flags;
        automation::PushDialogResponder([&](HWND dialog) {
            // Waiting in case the name is refused with a message box.
            automation::PushMessageBoxAnswer(IDOK);
            automation::SetText(Item(dialog, edt1), c.typed);
            ClickAndRun(Item(dialog, IDOK));
            if (IsWindowVisible(dialog)) // refused the name: the test fails below
                ClickAndRun(Item(dialog, IDCANCEL));
        });
        ASSERT_TRUE(c.save ? GetSaveFileName(&m_ofn) : GetOpenFileName(&m_ofn));
        EXPECT_EQ(std::string(m_file), m_folder + "/" + c.chosen);
    }
}

// A caller's template makes the dialog taller than it was when it was centred: grown, it stays
// on the screen, even over an owner near the screen's bottom.
TEST_F(FileDialogTest, ADialogGrownByItsTemplateStaysOnTheScreen)
{
    static const DLGITEMTEMPLATE kTallItems[] = {
        { "Static", "Options", 1300, SS_LEFT | WS_VISIBLE, 0, 7, 4, 120, 10 },
    };
    // The height of 200 dialog units is what makes the chooser grow; the single item above only
    // gives the template some content.
    static const DLGTEMPLATE kTall { DS_CONTROL | DS_SETFONT | WS_CHILD | WS_CLIPSIBLINGS, 0, "", 8,
        "MS Shell Dlg", 0, 0, 280, 200, kTallItems, static_cast<WORD>(std::size(kTallItems)) };
    RECT work {};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    ControlHost owner(600, 200, true);
    // Puts the owner's top 220 pixels above the end of the work area, so a tall dialog centred
    // over it would run off the bottom. SWP_NOSIZE makes the two zeros be ignored.
    SetWindowPos(
        owner.hwnd, nullptr, work.left + 40, work.bottom - 220, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_ofn.hwndOwner = owner.hwnd;
    m_ofn.Flags |= OFN_ENABLETEMPLATEHANDLE;
    // With OFN_ENABLETEMPLATEHANDLE this field carries the template itself, not a module.
    m_ofn.hInstance = reinterpret_cast<HINSTANCE>(const_cast<DLGTEMPLATE*>(&kTall));
    RECT shown {};
    automation::PushDialogResponder([&](HWND dialog) {
        // Measured while the dialog is up, as the window is gone once the call returns.
        GetWindowRect(dialog, &shown);
        ClickAndRun(Item(dialog, IDCANCEL));
    });
    EXPECT_FALSE(GetSaveFileName(&m_ofn));
    EXPECT_GE(shown.top, work.top);
    EXPECT_LE(shown.bottom, work.bottom) << "the dialog runs below the screen";
    EXPECT_GE(shown.left, work.left);
    EXPECT_LE(shown.right, work.right);
}

TEST_F(FileDialogTest, TooSmallABufferEndsWithItsErrorAndTheSizeNeeded)
{
    // The name's "/a.jpg" and the closing NUL take 7 of the 12 bytes, so a folder path of more
    // than 5 characters cannot fit.
    char small[12] = "";
    m_ofn.lpstrFile = small;
    m_ofn.nMaxFile = sizeof small;
    automation::PushDialogResponder([](HWND dialog) {
        PickRow(dialog, 1);
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
    EXPECT_FALSE(GetOpenFileName(&m_ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // On this error the buffer starts with the size needed, as a WORD, in place of a path. It is
    // copied out because a char array need not be aligned for a WORD.
    WORD needed = 0;
    std::memcpy(&needed, small, sizeof needed);
    // The length of the full path plus its NUL.
    EXPECT_EQ(needed, (m_folder + "/a.jpg").size() + 1);
}

TEST_F(FileDialogTest, BadInputFailsWithItsErrorAndShowsNothing)
{
    // No NUL anywhere within the four bytes that the "name" case declares as its size.
    char unterminated[4] = { 'a', 'b', 'c', 'd' };
    struct Case {
        const char* what;
        // Spoils one aspect of a good request. The second argument is the unterminated buffer,
        // which only the "name" case uses; as the lambdas capture nothing, they convert to plain
        // function pointers.
        void (*spoil)(OPENFILENAME&, char*);
        DWORD error;
    };
    const Case cases[] = {
        { "size", [](OPENFILENAME& o, char*) { o.lStructSize = 12; }, CDERR_STRUCTSIZE },
        { "no buffer", [](OPENFILENAME& o, char*) { o.lpstrFile = nullptr; },
            CDERR_INITIALIZATION },
        { "no room", [](OPENFILENAME& o, char*) { o.nMaxFile = 0; }, CDERR_INITIALIZATION },
        { "hook", [](OPENFILENAME& o, char*) { o.Flags |= OFN_ENABLEHOOK; }, CDERR_NOHOOK },
        { "template",
            [](OPENFILENAME& o, char*) {
                o.Flags |= OFN_ENABLETEMPLATE;
                o.lpTemplateName = MAKEINTRESOURCE(31999);
            },
            CDERR_FINDRESFAILURE },
        { "name",
            [](OPENFILENAME& o, char* u) {
                o.lpstrFile = u;
                o.nMaxFile = 4;
            },
            FNERR_INVALIDFILENAME },
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the fault of one does not show up as the error of
        // the next.
        OPENFILENAME ofn = m_ofn;
        c.spoil(ofn, unterminated);
        EXPECT_FALSE(GetOpenFileName(&ofn)) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
    }
    EXPECT_FALSE(GetOpenFileName(nullptr));
    // All these requests are turned down before a dialog appears, which is why no responder is
    // queued.
    EXPECT_TRUE(automation::ShownDialogs().empty());
}

TEST_F(FileDialogTest, AFilterMissingItsLastPatternStopsThere)
{
    // Everything has a label, but the empty string that closes the list stands where its pattern
    // should be, so the pair is dropped and only Pictures is offered.
    const char broken[] = "Pictures\0*.jpg\0Everything\0"; // the array's NUL ends it
    m_ofn.lpstrFilter = broken;
    m_ofn.nFilterIndex = 7; // past the end: the first
    std::vector<std::string> types, rows;
    automation::PushDialogResponder([&](HWND dialog) {
        types = automation::ListItems(Item(dialog, cmb1));
        rows = automation::ListItems(Item(dialog, lst1));
        ClickAndRun(Item(dialog, IDCANCEL));
    });
    EXPECT_FALSE(GetOpenFileName(&m_ofn));
    EXPECT_EQ(types, (std::vector<std::string> { "Pictures" }));
    // b.png is missing because this filter lets only *.jpg through.
    EXPECT_EQ(rows, (std::vector<std::string> { "[holiday]", "a.jpg" }));
}

// --- The explorer-style hook with a custom child template ------------------------------------

constexpr WORD kPreview = 1200;
constexpr WORD kKeepOpen = 1201;
// The test finds the preview by its id to measure where the template was placed.
const DLGITEMTEMPLATE kChildItems[] = {
    { "Static", "Preview", kPreview, SS_LEFT | WS_VISIBLE, 0, 7, 4, 120, 40 },
    { "Button", "&Keep open", kKeepOpen, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 0, 140, 4, 80,
        10 },
};
// WS_CHILD and DS_CONTROL let the template sit inside the chooser as part of it. The item count is
// taken from the array, so the two cannot drift apart.
const DLGTEMPLATE kChild { DS_CONTROL | DS_SETFONT | WS_CHILD | WS_CLIPSIBLINGS, 0, "", 8,
    "MS Shell Dlg", 0, 0, 280, 50, kChildItems, static_cast<WORD>(std::size(kChildItems)) };

// What the hook saw, kept for the test to check after the dialog has closed. The hook is a plain
// function that can capture nothing, so the log is a global the test resets before use.
struct HookLog {
    LPARAM initParam = 0;
    std::vector<UINT> notices;
    std::vector<std::string> specs; // CDM_GETSPEC at each selection change
    std::string folder; // CDM_GETFOLDERPATH at the last folder change
    std::string fileAtOk; // lpstrFile at CDN_FILEOK
    int refuse = 1; // CDN_FILEOK answers refused while > 0
};
HookLog g_hook;

// Gets the messages of the template's child dialog, not of the chooser. The chooser is that
// child's parent, and the CDM_ messages go there. Each notice is logged before it is handled, so
// the log keeps their order.
UINT_PTR TestHook(HWND child, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // For a hook the init parameter is the address of the caller's OPENFILENAME.
        g_hook.initParam = lParam;
        return TRUE;
    }
    if (msg != WM_NOTIFY)
        return FALSE;
    auto* notice = reinterpret_cast<OFNOTIFY*>(lParam);
    g_hook.notices.push_back(notice->hdr.code);
    HWND chooser = GetParent(child);
    char text[MAX_PATH] {};
    if (notice->hdr.code == CDN_SELCHANGE) {
        SendMessage(chooser, CDM_GETSPEC, sizeof text, reinterpret_cast<LPARAM>(text));
        g_hook.specs.emplace_back(text);
    } else if (notice->hdr.code == CDN_FOLDERCHANGE) {
        // Asked with no buffer, the chooser returns the size it needs, NUL included; the second
        // call fills a buffer of just that size.
        LRESULT needed = SendMessage(chooser, CDM_GETFOLDERPATH, 0, 0);
        std::vector<char> buffer(static_cast<size_t>(needed));
        SendMessage(
            chooser, CDM_GETFOLDERPATH, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        g_hook.folder = buffer.data();
    } else if (notice->hdr.code == CDN_INITDONE) {
        SendMessage(chooser, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>("&Place"));
    } else if (notice->hdr.code == CDN_FILEOK) {
        g_hook.fileAtOk = notice->lpOFN->lpstrFile;
        // A nonzero result keeps the dialog open. With refuse at 1, the first OK compares 1 > 0
        // and is refused, the second compares 0 > 0 and goes through.
        SetWindowLongPtr(child, DWLP_MSGRESULT, g_hook.refuse-- > 0 ? 1 : 0);
    }
    // TRUE tells the dialog manager that the notice was handled, which makes it take the answer
    // from DWLP_MSGRESULT.
    return TRUE;
}

TEST_F(FileDialogTest, HookHearsTheNoticesAndItsTemplateSitsBelowTheControls)
{
    g_hook = {};
    m_ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
    m_ofn.hInstance = reinterpret_cast<HINSTANCE>(const_cast<DLGTEMPLATE*>(&kChild));
    m_ofn.lpfnHook = TestHook;
    bool previewBelowList = false;
    bool refusedKeptOpen = false;
    std::string okText;
    automation::PushDialogResponder([&](HWND dialog) {
        // The preview is a grandchild of the chooser, and GetDlgItem looks only at direct
        // children.
        HWND preview = automation::FindWindowByControlId(dialog, kPreview);
        if (!preview) {
            // The dialog is ended here because nothing further will answer it.
            ADD_FAILURE() << "no child template";
            EndDialog(dialog, IDCANCEL);
            return;
        }
        RECT list {}, pic {};
        GetWindowRect(Item(dialog, lst1), &list);
        GetWindowRect(preview, &pic);
        RECT client {};
        GetClientRect(dialog, &client);
        // Window rectangles are in screen coordinates, so the bottom of the client area is
        // converted before the two are compared.
        POINT bottom { 0, client.bottom };
        ClientToScreen(dialog, &bottom);
        previewBelowList
            = pic.top > list.bottom && pic.bottom <= bottom.y && automation::IsVisible(preview);
        okText = automation::WindowText(Item(dialog, IDOK));
        automation::Select(Item(dialog, cmb1), 1);
        glimmora::test::DispatchQueued();
        // The type is now Text files, so row 1, after the folder, is notes.txt.
        PickRow(dialog, 1);
        ClickAndRun(Item(dialog, IDOK));
        refusedKeptOpen = IsWindowVisible(dialog) != FALSE;
        ClickAndRun(Item(dialog, IDOK));
    });
    ASSERT_TRUE(GetOpenFileName(&m_ofn));
    // The hook was given the caller's own structure, not a copy of it.
    EXPECT_EQ(g_hook.initParam, reinterpret_cast<LPARAM>(&m_ofn));
    EXPECT_TRUE(previewBelowList);
    EXPECT_TRUE(refusedKeptOpen);
    EXPECT_EQ(okText, "&Place");
    // The first folder is announced before CDN_INITDONE. Changing the type refills the list
    // without a folder notice, and CDN_FILEOK comes twice because the first was refused.
    EXPECT_EQ(g_hook.notices,
        (std::vector<UINT> { CDN_FOLDERCHANGE, CDN_INITDONE, CDN_TYPECHANGE, CDN_SELCHANGE,
            CDN_FILEOK, CDN_FILEOK }));
    EXPECT_EQ(g_hook.specs, (std::vector<std::string> { "notes.txt" }));
    EXPECT_EQ(g_hook.folder, m_folder);
    // The full path is already in lpstrFile when the hook is asked, so it can judge the file
    // before the dialog closes.
    EXPECT_EQ(g_hook.fileAtOk, m_folder + "/notes.txt");
    EXPECT_EQ(std::string(m_file), m_folder + "/notes.txt");
}

} // namespace
