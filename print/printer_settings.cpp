// print/printer_settings.cpp
//
// Printers and the printer choice of a job: the standard paper and paper-source tables,
// default and merged device modes, each printer's capabilities read once from its driver,
// device modes built and checked by the driver, and the PrinterSettings record with its
// settings section.
#include "print/printer_settings.h"

#include "core/settings.h"
#include "print/guarded_spool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A row ties a device-mode paper id to its size and display name. Lookups scan for an equal id, so
// the rows need no particular order, and ids in a gap, such as 48 and 49, count as unknown.
struct StandardPaper {
    WORD id;
    LONG width; // 0.1 mm
    LONG length;
    const char* name;
};

// The device-mode papers; each size is the one its name ends with.
constexpr StandardPaper kPapers[] = {
    { 1, 2159, 2794, "Letter 8 1/2 x 11 in" },
    { 2, 2159, 2794, "Letter Small 8 1/2 x 11 in" },
    { 3, 2794, 4318, "Tabloid 11 x 17 in" },
    { 4, 4318, 2794, "Ledger 17 x 11 in" },
    { 5, 2159, 3556, "Legal 8 1/2 x 14 in" },
    { 6, 1397, 2159, "Statement 5 1/2 x 8 1/2 in" },
    { 7, 1842, 2667, "Executive 7 1/4 x 10 1/2 in" },
    { 8, 2970, 4200, "A3 297 x 420 mm" },
    { 9, 2100, 2970, "A4 210 x 297 mm" },
    { 10, 2100, 2970, "A4 Small 210 x 297 mm" },
    { 11, 1480, 2100, "A5 148 x 210 mm" },
    { 12, 2500, 3540, "B4 (JIS) 250 x 354 mm" },
    { 13, 1820, 2570, "B5 (JIS) 182 x 257 mm" },
    { 14, 2159, 3302, "Folio 8 1/2 x 13 in" },
    { 15, 2150, 2750, "Quarto 215 x 275 mm" },
    { 16, 2540, 3556, "10x14 in" },
    { 17, 2794, 4318, "11x17 in" },
    { 18, 2159, 2794, "Note 8 1/2 x 11 in" },
    { 19, 984, 2254, "Envelope #9 3 7/8 x 8 7/8 in" },
    { 20, 1048, 2413, "Envelope #10 4 1/8 x 9 1/2 in" },
    { 21, 1143, 2635, "Envelope #11 4 1/2 x 10 3/8 in" },
    { 22, 1207, 2794, "Envelope #12 4 3/4 x 11 in" },
    { 23, 1270, 2921, "Envelope #14 5 x 11 1/2 in" },
    { 24, 4318, 5588, "C size sheet 17 x 22 in" },
    { 25, 5588, 8636, "D size sheet 22 x 34 in" },
    { 26, 8636, 11176, "E size sheet 34 x 44 in" },
    { 27, 1100, 2200, "Envelope DL 110 x 220 mm" },
    { 28, 1620, 2290, "Envelope C5 162 x 229 mm" },
    { 29, 3240, 4580, "Envelope C3 324 x 458 mm" },
    { 30, 2290, 3240, "Envelope C4 229 x 324 mm" },
    { 31, 1140, 1620, "Envelope C6 114 x 162 mm" },
    { 32, 1140, 2290, "Envelope C65 114 x 229 mm" },
    { 33, 2500, 3530, "Envelope B4 250 x 353 mm" },
    { 34, 1760, 2500, "Envelope B5 176 x 250 mm" },
    { 35, 1760, 1250, "Envelope B6 176 x 125 mm" },
    { 36, 1100, 2300, "Envelope 110 x 230 mm" },
    { 37, 984, 1905, "Envelope Monarch 3.875 x 7.5 in" },
    { 38, 921, 1651, "6 3/4 Envelope 3 5/8 x 6 1/2 in" },
    { 39, 3778, 2794, "US Std Fanfold 14 7/8 x 11 in" },
    { 40, 2159, 3048, "German Std Fanfold 8 1/2 x 12 in" },
    { 41, 2159, 3302, "German Legal Fanfold 8 1/2 x 13 in" },
    { 42, 2500, 3530, "B4 (ISO) 250 x 353 mm" },
    { 43, 1000, 1480, "Japanese Postcard 100 x 148 mm" },
    { 44, 2286, 2794, "9 x 11 in" },
    { 45, 2540, 2794, "10 x 11 in" },
    { 46, 3810, 2794, "15 x 11 in" },
    { 47, 2200, 2200, "Envelope Invite 220 x 220 mm" },
    { 50, 2413, 3048, "Letter Extra 9 1/2 x 12 in" },
    { 51, 2413, 3810, "Legal Extra 9 1/2 x 15 in" },
    { 52, 2969, 4572, "Tabloid Extra 11.69 x 18 in" },
    { 53, 2355, 3223, "A4 Extra 9.27 x 12.69 in" },
    { 54, 2159, 2794, "Letter Transverse 8 1/2 x 11 in" },
    { 55, 2100, 2970, "A4 Transverse 210 x 297 mm" },
    { 56, 2413, 3048, "Letter Extra Transverse 9 1/2 x 12 in" },
    { 57, 2270, 3560, "SuperA/SuperA/A4 227 x 356 mm" },
    { 58, 3050, 4870, "SuperB/SuperB/A3 305 x 487 mm" },
    { 59, 2159, 3223, "Letter Plus 8.5 x 12.69 in" },
    { 60, 2100, 3300, "A4 Plus 210 x 330 mm" },
    { 61, 1480, 2100, "A5 Transverse 148 x 210 mm" },
    { 62, 1820, 2570, "B5 (JIS) Transverse 182 x 257 mm" },
    { 63, 3220, 4450, "A3 Extra 322 x 445 mm" },
    { 64, 1740, 2350, "A5 Extra 174 x 235 mm" },
    { 65, 2010, 2760, "B5 (ISO) Extra 201 x 276 mm" },
    { 66, 4200, 5940, "A2 420 x 594 mm" },
    { 67, 2970, 4200, "A3 Transverse 297 x 420 mm" },
    { 68, 3220, 4450, "A3 Extra Transverse 322 x 445 mm" },
    { 256, 2159, 2794, "User Defined Size" },
};

