// File associations: the classes root records on a fresh system and beside another
// program's, the verb moved aside and put back, icon files, MSP, the registration runs by
// mode, and the desktop form below a temporary XDG data folder, written and removed again.
#include "imagefile/shell/file_associations.h"

#include "core/settings.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using namespace glimmora::test;

// These tests register and unregister file types, then read the results back from
// HKEY_CLASSES_ROOT and from the desktop files. Read and Exists probe the registry, DataFile and
// DataFileExists probe the XDG data folder, and Foreign plants another program's association for
// the code to work around. The fixture points the XDG variables below the test's home before a
// test body runs, so the desktop form is written there. Within a test the steps build on each
// other: a later check depends on the registrations and removals before it.
const char* const kProgram = "/opt/glimmora/Corva.exe";
const char* const kLibrary = "/opt/glimmora/Corvan.dll";

class FileAssociations : public ::testing::Test {
protected:
    // The variables have to be in place before kdxRegisterFileTypes writes the desktop form. The
    // last argument of setenv, 1, replaces a value inherited from the user's session, which would
    // otherwise stay in force. No folder is made here; tests that need an existing mimeapps.list
    // make the folders themselves.
    void SetUp() override
    {
        m_data = HomePath("xdg-data");
        setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", HomePath("xdg-config").c_str(), 1);
    }
    // Both variables are removed, not put back to an earlier value, so later tests in this process
    // see neither unless they set them.
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    static CString Read(const CString& subkey, LPCTSTR value = nullptr)
    {
        CString text;
        return RegReadString(HKEY_CLASSES_ROOT, subkey, value, text) == 0 ? text
                                                                          : CString("<none>");
    }
    // The key is opened for reading and closed again at once. Whatever stops it from opening
    // counts as absent, not just a missing key.
    static bool Exists(const CString& subkey)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // Another program's association of an extension.
    static void Foreign(const char* extension, const char* progId)
    {
        // The extension comes without its dot, so "png" makes the key ".png", whose default value
        // names the ProgID that holds everything else.
        RegWriteString(HKEY_CLASSES_ROOT, CString(".") + extension, nullptr, progId);
        RegWriteString(HKEY_CLASSES_ROOT, CString(progId), nullptr, "Viewer picture");
        // The default value of the shell key names the preferred verb. It is set so that a
        // takeover has something to move aside and a removal something to put back.
        RegWriteString(HKEY_CLASSES_ROOT, CString(progId) + "\\shell", nullptr, "open");
        RegWriteString(HKEY_CLASSES_ROOT, CString(progId) + "\\shell\\open\\command", nullptr,
            "/usr/bin/viewer \"%1\"");
        RegWriteString(
            HKEY_CLASSES_ROOT, CString(progId) + "\\DefaultIcon", nullptr, "/usr/share/viewer.ico");
    }
    std::string DataFile(const std::string& relative) const
    {
        return ReadFileBytes(m_data + "/" + relative);
    }
    // A folder at that path counts as existing too, since stat succeeds for either.
    bool DataFileExists(const std::string& relative) const
    {
        struct stat st { };
        return stat((m_data + "/" + relative).c_str(), &st) == 0;
    }

    std::string m_data;
};

// The program part repeats kProgram inside quotes, so the two have to be changed together. The
// quotes around %1 keep a path with spaces one argument.
const CString kCommand = "\"/opt/glimmora/Corva.exe\" /nologo /image:\"%1\"";

