// print/guarded_spool.cpp
//
// The guarded spooler calls: each runs its call inside a handler that turns any exception
// into the call's failure value.
#include "print/guarded_spool.h"

namespace {

// Result is deduced from the failure value alone and the call's own value is converted to it, so
// each wrapper spells that value in the type it returns: -1L for a LONG, BOOL(FALSE) for a BOOL, a
// cast null for an HDC. A bare nullptr would deduce a type that no HDC converts to.
template <typename Result, typename Call> Result Guarded(Result failure, Call call)
{
    try {
        return call();
    } catch (...) {
        // The exception is dropped here, so the caller sees an ordinary failure and cannot tell a
        // throw from a call that failed by itself. Output buffers and counts may then be unset or
        // half written.
        return failure;
    }
}

} // namespace

int GuardedDeviceCapabilities(
    LPCSTR device, LPCSTR port, WORD capability, LPSTR output, const DEVMODEA* mode)
{
    return Guarded(-1, [&] { return DeviceCapabilitiesA(device, port, capability, output, mode); });
}

LONG GuardedDocumentProperties(
    HWND owner, HANDLE printer, LPSTR name, PDEVMODEA output, PDEVMODEA input, DWORD mode)
{
    return Guarded(
        -1L, [&] { return DocumentPropertiesA(owner, printer, name, output, input, mode); });
}

LONG GuardedAdvancedDocumentProperties(
    HWND owner, HANDLE printer, LPSTR name, PDEVMODEA output, PDEVMODEA input)
{
    return Guarded(
        -1L, [&] { return AdvancedDocumentPropertiesA(owner, printer, name, output, input); });
}

BOOL GuardedGetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    return Guarded(BOOL(FALSE), [&] { return GetPrinterA(printer, level, buffer, size, needed); });
}

BOOL GuardedOpenPrinter(LPSTR name, HANDLE* printer, void* defaults)
{
    return Guarded(BOOL(FALSE), [&] { return OpenPrinterA(name, printer, defaults); });
}

BOOL GuardedClosePrinter(HANDLE printer)
{
    return Guarded(BOOL(FALSE), [&] { return ClosePrinter(printer); });
}

int GuardedStartDoc(HDC hdc, const DOCINFOA* info)
{
    return Guarded(-1, [&] { return StartDocA(hdc, info); });
}

int GuardedEndDoc(HDC hdc)
{
    return Guarded(-1, [&] { return EndDoc(hdc); });
}

int GuardedStartPage(HDC hdc)
{
    return Guarded(-1, [&] { return StartPage(hdc); });
}

int GuardedEndPage(HDC hdc)
{
    return Guarded(-1, [&] { return EndPage(hdc); });
}

int GuardedAbortDoc(HDC hdc)
{
    return Guarded(-1, [&] { return AbortDoc(hdc); });
}

BOOL GuardedDeleteDC(HDC hdc)
{
    return Guarded(BOOL(FALSE), [&] { return DeleteDC(hdc); });
}

HDC CreatePrinterDC(LPCSTR device, const DEVMODEA* mode, BOOL informationOnly)
{
    if (!device || !mode)
        return nullptr;
    return Guarded(static_cast<HDC>(nullptr), [&] {
        // Both kinds of context belong to the caller, who ends them with GuardedDeleteDC. An
        // information context answers questions about the device but cannot be drawn on.
        return informationOnly ? CreateICA("WINSPOOL", device, nullptr, mode)
                               : CreateDCA("WINSPOOL", device, nullptr, mode);
    });
}