// Fallback names for paper sources, used when a driver lists a bin without naming it. Callers pass
// 24-character buffers, so a name longer than 23 characters would be cut.
struct BinName {
    WORD id;
    const char* name;
};

constexpr BinName kBins[] = {
    { 1, "Upper paper tray" },
    { 2, "Lower paper tray" },
    { 3, "Middle paper tray" },
    { 4, "Manual feed" },
    { 5, "Envelope feed" },
    { 6, "Manual envelope feed" },
    { 7, "Automatic sheet feeder" },
    { 8, "Tractor feed" },
    { 9, "Small format paper" },
    { 10, "Large format paper" },
    { 11, "Large capacity tray" },
    { 14, "Paper cassette" },
    { 15, "Form paper source" },
    { 256, "Custom paper source" },
};

// The result points into the static table and is never freed. An unknown id gives nullptr, which
// lets each caller pick its own fallback: Letter for a size, a numbered text for a name.
const StandardPaper* FindStandardPaper(WORD id)
{
    for (const auto& paper : kPapers)
        if (paper.id == id)
            return &paper;
    return nullptr;
}

// Every field that MergeDevModeFields can copy is flagged here except DM_YRESOLUTION (0x2000),
// which matches the zero dmYResolution that MakeDefaultDevMode leaves.
constexpr DWORD kDefaultFields = 0xDF1F;
// The floor for a filled device-mode buffer. MakeDefaultDevMode clears exactly this many bytes, so
// handing it anything shorter would overrun the buffer.
constexpr size_t kMinDevMode = 148;
// Drivers have been seen to write past the size they report; every buffer handed to one is
// at least this large.
constexpr size_t kDriverBuffer = 0x80000;

// The full length is the public part plus the driver's private bytes behind it, for example 148 +
// 100 = 248. The sum is made in size_t, so two large WORD values cannot wrap.
size_t DevModeBytes(const DEVMODEA* mode)
{
    return mode ? static_cast<size_t>(mode->dmSize) + mode->dmDriverExtra : 0;
}

// The source must be readable for the whole length it claims. A mode shorter than kMinDevMode is
// padded with zeros, so later code can reach the usual public fields without leaving the buffer; a
// null mode gives an empty one.
DevModeBuffer CopyDevMode(const DEVMODEA* mode)
{
    DevModeBuffer copy;
    if (!mode)
        return copy;
    const size_t bytes = DevModeBytes(mode);
    copy.assign(std::max(bytes, kMinDevMode), 0);
    std::memcpy(copy.data(), mode, bytes);
    return copy;
}

// Constructing a std::string from a null pointer is undefined, and strings in spooler records may
// be null, so null becomes an empty string here.
std::string Text(LPCSTR s)
{
    return s ? std::string(s) : std::string();
}

} // namespace

// --- Tables and device modes --------------------------------------------------------------------

void PaperSourceName(WORD bin, char buffer[24])
{
    for (const auto& b : kBins)
        if (b.id == bin) {
            std::snprintf(buffer, 24, "%s", b.name);
            return;
        }
    std::snprintf(buffer, 24, "Paper source #%hu", bin);
}

SIZE PaperSizeDimensions(WORD paper)
{
    const StandardPaper* p = FindStandardPaper(paper);
    return p ? SIZE { p->width, p->length } : SIZE { 2159, 2794 };
}

void PaperSizeName(WORD paper, char buffer[64], LONG width, LONG height)
{
    if (const StandardPaper* p = FindStandardPaper(paper)) {
        std::snprintf(buffer, 64, "%s", p->name);
        return;
    }
    // Sizes are in 0.1 mm, so adding 5 before dividing by 10 rounds to whole millimetres: 2159
    // becomes 216 and 2794 becomes 279.
    std::snprintf(buffer, 64, "Paper size #%hu (%d x %d mm)", paper,
        static_cast<int>((width + 5) / 10), static_cast<int>((height + 5) / 10));
}

SIZE DevModePaperDimensions(const DEVMODEA* mode)
{
    // The explicit size counts only when both flags are set; with just one of them the other
    // dimension would be meaningless, so the paper id is tried next.
    if (mode && (mode->dmFields & DM_PAPERWIDTH) && (mode->dmFields & DM_PAPERLENGTH))
        return SIZE { mode->dmPaperWidth, mode->dmPaperLength };
    if (mode && (mode->dmFields & DM_PAPERSIZE))
        return PaperSizeDimensions(static_cast<WORD>(mode->dmPaperSize));
    return SIZE { 2159, 2794 };
}

