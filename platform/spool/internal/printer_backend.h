// platform/spool/internal/printer_backend.h
//
// What the spooler knows of one printer, however it is reached, and the back-ends that list
// printers and make the device a printer DC prints through.
#pragma once

#include "platform/spool/spool.h"

#include <memory>
#include <string>
#include <vector>

namespace glimmora::spool {

struct PaperDescription {
    WORD id = 0; // DMPAPER_*, or from 257 on for a printer's own forms
    std::string name;
    POINT size {}; // 0.1 mm, x across, y down (portrait)
    RECT margins {}; // 0.1 mm not printable at each edge
};

struct BinDescription {
    WORD id = 0; // DMBIN_*, or from 256 on
    std::string name;
};

enum class PrinterKind { Pdf, File, Cups };

struct PrinterDescription {
    std::string name;
    std::string port;
    std::string driver;
    std::string comment;
    std::string location;
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
    DWORD status = 0;
    bool isDefault = false;
    PrinterKind kind = PrinterKind::Pdf;
    bool colour = true;
    int maxCopies = 1;
    std::vector<PaperDescription> papers; // the first is the default
    std::vector<BinDescription> bins; // the first is the default
    std::vector<POINT> resolutions; // the first is the default
};

// Forgets the CUPS server this thread talked to; the next request reads CUPS_SERVER again.
void ForgetCupsServer();
// The printers of CUPS's server (CUPS_SERVER or the system's); empty when none answers.
std::vector<PrinterDescription> ListCupsPrinters();
// Whether the queue still exists and takes jobs.
bool CupsQueueAccepts(const std::string& name);
// Sends a PDF file to the queue; false with the last error set when CUPS refuses it.
bool SubmitCupsJob(
    const std::string& queue, const std::string& pdfPath, const std::string& title, int copies);

// The device mode a printer starts with.
DEVMODEA DefaultDevMode(const PrinterDescription& printer);
// Merges the fields a caller's device mode sets into base, keeping base's value where the
// printer lacks the one given. False with ERROR_INVALID_PARAMETER, base unchanged, for a
// mode of a size the layer cannot read.
bool MergeDevMode(const PrinterDescription& printer, const DEVMODEA& input, DEVMODEA& base);
// The device a DC prints through, for a checked device mode.
std::unique_ptr<gdi::PrintDevice> OpenPrintDevice(
    const PrinterDescription& printer, const DEVMODEA& mode);

} // namespace glimmora::spool