TEST_F(FileAssociations, FreshSystemTakesTheTypes)
{
    // The extension is given with its dot here and without it for "avi" below; both forms have to
    // end in the same kind of key names. Action 0 takes the open verb because no other program
    // holds the type.
    ASSERT_EQ(RegisterExtension(".jpg", 0, nullptr, kProgram, kLibrary), 0);
    EXPECT_EQ(Read(".jpg"), "Glimmora.File_jpg");
    EXPECT_EQ(Read("Glimmora.File_jpg"), "JPG Image");
    EXPECT_EQ(Read("Glimmora.File_jpg\\shell\\open\\command"), kCommand);
    EXPECT_EQ(Read("Glimmora.File_jpg\\shell\\open"), "Open with Glimmora");
    EXPECT_EQ(Read("Glimmora.File_jpg\\DefaultIcon"), "/opt/glimmora/Corvan.dll,0");
    // Null settings gave "JPG Image" above; kind 2 changes the description to "AVI Movie".
    FileTypeSettings movie;
    movie.kind = 2;
    ASSERT_EQ(RegisterExtension("avi", 0, &movie, kProgram, kLibrary), 0);
    EXPECT_EQ(Read("Glimmora.File_avi"), "AVI Movie");

    ExtensionAssociation record;
    ASSERT_EQ(QueryExtensionAssociation(&record, "jpg"), 0);
    EXPECT_TRUE(record.extensionKeyExists && record.progIdKeyExists && record.openVerbExists);
    EXPECT_TRUE(record.openIsOwn);
    // The program's command sits in the open verb itself, so there is no secondary verb of its own
    // to report.
    EXPECT_FALSE(record.ownVerbExists);
    EXPECT_EQ(record.openCommand, kCommand);

    // Removing it leaves nothing: the ProgID and the extension key go.
    ASSERT_EQ(UnregisterExtension("jpg"), 0);
    EXPECT_FALSE(Exists(".jpg"));
    EXPECT_FALSE(Exists("Glimmora.File_jpg"));

    // An extension that is empty or a bare dot names no type, and an empty program path gives no
    // command to write, so these calls are refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegisterExtension("", 0, nullptr, kProgram, kLibrary), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegisterExtension(".", 0, nullptr, kProgram, kLibrary), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegisterExtension("png", 0, nullptr, "", kLibrary), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(UnregisterExtension(""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(QueryExtensionAssociation(&record, ""), ERROR_INVALID_PARAMETER);
}

TEST_F(FileAssociations, BesideAnotherProgram)
{
    // Action 0: only a secondary verb without display text; nothing else changes.
    Foreign("png", "ViewerPng");
    ASSERT_EQ(RegisterExtension("png", 0, nullptr, kProgram, kLibrary), 0);
    EXPECT_EQ(Read("ViewerPng\\shell\\Open with Glimmora\\command"), kCommand);
    // The command sits in a subkey, so the verb key exists although its own default value was not
    // set.
    EXPECT_EQ(Read("ViewerPng\\shell\\Open with Glimmora"), "<none>");
    EXPECT_EQ(Read("ViewerPng\\shell\\open\\command"), "/usr/bin/viewer \"%1\"");
    EXPECT_EQ(Read("ViewerPng\\DefaultIcon"), "/usr/share/viewer.ico");
    EXPECT_EQ(Read("ViewerPng\\shell"), "open");

    // Action 1: the foreign verb is moved aside with its icon and shell default...
    Foreign("tif", "ViewerTif");
    ASSERT_EQ(RegisterExtension("tif", 1, nullptr, kProgram, kLibrary), 0);
    const CString previous = "ViewerTif\\shell\\Open with previous application";
    EXPECT_EQ(Read(previous + "\\command"), "/usr/bin/viewer \"%1\"");
    EXPECT_EQ(Read(previous, "DefaultIcon.Prev"), "/usr/share/viewer.ico");
    EXPECT_EQ(Read(previous, "ShellValue.Prev"), "open");
    EXPECT_EQ(Read("ViewerTif\\shell\\open\\command"), kCommand);
    // The old default "open" now lives in ShellValue.Prev, so the shell key itself has no default
    // value left.
    EXPECT_EQ(Read("ViewerTif\\shell"), "<none>");
    EXPECT_EQ(Read("ViewerTif\\DefaultIcon"), "/opt/glimmora/Corvan.dll,0");
    ExtensionAssociation record;
    ASSERT_EQ(QueryExtensionAssociation(&record, "tif"), 0);
    EXPECT_TRUE(record.previousVerbExists);
    EXPECT_EQ(record.previousCommand, "/usr/bin/viewer \"%1\"");

    // ...and put back when the program lets the type go.
    ASSERT_EQ(UnregisterExtension("tif"), 0);
    EXPECT_EQ(Read("ViewerTif\\shell\\open\\command"), "/usr/bin/viewer \"%1\"");
    EXPECT_EQ(Read("ViewerTif\\DefaultIcon"), "/usr/share/viewer.ico");
    EXPECT_EQ(Read("ViewerTif\\shell"), "open");
    EXPECT_FALSE(Exists(previous));
    // The extension still points at the other program's ProgID: the takeover worked inside
    // ViewerTif and did not replace it with a Glimmora.File key.
    EXPECT_EQ(Read(".tif"), "ViewerTif");
    ASSERT_EQ(UnregisterExtension("png"), 0);
    EXPECT_FALSE(Exists("ViewerPng\\shell\\Open with Glimmora"));
    EXPECT_EQ(Read("ViewerPng\\shell\\open\\command"), "/usr/bin/viewer \"%1\"");
}

