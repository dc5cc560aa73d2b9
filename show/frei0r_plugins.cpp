// show/frei0r_plugins.cpp
//
// Finding, checking and running frei0r two-input plug-ins (frei0r_plugins.h). The plug-in
// interface is frei0r's public C API (frei0r.h); a library is reached only through the
// kernel layer's LoadLibrary and GetProcAddress.
#include "show/frei0r_plugins.h"

#include "platform/win32/kernel/kernel.h"

// frei0r.h declares its entry points without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

namespace {

// The double parameters through which a plug-in takes its progress, by name (compared
// without regard to case); a plug-in without one is tried with the time argument.
const char* const kProgressNames[]
    = { "position", "progress", "fader", "blend", "opacity", "transition" };

// More parameters than this is a damaged description, not a plug-in.
constexpr int kMaxParams = 64;

// The size of the trial instance and the tolerances of the trial: a step at 0 must give the
// first input and a step at 1 the second, each within kEndTolerance per channel on average.
constexpr LONG kTrialSide = 16;
constexpr double kEndTolerance = 8.0;
constexpr std::uint32_t kTrialFirst = 0x00203040u;
constexpr std::uint32_t kTrialSecond = 0x00E0C0A0u;

bool SameText(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a))
            != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

} // namespace

// A loaded plug-in library with its entry points; f0r_init has succeeded. The destructor
// runs f0r_deinit when the last holder lets go, but leaves the library mapped: plug-ins built
// on C++ libraries (the OpenCV ones, which the scan loads to read their kind) keep static
// state that unloading would strand, and a plug-in opened again finds its code still there.
class Frei0rLibrary {
public:
    using InitFn = int (*)();
    using DeinitFn = void (*)();
    using InfoFn = void (*)(f0r_plugin_info_t*);
    using ParamInfoFn = void (*)(f0r_param_info_t*, int);
    using ConstructFn = f0r_instance_t (*)(unsigned int, unsigned int);
    using DestructFn = void (*)(f0r_instance_t);
    using ParamFn = void (*)(f0r_instance_t, f0r_param_t, int);
    using Update2Fn = void (*)(f0r_instance_t, double, const std::uint32_t*, const std::uint32_t*,
        const std::uint32_t*, std::uint32_t*);

    // The library of that path, loaded and initialised once for all holders; null when it
    // does not load, lacks an entry point or fails f0r_init.
    static std::shared_ptr<Frei0rLibrary> Open(const std::string& path);

    ~Frei0rLibrary()
    {
        try {
            deinit();
        } catch (...) {
        }
    }
    Frei0rLibrary(const Frei0rLibrary&) = delete;
    Frei0rLibrary& operator=(const Frei0rLibrary&) = delete;

    DeinitFn deinit = nullptr;
    InfoFn info = nullptr;
    ParamInfoFn paramInfo = nullptr;
    ConstructFn construct = nullptr;
    DestructFn destruct = nullptr;
    ParamFn setParam = nullptr;
    ParamFn getParam = nullptr;
    Update2Fn update2 = nullptr;

private:
    Frei0rLibrary() = default;
};

namespace {

std::mutex g_librariesLock; // guards g_libraries
std::map<std::string, std::weak_ptr<Frei0rLibrary>>& Libraries()
{
    static auto* libraries = new std::map<std::string, std::weak_ptr<Frei0rLibrary>>();
    return *libraries;
}

template <class Fn> bool Entry(HMODULE module, const char* name, Fn& fn)
{
    fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
    return fn != nullptr;
}

} // namespace

