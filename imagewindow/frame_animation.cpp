// imagewindow/frame_animation.cpp
//
// Composition of an animation's frames onto its logical screen, and the two indexes of the
// stopped and the playing animation.
#include "imagewindow/frame_animation.h"

#include "imagefile/bitmap_helpers.h"

#include <algorithm>

namespace {

// Also the floor for frames that give no delay, so a running animation does not return 0, which
// callers of Start and Advance get when there is nothing to wait for.
constexpr DWORD kShortestDelay = 20; // ms: a frame asks for at most 50 frames a second

// The colour of pixel x of a row in the bitmap's stored format, and its palette index (-1 for
// pixels without one).
COLORREF PixelOfRow(const KitBitmap& bitmap, const BYTE* row, LONG x, int* index)
{
    *index = -1;
    // Packed pixels run from the high bits down: at 1 bit, x 10 is bit 5 of byte 1; at 4 bits, x 5
    // is the low half of byte 2. Depths not listed give black without an index.
    switch (bitmap.BitsPerPixel) {
    case 1:
        *index = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
    case 4:
        *index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        break;
    case 8:
        *index = row[x];
        break;
    case 24:
    case 32: {
        const BYTE* p = row + x * (bitmap.BitsPerPixel / 8);
        return bitmap.Order == KIT_ORDER_BGR ? RGB(p[2], p[1], p[0]) : RGB(p[0], p[1], p[2]);
    }
    default:
        return 0;
    }
    const RGBQUAD& q = bitmap.Palette[*index & 255];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

} // namespace

CFrameAnimation::~CFrameAnimation()
{
    DestroyFrames();
}

// Takes over the list whether it succeeds or not: a refused list is destroyed here, so the caller
// must not use it afterwards. The previous animation is gone in both cases.
BOOL CFrameAnimation::SetFrames(HKITBITMAPLIST list, COLORREF background, int loops)
{
    DestroyFrames();
    int count = 0;
    if (list)
        KitGetBitmapListCount(list, &count);
    std::vector<KitBitmap*> frames;
    for (int i = 0; i < count; ++i) {
        KitBitmap* frame = KitGetBitmapListItem(list, i);
        // The first unusable frame ends the animation; the frames before it still count if there
        // are at least two.
        if (!frame || !frame->Data)
            break;
        frames.push_back(frame);
    }
    if (frames.size() < 2 || frames[0]->Width <= 0 || frames[0]->Height <= 0) {
        KitDestroyBitmapList(list);
        return FALSE;
    }
    m_list = list;
    // These pointers belong to m_list, so they are valid only as long as it is, and DestroyFrames
    // clears them before it destroys the list.
    m_frames = std::move(frames);
    // The first frame sets the size of the screen; parts of later frames that reach beyond it are
    // cut off in Draw and FillRect.
    m_width = m_frames[0]->Width;
    m_height = m_frames[0]->Height;
    m_background = background;
    // Zero means endless, and negative counts are treated the same way.
    m_loops = std::max(loops, 0);
    m_current = 0;
    m_composed = -1;
    m_screen.clear();
    return TRUE;
}

void CFrameAnimation::DestroyFrames()
{
    Stop();
    m_frames.clear();
    KitDestroyBitmapList(m_list);
    m_list = nullptr;
    m_screen.clear();
    m_beforeLast.clear();
    m_composed = -1;
    m_current = 0;
    m_width = m_height = 0;
}

BOOL CFrameAnimation::NextFrame()
{
    if (m_running || m_current + 1 >= GetFrameCount())
        return FALSE;
    ++m_current;
    return TRUE;
}

BOOL CFrameAnimation::PrevFrame()
{
    if (m_running || m_current <= 0)
        return FALSE;
    --m_current;
    return TRUE;
}

// Returns the milliseconds to wait before the first Advance, or 0 without frames. As m_current
// goes to 0 here, an animation halted by Stop is left at its first frame.
DWORD CFrameAnimation::Start()
{
    if (m_frames.empty())
        return 0;
    m_current = 0;
    m_playback = 0;
    m_loopsDone = 0;
    m_running = TRUE;
    return std::max(m_frames[0]->Delay, kShortestDelay);
}

// Returns the wait for the frame just reached, or 0 when playback is over. With 3 frames and 2
// loops, five calls step through 1, 2, 0, 1, 2 and the sixth ends playback.
DWORD CFrameAnimation::Advance()
{
    if (!m_running)
        return 0;
    if (m_playback + 1 < GetFrameCount()) {
        ++m_playback;
    } else {
        ++m_loopsDone;
        if (m_loops && m_loopsDone >= m_loops) {
            // Done: the last frame stays on show as the stopped animation's frame.
            m_running = FALSE;
            m_current = m_playback;
            return 0;
        }
        m_playback = 0;
    }
    return std::max(m_frames[static_cast<size_t>(m_playback)]->Delay, kShortestDelay);
}

void CFrameAnimation::Stop()
{
    m_running = FALSE;
}

// Both edges are limited to the screen, so a rectangle may lie partly outside: left -5 with width
// 20 fills columns 0..14.
void CFrameAnimation::FillRect(LONG left, LONG top, LONG width, LONG height)
{
    const LONG x0 = std::clamp<LONG>(left, 0, m_width);
    const LONG x1 = std::clamp<LONG>(left + width, 0, m_width);
    const LONG y0 = std::clamp<LONG>(top, 0, m_height);
    const LONG y1 = std::clamp<LONG>(top + height, 0, m_height);
    for (LONG y = y0; y < y1; ++y) {
        BYTE* p = &m_screen[(static_cast<size_t>(y) * m_width + x0) * 3];
        for (LONG x = x0; x < x1; ++x, p += 3) {
            p[0] = GetBValue(m_background);
            p[1] = GetGValue(m_background);
            p[2] = GetRValue(m_background);
        }
    }
}

void CFrameAnimation::Draw(const KitBitmap& frame)
{
    std::vector<BYTE> row(static_cast<size_t>(frame.BytesPerLine));
    for (LONG y = 0; y < frame.Height; ++y) {
        const LONG sy = frame.Top + y;
        if (sy < 0 || sy >= m_height)
            continue;
        // A row that cannot be read leaves the screen as it was there.
        if (KitGetBitmapRow(&frame, row.data(), y, row.size()) <= 0)
            continue;
        for (LONG x = 0; x < frame.Width; ++x) {
            const LONG sx = frame.Left + x;
            if (sx < 0 || sx >= m_width)
                continue;
            int index = -1;
            const COLORREF c = PixelOfRow(frame, row.data(), x, &index);
            // True-colour pixels have index -1; the first test keeps them from matching a negative
            // Transparent.
            if (index >= 0 && index == frame.Transparent)
                continue; // what lies under it shows through
            BYTE* p = &m_screen[(static_cast<size_t>(sy) * m_width + sx) * 3];
            // Frames with alpha (WebP) cover what lies under them by their alpha.
            const int alpha = frame.HasAlpha && frame.BitsPerPixel == 32 ? row[x * 4 + 3] : 255;
            if (alpha == 0)
                continue;
            // Adding 127 rounds the division. At alpha 255 the result is exactly the new colour;
            // at 128, 200 over 100 gives 150.
            p[0] = BYTE((GetBValue(c) * alpha + p[0] * (255 - alpha) + 127) / 255);
            p[1] = BYTE((GetGValue(c) * alpha + p[1] * (255 - alpha) + 127) / 255);
            p[2] = BYTE((GetRValue(c) * alpha + p[2] * (255 - alpha) + 127) / 255);
        }
    }
}

// Undoes a frame just before the next one is drawn: 2 clears its rectangle to the background, 3
// brings back the screen saved by ComposeTo, and other values leave it in place.
void CFrameAnimation::Dispose(const KitBitmap& frame)
{
    if (frame.Disposal == 2)
        FillRect(frame.Left, frame.Top, frame.Width, frame.Height);
    else if (frame.Disposal == 3 && m_beforeLast.size() == m_screen.size())
        m_screen = m_beforeLast;
}

// A frame may build on those before it, so they are drawn in order. From frame 4, asking for 6
// draws only 5 and 6; asking for 3 clears the screen and draws 0 to 3 again.
void CFrameAnimation::ComposeTo(int index)
{
    if (m_frames.empty())
        return;
    index = std::clamp(index, 0, GetFrameCount() - 1);
    if (m_screen.empty() || index < m_composed) {
        m_screen.assign(static_cast<size_t>(m_width) * m_height * 3, 0);
        FillRect(0, 0, m_width, m_height);
        m_composed = -1;
    }
    while (m_composed < index) {
        if (m_composed >= 0)
            Dispose(*m_frames[static_cast<size_t>(m_composed)]);
        const KitBitmap& next = *m_frames[static_cast<size_t>(m_composed + 1)];
        // Saved after the previous frame's disposal and before this one is drawn, which is the
        // state Dispose must bring back.
        if (next.Disposal == 3)
            m_beforeLast = m_screen;
        Draw(next);
        ++m_composed;
    }
}

// The composed rows are copied without conversion, so the target must have the same size, 24 bits
// and BGR order; others are refused untouched.
BOOL CFrameAnimation::RenderInto(KitBitmap* target)
{
    if (m_frames.empty() || !target || target->BitsPerPixel != 24 || target->Width != m_width
        || target->Height != m_height || target->Order != KIT_ORDER_BGR)
        return FALSE;
    ComposeTo(ShownIndex());
    const size_t rowBytes = static_cast<size_t>(m_width) * 3;
    for (LONG y = 0; y < m_height; ++y)
        KitPutBitmapRow(target, &m_screen[static_cast<size_t>(y) * rowBytes], y, rowBytes);
    return TRUE;
}

// The copy is a separate bitmap that stays valid after DestroyFrames; null without frames or when
// it cannot be made or filled.
KitBitmapPtr CFrameAnimation::CopyShownFrame()
{
    if (m_frames.empty())
        return nullptr;
    KitBitmapPtr copy = NewBitmap(m_width, m_height, 24, m_background, nullptr);
    if (copy && !RenderInto(copy.Get()))
        return nullptr;
    return copy;
}