// The buffer must hold at least 148 bytes, and bytes beyond that are left as they were. A device
// name longer than 31 characters is cut to fit dmDeviceName with its terminator.
void MakeDefaultDevMode(LPCSTR device, DEVMODEA* m)
{
    std::memset(m, 0, kMinDevMode);
    if (device)
        std::snprintf(reinterpret_cast<char*>(m->dmDeviceName), CCHDEVICENAME, "%s", device);
    m->dmSpecVersion = 0x400;
    m->dmDriverVersion = 0;
    // dmSize and dmDriverExtra must describe the buffer truthfully, since DevModeBytes derives
    // copy lengths from them. With no driver part, the mode claims exactly 148 bytes.
    m->dmSize = static_cast<WORD>(kMinDevMode);
    m->dmDriverExtra = 0;
    m->dmFields = kDefaultFields;
    m->dmOrientation = DMORIENT_PORTRAIT;
    m->dmPaperSize = DMPAPER_LETTER;
    m->dmPaperLength = 2794;
    m->dmPaperWidth = 2159;
    m->dmScale = 100;
    m->dmCopies = 1;
    m->dmDefaultSource = 1;
    m->dmPrintQuality = DMRES_HIGH;
    m->dmColor = DMCOLOR_COLOR;
    m->dmDuplex = 1;
    m->dmYResolution = 0;
    m->dmTTOption = 1;
    m->dmCollate = 0;
}

// printerFields acts as a gate for the whole merge: 0, or the 0xFFFFFFFF left by a failed
// DC_FIELDS query, copies nothing. Otherwise the fields flagged in source replace those in target,
// while unflagged ones and the driver's private bytes keep target's values.
void MergeDevModeFields(DEVMODEA* target, const DEVMODEA* source, DWORD printerFields)
{
    if (!target || !source || printerFields == 0 || printerFields == 0xFFFFFFFFu)
        return;
    struct Field {
        DWORD bit;
        short DEVMODEA::*member;
    };
    // Each listed member is a short, which is what lets one pointer-to-member type serve them all.
    // A device-mode field of another type would need its own handling.
    static constexpr Field kFields[] = {
        { DM_ORIENTATION, &DEVMODEA::dmOrientation },
        { DM_PAPERSIZE, &DEVMODEA::dmPaperSize },
        { DM_PAPERLENGTH, &DEVMODEA::dmPaperLength },
        { DM_PAPERWIDTH, &DEVMODEA::dmPaperWidth },
        { DM_SCALE, &DEVMODEA::dmScale },
        { DM_COPIES, &DEVMODEA::dmCopies },
        { DM_DEFAULTSOURCE, &DEVMODEA::dmDefaultSource },
        { DM_PRINTQUALITY, &DEVMODEA::dmPrintQuality },
        { DM_COLOR, &DEVMODEA::dmColor },
        { DM_DUPLEX, &DEVMODEA::dmDuplex },
        { DM_YRESOLUTION, &DEVMODEA::dmYResolution },
        { DM_TTOPTION, &DEVMODEA::dmTTOption },
        { DM_COLLATE, &DEVMODEA::dmCollate },
    };
    // The flag travels with the value, so the driver will regard the copied field as set. If
    // source flags only DM_COPIES with 3 copies, target gets 3 copies and keeps its own
    // orientation and paper.
    for (const auto& f : kFields)
        if (source->dmFields & f.bit) {
            target->*f.member = source->*f.member;
            target->dmFields |= f.bit;
        }
}

// --- PrinterInfo --------------------------------------------------------------------------------

PrinterInfo::PrinterInfo(std::string printerName)
    : name(std::move(printerName))
{
}

// Needs an open printer handle for the first read; after a success it returns at once. A failure
// leaves detailsRead false, so a later call tries again.
BOOL PrinterInfo::LoadDetails(HANDLE printer)
{
    if (detailsRead)
        return TRUE;
    if (!printer)
        return FALSE;
    DWORD needed = 0;
    // The first call passes no buffer and only asks for the size. The record's strings and device
    // mode lie in the same block as the structure, so the size varies by printer.
    GuardedGetPrinter(printer, 2, nullptr, 0, &needed);
    if (needed == 0)
        return FALSE;
    std::vector<BYTE> buffer(needed);
    if (!GuardedGetPrinter(printer, 2, buffer.data(), needed, &needed))
        return FALSE;
    // The pointers in this record refer into buffer, which dies on return, so everything kept is
    // copied out.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    // A port or server already known is kept; Enumerate may have filled in the server from its own
    // record.
    if (port.empty())
        port = Text(info->pPortName);
    if (server.empty())
        server = Text(info->pServerName);
    // A null pointer leaves the field's earlier value in place instead of clearing it.
    auto take = [](std::string& field, LPCSTR value) {
        if (value)
            field = value;
    };
    take(share, info->pShareName);
    take(driver, info->pDriverName);
    take(comment, info->pComment);
    take(location, info->pLocation);
    take(printProcessor, info->pPrintProcessor);
    take(dataType, info->pDatatype);
    take(parameters, info->pParameters);
    attributes = info->Attributes;
    status = info->Status;
    averagePpm = info->AveragePPM;
    // A mode that claims zero bytes is ignored, which leaves ownDevMode empty, and BuildDevMode
    // then starts from the built-in defaults.
    if (info->pDevMode && DevModeBytes(info->pDevMode) != 0)
        ownDevMode = CopyDevMode(info->pDevMode);
    detailsRead = true;
    return TRUE;
}