std::shared_ptr<Frei0rLibrary> Frei0rLibrary::Open(const std::string& path)
{
    std::lock_guard<std::mutex> hold(g_librariesLock);
    if (auto open = Libraries()[path].lock())
        return open;
    HMODULE module = LoadLibrary(path.c_str());
    if (!module)
        return nullptr;
    InitFn init = nullptr;
    // The table keeps only a weak entry, left to expire when the last holder lets go.
    std::shared_ptr<Frei0rLibrary> library(new Frei0rLibrary());
    const bool complete = Entry(module, "f0r_init", init)
        && Entry(module, "f0r_deinit", library->deinit)
        && Entry(module, "f0r_get_plugin_info", library->info)
        && Entry(module, "f0r_get_param_info", library->paramInfo)
        && Entry(module, "f0r_construct", library->construct)
        && Entry(module, "f0r_destruct", library->destruct)
        && Entry(module, "f0r_set_param_value", library->setParam)
        && Entry(module, "f0r_get_param_value", library->getParam)
        && Entry(module, "f0r_update2", library->update2);
    int initialised = 0;
    if (complete) {
        try {
            initialised = init();
        } catch (...) {
            initialised = 0;
        }
    }
    if (!initialised) {
        // Not initialised: no f0r_deinit; the library stays mapped, as every one does.
        library->deinit = [] {};
        return nullptr;
    }
    Libraries()[path] = library;
    return library;
}

DWORD Frei0rColorRef(const Frei0rValue& value)
{
    const auto byte = [](float c) {
        return static_cast<DWORD>(
            std::lround(std::clamp(std::isfinite(c) ? c : 0.0f, 0.0f, 1.0f) * 255.0f));
    };
    return byte(value.r) | byte(value.g) << 8 | byte(value.b) << 16;
}

void SetFrei0rColor(Frei0rValue& value, DWORD colorRef)
{
    value.r = static_cast<float>(colorRef & 0xFF) / 255.0f;
    value.g = static_cast<float>((colorRef >> 8) & 0xFF) / 255.0f;
    value.b = static_cast<float>((colorRef >> 16) & 0xFF) / 255.0f;
}

bool Frei0rPlugin::HasUserParams() const
{
    for (size_t i = 0; i < params.size(); ++i)
        if (IsUserParam(i))
            return true;
    return false;
}

CLSID Frei0rPluginId(const std::string& name)
{
    // Two FNV-1a hashes of different seeds give the 128 bits; the version and variant bits
    // mark it as a name-based id of our own.
    const std::string text = "frei0r:" + name;
    std::uint64_t h[2] = { 0xcbf29ce484222325ull, 0x84222325cbf29ce4ull };
    for (int k = 0; k < 2; ++k)
        for (unsigned char c : text) {
            h[k] ^= c;
            h[k] *= 0x100000001b3ull;
            h[k] ^= h[k] >> 29;
        }
    BYTE bytes[16];
    std::memcpy(bytes, &h[0], 8);
    std::memcpy(bytes + 8, &h[1], 8);
    CLSID id {};
    id.Data1 = static_cast<DWORD>(
        bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24);
    id.Data2 = static_cast<WORD>(bytes[4] | bytes[5] << 8);
    id.Data3 = static_cast<WORD>(((bytes[6] | bytes[7] << 8) & 0x0FFF) | 0x8000);
    std::memcpy(id.Data4, bytes + 8, 8);
    id.Data4[0] = static_cast<BYTE>((id.Data4[0] & 0x3F) | 0x80);
    return id;
}

double Frei0rStepProgress(BYTE step)
{
    return step == 0  ? 0.0
        : step == 255 ? 1.0
                      : static_cast<double>(static_cast<float>(step) * (1.0f / 255.0f));
}

