// tests/platform/win32/shell/shell_execute_test.cpp
//
// The open verbs against a fake default application installed in the test's own XDG folders:
// a desktop entry whose Exec is a small script recording its arguments, registered in
// mimeapps.list for JPEG pictures, folders and a made-up URL scheme. Paths with spaces,
// quotes, ';', "$()", '%' and newlines must arrive as one argument, byte for byte. Selecting
// items in the file manager falls back to opening their folder the same way.
#include "platform/win32/shell/shell.h"

#include "platform/win32/kernel/kernel.h"

#include "tests/platform/win32/shell/shell_test_env.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace glimmora::test;

namespace {

// Checks the shell's open verbs end to end by reading back what a started application was given.
// The fixture registers two small scripts as default applications, and both write to the same
// record file. A test then calls ShellExecute, ShellExecuteEx or SHOpenFolderAndSelectItems and
// compares that record with the expected argument. The application runs on its own, so a success
// code only says that the call was accepted, and TakeRecord must wait for the record. It also
// deletes it, so each successful call has to be followed by one TakeRecord before the next call.
const char kShellExecuteJpegBytes[]
    = "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00";

class ShellExecuteTest : public ::testing::Test {
protected:
    // Relies on m_env, which is built before SetUp runs and has already pointed the XDG folders
    // into the temp home. The desktop entries and mimeapps.list written here are therefore the
    // ones a lookup finds.
    void SetUp() override
    {
        m_record = HomePath("record");
        m_pwned = HomePath("pwned");
        std::string bin = HomePath("bin");
        MakeDirs(bin);
        // Both applications run in the temp home, where "$(touch pwned)" would leave its mark.
        // Writes "<argument count>\n<first argument>" and renames it into place, so the
        // test never reads half a record.
        WriteScript(bin + "/record-file.sh", m_record);
        WriteScript(bin + "/record-url.sh", m_record);
        const std::string apps = m_env.DataHome() + "/applications";
        MakeDirs(apps);
        // The quotes around the Exec program belong to the desktop entry syntax and keep the
        // script's path one word. %f stands for a single local file, while the browser entry below
        // uses %u to receive the URL itself.
        WriteFileBytes(apps + "/glimmora-test-viewer.desktop",
            "[Desktop Entry]\nType=Application\nName=Test viewer\nNoDisplay=true\n"
            "Path="
                + TempHome()
                + "\n"
                  "Exec=\""
                + bin
                + "/record-file.sh\" %f\n"
                  "MimeType=image/jpeg;inode/directory;\n");
        WriteFileBytes(apps + "/glimmora-test-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\n"
            "Path="
                + TempHome()
                + "\n"
                  "Exec=\""
                + bin
                + "/record-url.sh\" %u\n"
                  "MimeType=x-scheme-handler/glimmora-test;\n");
        WriteFileBytes(m_env.ConfigHome() + "/mimeapps.list",
            "[Default Applications]\n"
            "image/jpeg=glimmora-test-viewer.desktop\n"
            "inode/directory=glimmora-test-viewer.desktop\n"
            "x-scheme-handler/glimmora-test=glimmora-test-browser.desktop\n");
        m_pictures = HomePath("pictures");
        MakeDirs(m_pictures);
    }

    static void WriteScript(const std::string& path, const std::string& record)
    {
        // For one argument "/x/a b.jpg" the record reads "1", a newline, then "/x/a b.jpg". The
        // printf format adds no final newline, so a newline inside the name can be compared
        // exactly.
        WriteFileBytes(path,
            "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + record + ".tmp'\nmv '" + record
                + ".tmp' '" + record + "'\n");
        chmod(path.c_str(), 0755);
    }

    // What the application recorded, waiting for it to start (it runs on its own).
    std::string TakeRecord()
    {
        // The unlink below is what makes the next wait meaningful: with an old record left in
        // place, Exists would succeed at once and return the previous call's argument.
        if (!glimmora::test::WaitUntil([&] { return Exists(m_record); }))
            return "<nothing recorded>";
        std::string text = ReadFileBytes(m_record);
        unlink(m_record.c_str());
        return text;
    }

