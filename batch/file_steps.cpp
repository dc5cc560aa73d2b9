// batch/file_steps.cpp
//
// The steps that work on files as they are: File operations (copy, move, rename in place,
// with renames that collide inside the run postponed to a second pass) and Execute external
// command (a program run from an argument vector, never through a shell).
#include "batch/batch_item.h"
#include "batch/builtin_functions.h"
#include "batch/internal/batch_texts.h"
#include "batch/param_bag.h"
#include "core/file_functions.h"
#include "core/file_rename_journal.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"

#include <utility>
#include <vector>

namespace {

// Carries out the batch steps that touch files instead of pixels. File operations walk the whole
// item list in one call, while the external command handles one page of one item per call and
// waits for the program to end. Both take the target from the item's name and PlaceInDestFolder,
// except that a rename uses the name as it is. Both hand the new path back through SetResultFile.
// Failures of single files or programs come back as message text or outcome, since the HRESULT is
// S_OK either way.
HWND OwnerOf(CParamBag* bag)
{
    // The bag stores the window handle as a DWORD, so it is widened to pointer size before the
    // cast. Window handles carry only 32 significant bits on 64-bit Windows, so nothing is lost.
    return bag ? reinterpret_cast<HWND>(static_cast<DWORD_PTR>(bag->GetDwordOr(kBagParentHwnd, 0)))
               : nullptr;
}

// The insert-disk prompt for an item recorded on removable media: 0 go on, 1 skipped by the
// user (noted in text), 2 aborted.
int AskForVolume(HWND owner, CBatchItem* item, const CString& source, CString& text)
{
    const int answer = PromptInsertVolume(
        owner, source, item->GetVolumeSerial(), item->GetVolumeLabel(), 2, 59861);
    // Only a skip leaves a line in the text. An abort is passed up silently, and the caller turns
    // it into kOutcomeStopped.
    if (answer == 1)
        text += batch_text::Inserted(batch_text::kSkippedByUser, source) + batch_text::kLineEnd;
    return answer;
}

} // namespace

// --- File operations ---------------------------------------------------------------------------