void PrinterInfo::ReadGeneral()
{
    // Set before the driver is asked, so a driver that fails is not queried again on every later
    // call. The other three readers do the same.
    generalRead = true;
    const char* port0 = port.c_str();
    // A failed query answers -1, which the cast turns into 0xFFFFFFFF. Both generalAvailable and
    // MergeDevModeFields test for that value.
    fields = static_cast<DWORD>(
        GuardedDeviceCapabilities(name.c_str(), port0, DC_FIELDS, nullptr, nullptr));
    const int size = GuardedDeviceCapabilities(name.c_str(), port0, DC_SIZE, nullptr, nullptr);
    // A failed query or an answer below 148 is raised to 148, so devModeSize can go straight into
    // the buffer size that BuildDevMode works out.
    devModeSize = size == -1 || size < 148 ? 148 : size;
    auto orZero = [](int v) { return v == -1 ? 0 : v; };
    driverExtra
        = orZero(GuardedDeviceCapabilities(name.c_str(), port0, DC_EXTRA, nullptr, nullptr));
    maxCopies = orZero(GuardedDeviceCapabilities(name.c_str(), port0, DC_COPIES, nullptr, nullptr));
    orientation
        = orZero(GuardedDeviceCapabilities(name.c_str(), port0, DC_ORIENTATION, nullptr, nullptr));
    for (WORD which : { WORD(DC_MINEXTENT), WORD(DC_MAXEXTENT) }) {
        // The -1 values show whether the call wrote to the point. If it did not, the extent comes
        // from the packed return value, width in the low word and length in the high word:
        // 0x0AEA086F is 2159 x 2794.
        POINT pt { -1, -1 };
        const int r = GuardedDeviceCapabilities(
            name.c_str(), port0, which, reinterpret_cast<LPSTR>(&pt), nullptr);
        SIZE extent {};
        if (r != -1) {
            extent = SIZE { LOWORD(r), HIWORD(r) };
            if (pt.x != -1) {
                extent.cx = pt.x;
                extent.cy = pt.y == -1 ? HIWORD(pt.x) : pt.y;
            }
        }
        if (which == DC_MINEXTENT) {
            minExtent = extent;
        } else {
            // A maximum of zero, as after a failed query, would rule out every paper, so that axis
            // becomes 0x7F00 (32512, about 3.25 m), which still fits a device mode's short. A
            // minimum of zero needs no such care.
            if (extent.cx == 0)
                extent.cx = 0x7F00;
            if (extent.cy == 0)
                extent.cy = 0x7F00;
            maxExtent = extent;
        }
    }
    generalAvailable = fields != 0 && fields != 0xFFFFFFFFu;
}

void PrinterInfo::ReadBins()
{
    binsRead = true;
    const char* port0 = port.c_str();
    const int count = GuardedDeviceCapabilities(name.c_str(), port0, DC_BINS, nullptr, nullptr);
    const int named = GuardedDeviceCapabilities(name.c_str(), port0, DC_BINNAMES, nullptr, nullptr);
    // Drivers may report different counts for ids and names. Both buffers are sized for the larger
    // one, so neither call has less room than its own count asked for.
    const int slots = std::max({ count, named, 0 });
    // Without ids the lists stay empty, and BuildDevMode takes an empty list to mean that there is
    // nothing to check a bin against.
    if (count <= 0)
        return;
    std::vector<WORD> ids(slots);
    if (GuardedDeviceCapabilities(
            name.c_str(), port0, DC_BINS, reinterpret_cast<LPSTR>(ids.data()), nullptr)
        <= 0)
        return;
    std::vector<char> names(static_cast<size_t>(slots) * 24, 0);
    int gotNames
        = GuardedDeviceCapabilities(name.c_str(), port0, DC_BINNAMES, names.data(), nullptr);
    gotNames = std::max(0, gotNames);
    // Both lists grow together, so binNames[i] belongs to binIds[i].
    for (int i = 0; i < count; ++i) {
        binIds.push_back(ids[i]);
        char text[24];
        // A driver's name may fill all 24 characters without a terminator. The precision stops the
        // read after 23, so it cannot run on into the next name.
        if (i < gotNames)
            std::snprintf(text, sizeof text, "%.23s", &names[static_cast<size_t>(i) * 24]);
        else
            PaperSourceName(ids[i], text);
        binNames.emplace_back(text);
    }
}

void PrinterInfo::ReadPapers()
{
    papersRead = true;
    const char* port0 = port.c_str();
    const int count = GuardedDeviceCapabilities(name.c_str(), port0, DC_PAPERS, nullptr, nullptr);
    const int named
        = GuardedDeviceCapabilities(name.c_str(), port0, DC_PAPERNAMES, nullptr, nullptr);
    const int sized
        = GuardedDeviceCapabilities(name.c_str(), port0, DC_PAPERSIZE, nullptr, nullptr);
    // Ids, names and sizes are counted separately, and the largest count sizes all three buffers,
    // so indexing any of them below count stays in range.
    const int slots = std::max({ count, named, sized, 0 });
    if (count <= 0)
        return;
    std::vector<WORD> ids(slots);
    if (GuardedDeviceCapabilities(
            name.c_str(), port0, DC_PAPERS, reinterpret_cast<LPSTR>(ids.data()), nullptr)
        <= 0)
        return;
    std::vector<POINT> sizes(slots);
    const int gotSizes = std::max(0,
        GuardedDeviceCapabilities(
            name.c_str(), port0, DC_PAPERSIZE, reinterpret_cast<LPSTR>(sizes.data()), nullptr));
    std::vector<char> names(static_cast<size_t>(slots) * 64, 0);
    const int gotNames = std::max(
        0, GuardedDeviceCapabilities(name.c_str(), port0, DC_PAPERNAMES, names.data(), nullptr));
    for (int i = 0; i < count; ++i) {
        paperIds.push_back(ids[i]);
        POINT size = sizes[i];
        // A paper for which the driver gave no size takes the standard one: id 9 becomes 2100 x
        // 2970, and an unknown id becomes Letter. This comes before the name, because
        // PaperSizeName may print the size.
        if (i >= gotSizes) {
            const SIZE standard = PaperSizeDimensions(ids[i]);
            size = POINT { standard.cx, standard.cy };
        }
        paperSizes.push_back(size);
        char text[64];
        // The driver's names are 64-character slots, possibly unterminated, so at most 63
        // characters are read from each.
        if (i < gotNames)
            std::snprintf(text, sizeof text, "%.63s", &names[static_cast<size_t>(i) * 64]);
        else
            PaperSizeName(ids[i], text, size.x, size.y);
        paperNames.emplace_back(text);
    }
}

