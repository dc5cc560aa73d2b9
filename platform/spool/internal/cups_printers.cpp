// platform/spool/internal/cups_printers.cpp
//
// The queues of the CUPS server (CUPS_SERVER, else the system's) through IPP requests: their
// names, descriptions and capabilities (media with their margins, sources, resolutions,
// colour, copies), whether a queue still takes jobs, and a finished PDF sent as a job. No
// network discovery: only queues the server itself has.
#include "platform/spool/internal/cups_imports.h"
#include "platform/spool/internal/printer_backend.h"

#include <cups/cups.h>
#include <cups/ipp.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace glimmora::spool {

namespace {

// Turns what a CUPS server says about its queues into printer descriptions, and sends finished
// files to a queue. Listing asks the server for the queue names, fetches the attributes of each
// through PrinterAttributes and lets Describe translate them into device-mode units and ids. The
// check for accepting jobs uses the same attribute request, while job submission goes through the
// library's own file printing. The listing, checking and submitting entry points test that libcups
// is available before they call into it. Responses belong to the code that receives them and are
// freed there with ippDelete, so strings are copied out first.
struct KnownPaper {
    WORD id;
    // Both sides are in tenths of a millimetre, with the short side as the width: A4 is 2100 by
    // 2970.
    LONG width;
    LONG length;
};

// The papers with a device-mode id of their own; others get ids from 257 on.
constexpr KnownPaper kKnownPapers[] = {
    { DMPAPER_LETTER, 2159, 2794 },
    { DMPAPER_LEGAL, 2159, 3556 },
    { 3, 2794, 4318 }, // tabloid
    { 7, 1842, 2667 }, // executive
    { DMPAPER_A3, 2970, 4200 },
    { DMPAPER_A4, 2100, 2970 },
    { DMPAPER_A5, 1480, 2100 },
};

// Maps a media source keyword to a bin id. An unknown keyword takes nextCustom and advances it, so
// the caller's counter must live as long as the list of one printer is being built.
WORD BinId(const std::string& keyword, WORD& nextCustom)
{
    // Several keywords share an id: "main", "top" and "tray-1" all mean the upper bin. The caller
    // keeps only the first bin for an id.
    static const std::map<std::string, WORD> known = {
        { "auto", DMBIN_AUTO },
        { "main", DMBIN_UPPER },
        { "top", DMBIN_UPPER },
        { "tray-1", DMBIN_UPPER },
        { "tray-2", 2 },
        { "bottom", 2 },
        { "middle", 3 },
        { "manual", DMBIN_MANUAL },
        { "envelope", 5 },
        { "large-capacity", 11 },
    };
    auto it = known.find(keyword);
    return it != known.end() ? it->second : nextCustom++;
}

std::string PrinterUri(const std::string& name)
{
    char uri[HTTP_MAX_URI];
    const std::string resource = "/printers/" + name;
    // The coding flag percent-encodes the parts, so a queue called "a b" appears as "a%20b". Port
    // 0 leaves the port out. The host here only helps to name the queue; the connection used for
    // the request decides which server is asked.
    httpAssembleURI(
        HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, resource.c_str());
    return uri;
}

std::string Text(ipp_t* response, const char* name)
{
    // IPP_TAG_ZERO accepts any value type, so one helper serves text, keyword, name and URI
    // attributes. A missing attribute gives an empty string.
    ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* value = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return value ? value : "";
}

// The least margin a queue supports at one edge, hundredths of a millimetre.
int Margin(ipp_t* response, const char* name)
{
    ipp_attribute_t* attr = ippFindAttribute(response, name, IPP_TAG_INTEGER);
    if (!attr)
        return 0;
    int least = ippGetInteger(attr, 0);
    // The attribute lists each margin the queue supports, so 0, 423 and 635 give 0, which a
    // borderless mode would offer.
    for (int i = 1; i < ippGetCount(attr); ++i)
        least = std::min(least, ippGetInteger(attr, i));
    return std::max(0, least);
}

// Returns null when the request fails or the server refuses it. Otherwise the caller owns the
// response and must free it.
ipp_t* PrinterAttributes(const std::string& name)
{
    static const char* const wanted[] = { "printer-name", "printer-info", "printer-location",
        "printer-make-and-model", "device-uri", "printer-state", "printer-is-accepting-jobs",
        "printer-is-shared", "media-supported", "media-default", "media-source-supported",
        "printer-resolution-supported", "printer-resolution-default", "color-supported",
        "copies-supported", "media-bottom-margin-supported", "media-left-margin-supported",
        "media-right-margin-supported", "media-top-margin-supported" };
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(
        request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(name).c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        static_cast<int>(std::size(wanted)), nullptr, wanted);
    // cupsDoRequest frees the request itself, so only the response is left to release.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // This is the highest of the success codes; anything above it is a redirect or an error, whose
    // response carries no usable attributes.
    if (response && ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        return nullptr;
    }
    return response;
}

// Reads only from the response and leaves it to the caller. Missing attributes fall back to
// defaults, and the paper and resolution lists are never returned empty.
PrinterDescription Describe(const std::string& name, ipp_t* r)
{
    PrinterDescription p;
    p.name = name;
    p.kind = PrinterKind::Cups;
    p.port = Text(r, "device-uri");
    p.driver = Text(r, "printer-make-and-model");
    p.comment = Text(r, "printer-info");
    p.location = Text(r, "printer-location");
    p.attributes = PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL;
    if (ipp_attribute_t* shared = ippFindAttribute(r, "printer-is-shared", IPP_TAG_BOOLEAN))
        if (ippGetBoolean(shared, 0))
            p.attributes |= PRINTER_ATTRIBUTE_SHARED;
    if (ipp_attribute_t* state = ippFindAttribute(r, "printer-state", IPP_TAG_ENUM))
        if (ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
            p.status |= PRINTER_STATUS_PAUSED;
    if (ipp_attribute_t* colour = ippFindAttribute(r, "color-supported", IPP_TAG_BOOLEAN))
        p.colour = ippGetBoolean(colour, 0) != 0;
    if (ipp_attribute_t* copies = ippFindAttribute(r, "copies-supported", IPP_TAG_RANGE)) {
        int upper = 1;
        ippGetRange(copies, 0, &upper);
        // Held between 1 and 9999: an upper bound of 0 becomes 1, and 99999 becomes 9999.
        p.maxCopies = std::max(1, std::min(upper, 9999));
    }

    // Media: hundredths of a millimetre in IPP, tenths in a device mode.
    const RECT margins { Margin(r, "media-left-margin-supported") / 10,
        Margin(r, "media-top-margin-supported") / 10,
        Margin(r, "media-right-margin-supported") / 10,
        Margin(r, "media-bottom-margin-supported") / 10 };
    const std::string defaultMedia = Text(r, "media-default");
    WORD nextPaper = DMPAPER_USER + 1;
    if (ipp_attribute_t* media = ippFindAttribute(r, "media-supported", IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(media); ++i) {
            const char* keyword = ippGetString(media, i, nullptr);
            // Keywords that do not translate to a real size are skipped, since a paper without
            // dimensions cannot be laid out.
            pwg_media_t* pwg = keyword ? pwgMediaForPWG(keyword) : nullptr;
            if (!pwg || pwg->width <= 0 || pwg->length <= 0)
                continue;
            PaperDescription paper;
            // Adding 5 rounds to the nearest tenth: an executive width of 18415 becomes 1842, the
            // value in the table.
            paper.size = POINT { (pwg->width + 5) / 10, (pwg->length + 5) / 10 };
            paper.name = pwg->ppd ? pwg->ppd : keyword;
            paper.margins = margins;
            paper.id = 0;
            // Two tenths of a millimetre of slack absorbs rounding in the sizes a queue reports.
            for (const auto& known : kKnownPapers)
                if (std::abs(known.width - paper.size.x) <= 2
                    && std::abs(known.length - paper.size.y) <= 2)
                    paper.id = known.id;
            // Ids must stay unique within a printer. If two media both measure as A4, the first
            // gets DMPAPER_A4 and the second a custom id.
            const bool taken = std::any_of(p.papers.begin(), p.papers.end(),
                [&](const PaperDescription& other) { return other.id == paper.id; });
            if (paper.id == 0 || taken)
                paper.id = nextPaper++;
            // The default goes to the front, so the first paper is the queue's own choice whenever
            // it names one in the list.
            if (defaultMedia == keyword)
                p.papers.insert(p.papers.begin(), paper);
            else
                p.papers.push_back(paper);
        }
    }
    if (p.papers.empty())
        p.papers.push_back({ DMPAPER_A4, "A4", { 2100, 2970 }, margins });

    WORD nextBin = 256;
    if (ipp_attribute_t* sources = ippFindAttribute(r, "media-source-supported", IPP_TAG_ZERO))
        for (int i = 0; i < ippGetCount(sources); ++i)
            if (const char* keyword = ippGetString(sources, i, nullptr)) {
                const WORD id = BinId(keyword, nextBin);
                if (std::none_of(p.bins.begin(), p.bins.end(),
                        [&](const BinDescription& b) { return b.id == id; }))
                    p.bins.push_back({ id, keyword });
            }

    auto resolution = [](ipp_attribute_t* attr, int i) {
        ipp_res_t units;
        int y = 0;
        int x = ippGetResolution(attr, i, &y, &units);
        // Dots per centimetre become dots per inch with rounding: 118 gives (118 * 254 + 50) / 100
        // = 300.
        if (units == IPP_RES_PER_CM) {
            x = (x * 254 + 50) / 100;
            y = (y * 254 + 50) / 100;
        }
        return POINT { x, y };
    };
    // Pushed before the supported ones so that the default comes first; the loop below then skips
    // its duplicate.
    if (ipp_attribute_t* def
        = ippFindAttribute(r, "printer-resolution-default", IPP_TAG_RESOLUTION))
        p.resolutions.push_back(resolution(def, 0));
    if (ipp_attribute_t* res
        = ippFindAttribute(r, "printer-resolution-supported", IPP_TAG_RESOLUTION))
        for (int i = 0; i < ippGetCount(res); ++i) {
            const POINT dpi = resolution(res, i);
            if (std::none_of(p.resolutions.begin(), p.resolutions.end(),
                    [&](const POINT& o) { return o.x == dpi.x && o.y == dpi.y; }))
                p.resolutions.push_back(dpi);
        }
    // Runs after both sources are merged, so the default is held to the range of 72 to 1200 dpi as
    // well.
    std::erase_if(p.resolutions,
        [](const POINT& dpi) { return dpi.x < 72 || dpi.y < 72 || dpi.x > 1200 || dpi.y > 1200; });
    if (p.resolutions.empty())
        p.resolutions.push_back({ 300, 300 });
    return p;
}

} // namespace

// Puts the library back to its default choice of server for later requests.
void ForgetCupsServer()
{
    // A server chosen before was chosen through the library, which is then loaded.
    if (CupsLibrary().Loaded())
        cupsSetServer(nullptr);
}

std::vector<PrinterDescription> ListCupsPrinters()
{
    std::vector<PrinterDescription> printers;
    if (!CupsLibrary().Available())
        return printers;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
        "printer-name");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return printers;
    std::vector<std::string> names;
    // The response holds the attributes of all queues in one run, with nameless separators between
    // the groups, hence the null test before strcmp.
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr;
         attr = ippNextAttribute(response))
        if (ippGetName(attr) && std::strcmp(ippGetName(attr), "printer-name") == 0)
            if (const char* name = ippGetString(attr, 0, nullptr))
                names.emplace_back(name);
    ippDelete(response);

    std::string defaultName;
    if (const char* def = cupsGetDefault2(CUPS_HTTP_DEFAULT))
        defaultName = def;
    for (const auto& name : names) {
        // A queue that has vanished since the names were read, or cannot be queried, is left out
        // and the rest are still listed.
        ipp_t* attributes = PrinterAttributes(name);
        if (!attributes)
            continue;
        PrinterDescription printer = Describe(name, attributes);
        printer.isDefault = name == defaultName;
        printers.push_back(std::move(printer));
        ippDelete(attributes);
    }
    return printers;
}