HRESULT CFileOperationsFunction::ProcessAll(CPtrArray* items, CParamBag* bag, CStringArray* results,
    ProgressCallback callback, ProgressContext* context, CString* message, int* outcome)
{
    // text stands for the caller's message or, without one, for a throwaway string, so the code
    // below appends without null checks. Whatever the caller had in message is cleared, even when
    // items is null.
    CString local;
    CString& text = message ? *message : local;
    text.Empty();
    if (outcome)
        *outcome = 0;
    if (!items)
        return S_OK;
    const HWND owner = OwnerOf(bag);
    const int slot = ResultSlot();
    // Pairs of the wanted name and the item whose name was taken when its turn came. With a.jpg to
    // b.jpg and b.jpg to c.jpg, the first file is parked under a free variant of b.jpg, the second
    // moves to c.jpg, and the second pass then finds b.jpg free.
    std::vector<std::pair<CString, CBatchItem*>> postponed;
    // Decides what a copy or move does when the target exists: 0 refuses, 1 overwrites, 2 picks a
    // free name. Without a bag it is 0. Renames do not consult it.
    const DWORD existing = bag ? bag->GetDwordOr(kBagOverwriteFile, 0) : 0;
    for (INT_PTR i = 0; i < items->GetSize(); ++i) {
        auto* item = static_cast<CBatchItem*>(items->GetAt(i));
        if (!item)
            continue;
        const CString source = item->GetCurrentFile(0);
        CString target = item->GetNameSourceFile(0);
        bool report = true;
        // 2 renames and 1 moves; any other value copies.
        if (operation == 2) {
            bool final = true;
            if (IsExistingFile(target)) {
                const CString intended = target;
                if (!MakeUniqueFileName(target))
                    continue;
                postponed.emplace_back(intended, item);
                final = false;
            }
            const int answer = AskForVolume(owner, item, source, text);
            if (answer == 1)
                continue;
            if (answer == 2) {
                if (outcome)
                    *outcome = kOutcomeStopped;
                break;
            }
            text += CString(batch_text::kRenaming)
                + batch_text::Inserted(batch_text::kFileTo, source, target);
            if (MoveFile(source, target)) {
                RecordFileRename(source, target);
                // Entry 0 must hold the name the file has now, because the second pass reads it
                // back to find a parked file. The step's own slot gets the same path.
                item->SetResultFile(target, 0, 0);
                item->SetResultFile(target, slot, 0);
                text += CString(batch_text::kSuccess) + batch_text::kLineEnd;
                // A parked name is not final, so it stays out of results; the second pass adds the
                // name the file ends up with.
                if (final && results)
                    results->Add(target);
            } else {
                text += CString(batch_text::kError) + batch_text::kLineEnd;
            }
        } else {
            PlaceInDestFolder(item->GetNameSourceFile(0), bag, target);
            text += operation == 1 ? batch_text::kMoving : batch_text::kCopying;
            text += batch_text::Inserted(batch_text::kFileTo, source, target);
            bool go = true;
            // A refused target skips both the disk prompt and the copy, but still reaches the
            // progress callback below.
            if (IsExistingFile(target) && existing == 0) {
                text += batch_text::ErrorTargetExists(target);
                go = false;
            } else if (IsExistingFile(target) && existing == 2) {
                // The search works on a copy, so when no free name is found the error text still
                // names the target that was asked for.
                CString variant = target;
                if (MakeUniqueFileName(variant)) {
                    text += CString(batch_text::kLineEnd)
                        + batch_text::Inserted(batch_text::kNameChanged, target, variant);
                    target = variant;
                } else {
                    text += batch_text::ErrorTargetExists(target);
                    go = false;
                }
            }
            if (go) {
                const int answer = AskForVolume(owner, item, source, text);
                if (answer == 1)
                    continue;
                if (answer == 2) {
                    if (outcome)
                        *outcome = kOutcomeStopped;
                    break;
                }
                // The copy lands whole or not at all (a temporary file renamed over the
                // target), and a move deletes its source only once the copy is complete.
                if (CopyFile(source, target, existing != 1)) {
                    // The journal gets an entry only when the source has really gone; a plain copy
                    // is not a rename and is not recorded.
                    if (operation == 1 && DeleteFile(source))
                        RecordFileRename(source, target);
                    text += CString(batch_text::kSuccess) + batch_text::kLineEnd;
                    item->SetResultFile(target, 0, 0);
                    item->SetResultFile(target, slot, 0);
                } else {
                    text += CString(batch_text::kError) + batch_text::kLineEnd;
                }
            }
        }
        if (report && context && callback) {
            context->text = source;
            context->code = 2;
            // A callback result of -1 ends the first pass after the current file, whose work stays
            // done.
            if (callback(0, 0, context) == -1) {
                if (outcome)
                    *outcome = kOutcomeStopped;
                break;
            }
        }
    }
    // Runs after a stop as well, so files already parked under a substitute name still get their
    // turn. There is no progress callback in this pass.
    for (auto& [intended, item] : postponed) {
        const CString* currentEntry = item->GetResultFile(0, 0);
        const CString current = currentEntry ? *currentEntry : CString();
        if (current.IsEmpty() || intended.IsEmpty())
            continue;
        CString target = intended;
        // The wanted name can still be taken, for instance by a file whose own rename failed. The
        // item then gets a free variant of it, and if there is none it keeps its parked name.
        if (IsExistingFile(target) && !MakeUniqueFileName(target))
            continue;
        text += CString(batch_text::kRenaming)
            + batch_text::Inserted(batch_text::kFileTo, current, target);
        if (MoveFile(current, target)) {
            RecordFileRename(current, target);
            item->SetResultFile(target, 0, 0);
            item->SetResultFile(target, slot, 0);
            text += CString(batch_text::kSuccess) + batch_text::kLineEnd;
            if (results)
                results->Add(target);
        } else {
            text += CString(batch_text::kError) + batch_text::kLineEnd;
        }
    }
    return S_OK;
}

void CFileOperationsFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    // The cast is unchecked; CopyTo compares the ids of both steps before it calls this.
    static_cast<CFileOperationsFunction*>(target)->operation = operation;
}

// --- Execute external command ------------------------------------------------------------------

HRESULT CExternalCommandFunction::Prepare(CParamBag*, const void*)
{
    // Puts the default markers back over whatever was there, so loaded or copied markers survive
    // only if they are set after this call. The command itself is left alone.
    inputMarker = "%1";
    outputMarker = "%2";
    pageMarker = "%3";
    m_settingsPresent = TRUE;
    return S_OK;
}

