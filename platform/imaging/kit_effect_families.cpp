// platform/imaging/kit_effect_families.cpp
//
// Two kinds of effect. A reveal gives every pixel of the destination the distance at which
// the new picture shows there (a threshold); a step from a to b copies the pixels whose
// threshold lies in [a, b) from the picture scaled once into a memory DC, row by row in runs.
// So a step costs the area it changes, and what is new stays new. A movement (push, slide,
// roll, rotation, zoom) redraws the moving parts every step from the new picture and from the
// old one taken from the DC when the effect starts.
//
// Lengths follow the catalogue's measure of each family (width, height, the smaller or larger
// side, their sum, the diagonal, or the square root of the area), so that the grain and delay
// the slideshow adapts to the size give the duration it expects.
#include "platform/imaging/internal/kit_effect_families.h"

#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/gdi/memory_bitmap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <random>
#include <vector>

namespace glimmora::kit {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBand = 8; // interlace strip and ring width
constexpr int kCell = 32; // checkerboard and block size
constexpr int kRandomBlock = 16;

// --- Codes ---------------------------------------------------------------------------------

bool In(int code, int first, int last)
{
    return code >= first && code <= last;
}

bool IsMovement(int code)
{
    return In(code, 5000, 5007) || In(code, 6004, 6013) || In(code, 7000, 7007)
        || In(code, 8000, 8003) || In(code, 9000, 9001);
}

bool IsReveal(int code)
{
    return In(code, 2004, 2040) || In(code, 3002, 3005) || In(code, 4000, 4029)
        || In(code, 10000, 10003) || In(code, 11002, 11006) || In(code, 12000, 12009)
        || In(code, 13000, 13007) || In(code, 14000, 14007) || In(code, 16000, 16035);
}

// The catalogue's measure of the family: the size its length follows.
LONG Measure(int code, LONG w, LONG h)
{
    auto diagonal = [&] { return LONG(std::lround(std::sqrt(double(w) * w + double(h) * h))); };
    auto root = [&] { return LONG(std::lround(std::sqrt(double(w) * h))); };
    if (In(code, 2004, 2007))
        return diagonal();
    if (In(code, 2008, 2029)) {
        static const bool kAcross[] = { true, false, true, false, true, true, false, false, true,
            true, false, false, true, false, true, true, false, false, true, true, false, false };
        return kAcross[code - 2008] ? w : h;
    }
    if (In(code, 2030, 2033) || code == 2038)
        return w;
    if (In(code, 2034, 2037) || code == 2039)
        return h;
    if (code == 2040 || In(code, 3002, 3005))
        return std::max(w, h);
    if (In(code, 4000, 4029) || In(code, 16000, 16035))
        return root();
    if (In(code, 5000, 5007))
        return In(code, 5000, 5001) || In(code, 5004, 5005) ? w : h;
    if (In(code, 6004, 6007))
        return std::min(w, h);
    if (code == 6008 || In(code, 6010, 6011) || In(code, 7000, 7001) || In(code, 7004, 7005)
        || In(code, 8000, 8001) || In(code, 10002, 10003) || In(code, 11002, 11003)
        || In(code, 12000, 12001) || In(code, 12006, 12007) || In(code, 13000, 13007)
        || In(code, 14000, 14007))
        return w;
    if (code == 9001)
        return std::min(w, h);
    return h;
}

// --- Reveals -------------------------------------------------------------------------------

// Positions in [0, 1] for one pixel; a reveal's threshold is the position times its length.
class RevealShape {
public:
    RevealShape(int code, LONG w, LONG h)
        : m_code(code)
        , m_w(w)
        , m_h(h)
    {
        std::mt19937 random(static_cast<unsigned>(std::rand()));
        auto shuffled = [&](size_t n) {
            std::vector<double> order(n);
            std::iota(order.begin(), order.end(), 0.0);
            std::shuffle(order.begin(), order.end(), random);
            for (double& v : order)
                v /= double(std::max<size_t>(n, 1));
            return order;
        };
        if (In(code, 10000, 10003) || In(code, 12000, 12003)) {
            // Drips and random bars: each column (or row) of 4 pixels has its own pace.
            const bool columns = In(code, 10000, 10001) || In(code, 12000, 12001);
            const LONG n = (columns ? w : h) / 4 + 1;
            std::uniform_real_distribution<double> pace(0.45, 1.0);
            m_table.resize(size_t(n));
            for (double& v : m_table)
                v = pace(random);
        } else if (code == 12004)
            m_table = shuffled(size_t(h));
        else if (In(code, 12005, 12009)) {
            m_columns = w / kRandomBlock + 1;
            m_table = shuffled(size_t(m_columns * (h / kRandomBlock + 1)));
        } else if (In(code, 14004, 14007))
            BuildSwirl();
    }

