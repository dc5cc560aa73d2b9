// platform/imaging/kit_twain.cpp
//
// The kit's TWAIN operations over SANE. The connection (sane_init) opens on the first call
// that needs a device and stays until KitTwainClose, so that enumeration, choosing and
// acquiring see the same device list. Pixels are read whole into memory and turned into a
// kit bitmap only when the frame is complete, so a failed or cancelled scan leaves the
// caller's bitmap untouched.
#include "platform/imaging/kit_twain.h"
#include "platform/imaging/internal/sane_imports.h"

#include "platform/win32/user/user.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The state shared by all calls. lock guards the other members; functions that take a TwainState
// reference expect the caller to hold it.
struct TwainState {
    std::mutex lock;
    bool open = false;
    std::string current; // the chosen device, empty: the first
    KitTwainProperties properties {};
    bool propertiesSet = false;
    // What the device of the last acquisition made of the applied values.
    DWORD declined = 0;
    KitTwainProperties used {};
};

// The one state is built at the first call, and the language makes that construction happen once
// even when threads race for it.
TwainState& State()
{
    static TwainState state;
    return state;
}

// Several device conditions fold into one kit code: a jam, an empty feeder, an open cover and an
// I/O error all become KIT_TWAIN_ERROR_SOURCE. Callers that must tell an empty feeder apart have
// to look at the SANE status first.
int CodeOf(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_GOOD:
        return KIT_TWAIN_SUCCESS;
    case SANE_STATUS_CANCELLED:
        return KIT_TWAIN_CANCELLED;
    case SANE_STATUS_NO_MEM:
        return KIT_TWAIN_ERROR_NO_MEMORY;
    case SANE_STATUS_DEVICE_BUSY:
        return KIT_TWAIN_ERROR_BUSY;
    case SANE_STATUS_INVAL:
        return KIT_TWAIN_ERROR_RANGE;
    case SANE_STATUS_UNSUPPORTED:
        return KIT_TWAIN_ERROR_CAPABILITY;
    case SANE_STATUS_JAMMED:
    case SANE_STATUS_NO_DOCS:
    case SANE_STATUS_COVER_OPEN:
    case SANE_STATUS_IO_ERROR:
        return KIT_TWAIN_ERROR_SOURCE;
    case SANE_STATUS_ACCESS_DENIED:
        return KIT_TWAIN_ERROR_DESTINATION;
    default:
        return KIT_TWAIN_ERROR_FAILURE;
    }
}

// No texts, and every value left to the source.
void SetDefaults(KitTwainProperties& p)
{
    // Zero clears the texts, and an empty SourceName means none was given. The numbers then need
    // another mark, because 0 is a real value for some, such as the line art pixel type or a
    // position: -1 for most, and 2000 for brightness and contrast, where -1 would be a valid
    // level.
    std::memset(&p, 0, sizeof p);
    for (int* value : { &p.PixelType, &p.Bits, &p.Resolution, &p.XPos, &p.YPos, &p.Width, &p.Height,
             &p.Orientation })
        *value = -1;
    p.Brightness = p.Contrast = 2000;
}

// Under the state's lock.
int OpenManager(TwainState& state)
{
    if (state.open)
        return KIT_TWAIN_SUCCESS;
    SANE_Int version = 0;
    // The library is checked first, so sane_init is not called when it is not available. A failure
    // leaves open false, and the next call tries again.
    if (!glimmora::imaging::SaneLibrary().Available()
        || sane_init(&version, nullptr) != SANE_STATUS_GOOD)
        return KIT_TWAIN_ERROR_NO_MANAGER;
    state.open = true;
    return KIT_TWAIN_SUCCESS;
}

int ListDevices(TwainState& state, std::vector<std::string>& names)
{
    names.clear();
    const int opened = OpenManager(state);
    if (opened != KIT_TWAIN_SUCCESS)
        return opened;
    const SANE_Device** devices = nullptr;
    // SANE_TRUE limits the list to devices attached to this machine. SANE owns the list and may
    // replace it at a later call, so the names are copied out.
    const SANE_Status status = sane_get_devices(&devices, SANE_TRUE);
    if (status != SANE_STATUS_GOOD)
        return CodeOf(status);
    // The array ends with a null pointer and carries no count.
    for (size_t i = 0; devices && devices[i]; ++i)
        if (devices[i]->name)
            names.emplace_back(devices[i]->name);
    return KIT_TWAIN_SUCCESS;
}

// The device an acquisition uses: the applied source name, else the chosen one, else the
// first; a named device that is not there is an error rather than a silent other scanner.
int ResolveDevice(TwainState& state, std::string& device)
{
    std::vector<std::string> names;
    const int listed = ListDevices(state, names);
    if (listed != KIT_TWAIN_SUCCESS)
        return listed;
    // The applied name wins over the one picked in the chooser, and both are checked against a
    // list asked for anew at each acquisition.
    std::string wanted = state.propertiesSet ? state.properties.SourceName : "";
    if (wanted.empty())
        wanted = state.current;
    if (wanted.empty()) {
        if (names.empty())
            return KIT_TWAIN_ERROR_NO_SOURCE;
        device = names.front();
        return KIT_TWAIN_SUCCESS;
    }
    if (std::find(names.begin(), names.end(), wanted) == names.end())
        return KIT_TWAIN_ERROR_NO_SOURCE;
    device = wanted;
    return KIT_TWAIN_SUCCESS;
}

