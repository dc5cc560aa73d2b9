// tests/support/desktop_session.h
//
// A desktop as a person has it, for the tests that drive the product through the X display: a
// private Xvfb, openbox managing its windows (placing, raising, focusing them as a person's
// desktop does), this process's display set to it, and xdotool as the person's mouse and keys.
// The display is chosen once per process, so a unit that uses it is ALONE (or its suite APART)
// and calls DesktopSession::Get() before anything shows a window. Screen pictures come from
// ImageMagick's import, reading the server's own pixels. Every wait is bounded.
#pragma once

#include "tests/support/private_xvfb.h"
#include "tests/support/run_tool.h"
#include "tests/support/wait_until.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace glimmora::test {

class DesktopSession {
public:
    // The process's desktop, started on first use at width x height (later sizes are ignored).
    static DesktopSession& Get(int width = 1280, int height = 1024)
    {
        static DesktopSession session(width, height);
        return session;
    }

    // False (with Why()) when Xvfb, openbox or xdotool is missing or would not start: skip.
    bool Running() const { return m_why.empty(); }
    const std::string& Why() const { return m_why; }
    const std::string& Name() const { return m_server.Name(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // xdotool with these arguments on the session's display; its exit code, output in *out.
    int Xdotool(std::vector<std::string> args, std::string* out = nullptr) const
    {
        args.insert(args.begin(), m_xdotool);
        return RunTool(args, out);
    }
    // The pointer moved to a point of the screen; a click of button 1 (left), 2 or 3 (right)
    // there. --sync: xdotool returns once the server has moved the pointer, which it waits
    // for a long while when the pointer is there already: then nothing is moved.
    bool MoveTo(int x, int y) const
    {
        std::string at;
        if (Xdotool({ "getmouselocation", "--shell" }, &at) == 0
            && ("\n" + at).find("\nX=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n")
                != std::string::npos)
            return true;
        return Xdotool({ "mousemove", "--sync", std::to_string(x), std::to_string(y) }) == 0;
    }
    bool Click(int x, int y, int button = 1) const
    {
        return MoveTo(x, y) && Xdotool({ "click", std::to_string(button) }) == 0;
    }
    bool DoubleClick(int x, int y) const
    {
        return MoveTo(x, y) && Xdotool({ "click", "--repeat", "2", "--delay", "80", "1" }) == 0;
    }
    // Keys as xdotool names them ("ctrl+o", "Escape", "F2"), to whatever has the focus.
    bool Key(const std::string& keys) const { return Xdotool({ "key", keys }) == 0; }
    bool Type(const std::string& text) const
    {
        return Xdotool({ "type", "--delay", "20", text }) == 0;
    }

    // The X window ids of shown windows whose title holds text (xdotool's search is a
    // regular expression: pass plain words).
    std::vector<unsigned long> WindowsTitled(const std::string& text) const
    {
        std::string out;
        std::vector<unsigned long> ids;
        if (Xdotool({ "search", "--onlyvisible", "--name", text }, &out) != 0)
            return ids;
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos)
                end = out.size();
            const std::string line = out.substr(start, end - start);
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                ids.push_back(std::stoul(line));
            start = end + 1;
        }
        return ids;
    }
    // Where the window manager put an X window: its client area's top-left on the screen
    // and its size. False when it is gone.
    bool Geometry(unsigned long xid, int* x, int* y, int* width, int* height) const
    {
        std::string out;
        if (Xdotool({ "getwindowgeometry", "--shell", std::to_string(xid) }, &out) != 0)
            return false;
        auto field = [&](const char* name) {
            const std::string key = std::string("\n") + name + "=";
            const size_t at = ("\n" + out).find(key);
            return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + key.size() - 1);
        };
        *x = field("X");
        *y = field("Y");
        *width = field("WIDTH");
        *height = field("HEIGHT");
        return true;
    }
    // The X window that has the screen's focus, 0 when none.
    unsigned long FocusedWindow() const
    {
        std::string out;
        if (Xdotool({ "getwindowfocus", "-f" }, &out) != 0)
            return 0;
        return std::strtoul(out.c_str(), nullptr, 10);
    }

    // The whole screen as the server shows it, written as a PNG file.
    bool SavePng(const std::string& path) const
    {
        return RunTool({ m_import, "-display", Name(), "-window", "root", path }) == 0;
    }
    // One pixel of the screen as 0x00RRGGBB; 0xFFFFFFFF when it could not be read.
    std::uint32_t ScreenPixel(int x, int y) const
    {
        std::string out;
        const std::string crop = "1x1+" + std::to_string(x) + "+" + std::to_string(y);
        if (RunToolForData({ m_import, "-display", Name(), "-window", "root", "-crop", crop,
                "-depth", "8", "rgb:-" }, &out)
                != 0
            || out.size() < 3)
            return 0xFFFFFFFFu;
        const auto* p = reinterpret_cast<const unsigned char*>(out.data());
        return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }

    ~DesktopSession()
    {
        if (m_manager > 0) {
            kill(m_manager, SIGTERM);
            waitpid(m_manager, nullptr, 0);
        }
    }
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

private:
    DesktopSession(int width, int height)
        : m_server(width, height)
        , m_width(width)
        , m_height(height)
    {
        if (!m_server.Running()) {
            m_why = m_server.Why();
            return;
        }
        m_xdotool = FindTool("xdotool");
        m_import = FindTool("import");
        const std::string openbox = FindTool("openbox");
        if (m_xdotool.empty() || m_import.empty() || openbox.empty()) {
            m_why = "xdotool, ImageMagick's import or openbox is missing (scripts/deps.sh installs "
                    "them)";
            return;
        }
        setenv("DISPLAY", m_server.Name().c_str(), 1);
        setenv("GLIMMORA_DISPLAY", "x11", 1);
        // Animated theme cursors show frames that carry no name; still ones are told by it.
        setenv("XCURSOR_ANIM", "0", 1);
        m_manager = fork();
        if (m_manager == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(openbox.c_str(), openbox.c_str(), "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The manager is ready once it answers for the desktops on the root window (xdotool
        // fails to read their number while no manager has set it).
        const bool managed
            = WaitUntil([&] { return Xdotool({ "get_num_desktops" }) == 0; }, kWaitLimit);
        if (!managed)
            m_why = "openbox did not take the display";
    }

    PrivateXvfb m_server;
    int m_width;
    int m_height;
    pid_t m_manager = -1;
    std::string m_xdotool;
    std::string m_import;
    std::string m_why;
};

} // namespace glimmora::test