TEST_F(FileAssociations, IconFilesAndMsp)
{
    // Registering three times shows that a run which finds the program's own keys gives the same
    // icon as the first.
    for (int run = 0; run < 3; ++run)
        ASSERT_EQ(RegisterExtension("ico", 0, nullptr, kProgram, kLibrary), 0);
    // An icon of "%1" stands for the file itself, so each icon file shows its own picture where
    // other types show one from the library.
    EXPECT_EQ(Read("Glimmora.File_ico\\DefaultIcon"), "%1");

    // Even with action 1 on a fresh system this type gets just the secondary verb: neither the
    // open verb nor an icon is claimed.
    ASSERT_EQ(RegisterExtension("msp", 1, nullptr, kProgram, kLibrary), 0);
    EXPECT_FALSE(Exists("Glimmora.File_msp\\shell\\open"));
    EXPECT_EQ(Read("Glimmora.File_msp\\shell\\Open with Glimmora\\command"), kCommand);
    EXPECT_FALSE(Exists("Glimmora.File_msp\\DefaultIcon"));
}

TEST_F(FileAssociations, SettingsRecords)
{
    FileTypeSettings settings;
    settings.registerAction = 2;
    settings.kind = 2;
    settings.disabled = 1;
    settings.type = "Mine";
    settings.description = "My movies";
    HKEY root = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &root, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(SaveFileTypeSettings(root, "mym", settings), 1);
    FileTypeSettings back;
    // The field starts with other text, so reading "Mine" below proves that the stored value
    // replaced it.
    back.type = "kept when missing";
    ASSERT_EQ(LoadFileTypeSettings(root, "mym", back), 1);
    EXPECT_EQ(back.registerAction, 2u);
    EXPECT_EQ(back.kind, 2u);
    EXPECT_EQ(back.disabled, 1u);
    EXPECT_EQ(back.type, "Mine");
    EXPECT_EQ(back.description, "My movies");
    // A type without a stored record gives 0, where one that was found gives 1.
    EXPECT_EQ(LoadFileTypeSettings(root, "none", back), 0);
    RegCloseKey(root);
    CString program;
    // The program path is formed from the library's folder: libCorvan.so is dropped and Corva.exe
    // put in its place.
    GetMainProgramPath("/opt/glimmora/libCorvan.so", program);
    EXPECT_EQ(program, "/opt/glimmora/Corva.exe");
}

