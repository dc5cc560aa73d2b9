// resources/corvan/icon_drawing.cpp
//
// Each icon is a function of a point of the unit square (0..1 both ways, y down) giving a
// colour; DrawProductIcon samples it. The print is the one the windows have always shown; the
// variants add to it (a badge) or put it on something (a cover, a film frame).
#include "resources/corvan/icon_drawing.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
    double r, g, b, a;
};

constexpr Colour kNone { 0, 0, 0, 0 };

// The print filling the square from (x0, y0) with side s, or none outside it.
Colour PrintAt(double x, double y, double x0 = 0, double y0 = 0, double s = 1)
{
    x = (x - x0) / s;
    y = (y - y0) / s;
    if (x < 0 || x > 1 || y < 0 || y > 1)
        return kNone;
    // The print: a square with rounded corners, its border white, a grey edge outside.
    const double inset = 0.04;
    const double radius = 0.08;
    const double dx = std::max({ inset + radius - x, x - (1 - inset - radius), 0.0 });
    const double dy = std::max({ inset + radius - y, y - (1 - inset - radius), 0.0 });
    const double corner = std::hypot(dx, dy);
    if (corner > radius)
        return kNone;
    if (corner > radius - 0.035)
        return { 0.45, 0.47, 0.50, 1 };
    const double border = 0.14;
    if (x < border || x > 1 - border || y < border || y > 1 - border)
        return { 1, 1, 1, 1 };
    // The picture: hills in front of the sun in front of the sky.
    const double front = 0.80 - 0.07 * std::sin((x - 0.1) * 7.0);
    if (y > front)
        return { 0.27, 0.58, 0.25, 1 };
    const double back = 0.66 - 0.10 * std::cos((x - 0.55) * 5.0);
    if (y > back)
        return { 0.45, 0.72, 0.33, 1 };
    if (std::hypot(x - 0.66, y - 0.36) < 0.11)
        return { 0.98, 0.80, 0.20, 1 };
    const double t = (y - border) / (1 - 2 * border);
    return { 0.36 + 0.30 * t, 0.62 + 0.22 * t, 0.92 + 0.05 * t, 1 };
}

// A round play button centred at (cx, cy) of radius r: a dark disc, a light rim, a white
// triangle pointing right.
Colour PlayBadgeAt(double x, double y, double cx, double cy, double r)
{
    const double d = std::hypot(x - cx, y - cy);
    if (d > r)
        return kNone;
    if (d > r * 0.86)
        return { 1, 1, 1, 1 };
    const double u = (x - cx) / r;
    const double v = (y - cy) / r;
    // The triangle: left edge at u = -0.30, point at u = 0.48.
    if (u > -0.30 && u < 0.48 && std::fabs(v) < (0.48 - u) * 0.58)
        return { 1, 1, 1, 1 };
    return { 0.80, 0.22, 0.16, 1 };
}

Colour Over(Colour top, Colour below)
{
    return top.a > 0 ? top : below;
}

Colour IconAt(ProductIcon icon, double x, double y)
{
    switch (icon) {
    case ProductIcon::Program:
        return PrintAt(x, y);
    case ProductIcon::Player:
        return Over(PlayBadgeAt(x, y, 0.70, 0.70, 0.28), PrintAt(x, y));
    case ProductIcon::Album: {
        // A bound album: a dark red cover with rounded outer corners, its spine at the left,
        // the print mounted on the cover.
        if (x < 0.10 || x > 0.94 || y < 0.04 || y > 0.96)
            return kNone;
        const double dx = std::max(x - 0.86, 0.0);
        const double dy = std::max({ 0.12 - y, y - 0.88, 0.0 });
        if (std::hypot(dx, dy) > 0.08)
            return kNone;
        const Colour print = PrintAt(x, y, 0.28, 0.22, 0.58);
        if (print.a > 0)
            return print;
        if (x < 0.20)
            return { 0.42, 0.10, 0.10, 1 }; // the spine
        if (x < 0.22)
            return { 0.85, 0.72, 0.45, 1 }; // its gilt edge
        return { 0.62, 0.16, 0.14, 1 };
    }
    case ProductIcon::Show: {
        // A frame of film: dark with sprocket holes above and below, the print inside it,
        // and the play button.
        const Colour badge = PlayBadgeAt(x, y, 0.72, 0.72, 0.24);
        if (badge.a > 0)
            return badge;
        if (x < 0.02 || x > 0.98 || y < 0.10 || y > 0.90)
            return kNone;
        if (y < 0.22 || y > 0.78) {
            const double band = y < 0.22 ? 0.16 : 0.84;
            const double hole = std::fmod(x - 0.02, 0.16);
            if (hole > 0.05 && hole < 0.11 && std::fabs(y - band) < 0.03)
                return { 0.95, 0.95, 0.95, 1 };
        }
        const Colour print = PrintAt(x, y, 0.20, 0.22, 0.56);
        return print.a > 0 ? print : Colour { 0.16, 0.16, 0.18, 1 };
    }
    }
    return kNone;
}

} // namespace

std::vector<std::uint32_t> DrawProductIcon(ProductIcon icon, int side)
{
    if (side <= 0 || side > 1024)
        return {};
    std::vector<std::uint32_t> out(static_cast<size_t>(side) * side);
    constexpr int kSamples = 4;
    for (int py = 0; py < side; ++py)
        for (int px = 0; px < side; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Colour c = IconAt(icon, (px + (sx + 0.5) / kSamples) / side,
                        (py + (sy + 0.5) / kSamples) / side);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            std::uint32_t pixel = 0;
            if (a > 0) {
                auto channel = [&](double v) {
                    return static_cast<std::uint32_t>(std::clamp(v / a * 255.0 + 0.5, 0.0, 255.0));
                };
                const auto alpha = static_cast<std::uint32_t>(
                    std::clamp(a / (kSamples * kSamples) * 255.0 + 0.5, 0.0, 255.0));
                pixel = (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
            }
            out[static_cast<size_t>(py) * side + px] = pixel;
        }
    return out;
}