    double At(double x, double y) const
    {
        const double u = x / m_w, v = y / m_h; // 0..1 across the destination
        const int c = m_code;
        if (In(c, 2004, 2007)) {
            const bool left = c == 2004 || c == 2005, top = c == 2004 || c == 2006;
            return ((left ? u : 1 - u) + (top ? v : 1 - v)) / 2;
        }
        if (In(c, 2008, 2029))
            return Interlace(x, y);
        switch (c) {
        case 2030:
            return 1 - std::fabs(u + v - 1); // from both corners to the middle
        case 2031:
            return 1 - std::fabs(u - v);
        case 2032:
            return std::fabs(u + v - 1); // from the middle out to both corners
        case 2033:
            return std::fabs(u - v);
        case 2034:
            return std::min(u + 1 - v, 2 - u - v); // from both bottom corners
        case 2035:
            return std::min(u + v, 1 - u + v);
        case 2036:
            return std::min(1 - u + v, 2 - u - v);
        case 2037:
            return std::min(u + v, u + 1 - v);
        case 2038:
            return u < 0.5 ? v : 1 - v;
        case 2039:
            return v < 0.5 ? u : 1 - u;
        case 2040:
            return std::min({ u + v, 1 - u + v, u + 1 - v, 2 - u - v });
        default:
            break;
        }
        if (In(c, 3002, 3005)) {
            const double r = std::max(std::fabs(2 * u - 1), std::fabs(2 * v - 1));
            const int ring = int(r * std::max(m_w, m_h) / 2) / kBand;
            return Phased(
                ring % 2, c == 3002 || c == 3004 ? 1 - r : r, c == 3002 || c == 3005 ? 1 - r : r);
        }
        if (In(c, 4000, 4029))
            return Sweep(x, y);
        if (In(c, 10000, 10003)) {
            const bool down = c == 10000 || c == 10002;
            const bool columns = c <= 10001;
            const double along = columns ? (down ? v : 1 - v) : (down ? u : 1 - u);
            const double pace = m_table[size_t((columns ? x : y) / 4)];
            return std::min(0.9999, along * pace + (1 - pace) * along * along);
        }
        if (In(c, 11002, 11005)) {
            // Blinds that grow: each band opens at its own time, the later ones further on.
            const bool across = c <= 11003, forward = c == 11002 || c == 11004;
            const double p = across ? (forward ? u : 1 - u) : (forward ? v : 1 - v);
            const double inBand
                = std::fmod(across ? x : y, double(KIT_EFFECT_BLIND)) / KIT_EFFECT_BLIND;
            return (p * 0.7 + inBand * 0.3);
        }
        if (c == 11006) {
            const double bx = std::fmod(x, double(KIT_EFFECT_BLIND)) / KIT_EFFECT_BLIND;
            const double by = std::fmod(y, double(KIT_EFFECT_BLIND)) / KIT_EFFECT_BLIND;
            return std::max(bx, by);
        }
        if (In(c, 12000, 12003)) {
            const bool columns = c <= 12001;
            const bool forward = c == 12001 || c == 12003;
            const double p = columns ? (forward ? u : 1 - u) : (forward ? v : 1 - v);
            const double jitter = m_table[size_t((columns ? x : y) / 4)];
            return std::min(0.9999, p * 0.5 + (1 - jitter) * 0.9);
        }
        if (c == 12004)
            return m_table[size_t(y)];
        if (In(c, 12005, 12009)) {
            const LONG bx = LONG(x) / kRandomBlock, by = LONG(y) / kRandomBlock;
            const double random = m_table[size_t(by * m_columns + bx)];
            if (c == 12005)
                return random;
            static const int kTrend[] = { 1, 0, 3, 2 }; // right to left, left to right, ...
            const int t = kTrend[c - 12006];
            const double p = t == 0 ? u : t == 1 ? 1 - u : t == 2 ? v : 1 - v;
            return std::min(0.9999, p * 0.6 + random * 0.4);
        }
        if (In(c, 13000, 13007)) {
            const int cx = int(x) / kCell, cy = int(y) / kCell;
            const double fx = std::fmod(x, double(kCell)) / kCell,
                         fy = std::fmod(y, double(kCell)) / kCell;
            static const int kFirst[] = { 2, 3, 0, 1, 2, 3, 0, 1 }; // 0 l-r, 1 r-l, 2 t-b, 3 b-t
            static const int kSecond[] = { 2, 3, 0, 1, 3, 2, 1, 0 };
            auto along = [&](int dir) {
                return dir == 0 ? fx : dir == 1 ? 1 - fx : dir == 2 ? fy : 1 - fy;
            };
            const int parity = (cx + cy) % 2;
            return Phased(parity, along(kFirst[c - 13000]), along(kSecond[c - 13000]));
        }
        if (In(c, 14000, 14007)) {
            const LONG cols = (m_w + kCell - 1) / kCell, rows = (m_h + kCell - 1) / kCell;
            const LONG bx = LONG(x) / kCell, by = LONG(y) / kCell;
            LONG index = 0;
            switch (c) {
            case 14000:
                index = by * cols + bx;
                break;
            case 14001:
                index = (rows - 1 - by) * cols + bx;
                break;
            case 14002:
                index = bx * rows + by;
                break;
            case 14003:
                index = (cols - 1 - bx) * rows + by;
                break;
            default:
                index = m_swirl[size_t(by * cols + bx)];
                break;
            }
            return double(index) / double(cols * rows);
        }
        if (In(c, 16000, 16035))
            return Ellipse(u, v);
        return 0;
    }

private:
    // Two phases: the pixels of parity 0 run their first course in the first half, the
    // others their second course in the second half.
    static double Phased(int parity, double first, double second)
    {
        const double p = std::clamp(parity ? second : first, 0.0, 0.9999);
        return (parity + p) / 2;
    }

    double Interlace(double x, double y) const
    {
        // Per code: strips across y (horizontal) or x; moving along x or y; the course of
        // even and odd strips (0 forwards, 1 backwards, 2 to the centre, 3 from the centre);
        // whether odd strips wait for the even ones.
        struct Row {
            bool horizontalStrips;
            bool alongX;
            int even, odd;
            bool phased;
        };
        static const Row kRows[] = {
            { true, true, 0, 0, true }, // 2008
            { false, false, 0, 0, true }, // 2009
            { true, true, 0, 1, true }, // 2010
            { false, false, 0, 1, true }, // 2011
            { false, true, 0, 0, true }, // 2012
            { false, true, 1, 1, true }, // 2013
            { true, false, 0, 0, true }, // 2014
            { true, false, 1, 1, true }, // 2015
            { false, true, 0, 1, true }, // 2016
            { false, true, 1, 0, true }, // 2017
            { true, false, 0, 1, true }, // 2018
            { true, false, 1, 0, true }, // 2019
            { true, true, 0, 1, false }, // 2020
            { false, false, 0, 1, false }, // 2021
            { false, true, 2, 2, true }, // 2022
            { false, true, 3, 3, true }, // 2023
            { true, false, 2, 2, true }, // 2024
            { true, false, 3, 3, true }, // 2025
            { false, true, 2, 3, true }, // 2026
            { false, true, 3, 2, true }, // 2027
            { true, false, 2, 3, true }, // 2028
            { true, false, 3, 2, true }, // 2029
        };
        const Row& r = kRows[m_code - 2008];
        const int strip = int(r.horizontalStrips ? y : x) / kBand;
        const double p = r.alongX ? x / m_w : y / m_h;
        auto course = [&](int kind) {
            switch (kind) {
            case 0:
                return p;
            case 1:
                return 1 - p;
            case 2:
                return std::min(p, 1 - p) * 2;
            default:
                return 1 - std::min(p, 1 - p) * 2;
            }
        };
        const int parity = strip % 2;
        if (!r.phased)
            return std::clamp(course(parity ? r.odd : r.even), 0.0, 0.9999);
        return Phased(parity, course(r.even), course(r.odd));
    }

