// platform/spool/internal/print_device.cpp
//
// Device modes of the layer's printers and the device a printer DC prints through: each page
// becomes a page of a PDF (or PostScript) document through cairo, written to a temporary file
// beside its destination and renamed over it only when the whole document was written, so a
// failed or aborted job never leaves half a file behind. CUPS queues get the finished PDF.
// A page goes in as the lossless image of the printer's pixels, unless it is mostly
// photographs: then as JPEG, which keeps such a page at a tenth of the size.
#include "platform/spool/internal/printer_backend.h"
#include "platform/win32/gdi/cairo_imports.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace glimmora::spool {

namespace {

const PaperDescription* FindPaper(const PrinterDescription& printer, int id)
{
    for (const auto& paper : printer.papers)
        if (paper.id == id)
            return &paper;
    return nullptr;
}

const BinDescription* FindBin(const PrinterDescription& printer, int id)
{
    for (const auto& bin : printer.bins)
        if (bin.id == id)
            return &bin;
    return nullptr;
}

bool HasResolution(const PrinterDescription& printer, int x, int y)
{
    for (const auto& r : printer.resolutions)
        if (r.x == x && r.y == y)
            return true;
    return false;
}

// The sizes a caller's device mode may have: at least up to dmFields, at most ours, and no
// driver data (the layer's printers keep none).
bool SizeAccepted(const DEVMODEA& mode)
{
    return mode.dmSize >= offsetof(DEVMODEA, dmOrientation) && mode.dmSize <= sizeof(DEVMODEA)
        && mode.dmDriverExtra == 0;
}

// A field of a mode that may be shorter than ours: only what dmSize covers was given.
bool Covers(const DEVMODEA& mode, size_t offset, size_t size)
{
    return offset + size <= mode.dmSize;
}

#define GIVEN(mode, field, bit)                                                                    \
    (((mode).dmFields & (bit)) && Covers((mode), offsetof(DEVMODEA, field), sizeof((mode).field)))

} // namespace

DEVMODEA DefaultDevMode(const PrinterDescription& printer)
{
    DEVMODEA mode {};
    std::snprintf(
        reinterpret_cast<char*>(mode.dmDeviceName), CCHDEVICENAME, "%s", printer.name.c_str());
    mode.dmSpecVersion = DM_SPECVERSION;
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE
        | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION | DM_COLLATE;
    mode.dmOrientation = DMORIENT_PORTRAIT;
    const PaperDescription& paper = printer.papers.front();
    mode.dmPaperSize = static_cast<short>(paper.id);
    mode.dmPaperWidth = static_cast<short>(paper.size.x);
    mode.dmPaperLength = static_cast<short>(paper.size.y);
    mode.dmScale = 100;
    mode.dmCopies = 1;
    mode.dmDefaultSource
        = static_cast<short>(printer.bins.empty() ? DMBIN_AUTO : printer.bins[0].id);
    mode.dmPrintQuality = static_cast<short>(printer.resolutions.front().x);
    mode.dmYResolution = static_cast<short>(printer.resolutions.front().y);
    mode.dmColor = printer.colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    mode.dmDuplex = 1;
    return mode;
}