void PrinterInfo::ReadResolutions()
{
    resolutionsRead = true;
    const int count = GuardedDeviceCapabilities(
        name.c_str(), port.c_str(), DC_ENUMRESOLUTIONS, nullptr, nullptr);
    if (count <= 0)
        return;
    // Each resolution is two LONGs, horizontal then vertical, hence twice the count.
    std::vector<LONG> pairs(static_cast<size_t>(count) * 2);
    const int got = GuardedDeviceCapabilities(name.c_str(), port.c_str(), DC_ENUMRESOLUTIONS,
        reinterpret_cast<LPSTR>(pairs.data()), nullptr);
    // The second answer can differ from the first. The smaller bounds the loop, and a failure of
    // -1 means no turns at all.
    for (int i = 0; i < std::min(count, got); ++i)
        resolutions.push_back(POINT { pairs[2 * i], pairs[2 * i + 1] });
}

// Cheap to call repeatedly, since each group has its own flag and is read at most once per object.
// The first call can be slow because it runs driver code.
void PrinterInfo::LoadCapabilities()
{
    if (!generalRead)
        ReadGeneral();
    if (!binsRead)
        ReadBins();
    if (!papersRead)
        ReadPapers();
    if (!resolutionsRead)
        ReadResolutions();
}

// TRUE means the printer lists the paper. For DMPAPER_USER that is so even though size is left
// untouched, so callers must put a sensible value in size beforehand.
BOOL PrinterInfo::GetPaperDimensions(WORD paper, SIZE* size)
{
    LoadCapabilities();
    for (size_t i = 0; i < paperIds.size(); ++i)
        if (paperIds[i] == paper) {
            if (paper != DMPAPER_USER && size)
                *size = SIZE { paperSizes[i].x, paperSizes[i].y };
            return TRUE;
        }
    return FALSE;
}

