// platform/display/display.cpp
//
// The display chosen at first use, and the headless backend: it keeps what it is told
// (nothing needs it yet) and reports input only when automation hands it some.
#include "platform/display/display.h"

#include <mutex>

namespace glimmora::display {

namespace {

class HeadlessDisplay final : public Display {
public:
    const char* Name() const override { return "headless"; }
    int ScreenWidth() const override { return 1280; }
    int ScreenHeight() const override { return 1024; }

    void WindowShown(std::uint32_t, const std::shared_ptr<Surface>&, int, int, bool) override { }
    void WindowGone(std::uint32_t) override { }
    void SurfaceChanged(std::uint32_t, int, int, int, int) override { }

    void SetInputSink(InputSink sink) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sink = std::move(sink);
    }

    bool KeyPressed(unsigned modifiers, unsigned virtualKey)
    {
        std::function<void(unsigned, unsigned)> report;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            report = m_sink.keyPressed;
        }
        if (!report)
            return false;
        report(modifiers, virtualKey);
        return true;
    }

private:
    std::mutex m_mutex; // guards m_sink
    InputSink m_sink;
};

HeadlessDisplay& Headless()
{
    // Never destroyed: windows of detached threads may still report while the process exits.
    static auto* display = new HeadlessDisplay;
    return *display;
}

} // namespace

Display& CurrentDisplay()
{
    // Only the headless backend exists so far; GLIMMORA_DISPLAY=x11 will choose the other.
    return Headless();
}

bool ReportKeyPress(unsigned modifiers, unsigned virtualKey)
{
    return Headless().KeyPressed(modifiers, virtualKey);
}

} // namespace glimmora::display