    ShellTestEnv m_env;
    std::string m_record;
    std::string m_pwned;
    std::string m_pictures;
};

// ShellExecute returns a number dressed as an HINSTANCE: values above 32 mean success, and 32 or
// less is an error code such as SE_ERR_FNF.
INT_PTR Code(HINSTANCE h)
{
    return reinterpret_cast<INT_PTR>(h);
}

TEST_F(ShellExecuteTest, PathsArriveIntactAsOneArgument)
{
    const std::string names[] = {
        "plain.jpg",
        "with spaces.jpg",
        "it's \"quoted\".jpg",
        "semi;colon & amp.jpg",
        "$(touch pwned) `touch pwned`.jpg",
        "new\nline.jpg",
        "100% %f %u.jpg",
        "-starts-with-dash.jpg",
    };
    for (const std::string& name : names) {
        const std::string path = m_pictures + "/" + name;
        // The explicit length is needed because the bytes contain zeros, at which a plain C string
        // would stop. The array holds 21 bytes, and subtracting 1 drops just the terminator,
        // leaving 20.
        WriteFileBytes(
            path, std::string(kShellExecuteJpegBytes, sizeof kShellExecuteJpegBytes - 1));
        INT_PTR code = Code(ShellExecute(nullptr, "open", path.c_str(), nullptr, nullptr, 1));
        EXPECT_GT(code, 32) << name;
        // The leading count shows that nothing split the path. Had "with spaces.jpg" been cut at
        // its space, the record would start with 2 and end in "/with".
        EXPECT_EQ(TakeRecord(), "1\n" + path) << name;
    }
    // By now the application has reported for each name, so a shell that expanded "$(touch pwned)"
    // on the way would already have left the file.
    EXPECT_FALSE(Exists(m_pwned));

    // A relative name against lpDirectory; a file: URL; the record form.
    EXPECT_GT(
        Code(ShellExecute(nullptr, nullptr, "plain.jpg", nullptr, m_pictures.c_str(), 1)), 32);
    // The null verb acts as "open" here, and the picture is the plain.jpg the loop above left in
    // m_pictures.
    EXPECT_EQ(TakeRecord(), "1\n" + m_pictures + "/plain.jpg");
    const std::string url = "file://" + m_pictures + "/with%20spaces.jpg";
    EXPECT_GT(Code(ShellExecute(nullptr, "Open", url.c_str(), nullptr, nullptr, 1)), 32);
    // The viewer takes a path, so the file: URL arrives as one, with %20 turned back into a space.
    // The capital in "Open" shows that the verb's case does not matter.
    EXPECT_EQ(TakeRecord(), "1\n" + m_pictures + "/with spaces.jpg");

    SHELLEXECUTEINFO info {};
    info.cbSize = sizeof info;
    info.lpVerb = "open";
    const std::string quoted = m_pictures + "/it's \"quoted\".jpg";
    // The record keeps only a pointer, so the string has to outlive the call.
    info.lpFile = quoted.c_str();
    EXPECT_TRUE(ShellExecuteEx(&info));
    EXPECT_GT(Code(info.hInstApp), 32);
    EXPECT_EQ(TakeRecord(), "1\n" + quoted);

    // An item ID list names the place instead of lpFile.
    const std::string spaced = m_pictures + "/with spaces.jpg";
    PIDLIST_ABSOLUTE pidl = ILCreateFromPath(spaced.c_str());
    ASSERT_NE(pidl, nullptr);
    SHELLEXECUTEINFO byList {};
    byList.cbSize = sizeof byList;
    byList.fMask = SEE_MASK_IDLIST;
    byList.lpIDList = pidl;
    // With SEE_MASK_IDLIST set the list wins. This name is filled in only to show that it is not
    // used.
    byList.lpFile = "ignored";
    EXPECT_TRUE(ShellExecuteEx(&byList));
    EXPECT_EQ(TakeRecord(), "1\n" + spaced);
    ILFree(pidl);
}

TEST_F(ShellExecuteTest, ExploreFoldersAndOpenUrls)
{
    const std::string folder = m_pictures + "/a folder; $(x)";
    MakeDirs(folder);
    EXPECT_GT(Code(ShellExecute(nullptr, "explore", folder.c_str(), nullptr, nullptr, 1)), 32);
    EXPECT_EQ(TakeRecord(), "1\n" + folder);

    const std::string url = "glimmora-test://host/a%20b?q=1&r=$(touch%20pwned);$(touch pwned)'";
    EXPECT_GT(Code(ShellExecute(nullptr, "open", url.c_str(), nullptr, nullptr, 1)), 32);
    // Unlike a file: URL, this one is handed over undecoded: %20 stays %20, and the quote,
    // semicolon and "$()" arrive unchanged.
    EXPECT_EQ(TakeRecord(), "1\n" + url);
    EXPECT_FALSE(Exists(m_pwned));
}

TEST_F(ShellExecuteTest, FailuresStartNothing)
{
    const std::string picture = m_pictures + "/p.jpg";
    // The picture really exists, so the rows that use it fail because of their verb or parameters
    // and not because of a missing file.
    WriteFileBytes(picture, std::string(kShellExecuteJpegBytes, sizeof kShellExecuteJpegBytes - 1));
    struct Row {
        const char* what;
        const char* verb;
        std::string file;
        const char* parameters;
        INT_PTR code;
        DWORD error;
    };
    // The first two rows differ in what is missing: m_pictures exists but has no none.jpg, which
    // gives "file not found", while the folder "no" itself is absent, which gives "path not
    // found".
    const Row rows[] = {
        { "missing file", "open", m_pictures + "/none.jpg", nullptr, SE_ERR_FNF,
            ERROR_FILE_NOT_FOUND },
        { "missing folder", "open", m_pictures + "/no/none.jpg", nullptr, SE_ERR_PNF,
            ERROR_PATH_NOT_FOUND },
        { "empty", "open", "", nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND },
        { "unknown verb", "print", picture, nullptr, SE_ERR_NOASSOC, 1155 },
        { "explore a file", "explore", picture, nullptr, SE_ERR_NOASSOC, 1155 },
        { "a command line", "open", picture, "--evil", SE_ERR_NOASSOC, 1155 },
        { "a scheme nobody handles", "open", "glimmora-nobody:x", nullptr, SE_ERR_NOASSOC, 1155 },
    };
    for (const Row& row : rows) {
        INT_PTR code
            = Code(ShellExecute(nullptr, row.verb, row.file.c_str(), row.parameters, nullptr, 1));
        EXPECT_EQ(code, row.code) << row.what;
        EXPECT_EQ(GetLastError(), row.error) << row.what;
    }
    PIDLIST_ABSOLUTE network = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_NETWORK, &network), S_OK);
    SHELLEXECUTEINFO virtualPlace {};
    virtualPlace.cbSize = sizeof virtualPlace;
    virtualPlace.fMask = SEE_MASK_IDLIST;
    virtualPlace.lpIDList = network;
    // The network place is a valid item without a file system path, so there is nothing to hand to
    // an application.
    EXPECT_FALSE(ShellExecuteEx(&virtualPlace));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(virtualPlace.hInstApp), SE_ERR_NOASSOC);
    ILFree(network);
    SHELLEXECUTEINFO info {};
    // One byte short of the real size is enough for the record to be refused, although lpFile
    // names a good picture.
    info.cbSize = sizeof info - 1;
    info.lpFile = picture.c_str();
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Nothing was started by any of these.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // An application started by mistake would write its record only after the call had returned,
    // hence the pause before looking.
    EXPECT_FALSE(Exists(m_record));
}

} // namespace