// The work runs in stages: decide whether input belongs to this printer, size the buffers, prepare
// a starting mode, let the driver validate or prompt, then bring paper and bin into line with the
// capability lists. With advanced set, prompt is not consulted.
DevModeBuffer PrinterInfo::BuildDevMode(
    HWND owner, const DEVMODEA* input, BOOL prompt, BOOL advanced)
{
    LoadCapabilities();
    // dmDeviceName holds 32 characters, so a longer printer name can never be confirmed in full.
    // Such a printer counts as a different one, and its input goes through the field merge.
    const bool forThis = input
        && std::strncmp(
               reinterpret_cast<const char*>(input->dmDeviceName), name.c_str(), CCHDEVICENAME)
            == 0
        && name.size() < CCHDEVICENAME;
    HANDLE printer = nullptr;
    if (!GuardedOpenPrinter(const_cast<LPSTR>(name.c_str()), &printer, nullptr))
        return {};
    // With a mode of 0 the driver only reports how many bytes its device mode takes; a negative
    // answer is a failure.
    const LONG driverSize = GuardedDocumentProperties(
        nullptr, printer, const_cast<LPSTR>(name.c_str()), nullptr, nullptr, 0);
    if (driverSize < 0) {
        GuardedClosePrinter(printer);
        return {};
    }
    // The result is not checked because the details only improve the starting point. If they
    // cannot be read, ownDevMode stays empty and the defaults serve.
    if (!detailsRead)
        LoadDetails(printer);
    // The size covers each source copied in below as well as what the driver reports. in and out
    // share it, which is what makes the whole-buffer copy between them valid.
    size_t bytes = std::max({ DevModeBytes(input), static_cast<size_t>(driverSize),
        static_cast<size_t>(devModeSize + driverExtra), ownDevMode.size(), kMinDevMode,
        kDriverBuffer });
    DevModeBuffer out(bytes, 0);
    DevModeBuffer in;
    // Prefers the printer's own mode, private driver bytes included, and falls back to the
    // built-in default. Both fit, because bytes is at least ownDevMode.size() and kMinDevMode.
    auto startingMode = [&](BYTE* buffer) {
        if (!ownDevMode.empty())
            std::memcpy(buffer, ownDevMode.data(), DevModeBytes(AsDevMode(ownDevMode)));
        else
            MakeDefaultDevMode(name.c_str(), reinterpret_cast<DEVMODEA*>(buffer));
    };
    if (input) {
        in.assign(bytes, 0);
        // Private driver bytes mean something only to the driver that wrote them. A mode of this
        // printer is therefore copied whole, while one from another printer passes on just its
        // public fields over this printer's own mode.
        if (forThis) {
            std::memcpy(in.data(), input, DevModeBytes(input));
        } else {
            startingMode(in.data());
            MergeDevModeFields(AsDevMode(in), input, fields);
            // The name is not among the merged fields, so it is written separately to make the
            // mode name the printer it is about to be sent to.
            std::snprintf(reinterpret_cast<char*>(AsDevMode(in)->dmDeviceName), CCHDEVICENAME, "%s",
                name.c_str());
        }
        std::memcpy(out.data(), in.data(), bytes);
    } else {
        startingMode(out.data());
        // The advanced call gets the starting mode as input too. In the ordinary call in stays
        // empty, DM_IN_BUFFER is left off, and the driver begins from its own settings.
        if (advanced)
            in = out;
    }
    bool ok;
    if (advanced) {
        const LONG r = GuardedAdvancedDocumentProperties(owner, printer,
            const_cast<LPSTR>(name.c_str()), AsDevMode(out), in.empty() ? nullptr : AsDevMode(in));
        // Zero, -1 and 2 (IDCANCEL) all count as no result, so cancelling the dialog looks the
        // same to the caller as a driver failure.
        ok = r != 0 && r != -1 && r != 2;
    } else {
        DWORD mode = DM_OUT_BUFFER;
        if (!in.empty())
            mode |= DM_IN_BUFFER;
        if (prompt)
            mode |= DM_IN_PROMPT;
        // Only 1 (IDOK) is success; a cancelled dialog and negative error codes both fail. The
        // owner window matters only when a dialog is shown.
        ok = GuardedDocumentProperties(prompt ? owner : nullptr, printer,
                 const_cast<LPSTR>(name.c_str()), AsDevMode(out),
                 in.empty() ? nullptr : AsDevMode(in), mode)
            == 1;
    }
    if (ok) {
        DEVMODEA* m = AsDevMode(out);
        // The driver may describe the paper by size alone. An exact match in the printer's list
        // supplies the id, and the first match wins when several papers share a size.
        if (!(m->dmFields & DM_PAPERSIZE) && (m->dmFields & DM_PAPERLENGTH)
            && (m->dmFields & DM_PAPERWIDTH))
            for (size_t i = 0; i < paperIds.size(); ++i)
                if (paperSizes[i].x == m->dmPaperWidth && paperSizes[i].y == m->dmPaperLength) {
                    m->dmPaperSize = static_cast<short>(paperIds[i]);
                    m->dmFields |= DM_PAPERSIZE;
                    break;
                }
        // A paper id the printer does not list is replaced by its first paper. This must come
        // before the size lookup, so that width and length are those of the paper finally chosen.
        if (!paperIds.empty()
            && std::find(paperIds.begin(), paperIds.end(), static_cast<WORD>(m->dmPaperSize))
                == paperIds.end())
            m->dmPaperSize = static_cast<short>(paperIds.front());
        // Starts from the mode's own size, because GetPaperDimensions leaves it alone for a
        // user-defined paper and the custom dimensions then survive.
        SIZE size { m->dmPaperWidth, m->dmPaperLength };
        if (GetPaperDimensions(static_cast<WORD>(m->dmPaperSize), &size)) {
            m->dmPaperWidth = static_cast<short>(size.cx);
            m->dmPaperLength = static_cast<short>(size.cy);
            m->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        }
        if (!binIds.empty()
            && std::find(binIds.begin(), binIds.end(), static_cast<WORD>(m->dmDefaultSource))
                == binIds.end())
            m->dmDefaultSource = static_cast<short>(binIds.front());
    }
    // Closed before the result is tested, so success and failure both release the handle.
    GuardedClosePrinter(printer);
    if (!ok)
        return {};
    // Keep what the mode says it is, not the driver-sized buffer.
    out.resize(std::max(DevModeBytes(AsDevMode(out)), kMinDevMode));
    return out;
}

// Only "Network" comes from the enumeration; the other words depend on attributes, which stays 0
// until LoadDetails succeeds. A shared network printer gives "Network; Shared".
void PrinterInfo::AttributesText(CString& out) const
{
    std::vector<const char*> words;
    auto add = [&](const char* word) {
        if (std::find_if(words.begin(), words.end(),
                [&](const char* w) { return std::strcmp(w, word) == 0; })
            == words.end())
            words.push_back(word);
    };
    if (enumAttributes & PRINTER_ATTRIBUTE_NETWORK)
        add("Network");
    if (attributes & PRINTER_ATTRIBUTE_SHARED)
        add("Shared");
    if (attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE)
        add("Work Offline");
    if (attributes & PRINTER_ATTRIBUTE_PUBLISHED)
        add("Published");
    std::string text;
    for (const char* w : words) {
        if (!text.empty())
            text += "; ";
        text += w;
    }
    out = text.c_str();
}

// --- PrinterList --------------------------------------------------------------------------------

void PrinterList::Clear()
{
    m_printers.clear();
    m_default.clear();
}

// Clearing destroys the PrinterInfo objects, so pointers obtained from Find before this call must
// not be used afterwards. Capabilities read earlier go with them.
BOOL PrinterList::Enumerate()
{
    Clear();
    DWORD needed = 0;
    DWORD count = 0;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    BOOL result = EnumPrintersA(flags, nullptr, 4, nullptr, 0, &needed, &count);
    // No bytes needed means there is nothing to list. The first call's result is returned, so an
    // empty system can still report success.
    if (needed == 0)
        return result;
    std::vector<BYTE> buffer(needed);
    result = EnumPrintersA(flags, nullptr, 4, buffer.data(), needed, &needed, &count);
    if (!result)
        return result;
    const auto* infos = reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if ((infos[i].Attributes & PRINTER_ATTRIBUTE_HIDDEN) || !infos[i].pPrinterName)
            continue;
        auto info = std::make_unique<PrinterInfo>(infos[i].pPrinterName);
        info->enumAttributes = infos[i].Attributes;
        info->server = Text(infos[i].pServerName);
        // std::move by itself moves nothing; the pointer is handed over inside the assignment,
        // after info->name has served as the key. A repeated name replaces the earlier entry.
        m_printers[info->name] = std::move(info);
    }
    // The system's default printer, when the list has it.
    char name[256];
    DWORD size = sizeof name;
    if (GetDefaultPrinterA(name, &size)) {
        std::string device(name);
        // Anything from a comma on is dropped, so "Office,winspool" becomes "Office". A name
        // without a comma is kept whole, because substr accepts npos as a length.
        device = device.substr(0, device.find(','));
        // m_default is either empty or the name of a printer in the list; a hidden default printer
        // therefore counts as none.
        if (m_printers.count(device))
            m_default = device;
    }
    return result;
}

