// platform/display/display.cpp
//
// The display chosen at first use, the process's input sink, and the headless backend: it
// keeps nothing (nothing needs it yet) and reports input only when automation hands it some.
#include "platform/display/display.h"

#include "platform/display/input_sink_store.h"
#include "platform/display/x11/x11_display.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace glimmora::display {

namespace {

std::mutex g_sinkMutex; // guards g_sink
std::shared_ptr<const InputSink>* g_sink = nullptr; // never destroyed: reports outlive exit

// The fallback when no X display is used. Window notifications do nothing; the screen size and
// colour profile are plain values that the SetHeadless functions change.
class HeadlessDisplay final : public Display {
public:
    const char* Name() const override { return "headless"; }
    int ScreenWidth() const override { return m_width.load(); }
    int ScreenHeight() const override { return m_height.load(); }
    void SetScreenSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }

    void WindowShown(std::uint32_t, const std::shared_ptr<Surface>&, int, int, bool) override { }
    void WindowGone(std::uint32_t) override { }
    void SurfaceChanged(std::uint32_t, int, int, int, int) override { }

    // Goes to the process-wide store, which is where ReportKeyPress looks for it.
    void SetInputSink(InputSink sink) override { StoreInputSink(std::move(sink)); }

    std::vector<std::uint8_t> ScreenColorProfile() override
    {
        // The copy is made under the lock, so a caller's vector is unaffected by a later
        // SetScreenColorProfile.
        std::lock_guard<std::mutex> lock(m_profileLock);
        return m_profile;
    }
    void SetScreenColorProfile(const std::vector<std::uint8_t>& profile)
    {
        std::lock_guard<std::mutex> lock(m_profileLock);
        m_profile = profile;
    }

private:
    std::mutex m_profileLock; // guards m_profile
    std::vector<std::uint8_t> m_profile;
    // Read by any thread that asks for the screen's metrics.
    std::atomic<int> m_width { 1280 };
    std::atomic<int> m_height { 1024 };
};

// An exact "headless" wins outright. Otherwise a non-empty DISPLAY is tried, whether or not x11
// was asked for, and a failure there falls back to headless, so the result is never null.
Display* Choose()
{
    const char* wanted = std::getenv("GLIMMORA_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    bool headless = wanted && std::strcmp(wanted, "headless") == 0;
    // An empty value counts as unset and gives no warning. The comparison is case-sensitive, so
    // "X11" is reported here and then still tries DISPLAY.
    if (wanted && *wanted && !headless && std::strcmp(wanted, "x11") != 0)
        std::fprintf(stderr,
            "glimmora: GLIMMORA_DISPLAY=%s is not a display (headless or x11); choosing as if "
            "unset\n",
            wanted);
    if (!headless && x && *x) {
        std::string why;
        if (auto display = OpenX11Display(&why))
            return display.release();
        std::fprintf(stderr,
            "glimmora: cannot show windows on X display \"%s\" (%s); "
            "running without a display\n",
            x, why.c_str());
    } else if (wanted && std::strcmp(wanted, "x11") == 0) {
        // Also reached when DISPLAY is set but empty.
        std::fprintf(stderr,
            "glimmora: GLIMMORA_DISPLAY=x11 but DISPLAY is not set; running without a display\n");
    }
    return new HeadlessDisplay;
}

} // namespace

void StoreInputSink(InputSink sink)
{
    // Built before the lock is taken, which keeps the allocation outside it. Replacing the pointer
    // does not disturb a thread still using the previous sink, as its own shared_ptr keeps that
    // one alive.
    auto next = std::make_shared<const InputSink>(std::move(sink));
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (!g_sink)
        g_sink = new std::shared_ptr<const InputSink>;
    *g_sink = std::move(next);
}

// Never returns null: before any sink is stored the caller gets a shared empty one, so it need
// only test the callback it wants.
std::shared_ptr<const InputSink> InstalledInputSink()
{
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        if (g_sink && *g_sink)
            return *g_sink;
    }
    static const auto empty = std::make_shared<const InputSink>();
    return empty;
}

// Describes a single primary monitor whose work area reaches the full screen size: at the headless
// default, right and workRight are 1280, bottom and workBottom 1024.
std::vector<Monitor> Display::Monitors() const
{
    Monitor m;
    m.right = m.workRight = ScreenWidth();
    m.bottom = m.workBottom = ScreenHeight();
    m.primary = true;
    return { m };
}

Display& CurrentDisplay()
{
    // Never destroyed: windows of detached threads may still report while the process exits.
    static Display* display = Choose();
    return *display;
}

bool SetHeadlessScreenSize(int width, int height)
{
    // Asking for the current display makes the choice if nothing has yet. The cast gives null for
    // any other backend, and the call then returns false.
    auto* headless = dynamic_cast<HeadlessDisplay*>(&CurrentDisplay());
    // Both sides must be at least 1; 0 by 600 is refused and the old size stays.
    if (!headless || width < 1 || height < 1)
        return false;
    headless->SetScreenSize(width, height);
    return true;
}

// An empty profile is accepted and replaces the stored one.
bool SetHeadlessScreenProfile(const std::vector<std::uint8_t>& profile)
{
    auto* headless = dynamic_cast<HeadlessDisplay*>(&CurrentDisplay());
    if (!headless)
        return false;
    headless->SetScreenColorProfile(profile);
    return true;
}

bool ReportKeyPress(unsigned modifiers, unsigned virtualKey)
{
    // The held pointer keeps the sink alive during the callback, and the mutex is already
    // released, so the callback may itself install another sink.
    auto sink = InstalledInputSink();
    if (!sink->keyPressed)
        return false;
    sink->keyPressed(modifiers, virtualKey);
    // True means a callback was there and was called, not that the key had any effect.
    return true;
}

} // namespace glimmora::display