// --- Options ---------------------------------------------------------------------------------

class Device {
public:
    // Runs on every way out of an acquisition, so early returns need no cleanup of their own. The
    // cancel ends a scan that may still be under way before the handle is closed.
    ~Device()
    {
        if (m_handle) {
            sane_cancel(m_handle);
            sane_close(m_handle);
        }
    }
    SANE_Status Open(const std::string& name) { return sane_open(name.c_str(), &m_handle); }
    SANE_Handle Handle() const { return m_handle; }

    // The option's index and descriptor, or 0 when the device has no settable option of name.
    SANE_Int Find(const char* name, const SANE_Option_Descriptor** descriptor) const
    {
        // Option 0 holds the number of options in SANE, so the search starts at 1 and 0 is free to
        // mean not found. A null descriptor marks the end. Setting one option can switch others on
        // or off, so callers look an option up at each use and do not keep its index.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, i);
            if (!d)
                return 0;
            if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)
                && SANE_OPTION_IS_SETTABLE(d->cap)) {
                *descriptor = d;
                return i;
            }
        }
    }

    // The option's number (fixed or integer), or false when the device has no such option.
    bool GetNumber(const char* name, double* value) const
    {
        const SANE_Option_Descriptor* d = nullptr;
        const SANE_Int index = Find(name, &d);
        // The size must be one word because the value is read into a single SANE_Word; an option
        // holding an array would write past it.
        if (!index || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)
            || d->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
            return false;
        SANE_Word word = 0;
        if (sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, &word, nullptr)
            != SANE_STATUS_GOOD)
            return false;
        *value = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : word;
        return true;
    }

    // A number in the option's own type (fixed or integer), clamped into its range. True
    // when the device now holds the value asked for, within the option's own step.
    bool SetNumber(const char* name, double value)
    {
        // Clamps into the range, or goes to the nearest list entry, sets the option and reads it
        // back. A value that had to be moved is still set, but the result tells the caller that it
        // was not taken as asked.
        const SANE_Option_Descriptor* d = nullptr;
        const SANE_Int index = Find(name, &d);
        if (!index || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
            return false;
        // A fixed-point option counts in 65536ths: 1.5 is stored as 98304. Mixing up the two types
        // would put values off by that factor.
        const bool fixed = d->type == SANE_TYPE_FIXED;
        // Kept from before the clamp, so that asking 1200 dpi of a device that ends at 600 sets
        // 600 and yields false.
        const double wanted = value;
        double step = 0;
        // constraint is a union, so only the member that constraint_type names may be read.
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            const SANE_Range* r = d->constraint.range;
            const double low = fixed ? SANE_UNFIX(r->min) : r->min;
            const double high = fixed ? SANE_UNFIX(r->max) : r->max;
            // A quantum of 0 means that the range has no steps.
            step = fixed ? SANE_UNFIX(r->quant) : r->quant;
            value = std::clamp(value, low, high);
        }
        SANE_Word word = fixed ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            // The nearest word of the list.
            const SANE_Word* list = d->constraint.word_list;
            SANE_Word best = word;
            double distance = -1;
            // Entry 0 is the length of the list. With 75, 150 and 300 offered and 200 asked, the
            // distances are 125, 50 and 100, so 150 is set; on a tie the earlier entry stays.
            for (SANE_Int i = 1; i <= list[0]; ++i) {
                const double v = fixed ? SANE_UNFIX(list[i]) : list[i];
                if (distance < 0 || std::fabs(v - value) < distance) {
                    distance = std::fabs(v - value);
                    best = list[i];
                }
            }
            word = best;
        }
        SANE_Int info = 0;
        sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, &word, &info);
        double now = 0;
        // The value read back decides, not the status of the set call. The tolerance is the
        // range's step, but at least 0.01 for fixed-point numbers, which cannot hold every
        // decimal, and 0.5 for integers.
        return GetNumber(name, &now)
            && std::fabs(now - wanted) <= std::max(step, fixed ? 0.01 : 0.5);
    }

    // The first of the wanted texts that the option's list offers (without case).
    bool SetChoice(const char* name, std::initializer_list<const char*> wanted)
    {
        const SANE_Option_Descriptor* d = nullptr;
        const SANE_Int index = Find(name, &d);
        if (!index || d->type != SANE_TYPE_STRING
            || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
            return false;
        // The caller's order ranks the texts: the first wanted one that is offered wins, wherever
        // it stands in the device's list.
        for (const char* w : wanted)
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
                if (strcasecmp(*s, w) == 0) {
                    // The device gets its own spelling from the list, not the caller's, in a
                    // zeroed buffer at least as long as the option's declared size.
                    std::vector<char> value(static_cast<size_t>(d->size) + 1, 0);
                    std::strncpy(value.data(), *s, static_cast<size_t>(d->size));
                    SANE_Int info = 0;
                    return sane_control_option(
                               m_handle, index, SANE_ACTION_SET_VALUE, value.data(), &info)
                        == SANE_STATUS_GOOD;
                }
        return false;
    }

    // The option's range, or false when it has none.
    bool GetRange(const char* name, double* low, double* high) const
    {
        const SANE_Option_Descriptor* d = nullptr;
        if (!Find(name, &d) || d->constraint_type != SANE_CONSTRAINT_RANGE)
            return false;
        const bool fixed = d->type == SANE_TYPE_FIXED;
        *low = fixed ? SANE_UNFIX(d->constraint.range->min) : d->constraint.range->min;
        *high = fixed ? SANE_UNFIX(d->constraint.range->max) : d->constraint.range->max;
        // A range of a single value counts as none, since GetLevel divides by its length.
        return *high > *low;
    }

    // -1000..1000 onto the option's range; false when the device has no such option.
    bool SetLevel(const char* name, int level)
    {
        double low = 0, high = 0;
        if (!GetRange(name, &low, &high))
            return false;
        // Level 500 on a range from -100 to 100 gives -100 + 200 * 1500 / 2000 = 50. The result of
        // SetNumber is not passed on: a level rounded to the device's step still counts as taken,
        // and only a missing range gives false.
        SetNumber(name, low + (high - low) * (std::clamp(level, -1000, 1000) + 1000) / 2000.0);
        return true;
    }

    // The option's value on -1000..1000, or kNoLevel without the option.
    int GetLevel(const char* name) const
    {
        double low = 0, high = 0, value = 0;
        if (!GetRange(name, &low, &high) || !GetNumber(name, &value))
            return kNoLevel;
        // The reverse of SetLevel: 50 on a range from -100 to 100 comes back as 500.
        return static_cast<int>(std::lround((value - low) / (high - low) * 2000.0 - 1000.0));
    }

    std::string GetText(const char* name) const
    {
        const SANE_Option_Descriptor* d = nullptr;
        const SANE_Int index = Find(name, &d);
        if (!index || d->type != SANE_TYPE_STRING || d->size <= 0)
            return {};
        // The extra zero byte ends the text even when the device fills the whole size.
        std::vector<char> value(static_cast<size_t>(d->size) + 1, 0);
        if (sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr)
            != SANE_STATUS_GOOD)
            return {};
        return value.data();
    }

    // Outside -1000..1000 and equal to what SetDefaults writes, so a missing option reads like a
    // level left to the source, and ApplyValues would skip it.
    static constexpr int kNoLevel = 2000;