namespace {

// Without a session bus there is no file-manager service to select items: the items'
// folder is opened instead, through the same default application as "explore".
TEST_F(ShellExecuteTest, SelectingItemsWithoutAFileManagerServiceOpensTheirFolder)
{
    ScopedEnv env;
    env.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    // With the address unset, D-Bus clients look for a socket named "bus" in XDG_RUNTIME_DIR, so
    // both variables must change to keep the test off a real session bus.
    env.Set("XDG_RUNTIME_DIR", HomePath("run"));
    const std::string folder = m_pictures + "/chosen; $(x)";
    MakeDirs(folder);
    WriteFileBytes(folder + "/one.jpg",
        std::string(kShellExecuteJpegBytes, sizeof kShellExecuteJpegBytes - 1));

    PIDLIST_ABSOLUTE item = ILCreateFromPath((folder + "/one.jpg").c_str());
    ASSERT_NE(item, nullptr);
    // With a count of 0 the list names the item itself, so the folder to open is its parent.
    EXPECT_EQ(SHOpenFolderAndSelectItems(item, 0, nullptr, 0), S_OK);
    EXPECT_EQ(TakeRecord(), "1\n" + folder);

    PIDLIST_ABSOLUTE parent = ILCreateFromPath(folder.c_str());
    // ILFindLastID points into item and makes no copy, so item must stay alive through the next
    // call and child is not freed separately.
    PCUITEMID_CHILD child = ILFindLastID(item);
    EXPECT_EQ(SHOpenFolderAndSelectItems(parent, 1, &child, 0), S_OK);
    EXPECT_EQ(TakeRecord(), "1\n" + folder);

    PIDLIST_ABSOLUTE drives = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives), S_OK);
    // The drives place has no folder path to fall back to. The next two calls fail on their
    // arguments: no list at all, and a count of 1 without an array.
    EXPECT_EQ(SHOpenFolderAndSelectItems(drives, 0, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(SHOpenFolderAndSelectItems(nullptr, 0, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(SHOpenFolderAndSelectItems(parent, 1, nullptr, 0), E_INVALIDARG);
    for (PIDLIST_ABSOLUTE p : { item, parent, drives })
        ILFree(p);
}

} // namespace