std::vector<std::string> Frei0rSearchPath()
{
    std::vector<std::string> folders;
    char buffer[4096];
    const DWORD n = GetEnvironmentVariable("FREI0R_PATH", buffer, sizeof buffer);
    if (n > 0 && n < sizeof buffer) {
        std::string all(buffer, n);
        size_t start = 0;
        while (start <= all.size()) {
            const size_t end = std::min(all.find(':', start), all.size());
            if (end > start)
                folders.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return folders;
    }
    const DWORD h = GetEnvironmentVariable("HOME", buffer, sizeof buffer);
    if (h > 0 && h < sizeof buffer)
        folders.push_back(std::string(buffer, h) + "/.frei0r-1/lib");
    folders.push_back("/usr/local/lib/frei0r-1");
    folders.push_back("/usr/lib/frei0r-1");
#if defined(__x86_64__)
    folders.push_back("/usr/lib/x86_64-linux-gnu/frei0r-1");
#elif defined(__aarch64__)
    folders.push_back("/usr/lib/aarch64-linux-gnu/frei0r-1");
#endif
    return folders;
}

// ---- Frei0rInstance ---------------------------------------------------------------------------

namespace {

LONG RoundUp8(LONG v)
{
    return (v + 7) & ~7;
}

// The pixel form of a plug-in that steps ours as they are: nothing is converted.
constexpr int kOwnPixels = -1;

std::uint32_t SwapRedAndBlue(std::uint32_t p)
{
    return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}

// The plug-in's pixel from ours (0x00RRGGBB, opaque) and back.
std::uint32_t ToPlugin(std::uint32_t p, int model)
{
    if (model == kOwnPixels)
        return p;
    p |= 0xFF000000u;
    return model == F0R_COLOR_MODEL_RGBA8888 ? SwapRedAndBlue(p) : p;
}

// n pixels into the plug-in's form, or back (in place where to is from). A full-screen step
// turns two million pixels: the colour model is tested once per call, not per pixel, so that
// each loop is one the compiler runs several pixels at a time.
void RowToPlugin(std::uint32_t* to, const std::uint32_t* from, size_t n, int model)
{
    if (model == kOwnPixels)
        std::copy(from, from + n, to);
    else if (model == F0R_COLOR_MODEL_RGBA8888)
        for (size_t x = 0; x < n; ++x)
            to[x] = SwapRedAndBlue(from[x]) | 0xFF000000u;
    else
        for (size_t x = 0; x < n; ++x)
            to[x] = from[x] | 0xFF000000u;
}

void RowFromPlugin(std::uint32_t* to, const std::uint32_t* from, size_t n, int model)
{
    if (model == kOwnPixels) {
        if (to != from)
            std::copy(from, from + n, to);
        return;
    }
    // The loops that may run in place take one pointer: with two that may meet, the compiler
    // keeps to one pixel at a time.
    if (to == from) {
        if (model == F0R_COLOR_MODEL_RGBA8888)
            for (size_t x = 0; x < n; ++x)
                to[x] = SwapRedAndBlue(to[x]) & 0x00FFFFFFu;
        else
            for (size_t x = 0; x < n; ++x)
                to[x] &= 0x00FFFFFFu;
        return;
    }
    if (model == F0R_COLOR_MODEL_RGBA8888)
        for (size_t x = 0; x < n; ++x)
            to[x] = SwapRedAndBlue(from[x]) & 0x00FFFFFFu;
    else
        for (size_t x = 0; x < n; ++x)
            to[x] = from[x] & 0x00FFFFFFu;
}

} // namespace

std::unique_ptr<Frei0rInstance> Frei0rInstance::Create(
    std::shared_ptr<const Frei0rPlugin> plugin, LONG width, LONG height)
{
    if (!plugin || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    std::shared_ptr<Frei0rLibrary> library = Frei0rLibrary::Open(plugin->path);
    if (!library)
        return nullptr;
    std::unique_ptr<Frei0rInstance> made(new Frei0rInstance());
    made->m_plugin = std::move(plugin);
    made->m_library = std::move(library);
    made->m_width = width;
    made->m_height = height;
    made->m_paddedWidth = RoundUp8(width);
    made->m_paddedHeight = RoundUp8(height);
    try {
        made->m_instance = made->m_library->construct(static_cast<unsigned>(made->m_paddedWidth),
            static_cast<unsigned>(made->m_paddedHeight));
    } catch (...) {
        made->m_instance = nullptr;
    }
    if (!made->m_instance)
        return nullptr;
    made->m_model = made->m_plugin->ownPixels ? kOwnPixels : made->m_plugin->colorModel;
    // The input buffers are made when an input needs one: one read where it is never does.
    return made;
}

Frei0rInstance::~Frei0rInstance()
{
    if (m_instance) {
        try {
            m_library->destruct(m_instance);
        } catch (...) {
        }
    }
}

void Frei0rInstance::SetInput(
    int index, const std::uint32_t* rows, LONG width, LONG height, LONG stride)
{
    if (index < 0 || index > 1 || !rows)
        return;
    std::vector<std::uint32_t>& in = m_in[index];
    const int model = m_model;
    // Rows that are the instance's own need no copy where nothing is converted: a change
    // then reads its new slide in no time.
    m_direct[index] = model == kOwnPixels && width == m_paddedWidth && height == m_paddedHeight
            && stride == width
        ? rows
        : nullptr;
    if (m_direct[index])
        return;
    // Every row of it is written below.
    in.resize(static_cast<size_t>(m_paddedWidth) * static_cast<size_t>(m_paddedHeight));
    const LONG w = std::min(width, m_width), h = std::min(height, m_height);
    const std::uint32_t black = ToPlugin(0, model);
    for (LONG y = 0; y < m_paddedHeight; ++y) {
        std::uint32_t* to = in.data() + static_cast<size_t>(y) * static_cast<size_t>(m_paddedWidth);
        const LONG filled = y < h ? w : 0;
        if (filled > 0)
            RowToPlugin(to, rows + static_cast<size_t>(y) * static_cast<size_t>(stride),
                static_cast<size_t>(filled), model);
        std::fill(to + filled, to + m_paddedWidth, black);
    }
}

const std::uint32_t* Frei0rInstance::Input(int index)
{
    if (m_direct[index])
        return m_direct[index];
    // An input never set is black.
    if (m_in[index].empty())
        m_in[index].assign(static_cast<size_t>(m_paddedWidth) * static_cast<size_t>(m_paddedHeight),
            ToPlugin(0, m_model));
    return m_in[index].data();
}

void Frei0rInstance::ApplyParams(double progress, const std::vector<Frei0rValue>& values)
{
    const std::vector<Frei0rParam>& params = m_plugin->params;
    for (size_t i = 0; i < params.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index == m_plugin->progressParam) {
            double p = progress;
            m_library->setParam(m_instance, &p, index);
            continue;
        }
        const Frei0rValue& v = i < values.size() ? values[i] : params[i].defaultValue;
        switch (params[i].type) {
        case Frei0rParamType::Bool:
        case Frei0rParamType::Double: {
            double d = v.number;
            m_library->setParam(m_instance, &d, index);
            break;
        }
        case Frei0rParamType::Color: {
            f0r_param_color_t c { v.r, v.g, v.b };
            m_library->setParam(m_instance, &c, index);
            break;
        }
        case Frei0rParamType::Position: {
            f0r_param_position_t p { v.x, v.y };
            m_library->setParam(m_instance, &p, index);
            break;
        }
        case Frei0rParamType::String: {
            std::string copy = v.text;
            char* text = copy.data();
            m_library->setParam(m_instance, &text, index);
            break;
        }
        }
    }
}

BOOL Frei0rInstance::Run(double progress, const std::vector<Frei0rValue>& values,
    std::uint32_t* out, std::ptrdiff_t stride)
{
    if (!out)
        return FALSE;
    progress = std::clamp(progress, 0.0, 1.0);
    // Where the caller's rows are the instance's own (a size in multiples of 8, as a screen's
    // usually is), the plug-in writes them straight and they are turned into ours in place:
    // a full-screen step then passes over its output once less.
    const bool straight
        = m_paddedWidth == m_width && m_paddedHeight == m_height && stride == m_width;
    if (!straight)
        m_out.resize(static_cast<size_t>(m_paddedWidth) * static_cast<size_t>(m_paddedHeight));
    std::uint32_t* written = straight ? out : m_out.data();
    try {
        ApplyParams(progress, values);
        const double time = m_plugin->progressParam < 0 ? progress : 0.0;
        m_library->update2(m_instance, time, Input(0), Input(1), nullptr, written);
    } catch (...) {
        return FALSE;
    }
    const int model = m_model;
    if (straight) {
        RowFromPlugin(
            out, out, static_cast<size_t>(m_width) * static_cast<size_t>(m_height), model);
        return TRUE;
    }
    for (LONG y = 0; y < m_height; ++y)
        RowFromPlugin(out + static_cast<std::ptrdiff_t>(y) * stride,
            m_out.data() + static_cast<size_t>(y) * static_cast<size_t>(m_paddedWidth),
            static_cast<size_t>(m_width), model);
    return TRUE;
}

// ---- finding the plug-ins ------------------------------------------------------------------

namespace {

// A copy of a text the plug-in owns; empty for null.
std::string Text(const char* text)
{
    return text ? std::string(text, strnlen(text, 1024)) : std::string();
}

// The description of the library, or null when it is no usable two-input plug-in.
std::shared_ptr<Frei0rPlugin> Describe(const std::string& path, Frei0rLibrary& library)
{
    f0r_plugin_info_t info {};
    f0r_param_info_t paramInfo {};
    auto plugin = std::make_shared<Frei0rPlugin>();
    try {
        library.info(&info);
        if (!info.name || !*info.name || info.plugin_type != F0R_PLUGIN_TYPE_MIXER2
            || info.frei0r_version != FREI0R_MAJOR_VERSION || info.num_params < 0
            || info.num_params > kMaxParams || info.color_model < F0R_COLOR_MODEL_BGRA8888
            || info.color_model > F0R_COLOR_MODEL_PACKED32)
            return nullptr;
        plugin->path = path;
        plugin->name = Text(info.name);
        plugin->explanation = Text(info.explanation);
        plugin->colorModel = info.color_model;
        for (int i = 0; i < info.num_params; ++i) {
            paramInfo = f0r_param_info_t {};
            library.paramInfo(&paramInfo, i);
            if (!paramInfo.name || !*paramInfo.name || paramInfo.type < F0R_PARAM_BOOL
                || paramInfo.type > F0R_PARAM_STRING)
                return nullptr;
            Frei0rParam param;
            param.name = Text(paramInfo.name);
            param.explanation = Text(paramInfo.explanation);
            param.type = static_cast<Frei0rParamType>(paramInfo.type);
            for (const Frei0rParam& other : plugin->params)
                if (other.name == param.name)
                    return nullptr; // settings are kept by name
            plugin->params.push_back(param);
            if (plugin->progressParam < 0 && param.type == Frei0rParamType::Double)
                for (const char* name : kProgressNames)
                    if (SameText(param.name.c_str(), name))
                        plugin->progressParam = i;
        }
    } catch (...) {
        return nullptr;
    }
    plugin->id = Frei0rPluginId(plugin->name);
    return plugin;
}

// Reads the defaults from an instance.
bool ReadDefaults(Frei0rPlugin& plugin, Frei0rLibrary& library, void* instance)
{
    try {
        for (size_t i = 0; i < plugin.params.size(); ++i) {
            Frei0rParam& param = plugin.params[i];
            Frei0rValue& v = param.defaultValue;
            const int index = static_cast<int>(i);
            switch (param.type) {
            case Frei0rParamType::Bool:
            case Frei0rParamType::Double: {
                double d = 0;
                library.getParam(instance, &d, index);
                v.number = std::isfinite(d) ? std::clamp(d, 0.0, 1.0) : 0.0;
                if (param.type == Frei0rParamType::Bool)
                    v.number = v.number >= 0.5 ? 1.0 : 0.0;
                break;
            }
            case Frei0rParamType::Color: {
                f0r_param_color_t c {};
                library.getParam(instance, &c, index);
                v.r = std::isfinite(c.r) ? std::clamp(c.r, 0.0f, 1.0f) : 0.0f;
                v.g = std::isfinite(c.g) ? std::clamp(c.g, 0.0f, 1.0f) : 0.0f;
                v.b = std::isfinite(c.b) ? std::clamp(c.b, 0.0f, 1.0f) : 0.0f;
                break;
            }
            case Frei0rParamType::Position: {
                f0r_param_position_t p {};
                library.getParam(instance, &p, index);
                v.x = std::isfinite(p.x) ? std::clamp(p.x, 0.0, 1.0) : 0.0;
                v.y = std::isfinite(p.y) ? std::clamp(p.y, 0.0, 1.0) : 0.0;
                break;
            }
            case Frei0rParamType::String: {
                char* text = nullptr;
                library.getParam(instance, &text, index);
                v.text = Text(text);
                break;
            }
            }
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Mean difference per channel of two trial outputs.
double MeanDifference(const std::vector<std::uint32_t>& a, std::uint32_t colour)
{
    double sum = 0;
    for (std::uint32_t p : a)
        for (int c = 0; c < 24; c += 8)
            sum += std::abs(
                static_cast<int>((p >> c) & 0xFF) - static_cast<int>((colour >> c) & 0xFF));
    return a.empty() ? 0 : sum / (3.0 * static_cast<double>(a.size()));
}

// Whether a step from 0 to 1 leads from the first input to the second.
bool Frei0rPluginsSteps(const std::shared_ptr<const Frei0rPlugin>& plugin)
{
    std::unique_ptr<Frei0rInstance> trial = Frei0rInstance::Create(plugin, kTrialSide, kTrialSide);
    if (!trial)
        return false;
    const std::vector<std::uint32_t> first(kTrialSide * kTrialSide, kTrialFirst);
    const std::vector<std::uint32_t> second(kTrialSide * kTrialSide, kTrialSecond);
    trial->SetInput(0, first.data(), kTrialSide, kTrialSide, kTrialSide);
    trial->SetInput(1, second.data(), kTrialSide, kTrialSide, kTrialSide);
    std::vector<Frei0rValue> defaults;
    for (const Frei0rParam& p : plugin->params)
        defaults.push_back(p.defaultValue);
    std::vector<std::uint32_t> start(first.size()), end(first.size());
    if (!trial->Run(0.0, defaults, start.data(), kTrialSide)
        || !trial->Run(1.0, defaults, end.data(), kTrialSide))
        return false;
    return MeanDifference(start, kTrialFirst) <= kEndTolerance
        && MeanDifference(end, kTrialSecond) <= kEndTolerance;
}

// Whether the plug-in steps our own pixels as it steps its colour model's: noise given both
// ways at every step's progress gives the same pixels, ours with the top byte 0. A step of
// the installed transitions then passes over two million pixels less at 1920 x 1080.
bool Frei0rPluginStepsOwnPixels(const std::shared_ptr<const Frei0rPlugin>& plugin)
{
    constexpr LONG kW = 24, kH = 16; // multiples of 8: the rows are read where they are
    auto own = std::make_shared<Frei0rPlugin>(*plugin);
    own->ownPixels = true;
    std::unique_ptr<Frei0rInstance> converted = Frei0rInstance::Create(plugin, kW, kH);
    std::unique_ptr<Frei0rInstance> direct = Frei0rInstance::Create(own, kW, kH);
    if (!converted || !direct)
        return false;
    std::vector<std::uint32_t> in[2];
    std::uint32_t state = 0x9E3779B9u;
    for (std::vector<std::uint32_t>& rows : in)
        for (LONG i = 0; i < kW * kH; ++i) {
            state = state * 1664525u + 1013904223u;
            rows.push_back(state >> 8);
        }
    // Black and white and the ends of each channel, where a rounding or a clamp shows.
    const std::uint32_t ends[] = { 0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu };
    for (size_t i = 0; i < std::size(ends); ++i) {
        in[0][i] = ends[i];
        in[1][i + std::size(ends)] = ends[i];
    }
    for (int i = 0; i < 2; ++i) {
        converted->SetInput(i, in[i].data(), kW, kH, kW);
        direct->SetInput(i, in[i].data(), kW, kH, kW);
    }
    std::vector<Frei0rValue> defaults;
    for (const Frei0rParam& p : plugin->params)
        defaults.push_back(p.defaultValue);
    std::vector<std::uint32_t> a(static_cast<size_t>(kW * kH)), b(a.size());
    for (int step = 0; step <= 255; ++step) {
        const double progress = Frei0rStepProgress(static_cast<BYTE>(step));
        if (!converted->Run(progress, defaults, a.data(), kW)
            || !direct->Run(progress, defaults, b.data(), kW) || a != b)
            return false;
    }
    return true;
}

// The plug-in of one file, or null when it is none we can use.
std::shared_ptr<const Frei0rPlugin> Examine(const std::string& path)
{
    std::shared_ptr<Frei0rLibrary> library = Frei0rLibrary::Open(path);
    if (!library)
        return nullptr;
    std::shared_ptr<Frei0rPlugin> plugin = Describe(path, *library);
    if (!plugin)
        return nullptr;
    void* instance = nullptr;
    try {
        instance = library->construct(kTrialSide, kTrialSide);
    } catch (...) {
        instance = nullptr;
    }
    if (!instance)
        return nullptr;
    const bool defaults = ReadDefaults(*plugin, *library, instance);
    try {
        library->destruct(instance);
    } catch (...) {
    }
    if (!defaults || !Frei0rPluginsSteps(plugin))
        return nullptr;
    plugin->ownPixels = !plugin->HasUserParams() && Frei0rPluginStepsOwnPixels(plugin);
    return plugin;
}

struct Examined {
    DWORD size = 0;
    FILETIME written {};
    std::shared_ptr<const Frei0rPlugin> plugin; // null: not usable
};

std::mutex g_examinedLock; // guards g_examined
std::map<std::string, Examined>& ExaminedFiles()
{
    static auto* examined = new std::map<std::string, Examined>();
    return *examined;
}

std::shared_ptr<const Frei0rPlugin> ExamineOnce(
    const std::string& path, const WIN32_FIND_DATA& found)
{
    {
        std::lock_guard<std::mutex> hold(g_examinedLock);
        const auto it = ExaminedFiles().find(path);
        if (it != ExaminedFiles().end() && it->second.size == found.nFileSizeLow
            && CompareFileTime(&it->second.written, &found.ftLastWriteTime) == 0)
            return it->second.plugin;
    }
    Examined result { found.nFileSizeLow, found.ftLastWriteTime, Examine(path) };
    std::lock_guard<std::mutex> hold(g_examinedLock);
    ExaminedFiles()[path] = result;
    return result.plugin;
}

} // namespace

std::vector<std::shared_ptr<const Frei0rPlugin>> ListFrei0rTransitions(
    const std::vector<std::string>& excluded)
{
    std::vector<std::shared_ptr<const Frei0rPlugin>> list;
    for (const std::string& folder : Frei0rSearchPath()) {
        std::vector<std::pair<std::string, WIN32_FIND_DATA>> files;
        WIN32_FIND_DATA found {};
        HANDLE search = FindFirstFile((folder + "/*.so").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.emplace_back(folder + "/" + found.cFileName, found);
        } while (FindNextFile(search, &found));
        FindClose(search);
        std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [path, data] : files) {
            std::shared_ptr<const Frei0rPlugin> plugin = ExamineOnce(path, data);
            if (!plugin)
                continue;
            char id[40] = {};
            StringFromGUID2(plugin->id, id, static_cast<int>(sizeof id));
            const bool isExcluded = std::any_of(excluded.begin(), excluded.end(),
                [&](const std::string& e) { return SameText(e.c_str(), id); });
            const bool taken = std::any_of(
                list.begin(), list.end(), [&](const auto& p) { return p->id == plugin->id; });
            if (!isExcluded && !taken)
                list.push_back(plugin);
        }
    }
    return list;
}