private:
    SANE_Handle m_handle = nullptr;
};

constexpr double kMillimetresPerUnit = 25.4 / 1440.0;
constexpr int kFallbackDpi = 150; // a scan's resolution where the device's own is no resolution

bool IsMode(const std::string& mode, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
        [&](const char* name) { return strcasecmp(mode.c_str(), name) == 0; });
}

// The applied values on the device; the ones it did not take as asked (KIT_TWAIN_DECLINED_*).
DWORD ApplyValues(Device& device, const KitTwainProperties& p)
{
    DWORD declined = 0;
    // Starts true so that a pixel type left to the source is not reported as declined. The mode is
    // set before the other values because in SANE it can change which options are active and what
    // they accept.
    bool mode = true;
    switch (p.PixelType) {
    case 0:
        mode = device.SetChoice(SANE_NAME_SCAN_MODE, { "Lineart", "Binary", "Halftone" });
        break;
    case 1:
        mode = device.SetChoice(SANE_NAME_SCAN_MODE, { "Gray", "Grayscale" });
        break;
    case 2:
    case 3:
        mode = device.SetChoice(SANE_NAME_SCAN_MODE, { "Color" });
        break;
    default:
        break;
    }
    if (!mode)
        declined |= KIT_TWAIN_DECLINED_PIXEL_TYPE;
    if (p.Bits > 0 && !device.SetNumber(SANE_NAME_BIT_DEPTH, p.Bits))
        declined |= KIT_TWAIN_DECLINED_BITS;
    if (p.Resolution > 0 && !device.SetNumber(SANE_NAME_SCAN_RESOLUTION, p.Resolution))
        declined |= KIT_TWAIN_DECLINED_RESOLUTION;
    // SANE takes the far corner and not a size, so left and top are needed even when no position
    // was given. XPos 1440 with Width 2880 sets the left edge to 25.4 mm and the right edge to
    // 76.2 mm.
    const double left = p.XPos >= 0 ? p.XPos * kMillimetresPerUnit : 0;
    const double top = p.YPos >= 0 ? p.YPos * kMillimetresPerUnit : 0;
    bool area = true;
    if (p.XPos >= 0)
        area &= device.SetNumber(SANE_NAME_SCAN_TL_X, left);
    if (p.YPos >= 0)
        area &= device.SetNumber(SANE_NAME_SCAN_TL_Y, top);
    if (p.Width > 0)
        area &= device.SetNumber(SANE_NAME_SCAN_BR_X, left + p.Width * kMillimetresPerUnit);
    if (p.Height > 0)
        area &= device.SetNumber(SANE_NAME_SCAN_BR_Y, top + p.Height * kMillimetresPerUnit);
    // One flag covers all four edges: a single edge the device lacks or moves marks the whole area
    // as declined, though the other edges are still set.
    if (!area)
        declined |= KIT_TWAIN_DECLINED_AREA;
    // The default of 2000 fails this test, so an untouched brightness sets nothing and declines
    // nothing; contrast works alike.
    if (p.Brightness >= -1000 && p.Brightness <= 1000
        && !device.SetLevel(SANE_NAME_BRIGHTNESS, p.Brightness))
        declined |= KIT_TWAIN_DECLINED_BRIGHTNESS;
    if (p.Contrast >= -1000 && p.Contrast <= 1000
        && !device.SetLevel(SANE_NAME_CONTRAST, p.Contrast))
        declined |= KIT_TWAIN_DECLINED_CONTRAST;
    return declined;
}