bool CupsQueueAccepts(const std::string& name)
{
    if (!CupsLibrary().Available())
        return false;
    ipp_t* attributes = PrinterAttributes(name);
    if (!attributes)
        return false;
    ipp_attribute_t* accepting
        = ippFindAttribute(attributes, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    // A server that does not send the attribute is taken to accept jobs; only an explicit false,
    // or a failed query above, refuses them.
    const bool yes = !accepting || ippGetBoolean(accepting, 0);
    ippDelete(attributes);
    return yes;
}

bool SubmitCupsJob(
    const std::string& queue, const std::string& pdfPath, const std::string& title, int copies)
{
    if (!CupsLibrary().Available()) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    cups_option_t* options = nullptr;
    // The library keeps its own copy of the strings, so the temporary text may go. At least one
    // copy is requested, even for 0 or a negative count.
    int count = cupsAddOption("copies", std::to_string(std::max(1, copies)).c_str(), 0, &options);
    const int job = cupsPrintFile2(
        CUPS_HTTP_DEFAULT, queue.c_str(), pdfPath.c_str(), title.c_str(), count, options);
    // Freed before the result is looked at, so both outcomes release the options.
    cupsFreeOptions(count, options);
    // A job id is positive. On failure, an unknown queue is reported as a bad printer name and
    // anything else as a write fault.
    if (job <= 0) {
        SetLastError(cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME
                                                                   : ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

} // namespace glimmora::spool