// The match is exact, including case. The list keeps ownership of the result, which lasts until
// Clear or the next Enumerate.
PrinterInfo* PrinterList::Find(LPCSTR name) const
{
    if (!name || !*name)
        return nullptr;
    auto it = m_printers.find(name);
    return it == m_printers.end() ? nullptr : it->second.get();
}

// The map sorts by byte value, which puts "Zoo" before "alpha". This scan ignores case and picks
// "alpha"; an empty list gives an empty string.
std::string PrinterList::FirstName() const
{
    std::string first;
    for (const auto& [name, info] : m_printers)
        if (first.empty() || strcasecmp(name.c_str(), first.c_str()) < 0)
            first = name;
    return first;
}

std::vector<std::string> PrinterList::Names() const
{
    std::vector<std::string> names;
    names.reserve(m_printers.size());
    for (const auto& entry : m_printers)
        names.push_back(entry.first);
    return names;
}

// --- PrinterSettings ----------------------------------------------------------------------------

CString PrinterSettings::SectionName(LPCSTR suffix)
{
    CString section("PrinterSettings");
    if (suffix && *suffix) {
        section += "_";
        section += suffix;
    }
    return section;
}

void PrinterSettings::Clear()
{
    m_flags = 0;
    m_deviceName.Empty();
    m_devMode.clear();
}

// The stages are not undone on failure: flags and device name may already have changed when E_FAIL
// is returned, while m_devMode keeps its earlier content until a block passes every check.
HRESULT PrinterSettings::Load(LPCSTR suffix)
{
    const CString section = SectionName(suffix);
    m_flags = ReadSettingDword(section, "Flags", m_flags);
    // m_deviceName also receives the result, so its present value is passed in as a separate copy.
    const CString currentName = m_deviceName;
    ReadSettingString(section, "DeviceName", currentName, m_deviceName);
    BYTE* data = nullptr;
    const DWORD size = ReadSettingBinary(section, "DevMode", &data);
    // Takes over the array at once, so each return below frees it.
    std::unique_ptr<BYTE[]> owned(data);
    // The first 40 bytes of a device mode reach through dmSize and dmDriverExtra. With fewer, the
    // length the block claims could not be read.
    if (!data || size < 40)
        return E_FAIL;
    DEVMODEA header {};
    std::memcpy(&header, data, std::min<size_t>(size, sizeof header));
    const size_t claimed = DevModeBytes(&header);
    // A block shorter than the mode it claims to hold was cut off: taking it would hand the
    // driver a mode whose tail is made up.
    if (claimed > size || header.dmSize < offsetof(DEVMODEA, dmOrientation))
        return E_FAIL;
    DevModeBuffer mode(std::max(kMinDevMode, claimed), 0);
    // Defaults go in first and the stored bytes over them, so a block with a short dmSize still
    // has reasonable values in the fields it lacks.
    MakeDefaultDevMode(m_deviceName, AsDevMode(mode));
    std::memcpy(mode.data(), data, std::min<size_t>(size, claimed));
    m_devMode = std::move(mode);
    return S_OK;
}

void PrinterSettings::Save(LPCSTR suffix) const
{
    const CString section = SectionName(suffix);
    WriteSettingDword(section, "Flags", m_flags);
    WriteSettingString(section, "DeviceName", m_deviceName);
    // Only the bytes the mode claims are written, never more than the buffer holds. Without a
    // device mode the "DevMode" value is not written at all.
    if (const DEVMODEA* mode = AsDevMode(m_devMode))
        WriteSettingBinary(section, "DevMode", mode,
            static_cast<DWORD>(std::min(DevModeBytes(mode), m_devMode.size())));
}

// Brings stored settings into line with the printers now installed. A missing mode, an unknown
// printer or the follow-default flag leads to the default printer; otherwise the driver rebuilds
// the mode. If the driver refuses, the settings stay as they were.
BOOL PrinterSettings::Resolve(PrinterList* list)
{
    if (!list)
        return FALSE;
    PrinterInfo* printer = list->Find(m_deviceName);
    if (m_devMode.empty() || !printer || (m_flags & PRINTER_SETTINGS_FOLLOW_DEFAULT))
        return UseDefaultPrinter(list);
    DevModeBuffer built = printer->BuildDevMode(nullptr, AsDevMode(m_devMode), FALSE, FALSE);
    if (built.empty())
        return FALSE;
    m_devMode = std::move(built);
    m_flags |= PRINTER_SETTINGS_CHECKED;
    return TRUE;
}

BOOL PrinterSettings::UseDefaultPrinter(PrinterList* list)
{
    if (!list)
        return FALSE;
    // With no usable system default, the first printer by name is taken.
    const std::string name = list->DefaultName().empty() ? list->FirstName() : list->DefaultName();
    if (name.empty())
        return FALSE;
    const BOOL ok = SelectPrinter(list, name.c_str());
    // Must follow SelectPrinter, which clears this flag. It is set only for the real default, so
    // settings that landed on the first printer do not claim to follow it.
    if (ok && name == list->DefaultName())
        m_flags |= PRINTER_SETTINGS_FOLLOW_DEFAULT;
    return ok;
}