// The values the device scans with, in the kit's units.
KitTwainProperties UsedValues(const Device& device)
{
    KitTwainProperties used;
    // Starting from the defaults leaves -1 wherever the device has no such option.
    SetDefaults(used);
    // Colour is reported as 3, also when 2 was applied, since both select the same mode. Any other
    // mode that is neither grey nor empty counts as line art.
    const std::string mode = device.GetText(SANE_NAME_SCAN_MODE);
    if (strcasecmp(mode.c_str(), "Color") == 0)
        used.PixelType = 3;
    else if (IsMode(mode, { "Gray", "Grayscale" }))
        used.PixelType = 1;
    else if (!mode.empty())
        used.PixelType = 0;
    // Leaves the target as it was when the option cannot be read.
    auto whole = [&](const char* name, double scale, int* out) {
        double value = 0;
        if (device.GetNumber(name, &value))
            *out = static_cast<int>(std::lround(value * scale));
    };
    whole(SANE_NAME_BIT_DEPTH, 1, &used.Bits);
    whole(SANE_NAME_SCAN_RESOLUTION, 1, &used.Resolution);
    const double unitsPerMillimetre = 1 / kMillimetresPerUnit;
    whole(SANE_NAME_SCAN_TL_X, unitsPerMillimetre, &used.XPos);
    whole(SANE_NAME_SCAN_TL_Y, unitsPerMillimetre, &used.YPos);
    // The far corner is turned back into a size: a right edge at 4320 with XPos 1440 gives Width
    // 2880. A position the device does not have is still -1 and counts as 0.
    int right = -1, bottom = -1;
    whole(SANE_NAME_SCAN_BR_X, unitsPerMillimetre, &right);
    whole(SANE_NAME_SCAN_BR_Y, unitsPerMillimetre, &bottom);
    if (right >= 0)
        used.Width = right - std::max(used.XPos, 0);
    if (bottom >= 0)
        used.Height = bottom - std::max(used.YPos, 0);
    used.Brightness = device.GetLevel(SANE_NAME_BRIGHTNESS);
    used.Contrast = device.GetLevel(SANE_NAME_CONTRAST);
    return used;
}

// --- Pages -----------------------------------------------------------------------------------

// One frame's bytes as SANE delivered them.
struct Frame {
    // The line count in here is not relied on; MakeBitmap works it out from the bytes that
    // arrived.
    SANE_Parameters parameters {};
    std::vector<SANE_Byte> bytes;
};

SANE_Status ReadFrame(SANE_Handle handle, Frame& frame)
{
    // Asked after sane_start, when the parameters are those of the running frame and no longer an
    // estimate.
    SANE_Status status = sane_get_parameters(handle, &frame.parameters);
    if (status != SANE_STATUS_GOOD)
        return status;
    // This value divides the byte count below and in MakeBitmap.
    if (frame.parameters.bytes_per_line <= 0)
        return SANE_STATUS_INVAL;
    SANE_Byte buffer[64 * 1024];
    // Reads up to the end-of-file status rather than for a number of lines, because a device may
    // not know its height beforehand. Any other status that is not good drops what was read.
    for (;;) {
        SANE_Int length = 0;
        status = sane_read(handle, buffer, sizeof buffer, &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD)
            return status;
        // A read may return fewer bytes than the buffer holds, so only length bytes are added.
        frame.bytes.insert(frame.bytes.end(), buffer, buffer + length);
        // Checked after each block, so a device that goes on sending is stopped before memory runs
        // out. The 1 added stands for a line still incomplete, and 24 bits is the deepest bitmap
        // that MakeBitmap builds.
        if (!KitIsSizeAllowed(frame.parameters.pixels_per_line,
                static_cast<LONGLONG>(frame.bytes.size() / frame.parameters.bytes_per_line) + 1,
                24))
            return SANE_STATUS_NO_MEM;
    }
    return SANE_STATUS_GOOD;
}