    double Sweep(double x, double y) const
    {
        // Centre and the courses swept from it: a start angle (degrees, clockwise on the
        // screen from the right) and a sense, all over the same span.
        struct Course {
            double start;
            int sense; // 1 clockwise, -1 counterclockwise
        };
        struct Row {
            double cu, cv; // centre, 0..1 across
            double span;
            std::vector<Course> courses;
        };
        static const std::vector<Row> kRows = {
            { .5, .5, 360, { { 180, 1 } } }, // 4000 centre CW from left
            { .5, .5, 360, { { 180, -1 } } },
            { .5, .5, 360, { { 0, 1 } } }, // from right
            { .5, .5, 360, { { 0, -1 } } },
            { .5, .5, 360, { { 270, 1 } } }, // from top
            { .5, .5, 360, { { 270, -1 } } },
            { .5, .5, 360, { { 90, 1 } } }, // from bottom
            { .5, .5, 360, { { 90, -1 } } },
            { 0, .5, 180, { { 90, -1 } } }, // 4008 left CCW from bottom
            { 0, .5, 180, { { 270, 1 } } }, // left CW from top
            { 1, .5, 180, { { 90, 1 } } }, // right CW from bottom
            { 1, .5, 180, { { 270, -1 } } }, // right CCW from top
            { .5, 0, 180, { { 180, -1 } } }, // 4012 top CCW from left
            { .5, 0, 180, { { 0, 1 } } }, // top CW from right
            { .5, 1, 180, { { 180, 1 } } }, // bottom CW from left
            { .5, 1, 180, { { 0, -1 } } }, // bottom CCW from right
            { .5, .5, 180, { { 180, 1 }, { 0, 1 } } }, // 4016 2-way centre CW from left & right
            { .5, .5, 180, { { 180, -1 }, { 0, -1 } } },
            { .5, .5, 180, { { 270, 1 }, { 90, 1 } } },
            { .5, .5, 180, { { 270, -1 }, { 90, -1 } } },
            { 0, .5, 90, { { 0, 1 }, { 0, -1 } } }, // 4020 left CW down & CCW up
            { 0, .5, 90, { { 270, 1 }, { 90, -1 } } }, // left CCW up & CW down (to the middle)
            { 1, .5, 90, { { 180, -1 }, { 180, 1 } } }, // right
            { 1, .5, 90, { { 270, -1 }, { 90, 1 } } },
            { .5, 0, 90, { { 180, -1 }, { 0, 1 } } }, // 4024 top
            { .5, 0, 90, { { 90, 1 }, { 90, -1 } } },
            { .5, 1, 90, { { 180, 1 }, { 0, -1 } } }, // 4026 bottom
            { .5, 1, 90, { { 270, -1 }, { 270, 1 } } },
            { .5, .5, 90, { { 0, 1 }, { 90, 1 }, { 180, 1 }, { 270, 1 } } }, // 4028
            { .5, .5, 90, { { 0, -1 }, { 90, -1 }, { 180, -1 }, { 270, -1 } } },
        };
        const Row& r = kRows[size_t(m_code - 4000)];
        const double a = std::atan2(y - r.cv * m_h, x - r.cu * m_w) * 180 / kPi;
        double best = 1;
        for (const Course& k : r.courses) {
            double d = (a - k.start) * k.sense;
            d = std::fmod(std::fmod(d, 360.0) + 360.0, 360.0);
            if (d <= r.span)
                best = std::min(best, d / r.span);
        }
        return std::min(best, 0.9999);
    }

    double Ellipse(double u, double v) const
    {
        const int c = m_code;
        auto radius = [](double du, double dv) { return std::sqrt(du * du + dv * dv); };
        // Distance from a centre on the destination (0..1 coordinates), normalised so that
        // the farthest corner is 1.
        auto from = [&](double cu, double cv) {
            const double rx = std::max(cu, 1 - cu), ry = std::max(cv, 1 - cv);
            return std::min(1.0, radius((u - cu) / rx, (v - cv) / ry) / std::sqrt(2.0));
        };
        static const double kCu[] = { .5, 0, 1, .5, .5 }, kCv[] = { .5, .5, .5, 0, 1 };
        if (In(c, 16000, 16009)) {
            const int at = (c - 16000) / 2;
            const double r = from(kCu[at], kCv[at]);
            return std::min(0.9999, (c % 2) ? r : 1 - r); // odd codes grow out
        }
        if (In(c, 16010, 16029)) {
            const int at = (c - 16010) / 4,
                      kind = (c - 16010) % 4; // in-in, out-out, in-out, out-in
            const double r = from(kCu[at], kCv[at]);
            const int ring = int(r * std::sqrt(double(m_w) * m_h)) / kBand % 2;
            const double in = 1 - r, out = r;
            return Phased(
                ring, kind == 0 || kind == 2 ? in : out, kind == 0 || kind == 3 ? in : out);
        }
        if (c == 16030 || c == 16031) {
            const bool sides = c == 16030;
            const double r1 = from(sides ? 0 : .5, sides ? .5 : 0);
            const double r2 = from(sides ? 1 : .5, sides ? .5 : 1);
            const int ring = int(std::sqrt(double(m_w) * m_h) * (sides ? u : v)) / kBand % 2;
            return std::min(0.9999, ring ? r2 : r1);
        }
        const bool sides = c <= 16033;
        const double r
            = std::min(from(sides ? 0 : .5, sides ? .5 : 0), from(sides ? 1 : .5, sides ? .5 : 1));
        const bool out = c == 16032 || c == 16034;
        return std::min(0.9999, out ? r : 1 - r);
    }

