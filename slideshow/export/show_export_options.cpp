// slideshow/export/show_export_options.cpp
//
// The stored form of the export options, and the player copy and autorun.inf steps of an
// export (show_export_options.h).
#include "slideshow/export/show_export_options.h"

#include "core/path_functions.h"
#include "platform/afx/exceptions.h"
#include "platform/win32/kernel/kernel.h"

#include <vector>

using namespace slideshow_forms;

// Stores and reads back the options of an export, and makes the files that go with a finished
// package. Serialize reads the fields in the order it writes them, so a new field belongs at the
// end, behind a version test. MakePlayerCopy takes the program's bytes from ReadShowFile, lets
// AppendFile add the package, and renames its temporary file once that is whole. ShowProgramPath
// and WriteAutorunInf work on their own, one deriving a name and the other writing a small
// settings file.
void CShowExportOptions::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSlideshowRecordVersion << titleText << authorText << outputPath << storageMode
           << imagesFolder << soundsFolder << static_cast<DWORD>(createAutorun)
           << static_cast<DWORD>(createExe)
           << static_cast<DWORD>((includeThumbnails ? 1u : 0u) | (showThumbnails ? 0x10000u : 0u))
           << static_cast<DWORD>(copyPlayer) << conversion << static_cast<DWORD>(runAfter)
           << static_cast<DWORD>(createScreenSaver);
        return;
    }
    const DWORD version = ReadDword(ar);
    ar >> titleText >> authorText >> outputPath;
    const DWORD mode = ReadDword(ar);
    // A number above kStoreLinks falls back to storing in the package.
    storageMode = mode <= kStoreLinks ? mode : kStoreInPackage;
    ar >> imagesFolder >> soundsFolder;
    createAutorun = ReadDword(ar) != 0;
    createExe = ReadDword(ar) != 0;
    const DWORD flags = ReadDword(ar);
    // Only the low word counts as the version: 0x10009 gives 9. Older records hold a single yes or
    // no in the flags, so there any nonzero value means includeThumbnails. From 9 on, 0x10000
    // means show without include.
    const bool current = (version & 0xFFFF) >= 9;
    includeThumbnails = current ? (flags & 0xFFFF) != 0 : flags != 0;
    showThumbnails = current ? (flags >> 16) != 0 : FALSE;
    copyPlayer = ReadDword(ar) != 0;
    const DWORD conv = ReadDword(ar);
    conversion = conv <= 2 ? conv : 1;
    runAfter = ReadDword(ar) != 0;
    // An older record ends before this field. Reading it anyway would take bytes from whatever
    // follows in the archive, so the member keeps its value.
    if (current)
        createScreenSaver = ReadDword(ar) != 0;
}

namespace {

// Appends the file at path to out in pieces.
void AppendFile(CFile& out, LPCSTR path)
{
    // This constructor throws when the file can't be opened; MakePlayerCopy catches that and
    // removes its temporary file.
    CFile in(path, CFile::modeRead | CFile::shareDenyWrite);
    // Pieces of 65536 bytes keep memory use level: a package of 150000 bytes goes over as 65536,
    // 65536 and 18928.
    std::vector<BYTE> piece(1 << 16);
    for (;;) {
        const UINT got = in.Read(piece.data(), static_cast<UINT>(piece.size()));
        if (got == 0)
            break;
        out.Write(piece.data(), got);
    }
}

} // namespace

BOOL ReadShowFile(LPCSTR path, std::vector<BYTE>& bytes)
{
    // The vector is sized without emptying it first: a buffer reused from file to file then
    // is not filled with zeros before every read.
    try {
        CFile file;
        if (file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
            const ULONGLONG length = file.GetLength();
            // Keeps the length within what one Read call can take as a UINT.
            if (length <= 0x7FFFFFFF) {
                bytes.resize(static_cast<size_t>(length));
                // An empty file counts as read, with no Read call. A read that comes up short
                // falls through to the failure below, so the caller never gets part of a file.
                if (bytes.empty()
                    || file.Read(bytes.data(), static_cast<UINT>(bytes.size())) == bytes.size())
                    return TRUE;
            }
        }
    } catch (CException* e) {
        e->Delete();
    }
    bytes.clear();
    return FALSE;
}

CString ShowProgramPath(LPCTSTR outputPath)
{
    CString path = outputPath ? outputPath : "";
    // "Show.KDS" becomes "Show", while "Show.v2" stays whole. A null path has become an empty text
    // by now.
    const CString extension = GetFileExtension(path);
    if (extension.CompareNoCase(".exe") == 0 || extension.CompareNoCase(".kds") == 0
        || extension.CompareNoCase(".scr") == 0)
        path = path.Left(path.GetLength() - extension.GetLength());
    return path;
}

BOOL MakePlayerCopy(
    LPCSTR templatePath, LPCSTR packagePath, LPCSTR targetPath, ULONGLONG createdTime)
{
    if (!templatePath || !packagePath || !targetPath)
        return FALSE;
    std::vector<BYTE> program;
    // ReadShowFile succeeds on an empty file, so emptiness is tested separately here.
    if (!ReadShowFile(templatePath, program) || program.empty() || program.size() > 0xFFFFFFFFu)
        return FALSE;
    // The length is also the offset at which the package starts: after a program of 300000 bytes,
    // the package begins at byte 300000.
    const PackagedShowRecord record { 1, static_cast<DWORD>(program.size()), createdTime };
    if (!WritePackagedShowRecord(program.data(), program.size(), record))
        return FALSE;

    // Lies in the target's own folder, so the final step is a rename on the same volume. An older
    // target stays untouched until then.
    const CString temporary = CString(targetPath) + ".part";
    // The copy starts as a copy of the program, so that it keeps the program's permissions
    // and runs as the program does; the program's bytes with the record filled in then go
    // over it, and the package behind them.
    if (!CopyFile(templatePath, temporary, FALSE)) {
        DeleteFile(temporary);
        return FALSE;
    }
    try {
        CFile out;
        if (!out.Open(temporary,
                CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite
                    | CFile::shareExclusive)) {
            DeleteFile(temporary);
            return FALSE;
        }
        // Emptying the file instead of creating it anew keeps the permissions that CopyFile gave
        // it.
        out.SetLength(0);
        out.Write(program.data(), static_cast<UINT>(program.size()));
        AppendFile(out, packagePath);
        out.Flush();
        // The file is open for exclusive use, so it has to be closed before it can be renamed.
        out.Close();
    } catch (CException* e) {
        e->Delete();
        // The file object went out of scope with the try block and closed its handle, so the file
        // can be deleted here.
        DeleteFile(temporary);
        return FALSE;
    }
    if (!MoveFileEx(temporary, targetPath, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(temporary);
        return FALSE;
    }
    return TRUE;
}

BOOL WriteAutorunInf(LPCSTR folder, LPCSTR program)
{
    if (!folder || !program || !*program)
        return FALSE;
    const CString path = CombinePath(folder, "autorun.inf");
    {
        CFile file;
        // Empties an older file, so that none of its entries survive. The block closes the file
        // again before the profile calls open it by name.
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
            return FALSE;
    }
    const CString icon = CString(program) + ",0";
    // WritePrivateProfileString looks in the Windows folder when it gets a bare file name, so
    // folder should be a full path. The first entry that fails ends the chain and gives FALSE.
    return WritePrivateProfileString("AutoRun", "open", program, path)
        && WritePrivateProfileString("AutoRun", "icon", icon, path)
        && WritePrivateProfileString("AutoRun", "label", "Run Glimmora Slideshow", path);
}