// A sample of 8 or 16 bits (16-bit samples are in the machine's order) as a byte.
BYTE SampleAt(const SANE_Byte* row, int depth, LONG index)
{
    // index counts samples, so a 16-bit one lies at twice that offset. memcpy copes with any
    // alignment, and the high byte is kept: 0xABCD becomes 0xAB.
    if (depth == 16) {
        uint16_t v = 0;
        std::memcpy(&v, row + index * 2, 2);
        return static_cast<BYTE>(v >> 8);
    }
    return row[index];
}

// The frames of one page (one, or red, green and blue) as a kit bitmap.
int MakeBitmap(const std::vector<Frame>& frames, double dpi, KitBitmap* out)
{
    // The first frame sets width, height and depth for the page.
    const SANE_Parameters& first = frames.front().parameters;
    const LONG width = first.pixels_per_line;
    // Only whole lines count: 1000 bytes at 300 a line make 3 lines, and the last 100 bytes are
    // left out.
    const LONG lines = static_cast<LONG>(frames.front().bytes.size() / first.bytes_per_line);
    if (width <= 0 || lines <= 0)
        return KIT_TWAIN_ERROR_FAILURE;
    const int depth = first.depth;
    if (depth != 1 && depth != 8 && depth != 16)
        return KIT_TWAIN_ERROR_CAPABILITY;
    const bool grey = first.format == SANE_FRAME_GRAY;
    // 16-bit samples are cut down to 8. Colour becomes 24 bits at every depth, including 1 bit per
    // sample.
    const int bits = grey ? (depth == 1 ? 1 : 8) : 24;
    KitBitmap bitmap {};
    if (KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, width, lines, bits, KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return KIT_TWAIN_ERROR_NO_MEMORY;
    if (bits == 1) {
        // SANE's line art has 1 for black.
        bitmap.Palette[0] = { 255, 255, 255, 0 };
        bitmap.Palette[1] = { 0, 0, 0, 0 };
    }
    // As long as a line of the bitmap, which may differ from the device's line. Clearing it for
    // each line keeps padding bytes at zero.
    std::vector<BYTE> row(static_cast<size_t>(bitmap.BytesPerLine));
    for (LONG y = 0; y < lines; ++y) {
        std::fill(row.begin(), row.end(), 0);
        if (grey) {
            // Line art is copied bit for bit, as the palette set above already gives 1 the colour
            // black. The shorter of the two line lengths limits the copy.
            const SANE_Byte* source = frames[0].bytes.data() + y * first.bytes_per_line;
            if (depth == 1)
                std::memcpy(row.data(), source,
                    std::min<size_t>(row.size(), static_cast<size_t>(first.bytes_per_line)));
            else
                for (LONG x = 0; x < width; ++x)
                    row[x] = SampleAt(source, depth, x);
        } else {
            for (LONG x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    BYTE sample = 0;
                    if (frames.size() == 1) {
                        // A single colour frame has red, green and blue side by side, so sample x
                        // * 3 + c is wanted. At depth 1 that counts bits from the top: x = 3 and c
                        // = 1 is bit 10, in byte 1 under the mask 0x20.
                        const SANE_Byte* source = frames[0].bytes.data() + y * first.bytes_per_line;
                        if (depth == 1)
                            sample
                                = (source[(x * 3 + c) / 8] & (0x80 >> ((x * 3 + c) % 8))) ? 0 : 255;
                        else
                            sample = SampleAt(source, depth, x * 3 + c);
                    } else {
                        // With several frames the order of arrival gives the colour: the first is
                        // used as red, the second as green, the third as blue.
                        const Frame& plane = frames[static_cast<size_t>(c)];
                        const size_t at = static_cast<size_t>(y) * plane.parameters.bytes_per_line;
                        // A later plane may hold fewer lines than the first; its missing samples
                        // stay 0 instead of being read past the end.
                        if (at + plane.parameters.bytes_per_line <= plane.bytes.size())
                            sample = depth == 1
                                ? ((plane.bytes[at + x / 8] & (0x80 >> (x % 8))) ? 0 : 255)
                                : SampleAt(plane.bytes.data() + at, depth, x);
                    }
                    // Red, c = 0, goes to the third byte of the pixel and blue to the first: for x
                    // = 4, red is written at 14 and blue at 12.
                    row[static_cast<size_t>(x) * 3 + 2 - c] = sample; // BGR
                }
        }
        KitPutBitmapRow(&bitmap, row.data(), y, row.size());
    }
    bitmap.XResolution = bitmap.YResolution = static_cast<LONG>(std::lround(dpi));
    *out = bitmap;
    return KIT_TWAIN_SUCCESS;
}

double ResolutionOf(Device& device)
{
    // A result of 0 means that the resolution is not known, and it goes into the bitmap as it is.
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int index = device.Find(SANE_NAME_SCAN_RESOLUTION, &d);
    if (!index)
        return 0;
    SANE_Word word = 0;
    if (sane_control_option(device.Handle(), index, SANE_ACTION_GET_VALUE, &word, nullptr)
        != SANE_STATUS_GOOD)
        return 0;
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : word;
}

// One page: its frames read and made a bitmap. SANE_STATUS_NO_DOCS comes back as is.
SANE_Status ScanPage(Device& device, int orientation, KitBitmap* out, int* code)
{
    // Reports in two ways: the return value tells how the reading went, and *code how the bitmap
    // turned out. *code is written only when the return value is good.
    std::vector<Frame> frames;
    for (;;) {
        // SANE wants a start for each frame and not just for each page, so a page in three planes
        // passes here three times.
        SANE_Status status = sane_start(device.Handle());
        if (status != SANE_STATUS_GOOD)
            return status;
        Frame frame;
        status = ReadFrame(device.Handle(), frame);
        if (status != SANE_STATUS_GOOD)
            return status;
        // Read before the frame is moved into the list.
        const bool last = frame.parameters.last_frame;
        frames.push_back(std::move(frame));
        // Three planes are the most a page can have, so the loop also ends for a device that does
        // not mark its last frame.
        if (last || frames.size() >= 3)
            break;
    }
    *code = MakeBitmap(frames, ResolutionOf(device), out);
    // Only 1, 2 and 3 turn the page, passing 9000, 18000 and 27000; 0 and the default -1 leave it
    // as scanned.
    if (*code == KIT_TWAIN_SUCCESS && orientation >= 1 && orientation <= 3)
        KitRotateBitmap(out, orientation * 9000, KIT_ROTATE_RESIZE, RGB(255, 255, 255));
    return SANE_STATUS_GOOD;
}

// A scanner whose own resolution lies outside the range it offers (SANE's test backend without
// its configuration holds 50 as a fixed-point number: 0.0008 dpi) would scan its whole area as
// one pixel. Such a value is no setting of the person's: the scan takes the kit's usual
// resolution, brought into the device's range.
void KeepResolutionInRange(Device& device)
{
    double low = 0, high = 0, now = 0;
    // Without a range, as with a list of resolutions, there is nothing to compare with and the
    // device's value stays.
    if (!device.GetRange(SANE_NAME_SCAN_RESOLUTION, &low, &high)
        || !device.GetNumber(SANE_NAME_SCAN_RESOLUTION, &now))
        return;
    if (now >= low && now <= high)
        return;
    // On a range from 200 to 600 the fallback of 150 becomes 200.
    device.SetNumber(SANE_NAME_SCAN_RESOLUTION, std::clamp(double(kFallbackDpi), low, high));
}

int OpenDevice(TwainState& state, Device& device)
{
    // Cleared before anything can fail, so that after a failed start KitTwainGetDeclined does not
    // report the acquisition before it.
    state.declined = 0;
    SetDefaults(state.used);
    std::string name;
    const int resolved = ResolveDevice(state, name);
    if (resolved != KIT_TWAIN_SUCCESS)
        return resolved;
    const SANE_Status status = device.Open(name);
    // An invalid argument here concerns the device's name, so it is reported as a missing source
    // and not as a value out of range.
    if (status != SANE_STATUS_GOOD)
        return status == SANE_STATUS_INVAL ? KIT_TWAIN_ERROR_NO_SOURCE : CodeOf(status);
    // The order matters: the applied values go first, then a resolution outside the range is
    // replaced, and only then are the values read back, so that used holds what the device was
    // left with.
    state.declined = state.propertiesSet ? ApplyValues(device, state.properties) : 0;
    KeepResolutionInRange(device);
    state.used = UsedValues(device);
    return KIT_TWAIN_SUCCESS;
}

// --- The source chooser ----------------------------------------------------------------------

struct Chooser {
    // Passed into the dialog and back: names fills the list, and chosen brings in the present
    // device and takes out the picked one.
    std::vector<std::string> names;
    std::string chosen;
};

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer is stored by WM_INITDIALOG, which gets it in lParam; later messages fetch it
    // from the dialog.
    auto* chooser = reinterpret_cast<Chooser*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        chooser = reinterpret_cast<Chooser*>(lParam);
        HWND list = GetDlgItem(dialog, KIT_TWAIN_SOURCE_LIST);
        // The first row is selected when no device was chosen or the chosen one is no longer
        // listed.
        int selected = 0;
        for (size_t i = 0; i < chooser->names.size(); ++i) {
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(chooser->names[i].c_str()));
            if (chooser->names[i] == chooser->chosen)
                selected = static_cast<int>(i);
        }
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        EnableWindow(GetDlgItem(dialog, IDOK), chooser->names.empty() ? FALSE : TRUE);
        return TRUE;
    }
    case WM_COMMAND:
        // A double click on a row does the same as the Select button.
        if (LOWORD(wParam) == IDOK
            || (LOWORD(wParam) == KIT_TWAIN_SOURCE_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
            const LRESULT row
                = SendDlgItemMessage(dialog, KIT_TWAIN_SOURCE_LIST, LB_GETCURSEL, 0, 0);
            // Without a selection the list box answers with a negative number, and the dialog
            // stays open. The row can index names directly because the list is not created with a
            // sorting style.
            if (row < 0 || static_cast<size_t>(row) >= chooser->names.size())
                return TRUE;
            chooser->chosen = chooser->names[static_cast<size_t>(row)];
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

int KitTwainAcquire(HWND window, KitBitmap* bitmap)
{
    (void)window;
    if (!bitmap)
        return KIT_TWAIN_ERROR_RANGE;
    TwainState& state = State();
    // Held for the whole scan, so every other call that needs the state waits until the page is
    // done.
    std::lock_guard lock(state.lock);
    // Declared after the lock and so destroyed before it is released: the device is closed by the
    // time another thread gets in.
    Device device;
    const int opened = OpenDevice(state, device);
    if (opened != KIT_TWAIN_SUCCESS)
        return opened;
    // The result is not looked at, since a scanner may have no choice of source at all; nothing is
    // added to the declined values either.
    device.SetChoice(SANE_NAME_SCAN_SOURCE, { "Flatbed" });
    int code = KIT_TWAIN_SUCCESS;
    const int orientation = state.propertiesSet ? state.properties.Orientation : -1;
    const SANE_Status status = ScanPage(device, orientation, bitmap, &code);
    // A SANE failure comes first, as code has a meaning only after a good read.
    return status == SANE_STATUS_GOOD ? code : CodeOf(status);
}

int KitTwainAcquireMulti(
    HWND window, KitBitmap* bitmap, DWORD flags, KitTwainPageCallback callback, void* data)
{
    (void)window;
    if (!bitmap || !callback)
        return KIT_TWAIN_ERROR_RANGE;
    TwainState& state = State();
    std::lock_guard lock(state.lock);
    Device device;
    const int opened = OpenDevice(state, device);
    if (opened != KIT_TWAIN_SUCCESS)
        return opened;
    // True only when the caller asked for the feeder and the device took one of these names.
    // Otherwise the loop below ends after one page.
    const bool feeder = (flags & KIT_TWAIN_FEEDER)
        && device.SetChoice(SANE_NAME_SCAN_SOURCE,
            { "Automatic Document Feeder", "ADF", "ADF Front", "ADF Duplex" });
    const int orientation = state.propertiesSet ? state.properties.Orientation : -1;
    for (int page = 0;; ++page) {
        int code = KIT_TWAIN_SUCCESS;
        const SANE_Status status = ScanPage(device, orientation, bitmap, &code);
        // An empty feeder after the first page is the end of the stack, not a fault.
        if (status == SANE_STATUS_NO_DOCS && page > 0)
            return KIT_TWAIN_SUCCESS;
        // An empty feeder on the very first page ends here as an error. Pages handed over before a
        // failure are not taken back.
        if (status != SANE_STATUS_GOOD)
            return CodeOf(status);
        if (code != KIT_TWAIN_SUCCESS)
            return code;
        // The callback runs with the lock held, and the mutex is not recursive, so it must not
        // call the KitTwain functions. The next page is written into the same *bitmap without the
        // previous one being freed here, so the callback has to take over or free each page. A
        // zero result ends the scan.
        if (!callback(bitmap, data) || !feeder)
            return KIT_TWAIN_SUCCESS;
    }
}

int KitTwainEnumSources(HWND window, KitTwainSourceCallback callback, void* data)
{
    (void)window;
    TwainState& state = State();
    std::lock_guard lock(state.lock);
    std::vector<std::string> names;
    const int listed = ListDevices(state, names);
    if (listed != KIT_TWAIN_SUCCESS)
        return listed;
    // Without a callback the call still tells whether the devices could be listed. With one, it
    // runs under the lock, so it must not call back into these functions.
    if (callback)
        for (const std::string& name : names)
            callback(name.c_str(), data);
    return KIT_TWAIN_SUCCESS;
}

int KitTwainSelectSource(HWND window)
{
    TwainState& state = State();
    Chooser chooser;
    {
        // The names are copied under the lock so that the dialog can work on its own list.
        std::lock_guard lock(state.lock);
        const int listed = ListDevices(state, chooser.names);
        if (listed != KIT_TWAIN_SUCCESS)
            return listed;
        if (chooser.names.empty())
            return KIT_TWAIN_ERROR_NO_SOURCE;
        chooser.chosen = state.current;
    }
    constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    static const DLGITEMTEMPLATE items[] = {
        { "Static", "&Sources:", 0xFFFF, WS_VISIBLE, 0, 7, 7, 150, 8 },
        { "ListBox", "", KIT_TWAIN_SOURCE_LIST,
            WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 18, 150, 80 },
        { "Button", "Select", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 164, 18, 50,
            14 },
        { "Button", "Cancel", IDCANCEL, kButton, 0, 164, 36, 50, 14 },
    };
    // Centred on its owner, as every dialog is (not at the owner's or the screen's corner).
    static const DLGTEMPLATE dialog = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
            | DS_SETFONT | DS_CENTER,
        0, "Select Source", 8,
              "MS Sans Serif", 0, 0, 221, 105, items, static_cast<WORD>(std::size(items)) };
    // The lock is not held while the dialog runs its message loop.
    const INT_PTR result = DialogBoxIndirectParam(
        nullptr, &dialog, window, ChooserProc, reinterpret_cast<LPARAM>(&chooser));
    // Anything but Select counts as cancelled, a dialog that could not be shown included, and the
    // earlier choice stays.
    if (result != IDOK)
        return KIT_TWAIN_CANCELLED;
    std::lock_guard lock(state.lock);
    // Takes effect at the next acquisition, and only while no SourceName is applied, because
    // ResolveDevice prefers that one.
    state.current = chooser.chosen;
    return KIT_TWAIN_SUCCESS;
}

int KitTwainSetProperties(HWND window, const KitTwainProperties* properties, DWORD what)
{
    (void)window;
    if (!properties)
        return KIT_TWAIN_ERROR_RANGE;
    TwainState& state = State();
    std::lock_guard lock(state.lock);
    // The first call starts from the defaults, so a group that what does not name stays left to
    // the source instead of holding zeros.
    if (!state.propertiesSet) {
        SetDefaults(state.properties);
        state.propertiesSet = true;
    }
    KitTwainProperties& p = state.properties;
    if (what & KIT_TWAIN_SET_SOURCE) {
        std::memcpy(p.Manufacturer, properties->Manufacturer, sizeof p.Manufacturer);
        std::memcpy(p.ProductFamily, properties->ProductFamily, sizeof p.ProductFamily);
        std::memcpy(p.ProductName, properties->ProductName, sizeof p.ProductName);
        std::memcpy(p.SourceName, properties->SourceName, sizeof p.SourceName);
        // The caller's text may fill the whole field, and ResolveDevice reads it as a terminated
        // string.
        p.SourceName[sizeof p.SourceName - 1] = 0;
        p.Reserved = properties->Reserved;
    }
    // Stored as given, without a check. Whether the device takes them shows at the next
    // acquisition, through KitTwainGetDeclined.
    if (what & KIT_TWAIN_SET_VALUES) {
        p.PixelType = properties->PixelType;
        p.Bits = properties->Bits;
        p.Resolution = properties->Resolution;
        p.XPos = properties->XPos;
        p.YPos = properties->YPos;
        p.Width = properties->Width;
        p.Height = properties->Height;
        p.Brightness = properties->Brightness;
        p.Contrast = properties->Contrast;
        p.Orientation = properties->Orientation;
        p.Words[0] = properties->Words[0];
        p.Words[1] = properties->Words[1];
    }
    return KIT_TWAIN_SUCCESS;
}

int KitTwainGetProperties(KitTwainProperties* properties)
{
    if (!properties)
        return KIT_TWAIN_ERROR_RANGE;
    TwainState& state = State();
    std::lock_guard lock(state.lock);
    if (state.propertiesSet) {
        *properties = state.properties;
    } else {
        SetDefaults(*properties);
    }
    // With no applied name the chosen device is shown instead. The last byte is already zero on
    // both ways here, so copying at most one byte less than the field keeps the text terminated.
    if (!properties->SourceName[0])
        std::strncpy(
            properties->SourceName, state.current.c_str(), sizeof properties->SourceName - 1);
    return KIT_TWAIN_SUCCESS;
}

int KitTwainGetDeclined(DWORD* declined, KitTwainProperties* used)
{
    // Either pointer may be null, but not both. The values describe the latest acquisition that
    // got as far as OpenDevice.
    if (!declined && !used)
        return KIT_TWAIN_ERROR_RANGE;
    TwainState& state = State();
    std::lock_guard lock(state.lock);
    if (declined)
        *declined = state.declined;
    if (used)
        *used = state.used;
    return KIT_TWAIN_SUCCESS;
}

int KitTwainClose(HWND window)
{
    (void)window;
    TwainState& state = State();
    std::lock_guard lock(state.lock);
    // A second close does nothing. As acquisitions hold the lock until their device is closed, no
    // handle is open when sane_exit runs. The chosen device and the applied properties survive,
    // and the next call that needs a device opens the connection again.
    if (state.open) {
        sane_exit();
        state.open = false;
    }
    return KIT_TWAIN_SUCCESS;
}