    void BuildSwirl()
    {
        const LONG cols = (m_w + kCell - 1) / kCell, rows = (m_h + kCell - 1) / kCell;
        m_swirl.assign(size_t(cols * rows), 0);
        // Walk the ring from the outside in, clockwise from the top left.
        LONG l = 0, t = 0, r = cols - 1, b = rows - 1, n = 0;
        std::vector<LONG> order;
        while (l <= r && t <= b) {
            for (LONG x = l; x <= r; ++x)
                order.push_back(t * cols + x);
            for (LONG y = t + 1; y <= b; ++y)
                order.push_back(y * cols + r);
            if (t < b)
                for (LONG x = r - 1; x >= l; --x)
                    order.push_back(b * cols + x);
            if (l < r)
                for (LONG y = b - 1; y > t; --y)
                    order.push_back(y * cols + l);
            ++l, ++t, --r, --b;
        }
        const bool fromCentre = m_code == 14005 || m_code == 14007;
        const bool counter = m_code == 14006 || m_code == 14007;
        for (LONG cell : order) {
            LONG at = cell;
            if (counter) // the mirror image turns the other way
                at = (cell / cols) * cols + (cols - 1 - cell % cols);
            m_swirl[size_t(at)] = fromCentre ? LONG(order.size()) - 1 - n : n;
            ++n;
        }
    }

