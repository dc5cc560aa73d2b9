// platform/win32/gdi/printer_dc.cpp
//
// Printer device contexts: a page surface drawn on between StartPage and EndPage and handed
// to the printer's device at EndPage, the document calls around it and the abort procedure.
#include "platform/win32/gdi/internal/gdi_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <initializer_list>
#include <mutex>

namespace glimmora::gdi {

namespace {

// The driver, installed by the spooler as it starts (possibly before this file's own
// statics are made, hence on first use).
struct DriverSlot {
    std::mutex lock; // guards driver
    PrinterDriver driver;
};
DriverSlot& Slot()
{
    static DriverSlot s_slot;
    return s_slot;
}

std::shared_ptr<DeviceContext> PrinterDc(HDC hdc)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !dc->printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return dc;
}

HDC CreatePrinterContext(LPCSTR device, const DEVMODEA* mode, bool information)
{
    if (!device || !*device) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    PrinterDriver driver;
    {
        std::lock_guard<std::mutex> hold(Slot().lock);
        driver = Slot().driver;
    }
    std::unique_ptr<PrintDevice> made;
    if (driver)
        made = driver(device, mode);
    if (!made) {
        // The driver set the reason; without one no printer exists at all.
        if (!driver)
            SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    auto link = std::make_shared<PrinterLink>();
    link->caps = made->Caps();
    if (!information)
        link->device = std::move(made);
    auto dc = std::make_shared<DeviceContext>();
    dc->dpiX = link->caps.dpiX;
    dc->dpiY = link->caps.dpiY;
    dc->printer = std::move(link);
    dc->state.brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    dc->state.pen = reinterpret_cast<HPEN>(GetStockObject(BLACK_PEN));
    dc->state.font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // Drawing before the first page goes to a page of its own that is never printed.
    dc->surface = std::make_shared<display::Surface>(1, 1);
    dc->baseClip = dc->state.clip = RECT { 0, 0, 1, 1 };
    return reinterpret_cast<HDC>(InsertObject(dc));
}

// The printer DC of hdc when its document is in one of the states given; else null with
// the error set (SP_ERROR for the caller to answer).
std::shared_ptr<DeviceContext> DcInState(HDC hdc, std::initializer_list<PrinterLink::Doc> states)
{
    auto dc = PrinterDc(hdc);
    if (!dc)
        return nullptr;
    for (auto state : states)
        if (dc->printer->doc == state && dc->printer->device)
            return dc;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// Ends a document that failed at a page: the device drops what it wrote.
void DropDocument(DeviceContext& dc)
{
    dc.printer->device->AbortDoc();
    dc.printer->doc = PrinterLink::Doc::None;
}

} // namespace

void SetPrinterDriver(PrinterDriver driver)
{
    std::lock_guard<std::mutex> hold(Slot().lock);
    Slot().driver = std::move(driver);
}

PrinterDriver GetPrinterDriver()
{
    std::lock_guard<std::mutex> hold(Slot().lock);
    return Slot().driver;
}

int PrinterDeviceCaps(const PrintDeviceCaps& caps, int index)
{
    switch (index) {
    case TECHNOLOGY:
        return DT_RASPRINTER;
    case HORZRES:
        return caps.printableWidth;
    case VERTRES:
        return caps.printableHeight;
    case HORZSIZE:
        return MulDiv(caps.printableWidth, 254, caps.dpiX * 10);
    case VERTSIZE:
        return MulDiv(caps.printableHeight, 254, caps.dpiY * 10);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSX:
        return caps.dpiX;
    case LOGPIXELSY:
        return caps.dpiY;
    case PHYSICALWIDTH:
        return caps.paperWidth;
    case PHYSICALHEIGHT:
        return caps.paperHeight;
    case PHYSICALOFFSETX:
        return caps.offsetX;
    case PHYSICALOFFSETY:
        return caps.offsetY;
    default:
        return 0;
    }
}

} // namespace glimmora::gdi

using namespace glimmora::gdi;

HDC CreateDCA(LPCSTR, LPCSTR lpszDevice, LPCSTR, const DEVMODEA* pdm)
{
    return CreatePrinterContext(lpszDevice, pdm, false);
}

HDC CreateICA(LPCSTR, LPCSTR lpszDevice, LPCSTR, const DEVMODEA* pdm)
{
    return CreatePrinterContext(lpszDevice, pdm, true);
}

int StartDocA(HDC hdc, const DOCINFOA* lpdi)
{
    auto dc = PrinterDc(hdc);
    if (!dc)
        return SP_ERROR;
    PrinterLink& link = *dc->printer;
    if (!link.device || !lpdi || link.doc != PrinterLink::Doc::None) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return SP_ERROR;
    }
    static std::atomic<int> s_jobs { 0 };
    const int result = link.device->StartDoc(
        lpdi->lpszDocName ? lpdi->lpszDocName : "", lpdi->lpszOutput ? lpdi->lpszOutput : "");
    if (result <= 0)
        return result < 0 ? result : SP_ERROR;
    link.doc = PrinterLink::Doc::Open;
    return ++s_jobs;
}

int StartPage(HDC hdc)
{
    auto dc = DcInState(hdc, { PrinterLink::Doc::Open });
    if (!dc)
        return SP_ERROR;
    PrinterLink& link = *dc->printer;
    const int started = link.device->StartPage();
    if (started <= 0)
        return started < 0 ? started : SP_ERROR;
    const int w = link.caps.printableWidth;
    const int h = link.caps.printableHeight;
    if (dc->surface->Width() != w || dc->surface->Height() != h)
        dc->surface = std::make_shared<glimmora::display::Surface>(w, h);
    else
        dc->surface->FillRect(0, 0, w, h, 0x00FFFFFFu);
    dc->baseClip = RECT { 0, 0, w, h };
    dc->state.clip = dc->baseClip;
    dc->state.clipRegion.reset();
    link.doc = PrinterLink::Doc::InPage;
    return 1;
}

int EndPage(HDC hdc)
{
    auto dc = DcInState(hdc, { PrinterLink::Doc::InPage });
    if (!dc)
        return SP_ERROR;
    PrinterLink& link = *dc->printer;
    link.doc = PrinterLink::Doc::Open;
    if (link.abort && !link.abort(hdc, 0)) {
        DropDocument(*dc);
        SetLastError(ERROR_PRINT_CANCELLED);
        return SP_APPABORT;
    }
    const int result = link.device->PrintPage(*dc->surface);
    if (result <= 0) {
        DropDocument(*dc);
        return result < 0 ? result : SP_ERROR;
    }
    return result;
}

int EndDoc(HDC hdc)
{
    auto dc = DcInState(hdc, { PrinterLink::Doc::Open, PrinterLink::Doc::InPage });
    if (!dc)
        return SP_ERROR;
    PrinterLink& link = *dc->printer;
    link.doc = PrinterLink::Doc::None;
    const int result = link.device->EndDoc();
    return result <= 0 ? (result < 0 ? result : SP_ERROR) : result;
}

int AbortDoc(HDC hdc)
{
    auto dc = DcInState(hdc, { PrinterLink::Doc::Open, PrinterLink::Doc::InPage });
    if (!dc)
        return SP_ERROR;
    DropDocument(*dc);
    return 1;
}

int SetAbortProc(HDC hdc, ABORTPROC proc)
{
    auto dc = PrinterDc(hdc);
    if (!dc)
        return SP_ERROR;
    dc->printer->abort = proc;
    return 1;
}
