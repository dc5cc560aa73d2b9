// platform/spool/spool.h
//
// The spooler layer: what the product uses of winspool. The installed printers with their
// capabilities, device modes checked and filled by the printer's driver, and the driver that
// printer device contexts (CreateDCA, platform/win32/gdi) print through. Printers are the
// layer's own: "Glimmora PDF" writes PDF files, "Glimmora File" writes PostScript to the file
// a document names, and every queue of the system's CUPS server is listed with its real
// capabilities and receives its jobs as PDF. Other folders include this header only.
#pragma once

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"

#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_OFFLINE 0x00000080

#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_COPIES 18
#define DC_ORIENTATION 17
#define DC_PAPERNAMES 16
#define DC_COLORDEVICE 32

#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY

#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_LEVEL 124L
#define ERROR_PRINTER_NOT_FOUND 3012L
#define ERROR_WRITE_FAULT 29L

struct PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    LPDEVMODEA pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

struct PRINTER_INFO_4A {
    LPSTR pPrinterName;
    LPSTR pServerName;
    DWORD Attributes;
};

struct PRINTER_INFO_5A {
    LPSTR pPrinterName;
    LPSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};

// Levels 2, 4 and 5. With a buffer too small (or none) FALSE, ERROR_INSUFFICIENT_BUFFER and
// *pcbNeeded the size wanted; the strings live inside the buffer after the records.
BOOL EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
    LPDWORD pcbNeeded, LPDWORD pcReturned);
// FALSE with ERROR_INVALID_PRINTER_NAME for a printer that is not installed (any more).
BOOL OpenPrinterA(LPSTR pPrinterName, HANDLE* phPrinter, void* pDefault);
BOOL ClosePrinter(HANDLE hPrinter);
// Level 2 only; sizes as EnumPrintersA.
BOOL GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// The count of items (and the items when pOutput is given), or -1 for an unknown printer or
// capability. Papers are DMPAPER_* ids (custom forms from 257 on), names 64 characters,
// sizes POINTs in 0.1 mm; bins are WORD ids with 24-character names; resolutions LONG pairs.
int DeviceCapabilitiesA(
    LPCSTR pDevice, LPCSTR pPort, WORD fwCapability, LPSTR pOutput, const DEVMODEA* pDevMode);
// Without an output buffer: the size of the printer's device mode. With DM_OUT_BUFFER: the
// printer's device mode, with DM_IN_BUFFER the fields set in pDevModeInput merged into it
// where the printer has the value given (else its own stays); IDOK (1), or -1 (last error
// ERROR_INVALID_PARAMETER) for an input mode of a size that cannot be read. The printers have
// no settings dialog of their own: DM_IN_PROMPT answers as without it.
LONG DocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODEA pDevModeOutput,
    PDEVMODEA pDevModeInput, DWORD fMode);
// As DocumentPropertiesA with DM_IN_BUFFER | DM_OUT_BUFFER; IDOK or -1.
LONG AdvancedDocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName,
    PDEVMODEA pDevModeOutput, PDEVMODEA pDevModeInput);
// The default printer's name: CUPS's default queue when there is one, else "Glimmora PDF".
BOOL GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer);

namespace glimmora::spool {

// Name of the always-present printers.
inline constexpr const char* kPdfPrinterName = "Glimmora PDF";
inline constexpr const char* kFilePrinterName = "Glimmora File";

// Forgets the printers listed so far; the next call asks CUPS again (tests that start their
// own CUPS server call it after pointing CUPS_SERVER at it).
void RefreshPrinters();

} // namespace glimmora::spool