    int m_code;
    LONG m_w, m_h;
    std::vector<double> m_table;
    LONG m_columns = 1;
    std::vector<LONG> m_swirl;
};

class Reveal {
public:
    // ahead: worked out before the effect runs (hdc and picture null), for the run that
    // follows.
    Reveal(HDC hdc, HDC picture, const RECT& dest, int code, bool ahead = false)
        : m_hdc(hdc)
        , m_picture(picture)
        , m_dest(dest)
    {
        const LONG w = dest.right - dest.left, h = dest.bottom - dest.top;
        m_length = std::max<LONG>(1, Measure(code, w, h));
        if (code == 12004)
            m_length = h;
        if (double(w) * double(h) > double(UINT32_MAX))
            throw std::bad_alloc(); // pixel indexes are 32-bit
        // A reveal's pieces follow from its code and size alone, but for the shapes dealt at
        // random: working them out took a full-screen effect's first step several hundred
        // milliseconds, so the last ones worked out serve the next run at that size again.
        // A shape dealt at random is worked out ahead too, but serves one run only: the run
        // after it deals anew.
        const bool repeatable = !In(code, 10000, 10003) && !In(code, 12000, 12009);
        {
            std::lock_guard<std::mutex> hold(KeptLock());
            KeptPieces& kept = Kept();
            if (kept.rects && kept.code == code && kept.w == w && kept.h == h) {
                m_rects = kept.rects;
                if (!repeatable && !ahead)
                    kept = KeptPieces {};
                return;
            }
        }
        auto rects = std::make_shared<Rects>();
        RevealShape shape(code, w, h);
        // Positions are scaled so that the last pixel to show comes with the last step. They
        // are worked out twice, for the last one and then row by row, rather than kept for
        // the whole destination (24 MB at 1920 x 1080, fresh memory every time).
        double top = 0;
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                top = std::max(top, std::max(0.0, shape.At(x + 0.5, y + 0.5)));
        // The pixels of each threshold as rectangles: runs of neighbours in a row, and the
        // same run in the rows below it joined into one. A step copies only the rectangles of
        // the thresholds it passes, each at once; blinds change the same columns in every
        // row (or whole rows), so their steps are a handful of copies instead of one per run
        // and row.
        std::vector<LONG> threshold(static_cast<size_t>(w));
        rects->resize(size_t(m_length));
        // The runs of the row above, left to right, each with the rectangle it went into: a
        // run of the same columns and threshold below one of them makes that rectangle a row
        // taller. Both rows go left to right, so one pass over the two finds it.
        struct Open {
            LONG x, width, t;
            size_t rect;
        };
        std::vector<Open> above, below;
        for (LONG y = 0; y < h; ++y) {
            for (LONG x = 0; x < w; ++x) {
                const double at = std::max(0.0, shape.At(x + 0.5, y + 0.5));
                const double s = top > 0 ? at / top : 0;
                threshold[size_t(x)] = std::min(m_length - 1, LONG(s * double(m_length)));
            }
            const LONG* row = threshold.data();
            below.clear();
            size_t k = 0;
            for (LONG x = 0; x < w;) {
                const LONG t = row[x];
                LONG end = x + 1;
                while (end < w && row[end] == t)
                    ++end;
                std::vector<Run>& mine = (*rects)[size_t(t)];
                while (k < above.size() && above[k].x < x)
                    ++k;
                size_t at = 0;
                if (k < above.size() && above[k].x == x && above[k].width == end - x
                    && above[k].t == t) {
                    at = above[k].rect;
                    ++mine[at].h;
                } else {
                    at = mine.size();
                    mine.push_back(Run { x, y, end - x, 1 });
                }
                below.push_back(Open { x, end - x, t, at });
                x = end;
            }
            above.swap(below);
        }
        m_rects = rects;
        if (repeatable || ahead) {
            std::lock_guard<std::mutex> hold(KeptLock());
            Kept() = KeptPieces { code, w, h, std::move(rects) };
        }
    }
    LONG Length() const { return m_length; }
    void Step(LONG a, LONG b)
    {
        if (StepStraight(a, b))
            return;
        size_t count = 0;
        RECT box { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
        const Rects& rects = *m_rects;
        for (LONG t = a; t < b; ++t) {
            count += rects[size_t(t)].size();
            for (const Run& r : rects[size_t(t)]) {
                box.left = std::min(box.left, r.x);
                box.top = std::min(box.top, r.y);
                box.right = std::max(box.right, r.x + r.w);
                box.bottom = std::max(box.bottom, r.y + r.h);
            }
        }
        if (count == 0)
            return;
        if (count > kManyRects && Composing()) {
            // Many small pieces: they go into the picture as the screen shows it, and the part
            // they lie in goes to the screen at once.
            for (LONG t = a; t < b; ++t)
                for (const Run& r : rects[size_t(t)])
                    m_shown.CopyFrom(m_new, r);
            BitBlt(m_hdc, m_dest.left + box.left, m_dest.top + box.top, box.right - box.left,
                box.bottom - box.top, m_shown.Dc(), box.left, box.top, SRCCOPY);
            return;
        }
        for (LONG t = a; t < b; ++t)
            for (const Run& r : rects[size_t(t)]) {
                BitBlt(m_hdc, m_dest.left + r.x, m_dest.top + r.y, r.w, r.h, m_picture, r.x, r.y,
                    SRCCOPY);
                if (m_shown.Bits())
                    m_shown.CopyFrom(m_new, r);
            }
    }

private:
    struct Run {
        LONG x, y, w, h;
    };
    using Rects = std::vector<std::vector<Run>>; // per threshold, the rectangles it shows

    // The pieces worked out last, for one code and size; shared by the reveals of the process
    // (the kit's effects may run on any thread).
    struct KeptPieces {
        int code = 0;
        LONG w = 0, h = 0;
        std::shared_ptr<const Rects> rects;
    };
    static std::mutex& KeptLock()
    {
        static std::mutex lock;
        return lock;
    }
    static KeptPieces& Kept() // guarded by KeptLock()
    {
        static auto* kept = new KeptPieces();
        return *kept;
    }

    // A 32-bit top-down memory picture whose pixels are at hand.
    struct Pixels : gdi::MemoryBitmap {
        void CopyFrom(const Pixels& from, const Run& r)
        {
            const size_t w = size_t(Width());
            for (LONG y = r.y; y < r.y + r.h; ++y)
                std::copy_n(from.Bits() + size_t(y) * w + size_t(r.x), size_t(r.w),
                    Bits() + size_t(y) * w + size_t(r.x));
        }
    };

    // Copies the pieces of thresholds [a, b) from the picture's pixels into the destination's,
    // where the DC lets them be written straight (the part of the destination it shows lies
    // in one clip rectangle, one to one): a diagonal wipe opens a thousand one- or two-pixel
    // pieces a step across most of the screen, which composing in memory then copied whole.
    // FALSE, nothing drawn, where they cannot be had; the pieces then go through GDI.
    bool StepStraight(LONG a, LONG b)
    {
        RECT clip {};
        if (GetClipBox(m_hdc, &clip) == RGN_ERROR)
            return false;
        // What lies off the DC's surface or outside its clip stays as it is, as a copy leaves it.
        const RECT part { std::max(clip.left, m_dest.left), std::max(clip.top, m_dest.top),
            std::min(clip.right, m_dest.right), std::min(clip.bottom, m_dest.bottom) };
        if (part.right <= part.left || part.bottom <= part.top)
            return false;
        const RECT from { part.left - m_dest.left, part.top - m_dest.top,
            part.right - m_dest.left, part.bottom - m_dest.top };
        gdi::DCPixels shown, picture;
        // The picture is this effect's own, so no one else holds it while the destination's
        // lock is held.
        if (!shown.Lock(m_hdc, part) || !picture.Lock(m_picture, from))
            return false;
        const Rects& rects = *m_rects;
        for (LONG t = a; t < b; ++t)
            for (const Run& r : rects[size_t(t)]) {
                const LONG left = std::max(r.x, from.left), right = std::min(r.x + r.w, from.right);
                const LONG top = std::max(r.y, from.top),
                           bottom = std::min(r.y + r.h, from.bottom);
                if (left >= right || top >= bottom)
                    continue;
                for (LONG y = top; y < bottom; ++y) {
                    gdi::CopyPixelsAsBlit(picture.Row(y - from.top) + (left - from.left),
                        shown.Row(y - from.top) + (left - from.left), right - left);
                }
            }
        shown.Unlock();
        picture.Unlock();
        // A step that went through GDI before composed in memory: what is kept there follows.
        if (m_shown.Bits())
            for (LONG t = a; t < b; ++t)
                for (const Run& r : rects[size_t(t)])
                    m_shown.CopyFrom(m_new, r);
        return true;
    }

    // A step of more pieces than this is composed in memory and shown in one copy: the
    // crossed blinds open two pieces in every 16-pixel cell at once, thousands on a screen.
    static constexpr size_t kManyRects = 512;

    // Makes the pictures in memory that composing needs, the first time: the new picture and
    // the destination as the screen shows it now. FALSE when they cannot be had (then every
    // step copies its pieces one by one).
    bool Composing()
    {
        if (m_shown.Bits())
            return true;
        if (m_composeFailed)
            return false;
        const LONG w = m_dest.right - m_dest.left, h = m_dest.bottom - m_dest.top;
        if (!m_new.Create(w, h) || !m_shown.Create(w, h)) {
            m_composeFailed = true;
            return false;
        }
        BitBlt(m_new.Dc(), 0, 0, w, h, m_picture, 0, 0, SRCCOPY);
        BitBlt(m_shown.Dc(), 0, 0, w, h, m_hdc, m_dest.left, m_dest.top, SRCCOPY);
        return true;
    }

    HDC m_hdc;
    HDC m_picture;
    RECT m_dest;
    LONG m_length = 1;
    std::shared_ptr<const Rects> m_rects; // per threshold, the rectangles it shows
    Pixels m_new; // the new picture, once a step composes
    Pixels m_shown; // what the destination shows, kept from then on
    bool m_composeFailed = false;
};

// --- Movements -----------------------------------------------------------------------------

class Movement {
public:
    Movement(HDC hdc, HDC picture, HDC old, const RECT& dest, int code)
        : m_hdc(hdc)
        , m_new(picture)
        , m_old(old)
        , m_dest(dest)
        , m_code(code)
        , m_w(dest.right - dest.left)
        , m_h(dest.bottom - dest.top)
        , m_length(std::max<LONG>(1, Measure(code, m_w, m_h)))
    {
    }
    LONG Length() const { return m_length; }