bool MergeDevMode(const PrinterDescription& printer, const DEVMODEA& input, DEVMODEA& base)
{
    if (!SizeAccepted(input)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    DEVMODEA out = base;
    // Values the printer does not have are corrected to its own, as drivers do; only a mode
    // that cannot be read is refused.
    if (GIVEN(input, dmOrientation, DM_ORIENTATION)
        && (input.dmOrientation == DMORIENT_PORTRAIT || input.dmOrientation == DMORIENT_LANDSCAPE))
        out.dmOrientation = input.dmOrientation;
    const bool ownSize = GIVEN(input, dmPaperWidth, DM_PAPERWIDTH)
        && GIVEN(input, dmPaperLength, DM_PAPERLENGTH) && input.dmPaperWidth > 0
        && input.dmPaperLength > 0;
    if (GIVEN(input, dmPaperSize, DM_PAPERSIZE)) {
        const PaperDescription* paper = FindPaper(printer, input.dmPaperSize);
        if (paper || (input.dmPaperSize == DMPAPER_USER && ownSize))
            out.dmPaperSize = input.dmPaperSize;
        if (paper) {
            out.dmPaperWidth = static_cast<short>(paper->size.x);
            out.dmPaperLength = static_cast<short>(paper->size.y);
        }
    }
    if (ownSize
        && (!GIVEN(input, dmPaperSize, DM_PAPERSIZE) || input.dmPaperSize == DMPAPER_USER)) {
        out.dmPaperWidth = input.dmPaperWidth;
        out.dmPaperLength = input.dmPaperLength;
        out.dmPaperSize = DMPAPER_USER;
        for (const auto& paper : printer.papers)
            if (paper.size.x == input.dmPaperWidth && paper.size.y == input.dmPaperLength)
                out.dmPaperSize = static_cast<short>(paper.id);
    }
    if (GIVEN(input, dmCopies, DM_COPIES))
        out.dmCopies = static_cast<short>(
            std::max<int>(1, std::min<int>(input.dmCopies, printer.maxCopies)));
    if (GIVEN(input, dmDefaultSource, DM_DEFAULTSOURCE)) {
        if (printer.bins.empty() || FindBin(printer, input.dmDefaultSource))
            out.dmDefaultSource = input.dmDefaultSource;
    }
    int x = out.dmPrintQuality;
    int y = out.dmYResolution;
    if (GIVEN(input, dmPrintQuality, DM_PRINTQUALITY)) {
        // Negative qualities (draft to high) pick from the printer's list, lowest to highest.
        if (input.dmPrintQuality > 0) {
            x = input.dmPrintQuality;
            y = GIVEN(input, dmYResolution, DM_YRESOLUTION) && input.dmYResolution > 0
                ? input.dmYResolution
                : x;
        } else {
            const POINT* best = &printer.resolutions.front();
            for (const auto& r : printer.resolutions)
                if (input.dmPrintQuality == DMRES_HIGH ? r.x > best->x : r.x < best->x)
                    best = &r;
            x = best->x;
            y = best->y;
        }
        if (!HasResolution(printer, x, y)) {
            x = out.dmPrintQuality;
            y = out.dmYResolution;
        }
    }
    out.dmPrintQuality = static_cast<short>(x);
    out.dmYResolution = static_cast<short>(y);
    if (GIVEN(input, dmColor, DM_COLOR))
        out.dmColor = printer.colour ? input.dmColor : DMCOLOR_MONOCHROME;
    if (GIVEN(input, dmScale, DM_SCALE) && input.dmScale > 0)
        out.dmScale = input.dmScale;
    if (GIVEN(input, dmDuplex, DM_DUPLEX))
        out.dmDuplex = input.dmDuplex;
    if (GIVEN(input, dmCollate, DM_COLLATE))
        out.dmCollate = input.dmCollate;
    base = out;
    return true;
}

namespace {

bool IsDiskFull(int error)
{
    return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

// The process's file creation mask, read rather than set: setting it to learn it would leave
// another thread's new file open to all for that moment.
mode_t ProcessUmask()
{
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[128];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        std::fclose(f);
    }
    return mask;
}

// stem + ".pdf", or stem + " (n).pdf" with the first n from 2 that names no file yet.
std::string FreeOutputPath(const std::string& stem)
{
    std::string path = stem + ".pdf";
    for (int n = 2; access(path.c_str(), F_OK) == 0; ++n)
        path = stem + " (" + std::to_string(n) + ").pdf";
    return path;
}

// The bytes the lossless (deflate) image of the page would take, counted without keeping
// them; stops counting once past limit, as the answer is then clear.
size_t DeflatedSize(const display::Surface& page, size_t limit)
{
    z_stream z {};
    if (deflateInit(&z, 1) != Z_OK)
        return SIZE_MAX;
    std::vector<Bytef> out(1 << 16);
    std::vector<Bytef> row(static_cast<size_t>(page.Width()) * 3);
    size_t total = 0;
    for (int y = 0; y < page.Height() && total <= limit; ++y) {
        const std::uint32_t* pixels = page.Row(y);
        for (int x = 0; x < page.Width(); ++x) {
            row[x * 3] = static_cast<Bytef>(pixels[x] >> 16);
            row[x * 3 + 1] = static_cast<Bytef>(pixels[x] >> 8);
            row[x * 3 + 2] = static_cast<Bytef>(pixels[x]);
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == page.Height() ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            total += out.size() - z.avail_out;
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return total;
}

// The page as JPEG, or empty when the encoder fails.
std::vector<unsigned char> PageJpeg(const display::Surface& page)
{
    std::vector<unsigned char> jpeg;
    tjhandle encoder = tjInitCompress();
    if (!encoder)
        return jpeg;
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // The page's words are 0x00RRGGBB: in memory blue, green, red, pad.
    if (tjCompress2(encoder, reinterpret_cast<const unsigned char*>(page.Row(0)), page.Width(),
            page.Width() * 4, page.Height(), TJPF_BGRX, &data, &size, TJSAMP_420, 90,
            TJFLAG_ACCURATEDCT)
        == 0)
        jpeg.assign(data, data + size);
    tjFree(data);
    tjDestroy(encoder);
    return jpeg;
}

// The JPEG form of a page when it is far smaller than the lossless one: pages of text,
// lines and flat colour stay exact, pages of photographs shrink.
std::vector<unsigned char> PhotographicPageJpeg(const display::Surface& page)
{
    std::vector<unsigned char> jpeg = PageJpeg(page);
    if (jpeg.empty() || DeflatedSize(page, jpeg.size() * 3) <= jpeg.size() * 3)
        return {};
    return jpeg;
}

// One document: a temporary file filled by cairo page by page, renamed over the destination
// (or handed to CUPS) at the end.
class CairoPrintDevice final : public gdi::PrintDevice {
public:
    CairoPrintDevice(const PrinterDescription& printer, const DEVMODEA& mode)
        : m_printer(printer)
        , m_mode(mode)
    {
        const PaperDescription* paper = FindPaper(printer, mode.dmPaperSize);
        POINT size { mode.dmPaperWidth, mode.dmPaperLength };
        RECT margins {};
        if (paper) {
            margins = paper->margins;
            if (mode.dmPaperSize != DMPAPER_USER)
                size = paper->size;
        }
        m_caps.dpiX = mode.dmPrintQuality;
        m_caps.dpiY = mode.dmYResolution;
        if (mode.dmOrientation == DMORIENT_LANDSCAPE) {
            std::swap(size.x, size.y);
            // The sheet turns a quarter to the left: its left edge becomes the bottom.
            margins = RECT { margins.top, margins.right, margins.bottom, margins.left };
        }
        m_widthPt = size.x * 72.0 / 254.0;
        m_heightPt = size.y * 72.0 / 254.0;
        m_caps.paperWidth = MulDiv(size.x, m_caps.dpiX, 254);
        m_caps.paperHeight = MulDiv(size.y, m_caps.dpiY, 254);
        m_caps.offsetX = MulDiv(margins.left, m_caps.dpiX, 254);
        m_caps.offsetY = MulDiv(margins.top, m_caps.dpiY, 254);
        m_caps.printableWidth
            = m_caps.paperWidth - m_caps.offsetX - MulDiv(margins.right, m_caps.dpiX, 254);
        m_caps.printableHeight
            = m_caps.paperHeight - m_caps.offsetY - MulDiv(margins.bottom, m_caps.dpiY, 254);
    }

    ~CairoPrintDevice() override { AbortDoc(); }

    gdi::PrintDeviceCaps Caps() const override { return m_caps; }

    int StartDoc(const std::string& name, const std::string& output) override
    {
        m_title = name.empty() ? std::string("Document") : name;
        switch (m_printer.kind) {
        case PrinterKind::Pdf:
            if (output.empty()) {
                // Nobody named a file: a new one in the data folder's Output, never one that
                // is there already (an earlier print is not lost without a word).
                CreateDirectoryA((DataHome() + "/Output").c_str(), nullptr);
                m_autoStem = DataHome() + "/Output/" + SafeFileName(m_title);
                m_destination = FreeOutputPath(m_autoStem);
            } else {
                m_autoStem.clear();
                m_destination = output;
            }
            break;
        case PrinterKind::File:
            // The file printer has nowhere to print but the file a document names.
            if (output.empty()) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return SP_ERROR;
            }
            m_destination = output;
            break;
        case PrinterKind::Cups:
            if (!CupsQueueAccepts(m_printer.name)) {
                SetLastError(ERROR_INVALID_PRINTER_NAME);
                return SP_ERROR;
            }
            m_destination.clear();
            break;
        }
        std::string pattern = m_destination.empty() ? RuntimeHome() + "/print-job-XXXXXX"
                                                    : m_destination + ".part-XXXXXX";
        std::vector<char> path(pattern.begin(), pattern.end());
        path.push_back('\0');
        m_fd = mkstemp(path.data());
        if (m_fd < 0) {
            SetLastError(IsDiskFull(errno) ? ERROR_DISK_FULL : ERROR_PATH_NOT_FOUND);
            return IsDiskFull(errno) ? SP_OUTOFDISK : SP_ERROR;
        }
        m_temporary = path.data();
        m_writeError = 0;
        // mkstemp makes the file its owner's alone; a document the person prints to a file
        // is an ordinary file: a replaced one keeps its permissions, a new one gets what the
        // umask leaves of read and write for all.
        if (!m_destination.empty()) {
            struct stat existing { };
            fchmod(m_fd,
                stat(m_destination.c_str(), &existing) == 0 ? existing.st_mode & 07777
                                                            : 0666 & ~ProcessUmask());
        }
        if (!CairoLibrary().Available()) {
            Drop();
            SetLastError(ERROR_MOD_NOT_FOUND);
            return SP_ERROR;
        }
        if (m_printer.kind == PrinterKind::File)
            m_surface = cairo_ps_surface_create_for_stream(Write, this, m_widthPt, m_heightPt);
        else
            m_surface = cairo_pdf_surface_create_for_stream(Write, this, m_widthPt, m_heightPt);
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
            Drop();
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return SP_OUTOFMEMORY;
        }
        if (m_printer.kind == PrinterKind::File)
            cairo_ps_surface_dsc_comment(m_surface, ("%%Title: " + m_title).c_str());
        else
            cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, m_title.c_str());
        return 1;
    }

    int PrintPage(const display::Surface& page) override
    {
        if (!m_surface)
            return SP_ERROR;
        // The page's pixels are 0x00RRGGBB words without padding, cairo's RGB24 exactly.
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(page.Row(0))),
            CAIRO_FORMAT_RGB24, page.Width(), page.Height(), page.Width() * 4);
        if (m_printer.kind != PrinterKind::File) {
            std::vector<unsigned char> jpeg = PhotographicPageJpeg(page);
            if (!jpeg.empty()) {
                auto* copy = new std::vector<unsigned char>(std::move(jpeg));
                cairo_surface_set_mime_data(
                    image, CAIRO_MIME_TYPE_JPEG, copy->data(), copy->size(),
                    [](void* v) { delete static_cast<std::vector<unsigned char>*>(v); }, copy);
            }
        }
        cairo_t* cr = cairo_create(m_surface);
        cairo_scale(cr, 72.0 / m_caps.dpiX, 72.0 / m_caps.dpiY);
        cairo_set_source_surface(cr, image, m_caps.offsetX, m_caps.offsetY);
        // Printer pixels stay pixels: a viewer must not smooth them into grey edges.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_show_page(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(image);
        return Failure() ? Fail() : 1;
    }

    int EndDoc() override
    {
        if (!m_surface)
            return SP_ERROR;
        cairo_surface_finish(m_surface);
        if (Failure())
            return Fail();
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        if (fsync(m_fd) != 0 && IsDiskFull(errno)) {
            m_writeError = errno;
            return Fail();
        }
        close(m_fd);
        m_fd = -1;
        if (m_printer.kind == PrinterKind::Cups) {
            const bool sent = SubmitCupsJob(m_printer.name, m_temporary, m_title, m_mode.dmCopies);
            unlink(m_temporary.c_str());
            m_temporary.clear();
            return sent ? 1 : SP_ERROR;
        }
        if (!Publish()) {
            m_writeError = errno;
            return Fail();
        }
        m_temporary.clear();
        return 1;
    }

    void AbortDoc() override { Drop(); }

