// core/string_resources.cpp
//
// The library's texts (resources/corvan string table) and its message boxes. Every message
// of the library goes through AppMessageBox, so the caption is the same everywhere and a
// test answers every message through the user layer's automation.
#include "core/string_resources.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/string_table.h"

namespace {

constexpr UINT kProductCaptionId = 59449; // "Glimmora "
constexpr UINT kUnknownErrorId = 59622; // "Unknown error"

// A system text fills at most this much; longer ones are cut there.
constexpr DWORD kErrorTextSize = 1024;

} // namespace

CString LoadResString(UINT id)
{
    return CString(FindCorvanString(id));
}

int AppMessageBox(HWND owner, LPCTSTR text, UINT flags)
{
    CString caption = LoadResString(kProductCaptionId);
    return MessageBox(owner, text, caption, flags);
}

void AppendErrorMessage(DWORD error, HMODULE module, CString& text)
{
    char buffer[kErrorTextSize] = {};
    DWORD length = 0;
    // FORMAT_MESSAGE_MAX_WIDTH_MASK drops the system text's closing line break.
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS
        | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    if (module)
        flags |= FORMAT_MESSAGE_FROM_HMODULE;
    length = FormatMessage(flags, module, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer,
        kErrorTextSize, nullptr);
    if (length == 0) {
        text += LoadResString(kUnknownErrorId);
        return;
    }
    CString message(buffer, static_cast<int>(length));
    message.TrimRight("\r\n ");
    text += message;
}

CString FormatMessageText(LPCTSTR pattern, const char* const* inserts, int count)
{
    CString out;
    if (!pattern)
        return out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int n = p[1] - '1';
            if (n < count) {
                out += inserts[n] ? inserts[n] : "";
                ++p;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

CString FormatResString(UINT id, LPCTSTR insert1, LPCTSTR insert2, LPCTSTR insert3)
{
    const char* inserts[] = { insert1, insert2, insert3 };
    int count = insert3 ? 3 : insert2 ? 2 : 1;
    return FormatMessageText(LoadResString(id), inserts, count);
}