    // Shows the state at distance b of the length.
    void Step(LONG b)
    {
        const double p = double(b) / double(m_length);
        const int c = m_code;
        if (In(c, 5000, 5007)) {
            // Push: the new picture comes in from one side and the old goes out at the other.
            static const int kDir[][2] = { { 1, 1 }, { 0, 0 }, { 3, 3 }, { 2, 2 }, { 1, 0 },
                { 0, 1 }, { 3, 2 }, { 2, 3 } }; // per half: 0 right, 1 left, 2 down, 3 up
            const int k = c - 5000;
            const bool split = k >= 4;
            for (int half = 0; half < (split ? 2 : 1); ++half) {
                RECT part { 0, 0, m_w, m_h };
                if (split) {
                    if (k <= 5)
                        part = half ? RECT { 0, m_h / 2, m_w, m_h } : RECT { 0, 0, m_w, m_h / 2 };
                    else
                        part = half ? RECT { m_w / 2, 0, m_w, m_h } : RECT { 0, 0, m_w / 2, m_h };
                }
                const int dir = kDir[k][half];
                const LONG along = dir < 2 ? m_w : m_h;
                const LONG shift = LONG(std::lround(p * along));
                const LONG dx = dir == 0 ? shift : dir == 1 ? -shift : 0;
                const LONG dy = dir == 2 ? shift : dir == 3 ? -shift : 0;
                const LONG nx = dir == 0 ? shift - m_w : dir == 1 ? m_w - shift : 0;
                const LONG ny = dir == 2 ? shift - m_h : dir == 3 ? m_h - shift : 0;
                Copy(m_old, part, dx, dy);
                Copy(m_new, part, nx, ny);
            }
            return;
        }
        if (In(c, 6004, 6007)) {
            // Slides from a corner: the new picture moves over the old.
            static const int kSx[] = { -1, 1, -1, 1 }, kSy[] = { -1, -1, 1, 1 };
            const int k = c - 6004;
            const LONG dx = LONG(std::lround(kSx[k] * (1 - p) * m_w));
            const LONG dy = LONG(std::lround(kSy[k] * (1 - p) * m_h));
            Copy(m_new, RECT { 0, 0, m_w, m_h }, dx, dy);
            return;
        }
        if (In(c, 6008, 6013) || In(c, 7000, 7007)) {
            // Strips (interlaced, two halves or the whole) each sliding in, or rolling in,
            // from a side; the strips after the first alternate their direction.
            struct Row {
                int code;
                bool alongX;
                int strips; // 0 whole, 1 halves, 2 interlaced
                bool firstForward; // enters at the left or top edge
            };
            static const Row kRows[] = { { 6008, true, 2, true }, { 6009, false, 2, true },
                { 6010, true, 1, false }, { 6011, true, 1, true }, { 6012, false, 1, false },
                { 6013, false, 1, true }, { 7000, true, 0, true }, { 7001, true, 0, false },
                { 7002, false, 0, true }, { 7003, false, 0, false }, { 7004, true, 1, true },
                { 7005, true, 1, false }, { 7006, false, 1, false }, { 7007, false, 1, true } };
            const Row* row = std::find_if(
                std::begin(kRows), std::end(kRows), [c](const Row& r) { return r.code == c; });
            const bool roll = c >= 7000;
            const bool alongX = row->alongX;
            const LONG across = alongX ? m_h : m_w;
            const LONG strip = row->strips == 2 ? kBand
                : row->strips == 1              ? std::max<LONG>(1, (across + 1) / 2)
                                                : std::max<LONG>(1, across);
            std::vector<Move> moves;
            for (LONG s = 0, i = 0; s < across; s += strip, ++i) {
                const LONG e = std::min(across, s + strip);
                const bool forward = (i % 2) ? !row->firstForward : row->firstForward;
                const RECT part = alongX ? RECT { 0, s, m_w, e } : RECT { s, 0, e, m_h };
                const LONG along = alongX ? m_w : m_h;
                const LONG shown = LONG(std::lround(p * along));
                if (roll) {
                    // A wipe whose edge carries the next part of the picture squeezed into a
                    // roll as wide as a sixteenth of the way.
                    const LONG edge = std::max<LONG>(2, along / 16);
                    RECT done = part, curl = part;
                    // The two edges of each along the way the roll moves.
                    LONG& doneLo = alongX ? done.left : done.top;
                    LONG& doneHi = alongX ? done.right : done.bottom;
                    LONG& curlLo = alongX ? curl.left : curl.top;
                    LONG& curlHi = alongX ? curl.right : curl.bottom;
                    // What earlier steps rolled out shows the picture already; the last
                    // step's roll lies within what this one rolls out and its new roll.
                    if (forward) {
                        doneLo = m_rolled;
                        doneHi = shown;
                        curlLo = shown;
                        curlHi = std::min(along, shown + edge);
                    } else {
                        doneLo = along - shown;
                        doneHi = along - m_rolled;
                        curlHi = along - shown;
                        curlLo = std::max<LONG>(0, along - shown - edge);
                    }
                    Copy(m_new, done, 0, 0);
                    if (b < m_length)
                        Squeeze(curl, alongX, forward, edge);
                } else {
                    const LONG hidden = along - shown;
                    const LONG dx = alongX ? (forward ? -hidden : hidden) : 0;
                    const LONG dy = alongX ? 0 : (forward ? -hidden : hidden);
                    moves.push_back(Move { part, dx, dy });
                }
            }
            if (roll)
                m_rolled = LONG(std::lround(p * (alongX ? m_w : m_h)));
            // Narrow columns go straight; wide parts copy faster through GDI.
            const bool narrowColumns = !alongX && strip <= kBand;
            if (!moves.empty() && !(narrowColumns && CopyStraight(m_new, moves)))
                for (const Move& m : moves)
                    Copy(m_new, m.part, m.dx, m.dy);
            return;
        }
        if (In(c, 8000, 8003)) {
            // Rotation: the picture turns in about an edge, growing from nothing to full.
            const bool alongX = c <= 8001;
            const LONG size = std::max<LONG>(1, LONG(std::lround(p * (alongX ? m_w : m_h))));
            RECT to { 0, 0, m_w, m_h };
            if (c == 8000)
                to.right = size;
            else if (c == 8001)
                to.left = m_w - size;
            else if (c == 8002)
                to.bottom = size;
            else
                to.top = m_h - size;
            StretchBlt(m_hdc, m_dest.left + to.left, m_dest.top + to.top, to.right - to.left,
                to.bottom - to.top, m_new, 0, 0, m_w, m_h, SRCCOPY);
            return;
        }
        if (c == 9000 || c == 9001) {
            // Zoom: the old picture shrinks into the centre over the new one, or the new one
            // grows out of it over the old.
            const double k = c == 9000 ? 1 - p : p;
            const LONG zw = LONG(std::lround(k * m_w)), zh = LONG(std::lround(k * m_h));
            const LONG zx = (m_w - zw) / 2, zy = (m_h - zh) / 2;
            if (c == 9000) {
                // The new picture where the old one no longer covers it: the ring between its
                // place at the last step and now (what lies outside was painted then).
                const RECT now = zw > 0 && zh > 0 ? RECT { zx, zy, zx + zw, zy + zh }
                                                  : RECT { m_w / 2, m_h / 2, m_w / 2, m_h / 2 };
                const RECT was = m_zoomed;
                Copy(m_new, RECT { was.left, was.top, was.right, now.top }, 0, 0);
                Copy(m_new, RECT { was.left, now.bottom, was.right, was.bottom }, 0, 0);
                Copy(m_new, RECT { was.left, now.top, now.left, now.bottom }, 0, 0);
                Copy(m_new, RECT { now.right, now.top, was.right, now.bottom }, 0, 0);
                m_zoomed = now;
                if (zw > 0 && zh > 0)
                    StretchBlt(m_hdc, m_dest.left + zx, m_dest.top + zy, zw, zh, m_old, 0, 0, m_w,
                        m_h, SRCCOPY);
            } else if (zw > 0 && zh > 0)
                StretchBlt(m_hdc, m_dest.left + zx, m_dest.top + zy, zw, zh, m_new, 0, 0, m_w, m_h,
                    SRCCOPY);
        }
    }

private:
    // A part of the destination (0-based) painted from the source moved by (dx, dy).
    struct Move {
        RECT part;
        LONG dx, dy;
    };