private:
    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* self = static_cast<CairoPrintDevice*>(closure);
        while (length > 0) {
            const ssize_t n = write(self->m_fd, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                self->m_writeError = n < 0 ? errno : ENOSPC;
                return CAIRO_STATUS_WRITE_ERROR;
            }
            data += n;
            length -= static_cast<unsigned int>(n);
        }
        return CAIRO_STATUS_SUCCESS;
    }

    // The finished file to its destination: renamed over a file the person named; under a
    // name of its own in Output, where a file that appeared meanwhile is never replaced.
    bool Publish()
    {
        if (m_autoStem.empty())
            return rename(m_temporary.c_str(), m_destination.c_str()) == 0;
        while (link(m_temporary.c_str(), m_destination.c_str()) != 0) {
            if (errno != EEXIST)
                return false;
            m_destination = FreeOutputPath(m_autoStem);
        }
        unlink(m_temporary.c_str());
        return true;
    }

    bool Failure() const
    {
        return m_writeError != 0 || cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS;
    }

    int Fail()
    {
        const bool full = IsDiskFull(m_writeError);
        const bool memory = !m_writeError && m_surface
            && cairo_surface_status(m_surface) == CAIRO_STATUS_NO_MEMORY;
        Drop();
        if (full) {
            SetLastError(ERROR_DISK_FULL);
            return SP_OUTOFDISK;
        }
        if (memory) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return SP_OUTOFMEMORY;
        }
        SetLastError(ERROR_WRITE_FAULT);
        return SP_ERROR;
    }

    // Forgets the document and removes everything it wrote.
    void Drop()
    {
        if (m_surface) {
            // Finishing would write the rest of the document; the file goes anyway.
            const int fd = std::exchange(m_fd, -1);
            cairo_surface_destroy(m_surface);
            m_surface = nullptr;
            if (fd >= 0)
                close(fd);
        }
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
        if (!m_temporary.empty()) {
            unlink(m_temporary.c_str());
            m_temporary.clear();
        }
    }

    PrinterDescription m_printer;
    DEVMODEA m_mode;
    gdi::PrintDeviceCaps m_caps;
    double m_widthPt = 0;
    double m_heightPt = 0;
    std::string m_title;
    std::string m_destination; // empty for CUPS
    std::string m_autoStem; // the Output path without ".pdf" when nobody named the file
    std::string m_temporary;
    int m_fd = -1;
    int m_writeError = 0;
    cairo_surface_t* m_surface = nullptr;
};

} // namespace

std::unique_ptr<gdi::PrintDevice> OpenPrintDevice(
    const PrinterDescription& printer, const DEVMODEA& mode)
{
    return std::make_unique<CairoPrintDevice>(printer, mode);
}

} // namespace glimmora::spool
