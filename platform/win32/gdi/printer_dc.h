// platform/win32/gdi/printer_dc.h
//
// Printer device contexts: device modes, documents and pages. A printer DC draws on a page
// surface the size of the printable area at the printer's resolution; EndPage hands the
// finished page to the printer's device, which the spooler layer supplies (it installs the
// driver that turns a device name and mode into a device).
#pragma once

#include "platform/display/surface.h"
#include "platform/win32/gdi/gdi_objects.h"

#include <functional>
#include <memory>
#include <string>

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

#define DM_SPECVERSION 0x0400
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_YRESOLUTION 0x00002000L
#define DM_TTOPTION 0x00004000L
#define DM_COLLATE 0x00008000L

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_USER 256
#define DMBIN_UPPER 1
#define DMBIN_MANUAL 4
#define DMBIN_AUTO 7
#define DMRES_HIGH (-4)

// The device mode as drivers and stored settings keep it: these 148 bytes, then dmDriverExtra
// bytes that belong to the driver. Written and read as a byte block at these offsets.
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength; // 0.1 mm
    short dmPaperWidth; // 0.1 mm
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality; // x dpi when positive
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmNup;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
};
typedef DEVMODEA DEVMODE;
typedef DEVMODEA* LPDEVMODEA;
typedef DEVMODEA* PDEVMODEA;
typedef DEVMODEA* LPDEVMODE;
static_assert(sizeof(DEVMODEA) == 148, "DEVMODEA is stored as 148 bytes");

struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput; // a file to print to, or null
    LPCSTR lpszDatatype;
    DWORD fwType;
};
typedef DOCINFOA DOCINFO;

typedef BOOL (*ABORTPROC)(HDC hdc, int iError);

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)
#define SP_NOTREPORTED 0x4000

#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_CANCELLED 1223L
#define ERROR_PRINT_CANCELLED 63L

#define TECHNOLOGY 2
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define HORZSIZE 4
#define VERTSIZE 6
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

// A device context for printing on device (lpszDriver and lpszPort are ignored, as on NT);
// null with ERROR_INVALID_PRINTER_NAME for an unknown printer and ERROR_INVALID_PARAMETER for
// a device mode the printer does not accept. An information context (CreateICA) answers
// GetDeviceCaps but cannot print.
HDC CreateDCA(LPCSTR lpszDriver, LPCSTR lpszDevice, LPCSTR lpszPort, const DEVMODEA* pdm);
HDC CreateICA(LPCSTR lpszDriver, LPCSTR lpszDevice, LPCSTR lpszPort, const DEVMODEA* pdm);

// A positive job id, or SP_ERROR (the last error says why).
int StartDocA(HDC hdc, const DOCINFOA* lpdi);
int StartPage(HDC hdc);
// Hands the page to the printer; a positive value, or an SP_* code (SP_APPABORT when the
// abort procedure said stop, SP_OUTOFDISK when the output could not be written). A failed
// page ends the document: nothing of it is left as output.
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
// Ends the document leaving no output of it.
int AbortDoc(HDC hdc);
// Called with the DC before each page goes to the printer; FALSE cancels the document.
int SetAbortProc(HDC hdc, ABORTPROC proc);

namespace glimmora::gdi {

// What a printer device tells about its pages, in device pixels.
struct PrintDeviceCaps {
    int dpiX = 300;
    int dpiY = 300;
    int paperWidth = 0; // the whole sheet, in the orientation printed
    int paperHeight = 0;
    int offsetX = 0; // the printable area on the sheet
    int offsetY = 0;
    int printableWidth = 0;
    int printableHeight = 0;
};

// One printer as a DC prints on it; made by the spooler's driver for one DC. The calls come
// in the order of a document; each answers as the DC function of its name.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    virtual PrintDeviceCaps Caps() const = 0;
    // output: the file named in DOCINFO, or empty.
    virtual int StartDoc(const std::string& name, const std::string& output) = 0;
    // Before a page is drawn; a device that cannot take another page says so here.
    virtual int StartPage() { return 1; }
    // page: the printable area, printableWidth x printableHeight pixels.
    virtual int PrintPage(const display::Surface& page) = 0;
    virtual int EndDoc() = 0;
    virtual void AbortDoc() = 0;
};

using PrinterDriver
    = std::function<std::unique_ptr<PrintDevice>(const std::string& device, const DEVMODEA* mode)>;
// The spooler installs its driver here; CreateDCA asks it for every printer DC.
void SetPrinterDriver(PrinterDriver driver);
// The driver installed (a test spooler wraps it to add printers of its own).
PrinterDriver GetPrinterDriver();

} // namespace glimmora::gdi
