// print/guarded_spool.h
//
// Every call that reaches a printer driver goes through one of these: a driver that throws
// gives the call's failure value instead of taking the program down. Printer enumeration
// (EnumPrintersA) is the one call made directly.
#pragma once

#include "platform/spool/spool.h"

int GuardedDeviceCapabilities(
    LPCSTR device, LPCSTR port, WORD capability, LPSTR output, const DEVMODEA* mode);
LONG GuardedDocumentProperties(
    HWND owner, HANDLE printer, LPSTR name, PDEVMODEA output, PDEVMODEA input, DWORD mode);
LONG GuardedAdvancedDocumentProperties(
    HWND owner, HANDLE printer, LPSTR name, PDEVMODEA output, PDEVMODEA input);
BOOL GuardedGetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
BOOL GuardedOpenPrinter(LPSTR name, HANDLE* printer, void* defaults);
BOOL GuardedClosePrinter(HANDLE printer);
int GuardedStartDoc(HDC hdc, const DOCINFOA* info);
int GuardedEndDoc(HDC hdc);
int GuardedStartPage(HDC hdc);
int GuardedEndPage(HDC hdc);
int GuardedAbortDoc(HDC hdc);
BOOL GuardedDeleteDC(HDC hdc);
// A printer DC (or an information context only) for device with mode; 0 for a null device
// or mode, or when the printer cannot be opened.
HDC CreatePrinterDC(LPCSTR device, const DEVMODEA* mode, BOOL informationOnly);
