// platform/win32/kernel/error_text.cpp
//
// Message texts, one table row per code, and the small insert expander FormatMessage
// needs. The texts are the English system texts; codes without a row have no text and
// make FormatMessage fail, so the caller shows its own "Unknown error".
#include "platform/win32/kernel/error_text.h"

#include "platform/win32/kernel/system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a message code, or a string the caller passes, into finished text. FormatMessage picks the
// source, either the caller's string or a row found by FindRow in one of the three constant
// tables, lets ExpandInserts replace the percent sequences, adds the line break to table texts and
// copies the result out. The text is built in a local string first, so a call that fails writes
// nothing to a caller's fixed buffer. LocalAlloc supplies the block in allocate mode and LocalFree
// takes it back. The tables are never written, so the last error is the only state these calls
// leave behind.
struct MessageRow {
    DWORD id;
    const char* text; // without the trailing "\r\n", added when the text is handed out
};

// Win32 error codes.
const MessageRow kSystemMessages[] = {
    { ERROR_SUCCESS, "The operation completed successfully." },
    { ERROR_INVALID_FUNCTION, "Incorrect function." },
    { ERROR_FILE_NOT_FOUND, "The system cannot find the file specified." },
    { ERROR_PATH_NOT_FOUND, "The system cannot find the path specified." },
    { ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file." },
    { ERROR_ACCESS_DENIED, "Access is denied." },
    { ERROR_INVALID_HANDLE, "The handle is invalid." },
    { ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command." },
    { ERROR_INVALID_DATA, "The data is invalid." },
    { ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation." },
    { ERROR_NO_MORE_FILES, "There are no more files." },
    { ERROR_WRITE_PROTECT, "The media is write protected." },
    { ERROR_NOT_READY, "The device is not ready." },
    { ERROR_SHARING_VIOLATION,
        "The process cannot access the file because it is being used by another process." },
    { ERROR_LOCK_VIOLATION,
        "The process cannot access the file because another process has locked a portion of "
        "the file." },
    { ERROR_HANDLE_EOF, "Reached the end of the file." },
    { ERROR_NOT_SUPPORTED, "The request is not supported." },
    { ERROR_FILE_EXISTS, "The file exists." },
    { ERROR_CANNOT_MAKE, "The directory or file cannot be created." },
    { ERROR_INVALID_PARAMETER, "The parameter is incorrect." },
    { ERROR_BROKEN_PIPE, "The pipe has been ended." },
    { ERROR_DISK_FULL, "There is not enough space on the disk." },
    { ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system." },
    { ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small." },
    { ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect." },
    { ERROR_MOD_NOT_FOUND, "The specified module could not be found." },
    { ERROR_PROC_NOT_FOUND, "The specified procedure could not be found." },
    { ERROR_DIR_NOT_EMPTY, "The directory is not empty." },
    { ERROR_BAD_PATHNAME, "The specified path is invalid." },
    { ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists." },
    { ERROR_ENVVAR_NOT_FOUND,
        "The system could not find the environment option that was entered." },
    { ERROR_MORE_DATA, "More data is available." },
    { WAIT_TIMEOUT, "The wait operation timed out." },
    { ERROR_NO_MORE_ITEMS, "No more data is available." },
    { ERROR_DIRECTORY, "The directory name is invalid." },
    { ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller." },
    { ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore." },
    { ERROR_OPERATION_ABORTED,
        "The I/O operation has been aborted because of either a thread exit or an application "
        "request." },
    { ERROR_IO_PENDING, "Overlapped I/O operation is in progress." },
    { ERROR_NOACCESS, "Invalid access to memory location." },
    { ERROR_INVALID_FLAGS, "Invalid flags." },
    { ERROR_BADDB, "The configuration registry database is corrupt." },
    { ERROR_BADKEY, "The configuration registry key is invalid." },
    { ERROR_CANTOPEN, "The configuration registry key could not be opened." },
    { ERROR_CANTREAD, "The configuration registry key could not be read." },
    { ERROR_CANTWRITE, "The configuration registry key could not be written." },
    { ERROR_REGISTRY_CORRUPT,
        "One of the files containing the system's Registry data had to be recovered by use of "
        "a log or alternate copy. The recovery was successful." },
    { ERROR_KEY_DELETED,
        "Illegal operation attempted on a registry key that has been marked "
        "for deletion." },
    { ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle." },
    { ERROR_TIMEOUT, "This operation returned because the timeout period expired." },
};

// HRESULTs outside FACILITY_WIN32.
const MessageRow kHresultMessages[] = {
    { static_cast<DWORD>(E_NOTIMPL), "Not implemented" },
    { static_cast<DWORD>(E_NOINTERFACE), "No such interface supported" },
    { static_cast<DWORD>(E_POINTER), "Invalid pointer" },
    { static_cast<DWORD>(E_ABORT), "Operation aborted" },
    { static_cast<DWORD>(E_FAIL), "Unspecified error" },
    { static_cast<DWORD>(E_UNEXPECTED), "Catastrophic failure" },
    { static_cast<DWORD>(CLASS_E_NOAGGREGATION), "Class does not support aggregation" },
    { static_cast<DWORD>(CLASS_E_CLASSNOTAVAILABLE), "ClassFactory cannot supply requested class" },
    { static_cast<DWORD>(REGDB_E_CLASSNOTREG), "Class not registered" },
};

// The internet module's table (the update check looks its errors up there).
const MessageRow kInternetMessages[] = {
    { 12001, "No more handles could be generated at this time." },
    { 12002, "The operation timed out" },
    { 12004, "An internal error occurred in the internet extensions." },
    { 12005, "The URL is invalid." },
    { 12006, "The URL does not use a recognized protocol" },
    { 12007, "The server name or address could not be resolved" },
    { 12029, "A connection with the server could not be established" },
    { 12030, "The connection with the server was terminated abnormally" },
    { 12031, "The connection with the server was reset" },
    { 12055, "The certificate of the server is not valid or not trusted" },
    { 12152, "The server returned an invalid or unrecognized response" },
};

// Scans the table from the top and returns the text of the first row with this id, or null when
// there is none. N is deduced from the array, so a row can be added without keeping a count in
// step.
template <size_t N> const char* FindRow(const MessageRow (&table)[N], DWORD id)
{
    for (const MessageRow& row : table) {
        if (row.id == id)
            return row.text;
    }
    return nullptr;
}

const char* SystemText(DWORD id)
{
    // The whole id is tried as a plain Win32 code first, so small numbers are settled here before
    // any HRESULT form is considered.
    if (const char* text = FindRow(kSystemMessages, id))
        return text;
    // The upper half 0x8007 marks a wrapped Win32 code and the lower 16 bits are that code:
    // 0x80070005 becomes 5 and gives "Access is denied." A wrapped code without a row ends here
    // with null and does not reach the HRESULT table.
    if ((id & 0xFFFF0000u) == 0x80070000u) // HRESULT_FROM_WIN32
        return FindRow(kSystemMessages, id & 0xFFFFu);
    return FindRow(kHresultMessages, id);
}

// Expands %1..%99, %n, %0, %% and %<punctuation> in text; inserts are strings. Returns
// false when an insert is asked for that the arguments cannot supply.
bool ExpandInserts(const std::string& text, bool argumentArray, va_list* args, std::string& out)
{
    // Inserts may appear in any order and more than once; a va_list can only be read in
    // order, so the strings are fetched once, up to the highest number used.
    int highest = 0;
    // First pass: finds only the highest insert number. It stops one short of the end because a
    // percent sign in last place has nothing after it to name an insert.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        // Both characters of an escaped percent are skipped. Otherwise the second one would start
        // a sequence of its own, and "%%1" would count as insert 1.
        if (text[i + 1] == '%') {
            ++i;
            continue;
        }
        // The first digit must be 1 to 9, since %0 ends the message. A second digit of any value
        // belongs to the number, so "%12" gives 1 * 10 + 2 = 12 and "%123" is insert 12 followed
        // by a literal 3.
        if (text[i + 1] >= '1' && text[i + 1] <= '9') {
            int n = text[i + 1] - '0';
            if (i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9')
                n = n * 10 + (text[i + 2] - '0');
            highest = std::max(highest, n);
        }
    }
    std::vector<const char*> inserts;
    if (highest > 0) {
        // Null arguments are an error only when the text has a numbered insert; a text with just
        // %n or %% expands without them.
        if (!args)
            return false;
        if (argumentArray) {
            // In array mode the pointer is not a va_list at all but the address of pointer-sized
            // values, one for each insert, starting with %1.
            auto array = reinterpret_cast<const DWORD_PTR*>(args);
            for (int k = 0; k < highest; ++k)
                inserts.push_back(reinterpret_cast<const char*>(array[k]));
        } else {
            // Reading from a copy leaves the caller's list where it was. Each argument up to the
            // highest number is read as a string pointer, so a text that uses only %3 still needs
            // three string arguments.
            va_list copy;
            va_copy(copy, *args);
            for (int k = 0; k < highest; ++k)
                inserts.push_back(va_arg(copy, const char*));
            va_end(copy);
        }
    }
    // Second pass: builds the output. It must read insert numbers by the same rule as the first
    // pass, because that pass decided how many strings were fetched.
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A percent sign at the very end has no partner and is copied as it stands.
        if (c != '%' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char next = text[++i];
        if (next == '0')
            break; // end of message, no trailing line break
        if (next == 'n') {
            out += "\r\n";
        } else if (next >= '1' && next <= '9') {
            // n lies between 1 and the highest number found above, which keeps the index n - 1
            // inside inserts.
            int n = next - '0';
            if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')
                n = n * 10 + (text[++i] - '0');
            // A printf-style "!s!" after the number is the only kind accepted.
            if (i + 3 < text.size() && text[i + 1] == '!' && text[i + 2] == 's'
                && text[i + 3] == '!')
                i += 3;
            // Only the exact "!s!" is skipped, so "%1!d!" yields the insert followed by a literal
            // "!d!". The insert is appended as it is and not scanned again, so a percent sign
            // inside it stays. A null pointer prints as "(null)".
            const char* s = inserts[static_cast<size_t>(n - 1)];
            out += s ? s : "(null)";
        } else {
            out += next; // %% %. %! %space
        }
    }
    return true;
}

} // namespace

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    // A request for 0 bytes still gets a 1-byte block, so null means a failed allocation and
    // nothing else.
    void* p = std::calloc(1, uBytes ? uBytes : 1);
    if (!p)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

HLOCAL LocalFree(HLOCAL hMem)
{
    // Blocks come from calloc in LocalAlloc, so free is the matching call; a null handle does
    // nothing.
    std::free(hMem);
    return nullptr;
}

DWORD FormatMessage(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
    LPSTR lpBuffer, DWORD nSize, va_list* Arguments)
{
    const bool allocate = dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER;
    // In allocate mode lpBuffer is the address of the caller's pointer and nSize is only a minimum
    // size, so a size of 0 is refused for a fixed buffer alone.
    if (!lpBuffer || (!allocate && nSize == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (allocate)
        *reinterpret_cast<LPSTR*>(lpBuffer) = nullptr;

    std::string text;
    // Set for table texts only: a string the caller supplied gets no line break added.
    bool systemText = false;
    // A caller's string takes precedence over both table flags, and dwMessageId then plays no
    // part.
    if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
        if (!lpSource) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        text = static_cast<const char*>(lpSource);
    } else {
        const char* found = nullptr;
        // Any non-null lpSource selects the internet table; its value is not examined further.
        // With both table flags set, a code missing here is looked up again in the system texts
        // below.
        if ((dwFlags & FORMAT_MESSAGE_FROM_HMODULE) && lpSource)
            found = FindRow(kInternetMessages, dwMessageId);
        if (!found && (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM))
            found = SystemText(dwMessageId);
        if (!found) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
        text = found;
        systemText = true;
    }

    std::string out;
    // With inserts ignored the text is copied raw, so sequences such as %1 and %n remain for a
    // later expansion and Arguments may be null.
    if (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) {
        out = text;
    } else if (!ExpandInserts(text, dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY, Arguments, out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Only the full mask value suppresses the line break. "Access is denied." is 17 characters, so
    // it is returned as 19 with the break and as 17 without.
    if (systemText && (dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK)
        out += "\r\n";

    if (allocate) {
        // nSize acts as a lower bound: a 19-character text needs 20 bytes, but with nSize 64 the
        // block has 64. When the allocation fails, LocalAlloc has set the error and the caller's
        // pointer is still the null stored at the start.
        size_t bytes = std::max<size_t>(out.size() + 1, nSize);
        auto block = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
        if (!block)
            return 0;
        std::memcpy(block, out.c_str(), out.size() + 1);
        *reinterpret_cast<LPSTR*>(lpBuffer) = block;
        // An empty text gives 0 here too, although a block was handed out and still has to be
        // freed.
        return static_cast<DWORD>(out.size());
    }
    // The terminator counts towards the space needed: 19 characters fit a buffer of 20 but not one
    // of 19. The check comes before the copy, so no cut-off text is delivered.
    if (out.size() + 1 > nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpBuffer, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size());
}