// The current mode is the input, so choices such as orientation and copies carry over to the new
// printer. Name and mode change together, only after the driver has accepted.
BOOL PrinterSettings::SelectPrinter(PrinterList* list, LPCSTR name)
{
    if (!list || !name)
        return FALSE;
    PrinterInfo* printer = list->Find(name);
    if (!printer)
        return FALSE;
    DevModeBuffer built = printer->BuildDevMode(nullptr, AsDevMode(m_devMode), FALSE, FALSE);
    if (built.empty()) {
        // With no earlier mode to keep, a default one is set up under the requested name, so the
        // caller has something to work with even though the answer is FALSE.
        if (m_devMode.empty())
            ResetToDefault(name);
        return FALSE;
    }
    m_devMode = std::move(built);
    m_deviceName = name;
    m_flags &= ~PRINTER_SETTINGS_FOLLOW_DEFAULT;
    m_flags |= PRINTER_SETTINGS_CHECKED;
    return TRUE;
}

// A cancelled dialog and a driver failure both return FALSE and leave the settings unchanged. The
// follow-default flag is not touched.
BOOL PrinterSettings::ShowProperties(HWND owner, PrinterList* list, BOOL advanced)
{
    PrinterInfo* printer = list ? list->Find(m_deviceName) : nullptr;
    if (!printer)
        return FALSE;
    DevModeBuffer built = printer->BuildDevMode(owner, AsDevMode(m_devMode), TRUE, advanced);
    if (built.empty())
        return FALSE;
    m_devMode = std::move(built);
    m_flags |= PRINTER_SETTINGS_CHECKED;
    return TRUE;
}

void PrinterSettings::ResetToDefault(LPCSTR device)
{
    // Copied before Clear, because device may point into m_deviceName, which Clear empties.
    const CString name(device ? device : "");
    Clear();
    m_devMode.assign(kMinDevMode, 0);
    MakeDefaultDevMode(name, AsDevMode(m_devMode));
    m_deviceName = name;
}

// Needs an existing device mode and accepts only the two standard orientations; anything else
// changes nothing.
BOOL PrinterSettings::SetOrientation(short orientation)
{
    DEVMODEA* m = AsDevMode(m_devMode);
    if (!m || (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE))
        return FALSE;
    m->dmOrientation = orientation;
    return TRUE;
}

// The id is stored even if the printer is unknown or does not list the paper; width and length
// change only when it does. The lookup may trigger the first capability read from the driver.
BOOL PrinterSettings::SetPaperSize(short paper, PrinterList* list)
{
    DEVMODEA* m = AsDevMode(m_devMode);
    if (!m)
        return FALSE;
    m->dmPaperSize = paper;
    m->dmFields |= DM_PAPERSIZE;
    PrinterInfo* printer = list ? list->Find(m_deviceName) : nullptr;
    SIZE size { m->dmPaperWidth, m->dmPaperLength };
    if (printer && printer->GetPaperDimensions(static_cast<WORD>(paper), &size)) {
        m->dmPaperWidth = static_cast<short>(size.cx);
        m->dmPaperLength = static_cast<short>(size.cy);
        m->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
    return TRUE;
}

// The values go straight into the mode without asking the driver. It returns FALSE when there is
// no mode to change.
BOOL PrinterSettings::SetResolution(short x, short y)
{
    DEVMODEA* m = AsDevMode(m_devMode);
    if (!m)
        return FALSE;
    m->dmPrintQuality = x;
    m->dmYResolution = y;
    return TRUE;
}

BOOL PrinterSettings::SetPaperSource(short bin)
{
    DEVMODEA* m = AsDevMode(m_devMode);
    if (!m)
        return FALSE;
    m->dmDefaultSource = bin;
    return TRUE;
}

// Uses the size held in the mode, then the printer's size for its paper id, then Letter. It may
// read capabilities through the list although the settings themselves stay const.
BOOL PrinterSettings::GetPageInfo(
    PageInfo* out, PrinterList* list, BOOL withInformationContext) const
{
    const DEVMODEA* m = AsDevMode(m_devMode);
    if (!m || !out)
        return FALSE;
    LONG w = m->dmPaperWidth;
    LONG h = m->dmPaperLength;
    if (w == 0 || h == 0) {
        SIZE size { 2159, 2794 };
        PrinterInfo* printer = list ? list->Find(m_deviceName) : nullptr;
        // The lookup also succeeds for a user-defined paper but leaves size alone, so the Letter
        // values set beforehand are what remains in that case.
        if (!printer || !printer->GetPaperDimensions(static_cast<WORD>(m->dmPaperSize), &size))
            size = SIZE { 2159, 2794 };
        w = size.cx;
        h = size.cy;
    }
    // An inch is 254 units of 0.1 mm and 1440 twips. Letter shows the conversion: 2159 becomes
    // 12240 and 2794 becomes 15840. MulDiv uses a 64-bit product, so large papers do not overflow.
    out->width = MulDiv(w, 1440, 254);
    out->height = MulDiv(h, 1440, 254);
    out->landscape = m->dmOrientation == DMORIENT_LANDSCAPE;
    out->hdc = withInformationContext ? CreatePrinterDC(m_deviceName, m, TRUE) : nullptr;
    return TRUE;
}