    // Where the source moved by (dx, dy) covers the part; empty where it does not.
    RECT Covered(const RECT& part, LONG dx, LONG dy) const
    {
        return RECT { std::max(part.left, dx), std::max(part.top, dy),
            std::min(part.right, m_w + dx), std::min(part.bottom, m_h + dy) };
    }

    void Copy(HDC source, RECT part, LONG dx, LONG dy)
    {
        const RECT at = Covered(part, dx, dy);
        if (at.right <= at.left || at.bottom <= at.top)
            return;
        BitBlt(m_hdc, m_dest.left + at.left, m_dest.top + at.top, at.right - at.left,
            at.bottom - at.top, source, at.left - dx, at.top - dy, SRCCOPY);
    }
    // Paints the moves from the source's pixels straight into the destination's, a row of
    // the destination at a time, where the DC lets the whole destination be written so:
    // interlaced strips sliding along the columns are 240 copies eight pixels wide at 1920
    // pixels, which through GDI, one column after another, cost three times the pixels.
    // FALSE, nothing drawn, where the pixels cannot be had.
    bool CopyStraight(HDC source, const std::vector<Move>& moves)
    {
        gdi::DCPixels shown, from;
        if (!shown.Lock(m_hdc, m_dest))
            return false;
        // The source is this effect's own picture, so no one else holds it while the
        // destination's lock is held.
        if (!from.Lock(source, RECT { 0, 0, m_w, m_h }))
            return false;
        std::vector<Move> covered; // each move's part cut to what its source covers
        covered.reserve(moves.size());
        for (const Move& m : moves) {
            const RECT at = Covered(m.part, m.dx, m.dy);
            if (at.right > at.left && at.bottom > at.top)
                covered.push_back(Move { at, m.dx, m.dy });
        }
        for (LONG y = 0; y < m_h; ++y) {
            std::uint32_t* out = shown.Row(y);
            for (const Move& m : covered) {
                if (y < m.part.top || y >= m.part.bottom)
                    continue;
                gdi::CopyPixelsAsBlit(from.Row(y - m.dy) + (m.part.left - m.dx),
                    out + m.part.left, m.part.right - m.part.left);
            }
        }
        return true;
    }

    void Squeeze(const RECT& curl, bool alongX, bool forward, LONG edge)
    {
        if (curl.right <= curl.left || curl.bottom <= curl.top)
            return;
        // Twice the roll's width of the picture ahead of the edge, pressed into it.
        RECT from = curl;
        if (alongX) {
            if (forward)
                from.right = std::min(m_w, curl.left + 2 * edge);
            else
                from.left = std::max<LONG>(0, curl.right - 2 * edge);
        } else {
            if (forward)
                from.bottom = std::min(m_h, curl.top + 2 * edge);
            else
                from.top = std::max<LONG>(0, curl.bottom - 2 * edge);
        }
        StretchBlt(m_hdc, m_dest.left + curl.left, m_dest.top + curl.top, curl.right - curl.left,
            curl.bottom - curl.top, m_new, from.left, from.top, from.right - from.left,
            from.bottom - from.top, SRCCOPY);
    }

