// platform/display/surface.h
//
// A 32-bit surface: the pixels of one top-level window (or of a memory bitmap). Pixels are
// 0x00RRGGBB words, row after row from the top, no padding. A surface is shared by the
// window that owns it and the device contexts drawing on it; its lock guards the pixels and
// the size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace glimmora::display {

// Memory outside a surface that a window's pixels can be kept in: the display's memory that
// its server reads the window's picture from, so that putting the window on the screen copies
// nothing on our side. A surface holds the memory it uses.
class SurfaceMemory {
public:
    virtual ~SurfaceMemory() = default;
    virtual std::uint32_t* Pixels() = 0;
    // How many pixels it holds.
    virtual std::size_t Size() const = 0;
};

class Surface {
public:
    Surface(int width, int height, std::uint32_t fill = 0x00FFFFFFu);

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Changes the size; what was there keeps its place at the top left, new pixels are fill.
    void Resize(int width, int height, std::uint32_t fill = 0x00FFFFFFu);

    // Direct access; hold Lock() while reading or writing from more than one thread.
    // SavePng excepted, no member takes the lock itself.
    std::uint32_t* Row(int y) { return m_first + static_cast<std::ptrdiff_t>(y) * m_stride; }
    const std::uint32_t* Row(int y) const
    {
        return m_first + static_cast<std::ptrdiff_t>(y) * m_stride;
    }

    // Keeps the rows in memory from the bottom up, as a bottom-up device-independent bitmap
    // holds them, so that Memory() is that bitmap's pixels (what is on the surface stays).
    // A resize goes back to top-down rows.
    void StoreBottomUp();
    // The pixels as they lie in memory: Width() x Height() words, the rows top-down, or
    // bottom-up after StoreBottomUp.
    std::uint32_t* Memory() { return m_base; }

    // Moves the pixels into memory (top-down rows, what is on the surface stays): from then on
    // Row and Memory are memory's, until a resize or StoreBottomUp takes them back into the
    // surface's own. False, nothing changed, when memory holds fewer pixels than the surface.
    // Lock held; the row pointers taken before are stale afterwards, as after a resize.
    bool UseMemory(std::shared_ptr<SurfaceMemory> memory);
    // The outside memory the pixels are in now; null while they are the surface's own.
    const SurfaceMemory* OutsideMemory() const { return m_outside.get(); }
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(m_mutex); }

    // 0xFFFFFFFF outside the surface.
    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t rgb);
    // Fills the part of the rectangle [left, right) x [top, bottom) that lies on the surface.
    void FillRect(int left, int top, int right, int bottom, std::uint32_t rgb);

    // Writes the surface as an 8-bit RGB PNG file (through a temporary file beside it);
    // false when it cannot be written. Takes the lock itself.
    bool SavePng(const std::string& path) const;

private:
    mutable std::mutex m_mutex; // guards m_pixels, m_width, m_height while shared
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels; // the surface's own; empty while it uses m_outside
    std::shared_ptr<SurfaceMemory> m_outside; // where the pixels are instead, or null
    std::uint32_t* m_base = nullptr; // the pixels' memory: m_pixels' or m_outside's
    std::uint32_t* m_first = nullptr; // row 0
    std::ptrdiff_t m_stride = 0; // from a row to the next one down, in words
    void TopDown();
    void TakeBackPixels();
};

// Reads a PNG file into a new surface (tests compare what was saved); null when unreadable.
std::shared_ptr<Surface> LoadPng(const std::string& path);

} // namespace glimmora::display
