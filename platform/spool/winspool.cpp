// platform/spool/winspool.cpp
//
// The spooler calls over the layer's printers: the PDF and file printers that are always
// there and the queues CUPS lists. The list is read once and kept until RefreshPrinters;
// printing to a queue that went away since fails at OpenPrinter, CreateDC or StartDoc.
#include "platform/spool/internal/printer_backend.h"

#include <cstring>
#include <map>
#include <mutex>

namespace glimmora::spool {

namespace {

// Answers the ANSI spooler calls from one cached list of printer descriptions, filled under g_lock
// by PrintersLocked and dropped by RefreshPrinters. A handle stands for a printer name in
// g_handles, so calls that take a handle look the name up again in the current list. Calls that
// return structures go through Packer, which counts the bytes needed even when the buffer is too
// small, so a size query and a real call share one path. InstallDriver registers Driver with the
// DC side, which turns a printer name and a device mode into a print device.
std::vector<PaperDescription> LocalPapers()
{
    // Sizes are width by height in tenths of a millimetre: Letter's 2159 by 2794 is 215.9 by 279.4
    // mm, or 8.5 by 11 inches.
    return {
        { DMPAPER_LETTER, "Letter", { 2159, 2794 }, {} },
        { DMPAPER_LEGAL, "Legal", { 2159, 3556 }, {} },
        { DMPAPER_A4, "A4", { 2100, 2970 }, {} },
        { DMPAPER_A5, "A5", { 1480, 2100 }, {} },
        { DMPAPER_A3, "A3", { 2970, 4200 }, {} },
    };
}

std::vector<PrinterDescription> LocalPrinters()
{
    PrinterDescription pdf;
    pdf.name = kPdfPrinterName;
    pdf.port = "PDF:";
    pdf.driver = "Glimmora PDF Writer";
    pdf.comment = "Writes each document as a PDF file";
    pdf.kind = PrinterKind::Pdf;
    pdf.maxCopies = 1;
    pdf.papers = LocalPapers();
    pdf.bins = { { DMBIN_AUTO, "Automatically Select" } };
    pdf.resolutions = { { 300, 300 }, { 150, 150 }, { 600, 600 } };

    // Starts as a copy, so whatever is not overwritten below (one copy at most, the papers, the
    // bin) stays the same for both local printers. A change to those fields of pdf above this line
    // changes the file printer too.
    PrinterDescription file = pdf;
    file.name = kFilePrinterName;
    file.port = "FILE:";
    file.driver = "Glimmora PostScript Writer";
    file.comment = "Writes each document as PostScript to a file";
    file.kind = PrinterKind::File;
    file.resolutions = { { 300, 300 }, { 600, 600 } };
    // The order matters: PrintersLocked falls back to the front entry as the default printer.
    return { pdf, file };
}

std::mutex g_lock; // guards g_printers, g_listed, g_handles, g_nextHandle
std::vector<PrinterDescription> g_printers;
bool g_listed = false;
// Maps a handle to a name and not to a description, so open handles survive RefreshPrinters as
// long as a printer of that name is listed again.
std::map<std::uintptr_t, std::string> g_handles;
// Ids only count up, so a closed handle does not come to mean a printer opened later.
std::uintptr_t g_nextHandle = 0x5000;

} // namespace

// Every way in starts here, so the DC side knows its driver before any DC is asked for.
void InstallDriver();

namespace {

// The caller must hold g_lock, and may use the returned reference only while holding it, because
// RefreshPrinters clears the vector under the same lock.
std::vector<PrinterDescription>& PrintersLocked()
{
    if (!g_listed) {
        // Assigns the whole list instead of appending, so a fill that was broken off by an
        // exception starts over cleanly on the next call.
        g_printers = LocalPrinters();
        bool cupsDefault = false;
        for (auto& queue : ListCupsPrinters()) {
            cupsDefault = cupsDefault || queue.isDefault;
            g_printers.push_back(std::move(queue));
        }
        // With no default among the CUPS queues, the PDF printer at the front becomes the default,
        // so the list has a default once it is filled.
        if (!cupsDefault)
            g_printers.front().isDefault = true;
        // Runs after the fallback above so that the attribute bit and isDefault agree for the PDF
        // printer as well.
        for (auto& printer : g_printers)
            if (printer.isDefault)
                printer.attributes |= PRINTER_ATTRIBUTE_DEFAULT;
        g_listed = true;
    }
    return g_printers;
}

// Compares names exactly, case included, and the first match wins; local printers come first in
// the list, so they hide a queue of the same name. The description is copied out under the lock,
// which lets callers use it after the lock is gone. out may be null when only existence matters.
bool FindPrinter(const std::string& name, PrinterDescription* out)
{
    InstallDriver();
    std::lock_guard<std::mutex> hold(g_lock);
    for (const auto& printer : PrintersLocked())
        if (printer.name == name) {
            if (out)
                *out = printer;
            return true;
        }
    return false;
}

bool PrinterOfHandle(HANDLE handle, PrinterDescription* out)
{
    std::string name;
    {
        // The scope ends before FindPrinter, which takes g_lock itself; std::mutex is not
        // recursive, so calling it with the lock held would hang.
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == g_handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        name = it->second;
    }
    // The handle can still be open while its printer has left the list after a refresh; that gives
    // ERROR_INVALID_PRINTER_NAME rather than ERROR_INVALID_HANDLE.
    if (!FindPrinter(name, out)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    return true;
}

// A device mode from the printer's defaults and what the caller gave; false when the
// caller's mode does not fit the printer.
bool ModeFor(const PrinterDescription& printer, const DEVMODEA* given, DEVMODEA* out)
{
    *out = DefaultDevMode(printer);
    return !given || MergeDevMode(printer, *given, *out);
}

// The callback the DC side uses to open a printer. It works on a copy of the description, so
// g_lock is not held while the device is opened, and it answers null for an unknown name or a mode
// that does not fit.
std::unique_ptr<gdi::PrintDevice> Driver(const std::string& device, const DEVMODEA* given)
{
    PrinterDescription printer;
    if (!FindPrinter(device, &printer)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    DEVMODEA mode;
    if (!ModeFor(printer, given, &mode))
        return nullptr;
    return OpenPrintDevice(printer, mode);
}

} // namespace

void InstallDriver()
{
    static std::once_flag s_once;
    // Called from many entry points, and again by Driver through FindPrinter; call_once makes the
    // calls after the first do nothing.
    std::call_once(s_once, [] { gdi::SetPrinterDriver(Driver); });
}

namespace {

// Packs records and their strings into a caller's buffer: records first, strings after.
class Packer {
public:
    // records is the size in bytes of the whole record array, not a count. Strings start right
    // behind it, so it must cover each record that will be asked for.
    Packer(LPBYTE buffer, DWORD size, size_t records)
        : m_buffer(buffer)
        , m_size(size)
        , m_strings(records)
        , m_needed(records)
    {
    }
    LPSTR String(const std::string& s)
    {
        // Both counters advance before the fit test, so Needed() stays right after the buffer has
        // run out. With 100 bytes of records, "PDF:" lands at offset 100 and takes 5 bytes with
        // its terminator, leaving the next string at 105.
        const size_t at = m_strings;
        m_strings += s.size() + 1;
        m_needed += s.size() + 1;
        if (!Fits())
            return nullptr;
        std::memcpy(m_buffer + at, s.c_str(), s.size() + 1);
        return reinterpret_cast<LPSTR>(m_buffer + at);
    }
    // A device mode, aligned for its fields.
    LPDEVMODEA Mode(const DEVMODEA& mode)
    {
        // With an alignment of 4 and the next free byte at 105, the pad is 3 and the mode starts
        // at 108; the outer remainder turns a pad of 4 into 0 when the offset is aligned already.
        // The offset alone is aligned, so the caller's buffer must itself be aligned.
        const size_t pad = (alignof(DEVMODEA) - m_strings % alignof(DEVMODEA)) % alignof(DEVMODEA);
        const size_t at = m_strings + pad;
        m_strings = at + sizeof(DEVMODEA);
        m_needed += pad + sizeof(DEVMODEA);
        if (!Fits())
            return nullptr;
        std::memcpy(m_buffer + at, &mode, sizeof mode);
        return reinterpret_cast<LPDEVMODEA>(m_buffer + at);
    }
    // Once this is false it stays false, because m_needed only grows. A null buffer never fits,
    // which makes it a pure size query.
    bool Fits() const { return m_buffer && m_needed <= m_size; }
    DWORD Needed() const { return static_cast<DWORD>(m_needed); }
    // Tells whether things fit so far, not whether they will: strings packed after this call can
    // still overflow the buffer.
    template <typename T> T* Record(size_t index)
    {
        return Fits() ? reinterpret_cast<T*>(m_buffer) + index : nullptr;
    }

private:
    LPBYTE m_buffer;
    size_t m_size;
    // Offset of the next free byte behind the records; it keeps moving past the end of a buffer
    // that is too small.
    size_t m_strings;
    size_t m_needed;
};

// Fills (when it fits) record of level 2 for printer.
void PackInfo2(Packer& packer, PRINTER_INFO_2A* record, const PrinterDescription& printer)
{
    PRINTER_INFO_2A info {};
    // Each String call adds to the needed size, so all of them must run even when nothing fits;
    // skipping one would report too small a size.
    info.pServerName = packer.String("");
    info.pPrinterName = packer.String(printer.name);
    info.pShareName = packer.String("");
    info.pPortName = packer.String(printer.port);
    info.pDriverName = packer.String(printer.driver);
    info.pComment = packer.String(printer.comment);
    info.pLocation = packer.String(printer.location);
    info.pSepFile = packer.String("");
    info.pPrintProcessor = packer.String("winprint");
    info.pDatatype = packer.String("RAW");
    info.pParameters = packer.String("");
    info.pDevMode = packer.Mode(DefaultDevMode(printer));
    info.Attributes = printer.attributes;
    info.Status = printer.status;
    info.Priority = info.DefaultPriority = 1;
    // record was obtained before the strings were packed, so the fit is tested again; otherwise a
    // record could be written with null string pointers.
    if (record && packer.Fits())
        *record = info;
}

// Returns the count in either case and copies only when output is given, so callers ask once with
// null to size their array. No buffer size is passed in: output must hold items.size() times width
// bytes.
template <typename Item> int Answer(const std::vector<Item>& items, LPSTR output, size_t width)
{
    if (output)
        for (size_t i = 0; i < items.size(); ++i)
            std::memcpy(output + i * width, &items[i], width);
    return static_cast<int>(items.size());
}

int Names(const std::vector<std::string>& names, LPSTR output, size_t width)
{
    if (output)
        for (size_t i = 0; i < names.size(); ++i) {
            // Each name gets a slot of fixed width, zeroed first so that it is always terminated.
            // In a 24-byte slot "Automatically Select" fills 20 bytes and leaves 4 zeros; a name
            // of 30 bytes is cut to 23.
            std::memset(output + i * width, 0, width);
            std::memcpy(output + i * width, names[i].data(), std::min(names[i].size(), width - 1));
        }
    return static_cast<int>(names.size());
}

} // namespace

} // namespace glimmora::spool

// Printer DCs work from the start, even before anything here has been called. Whatever links
// the layer links this (its CMakeLists.txt names it to the linker), so the driver is always in.
extern "C" const bool glimmora_spool_driver_installed = (glimmora::spool::InstallDriver(), true);

namespace glimmora::spool {

void RefreshPrinters()
{
    std::lock_guard<std::mutex> hold(g_lock);
    ForgetCupsServer();
    // Marks the list for a new read on the next call that needs it; g_handles is left alone, so
    // open handles are checked against the new list.
    g_listed = false;
    g_printers.clear();
}

} // namespace glimmora::spool

using namespace glimmora::spool;

BOOL EnumPrintersA(DWORD Flags, LPSTR, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
    LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    if (!pcbNeeded || !pcReturned) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcbNeeded = 0;
    *pcReturned = 0;
    if (Level != 2 && Level != 4 && Level != 5) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    InstallDriver();
    std::vector<PrinterDescription> printers;
    {
        // Takes a copy so that the filtering and packing below change nothing in the shared list
        // and run without the lock.
        std::lock_guard<std::mutex> hold(g_lock);
        printers = PrintersLocked();
    }
    // The default flag wins over the other flags: with it set, only the default printer is left.
    // Without it, flags that name neither local printers nor connections give an empty list, which
    // is a success with zero records.
    if (Flags & PRINTER_ENUM_DEFAULT) {
        std::erase_if(printers, [](const PrinterDescription& p) { return !p.isDefault; });
    } else if (!(Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS))) {
        printers.clear();
    }
    const size_t recordSize = Level == 2 ? sizeof(PRINTER_INFO_2A)
        : Level == 4                     ? sizeof(PRINTER_INFO_4A)
                                         : sizeof(PRINTER_INFO_5A);
    Packer packer(pPrinterEnum, cbBuf, recordSize * printers.size());
    for (size_t i = 0; i < printers.size(); ++i) {
        const PrinterDescription& p = printers[i];
        if (Level == 2) {
            // Record is evaluated before PackInfo2 packs its strings, which is why PackInfo2 tests
            // the fit once more.
            PackInfo2(packer, packer.Record<PRINTER_INFO_2A>(i), p);
        } else if (Level == 4) {
            // A braced initialiser runs left to right, so the strings are packed in the order of
            // the fields, and Record is asked only after they are counted.
            PRINTER_INFO_4A info { packer.String(p.name), packer.String(""), p.attributes };
            if (auto* record = packer.Record<PRINTER_INFO_4A>(i))
                *record = info;
        } else {
            PRINTER_INFO_5A info { packer.String(p.name), packer.String(p.port), p.attributes,
                15000, 45000 };
            if (auto* record = packer.Record<PRINTER_INFO_5A>(i))
                *record = info;
        }
    }
    *pcbNeeded = packer.Needed();
    // An empty list succeeds even with a null buffer, for which Fits() is false. On failure
    // pcReturned stays 0 and pcbNeeded holds the size for the next try.
    if (!packer.Fits() && !printers.empty()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *pcReturned = static_cast<DWORD>(printers.size());
    return TRUE;
}

BOOL OpenPrinterA(LPSTR pPrinterName, HANDLE* phPrinter, void*)
{
    if (!phPrinter || !pPrinterName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phPrinter = nullptr;
    PrinterDescription printer;
    // The cached list may be out of date, so a CUPS queue is asked for again here; the PDF and
    // file printers need no such check.
    if (!FindPrinter(pPrinterName, &printer)
        || (printer.kind == PrinterKind::Cups && !CupsQueueAccepts(printer.name))) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    const std::uintptr_t id = g_nextHandle++;
    g_handles[id] = printer.name;
    *phPrinter = reinterpret_cast<HANDLE>(id);
    return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // erase returns how many entries it removed, so closing the same handle twice fails the second
    // time.
    if (g_handles.erase(reinterpret_cast<std::uintptr_t>(hPrinter)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded)
{
    if (!pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcbNeeded = 0;
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    PrinterDescription printer;
    if (!PrinterOfHandle(hPrinter, &printer))
        return FALSE;
    Packer packer(pPrinter, cbBuf, sizeof(PRINTER_INFO_2A));
    // With a null or short buffer this only counts, and the caller gets the size along with
    // ERROR_INSUFFICIENT_BUFFER.
    PackInfo2(packer, packer.Record<PRINTER_INFO_2A>(0), printer);
    *pcbNeeded = packer.Needed();
    if (!packer.Fits()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

int DeviceCapabilitiesA(
    LPCSTR pDevice, LPCSTR, WORD fwCapability, LPSTR pOutput, const DEVMODEA* pDevMode)
{
    PrinterDescription p;
    if (!pDevice || !FindPrinter(pDevice, &p)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return -1;
    }
    DEVMODEA mode;
    // The merged mode serves as a check: a mode that does not fit the printer fails any query with
    // -1, while the answers below come from the printer's description and its defaults.
    if (!ModeFor(p, pDevMode, &mode))
        return -1;
    switch (fwCapability) {
    case DC_FIELDS:
        return static_cast<int>(DefaultDevMode(p).dmFields);
    case DC_SIZE:
        return sizeof(DEVMODEA);
    case DC_EXTRA:
        return 0;
    case DC_VERSION:
        return DM_SPECVERSION;
    case DC_DRIVER:
        return 1;
    case DC_COPIES:
        return p.maxCopies;
    case DC_ORIENTATION:
        // The angle in degrees by which landscape is turned from portrait.
        return 90;
    case DC_DUPLEX:
        return 0;
    case DC_COLORDEVICE:
        return p.colour ? 1 : 0;
    case DC_PAPERS: {
        std::vector<WORD> ids;
        for (const auto& paper : p.papers)
            ids.push_back(paper.id);
        return Answer(ids, pOutput, sizeof(WORD));
    }
    case DC_PAPERSIZE: {
        std::vector<POINT> sizes;
        for (const auto& paper : p.papers)
            sizes.push_back(paper.size);
        return Answer(sizes, pOutput, sizeof(POINT));
    }
    case DC_PAPERNAMES: {
        std::vector<std::string> names;
        for (const auto& paper : p.papers)
            names.push_back(paper.name);
        return Names(names, pOutput, 64);
    }
    case DC_BINS: {
        std::vector<WORD> ids;
        for (const auto& bin : p.bins)
            ids.push_back(bin.id);
        return Answer(ids, pOutput, sizeof(WORD));
    }
    case DC_BINNAMES: {
        std::vector<std::string> names;
        for (const auto& bin : p.bins)
            names.push_back(bin.name);
        return Names(names, pOutput, 24);
    }
    case DC_ENUMRESOLUTIONS: {
        std::vector<std::pair<LONG, LONG>> pairs;
        for (const auto& r : p.resolutions)
            pairs.emplace_back(r.x, r.y);
        // Copies each pair as two LONGs, x before y.
        return Answer(pairs, pOutput, sizeof(LONG) * 2);
    }
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
        // Low word across, high word down, in 0.1 mm.
        LONG w = 0;
        LONG h = 0;
        for (const auto& paper : p.papers) {
            // Compares by area, with w == 0 taking the first paper. For the local papers
            // DC_MINEXTENT takes Letter, then A5 (1480 by 2100), and DC_MAXEXTENT goes from Letter
            // over Legal to A3 (2970 by 4200).
            const bool take = w == 0
                || (fwCapability == DC_MINEXTENT ? paper.size.x * paper.size.y < w * h
                                                 : paper.size.x * paper.size.y > w * h);
            if (take) {
                w = paper.size.x;
                h = paper.size.y;
            }
        }
        if (pOutput) {
            POINT size { w, h };
            std::memcpy(pOutput, &size, sizeof size);
        }
        // For A5 this is 2100 * 65536 + 1480 = 137627080.
        return static_cast<int>(MAKELONG(w, h));
    }
    default:
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
}

LONG DocumentPropertiesA(HWND, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODEA pDevModeOutput,
    PDEVMODEA pDevModeInput, DWORD fMode)
{
    PrinterDescription printer;
    if (!PrinterOfHandle(hPrinter, &printer))
        return -1;
    if (pDeviceName && printer.name != pDeviceName) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return -1;
    }
    // A size query: the caller learns how large a buffer to pass before asking for the mode
    // itself.
    if (fMode == 0 || !pDevModeOutput)
        return sizeof(DEVMODEA);
    DEVMODEA mode;
    // The input mode counts only with DM_IN_BUFFER set; without the flag the printer's defaults
    // are used even if a mode was passed.
    if (!ModeFor(printer, (fMode & DM_IN_BUFFER) ? pDevModeInput : nullptr, &mode))
        return -1;
    if (fMode & DM_OUT_BUFFER)
        std::memcpy(pDevModeOutput, &mode, sizeof mode);
    return 1; // IDOK: the printers have no dialog to cancel
}

LONG AdvancedDocumentPropertiesA(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName,
    PDEVMODEA pDevModeOutput, PDEVMODEA pDevModeInput)
{
    // With a null pDevModeOutput this comes back as the size query of DocumentPropertiesA.
    return DocumentPropertiesA(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput,
        DM_OUT_BUFFER | (pDevModeInput ? DM_IN_BUFFER : 0));
}

BOOL GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer)
{
    if (!pcchBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InstallDriver();
    std::string name;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const auto& printer : PrintersLocked())
            if (printer.isDefault)
                name = printer.name;
    }
    // The count includes the terminator, so a printer named "Office" needs 7; the required size is
    // reported both on failure and on success.
    if (!pszBuffer || *pcchBuffer < name.size() + 1) {
        *pcchBuffer = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(pszBuffer, name.c_str(), name.size() + 1);
    *pcchBuffer = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}