    HDC m_hdc;
    HDC m_new;
    HDC m_old;
    RECT m_dest;
    int m_code;
    LONG m_w, m_h;
    LONG m_length;
    LONG m_rolled = 0; // how far the steps so far of a roll have rolled the picture out
    RECT m_zoomed { 0, 0, m_w, m_h }; // where the old picture shrinking to the centre was last
};

// A memory DC holding a w x h bitmap; the bitmap goes with it.
struct MemoryPicture {
    MemoryPicture(HDC like, LONG w, LONG h)
    {
        dc = CreateCompatibleDC(like);
        bitmap = dc ? CreateCompatibleBitmap(dc, w, h) : nullptr;
        if (bitmap)
            old = SelectObject(dc, bitmap);
    }
    ~MemoryPicture()
    {
        if (dc && old)
            SelectObject(dc, old);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
    bool Ready() const { return dc && bitmap; }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// The pictures of the run that follows, made ahead with its pieces: a full-screen bitmap
// made in the first step took that step tens of milliseconds of fresh memory. One run takes
// them; shared by the threads of the process, as the kept pieces are.
struct KeptPictures {
    LONG w = 0, h = 0;
    std::unique_ptr<MemoryPicture> picture; // the new picture
    std::unique_ptr<MemoryPicture> old; // a movement's old one
};
std::mutex& KeptPicturesLock()
{
    static std::mutex lock;
    return lock;
}
KeptPictures& TheKeptPictures() // guarded by KeptPicturesLock()
{
    static auto* kept = new KeptPictures();
    return *kept;
}

// The pictures made ahead at w x h, none where they were made at another size; either way
// none are kept afterwards.
KeptPictures TakePictures(LONG w, LONG h)
{
    KeptPictures taken;
    {
        std::lock_guard<std::mutex> hold(KeptPicturesLock());
        std::swap(taken, TheKeptPictures());
    }
    if (taken.w != w || taken.h != h)
        return KeptPictures {};
    return taken;
}

template <class Painter, class StepFn>
int RunSteps(Painter& painter, const KitEffectOptions& options, KitEffectCallback callback,
    void* data, StepFn step)
{
    const LONG length = painter.Length();
    const LONG grain = static_cast<LONG>(std::clamp<UINT>(options.grain, 1, 0x7FFFFFFF));
    for (LONG a = 0; a < length;) {
        const LONG b = std::min(length, a + grain);
        step(a, b);
        a = b;
        if (callback && callback(data) == 0)
            return KIT_ERROR_USER_ABORT;
        if (options.delay != 0 && a < length)
            Sleep(options.delay);
    }
    return KIT_SUCCESS;
}

} // namespace

namespace {
int PaintFamily(HDC hdc, const KitBitmap* bitmap, const RECT& dest, const KitEffectOptions& options,
    KitEffectCallback callback, void* data);
} // namespace

bool IsEffectFamilyCode(int code)
{
    return IsReveal(code) || IsMovement(code);
}

const std::vector<int>& SteppedEffectCodes()
{
    static const std::vector<int> codes = [] {
        std::vector<int> all;
        for (int c = 2000; c <= 16035; ++c)
            if (KitPaintsEffectInSteps(c))
                all.push_back(c);
        return all;
    }();
    return codes;
}

void PrepareEffectFamily(int code, LONG width, LONG height)
{
    if (!IsEffectFamilyCode(code))
        return;
    try {
        // The pictures the run paints into, made now (those made ahead before go first).
        TakePictures(0, 0);
        KeptPictures made { width, height,
            std::make_unique<MemoryPicture>(nullptr, width, height), nullptr };
        if (IsMovement(code))
            made.old = std::make_unique<MemoryPicture>(nullptr, width, height);
        if (made.picture->Ready() && (!made.old || made.old->Ready())) {
            std::lock_guard<std::mutex> hold(KeptPicturesLock());
            TheKeptPictures() = std::move(made);
        }
        // Working the pieces out keeps them for the run that follows at this size.
        if (IsReveal(code))
            Reveal(nullptr, nullptr, RECT { 0, 0, width, height }, code, true);
    } catch (const std::bad_alloc&) {
        // The run makes them again, and reports what it cannot have.
    }
}

int PaintEffectFamily(HDC hdc, const KitBitmap* bitmap, const RECT& dest,
    const KitEffectOptions& options, KitEffectCallback callback, void* data)
{
    // The per-pixel tables of a very large destination may not be had.
    try {
        return PaintFamily(hdc, bitmap, dest, options, callback, data);
    } catch (const std::bad_alloc&) {
        return KIT_ERROR_NO_MEMORY;
    }
}

namespace {

int PaintFamily(HDC hdc, const KitBitmap* bitmap, const RECT& dest, const KitEffectOptions& options,
    KitEffectCallback callback, void* data)
{
    const LONG w = dest.right - dest.left, h = dest.bottom - dest.top;
    KeptPictures made = TakePictures(w, h);
    if (!made.picture)
        made.picture = std::make_unique<MemoryPicture>(hdc, w, h);
    const MemoryPicture& picture = *made.picture;
    if (!picture.Ready())
        return KIT_ERROR_NO_MEMORY;
    const RECT all { 0, 0, w, h };
    const int rc = KitPaintDC(picture.dc, bitmap, nullptr, nullptr, &all, nullptr, SRCCOPY);
    if (rc != KIT_SUCCESS)
        return rc;
    if (IsReveal(options.code)) {
        Reveal reveal(hdc, picture.dc, dest, options.code);
        return RunSteps(
            reveal, options, callback, data, [&](LONG a, LONG b) { reveal.Step(a, b); });
    }
    if (!made.old)
        made.old = std::make_unique<MemoryPicture>(hdc, w, h);
    const MemoryPicture& old = *made.old;
    if (!old.Ready())
        return KIT_ERROR_NO_MEMORY;
    BitBlt(old.dc, 0, 0, w, h, hdc, dest.left, dest.top, SRCCOPY);
    Movement movement(hdc, picture.dc, old.dc, dest, options.code);
    return RunSteps(movement, options, callback, data, [&](LONG, LONG b) { movement.Step(b); });
}

} // namespace

} // namespace glimmora::kit