// Splits the template first and fills in the values afterwards, so a path with spaces stays one
// argument: tool %1 with C:\my pics\a.jpg gives two arguments, not three. Markers are all located
// before any is replaced, and only the first usable occurrence of each is filled in; later ones
// stay as literal text.
std::vector<std::string> CExternalCommandFunction::BuildArguments(
    LPCTSTR input, LPCTSTR output, int page) const
{
    std::vector<std::string> args = glimmora::SplitCommandLine(command);
    CString pageText;
    // page counts from 0, but the program sees it from 1: page 0 becomes "1".
    pageText.Format("%d", page + 1);
    struct Marker {
        std::string text;
        std::string value;
        size_t arg = std::string::npos;
        size_t pos = 0;
    };
    Marker markers[] = { { (LPCTSTR)inputMarker, input ? input : "" },
        { (LPCTSTR)outputMarker, output ? output : "" },
        { (LPCTSTR)pageMarker, (LPCTSTR)pageText } };
    // The first occurrence of each marker in the template itself (never inside a value that
    // took the place of another marker).
    for (Marker& m : markers) {
        // An empty marker would match at position 0 of the first argument and insert its value
        // there. Skipped, it keeps arg at npos, which no argument index equals.
        if (m.text.empty())
            continue;
        for (size_t a = 0; a < args.size() && m.arg == std::string::npos; ++a) {
            for (size_t at = args[a].find(m.text); at != std::string::npos;
                 at = args[a].find(m.text, at + 1)) {
                // Two markers may not claim the same characters. If the input marker is %1 and the
                // output marker %12, the text %12 goes to the input marker at position 0, and the
                // output marker searches on from 1. Neighbours such as %1%2 do not overlap, as 2
                // is not below 0 + 2.
                bool overlaps = false;
                for (const Marker& other : markers)
                    if (&other != &m && other.arg == a && at < other.pos + other.text.size()
                        && other.pos < at + m.text.size())
                        overlaps = true;
                if (!overlaps) {
                    m.arg = a;
                    m.pos = at;
                    break;
                }
            }
        }
    }
    for (size_t a = 0; a < args.size(); ++a) {
        std::vector<const Marker*> here;
        for (const Marker& m : markers)
            if (m.arg == a)
                here.push_back(&m);
        // Replacing from right to left keeps the stored positions valid. In %1-%2 the markers sit
        // at 0 and 3; filling the first with 20 characters would push the second to 21.
        std::sort(here.begin(), here.end(),
            [](const Marker* x, const Marker* y) { return x->pos > y->pos; });
        for (const Marker* m : here)
            args[a].replace(m->pos, m->text.size(), m->value);
    }
    return args;
}

namespace {

CString CommandLineText(const std::vector<std::string>& args)
{
    CString text;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            text += " ";
        // The quotes only make the argument borders visible in the message; quotes inside an
        // argument are not escaped. The program is started from the vector, never from this text.
        if (args[i].find_first_of(" \t\"") != std::string::npos || args[i].empty()) {
            text += "\"";
            text += args[i].c_str();
            text += "\"";
        } else {
            text += args[i].c_str();
        }
    }
    return text;
}

} // namespace

HRESULT CExternalCommandFunction::ProcessItem(CBatchItem* item, int page, CParamBag* bag,
    ProgressCallback callback, ProgressContext* context, CString* message, int* outcome)
{
    if (!item)
        return S_OK;
    const CString input = item->GetNameSourceFile(page);
    CString output = input;
    PlaceInDestFolder(input, bag, output);
    const std::vector<std::string> args = BuildArguments(input, output, page);
    const CString shown = CommandLineText(args);
    PROCESS_INFORMATION info {};
    if (args.empty() || !glimmora::CreateProcessArgv(args, &info)) {
        // An empty command never reaches CreateProcessArgv, so there is no last error to read and
        // a fixed code takes its place. Otherwise GetLastError has to come before other calls that
        // could overwrite it.
        const DWORD error = args.empty() ? ERROR_FILE_NOT_FOUND : GetLastError();
        CString reason;
        AppendErrorMessage(error, nullptr, reason);
        if (outcome)
            *outcome = kOutcomeError;
        if (message)
            *message += batch_text::Inserted(batch_text::kCannotStart, shown, reason)
                + batch_text::kLineEnd;
        return S_OK;
    }
    bool stopped = false;
    // Waits in slices of one second so the callback can stop the run; a program that ends within
    // the first second causes no callback.
    while (WaitForSingleObject(info.hProcess, 1000) == WAIT_TIMEOUT) {
        if (callback && callback(0, 0, context) == -1) {
            TerminateProcess(info.hProcess, 0xFFFFFFFFu);
            // TerminateProcess only starts the end of the process, so this waits until it is
            // really gone before the step returns.
            WaitForSingleObject(info.hProcess, INFINITE);
            if (outcome)
                *outcome = kOutcomeStopped;
            stopped = true;
            break;
        }
    }
    DWORD code = 0;
    if (!stopped && GetExitCodeProcess(info.hProcess, &code)) {
        // The exit code is reported, not judged: 0 and 3 both give outcome 0 and set the output
        // path as the page's result. A stopped run sets no result.
        item->SetResultFile(output, 0, page);
        if (outcome)
            *outcome = 0;
        if (message) {
            CString exited;
            exited.Format(batch_text::kCommandExited, static_cast<unsigned long>(code));
            *message += CString(batch_text::kCommand) + shown + exited + batch_text::kLineEnd;
        }
    }
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return S_OK;
}

void CExternalCommandFunction::LoadFields(CArchive& ar, DWORD)
{
    // The order must match SaveFields, as the stream holds no field names. The base class has
    // already read the version word.
    ar >> command >> inputMarker >> outputMarker >> pageMarker;
}

void CExternalCommandFunction::SaveFields(CArchive& ar)
{
    ar << command << inputMarker << outputMarker << pageMarker;
}

void CExternalCommandFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    auto* t = static_cast<CExternalCommandFunction*>(target);
    t->command = command;
    t->inputMarker = inputMarker;
    t->outputMarker = outputMarker;
    t->pageMarker = pageMarker;
}