TEST_F(FileAssociations, RegistrationRunsAndTheDesktopForm)
{
    // Another program is the desktop's choice for PNG files and plain text.
    const std::string list = m_data + "/applications/mimeapps.list";
    // mkdir makes one level at a time, so the data folder has to come before the applications
    // folder in it.
    mkdir(m_data.c_str(), 0755);
    mkdir((m_data + "/applications").c_str(), 0755);
    WriteFileBytes(
        list, "[Default Applications]\nimage/png=viewer.desktop;\ntext/plain=editor.desktop;\n");
    // The user makes the program the default for TIFF and adds a type of a long extension.
    ASSERT_EQ(RegWriteDword(
                  HKEY_LOCAL_MACHINE, CString(kFileTypesKeyPath) + "\\tif", "RegisterAction", 1),
        0);
    ASSERT_EQ(RegWriteDword(HKEY_LOCAL_MACHINE, CString(kFileTypesKeyPath) + "\\abcdefghijklmnop",
                  "RegisterAction", 1),
        0);

    EXPECT_EQ(kdxRegisterFileTypes(2, "/opt/glimmora"), 0);
    DWORD registered = 0;
    RegReadDword(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, "Registered", &registered);
    EXPECT_EQ(registered, 1u);
    EXPECT_EQ(Read(".jpg"), "Glimmora.File_jpg");
    EXPECT_EQ(Read("Glimmora.File_jpg\\shell\\open\\command"), kCommand);
    EXPECT_EQ(Read(".kda"), "Glimmora.Album");
    EXPECT_EQ(Read("Glimmora.Album\\shell\\open\\command"),
        "\"/opt/glimmora/Corva.exe\" /nologo /album:\"%1\"");
    EXPECT_EQ(Read("Glimmora.Album\\DefaultIcon"), "/opt/glimmora/Corvan.dll,6");
    EXPECT_EQ(Read("Directory\\shell\\Browse with Glimmora\\command"),
        "\"/opt/glimmora/Corva.exe\" /nologo /explorer:\"%1\"");
    // The extension has 16 letters. It stays unregistered although its settings ask for action 1.
    EXPECT_FALSE(Exists(".abcdefghijklmnop"));

    // The desktop form: the entry, the album type's package, and the default list with the
    // other programs kept behind or beside the program.
    const std::string entry = DataFile("applications/glimmora.desktop");
    // The desktop entry starts the lower-case corva with %f, the desktop's placeholder for a
    // single file, where the registry command starts Corva.exe with "%1".
    EXPECT_NE(entry.find("Exec=/opt/glimmora/corva /nologo /image:%f"), std::string::npos) << entry;
    EXPECT_NE(entry.find("image/jpeg;"), std::string::npos);
    // The entry lists PNG although the viewer stays its default: the entry says what the program
    // can open, mimeapps.list says who opens it.
    EXPECT_NE(entry.find("image/png;"), std::string::npos);
    EXPECT_NE(DataFile("mime/packages/glimmora-album.xml").find("<glob pattern=\"*.kda\"/>"),
        std::string::npos);
    EXPECT_NE(
        DataFile("applications/glimmora-album.desktop").find(kAlbumMimeType), std::string::npos);
    const std::string defaults = DataFile("applications/mimeapps.list");
    EXPECT_NE(defaults.find("image/jpeg=glimmora.desktop;"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("image/tiff=glimmora.desktop;"), std::string::npos) << defaults;
    // The line break in the search text proves that nothing follows viewer.desktop. PNG has no
    // action 1 here, so its default is left alone, while JPEG had no default to respect and TIFF
    // was asked for.
    EXPECT_NE(defaults.find("image/png=viewer.desktop;\n"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("text/plain=editor.desktop;"), std::string::npos);
    EXPECT_NE(
        defaults.find(std::string(kAlbumMimeType) + "=glimmora-album.desktop;"), std::string::npos);

    // Mode 1 after a run touches nothing; mode 2 registers again.
    RegDeleteKeyTree(HKEY_CLASSES_ROOT, ".jpg");
    EXPECT_EQ(kdxRegisterFileTypes(1, "/opt/glimmora"), 0);
    EXPECT_FALSE(Exists(".jpg"));
    EXPECT_EQ(kdxRegisterFileTypes(2, "/opt/glimmora"), 0);
    EXPECT_TRUE(Exists(".jpg"));

    // Mode 0 takes everything away again, the other programs' entries excepted.
    EXPECT_EQ(kdxRegisterFileTypes(0, nullptr), 0);
    // The variable still holds 1 from the first read, so the 0 expected next has to come from this
    // one.
    RegReadDword(HKEY_LOCAL_MACHINE, kFileTypesKeyPath, "Registered", &registered);
    EXPECT_EQ(registered, 0u);
    EXPECT_FALSE(Exists(".jpg"));
    EXPECT_FALSE(Exists("Glimmora.File_jpg"));
    EXPECT_FALSE(Exists(".kda"));
    EXPECT_FALSE(Exists("Glimmora.Album"));
    EXPECT_FALSE(Exists("Directory\\shell\\Browse with Glimmora"));
    EXPECT_FALSE(DataFileExists("applications/glimmora.desktop"));
    EXPECT_FALSE(DataFileExists("applications/glimmora-album.desktop"));
    EXPECT_FALSE(DataFileExists("mime/packages/glimmora-album.xml"));
    const std::string after = DataFile("applications/mimeapps.list");
    // The bare word also catches glimmora-album.desktop, not just the main entry.
    EXPECT_EQ(after.find("glimmora"), std::string::npos) << after;
    EXPECT_NE(after.find("image/png=viewer.desktop;"), std::string::npos);
    EXPECT_NE(after.find("text/plain=editor.desktop;"), std::string::npos);
}

TEST_F(FileAssociations, DefaultTakenFromAnotherProgramIsGivenBack)
{
    const std::string list = m_data + "/applications/mimeapps.list";
    mkdir(m_data.c_str(), 0755);
    mkdir((m_data + "/applications").c_str(), 0755);
    WriteFileBytes(list, "[Default Applications]\nimage/png=viewer.desktop;\n");
    ASSERT_EQ(RegWriteDword(
                  HKEY_LOCAL_MACHINE, CString(kFileTypesKeyPath) + "\\png", "RegisterAction", 1),
        0);
    EXPECT_EQ(kdxRegisterFileTypes(2, "/opt/glimmora"), 0);
    // With action 1 the program goes to the front and the viewer stays behind it in the same list,
    // which is what lets the removal below give the default back.
    EXPECT_NE(
        DataFile("applications/mimeapps.list").find("image/png=glimmora.desktop;viewer.desktop;"),
        std::string::npos);
    EXPECT_EQ(kdxRegisterFileTypes(0, nullptr), 0);
    EXPECT_NE(DataFile("applications/mimeapps.list").find("image/png=viewer.desktop;\n"),
        std::string::npos);
}

} // namespace
