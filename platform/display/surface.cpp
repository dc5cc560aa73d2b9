// platform/display/surface.cpp
//
// Surfaces and their PNG form. PNG goes through libpng with our own write and read
// callbacks, so a file is always replaced whole (through a temporary file) and a damaged
// file is refused rather than read past its end.
#include "platform/display/surface.h"

#include "platform/win32/kernel/kernel.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace glimmora::display {

namespace {

int ClampSize(int v)
{
    return std::clamp(v, 0, 32767);
}

// Sets n pixels from p on to value. std::fill of a value whose bytes differ (white is
// 0x00FFFFFF) is a loop of stores, and in sanitizer builds each store is checked: for a new
// surface of a whole screen that was most of making a window. A short start filled so, then
// copied onto the rest in doubling runs, costs a few checked calls instead.
void FillPixels(std::uint32_t* p, size_t n, std::uint32_t value)
{
    const size_t start = std::min<size_t>(n, 64);
    std::fill_n(p, start, value);
    for (size_t done = start; done < n;) {
        const size_t run = std::min(done, n - done);
        std::memcpy(p + done, p, run * sizeof *p);
        done += run;
    }
}

} // namespace

Surface::Surface(int width, int height, std::uint32_t fill)
    : m_width(ClampSize(width))
    , m_height(ClampSize(height))
    , m_pixels(static_cast<size_t>(m_width) * m_height)
{
    FillPixels(m_pixels.data(), m_pixels.size(), fill);
    TopDown();
}

void Surface::TopDown()
{
    m_base = m_outside ? m_outside->Pixels() : m_pixels.data();
    m_first = m_base;
    m_stride = m_width;
}

bool Surface::UseMemory(std::shared_ptr<SurfaceMemory> memory)
{
    const size_t pixels = static_cast<size_t>(m_width) * m_height;
    if (!memory || memory->Size() < pixels || m_stride < 0)
        return false;
    if (memory == m_outside)
        return true;
    std::uint32_t* to = memory->Pixels();
    if (pixels > 0)
        std::memcpy(to, m_base, pixels * sizeof *to);
    m_outside = std::move(memory);
    std::vector<std::uint32_t>().swap(m_pixels);
    TopDown();
    return true;
}

// The pixels back in the surface's own memory, as they lie.
void Surface::TakeBackPixels()
{
    if (!m_outside)
        return;
    const size_t pixels = static_cast<size_t>(m_width) * m_height;
    std::vector<std::uint32_t> own(m_base, m_base + pixels);
    m_pixels.swap(own);
    const std::ptrdiff_t offset = m_first - m_base;
    m_outside = nullptr;
    m_base = m_pixels.data();
    m_first = m_base + offset;
}

void Surface::StoreBottomUp()
{
    TakeBackPixels(); // a bitmap's memory, which is never a window's
    if (m_stride < 0 || m_height < 2) {
        if (m_height >= 1 && m_stride >= 0)
            m_stride = -static_cast<std::ptrdiff_t>(m_width); // one row: the same either way
        return;
    }
    for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(m_pixels.data() + static_cast<size_t>(top) * m_width,
            m_pixels.data() + static_cast<size_t>(top + 1) * m_width,
            m_pixels.data() + static_cast<size_t>(bottom) * m_width);
    m_first = m_pixels.data() + static_cast<size_t>(m_height - 1) * m_width;
    m_stride = -static_cast<std::ptrdiff_t>(m_width);
}

void Surface::Resize(int width, int height, std::uint32_t fill)
{
    width = ClampSize(width);
    height = ClampSize(height);
    if (width == m_width && height == m_height)
        return;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    FillPixels(pixels.data(), pixels.size(), fill);
    int w = std::min(width, m_width);
    int h = std::min(height, m_height);
    for (int y = 0; y < h; ++y)
        std::copy_n(Row(y), w, pixels.data() + static_cast<size_t>(y) * width);
    m_pixels.swap(pixels);
    // The outside memory was made for the old size: whoever gave it gives one of the new.
    m_outside = nullptr;
    m_width = width;
    m_height = height;
    TopDown();
}

std::uint32_t Surface::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0xFFFFFFFFu;
    return Row(y)[x];
}

void Surface::SetPixel(int x, int y, std::uint32_t rgb)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    Row(y)[x] = rgb & 0x00FFFFFFu;
}

void Surface::FillRect(int left, int top, int right, int bottom, std::uint32_t rgb)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    for (int y = top; y < bottom; ++y)
        FillPixels(
            Row(y) + left, static_cast<size_t>(std::max(right - left, 0)), rgb & 0x00FFFFFFu);
}

namespace {

struct WriteTarget {
    int fd;
    bool failed;
};

void WriteToFd(png_structp png, png_bytep data, png_size_t length)
{
    auto* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
    if (os::WriteAll(target->fd, data, length) != static_cast<ssize_t>(length)) {
        target->failed = true;
        png_error(png, "write failed");
    }
}

void FlushNothing(png_structp) { }

// Runs the libpng calls for one file; libpng reports errors by longjmp, so nothing with a
// destructor may live in this frame.
bool WritePngRows(int fd, int width, int height, png_bytepp rows)
{
    WriteTarget target { fd, false };
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &target, WriteToFd, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    // These pictures are looked at by tests, often many times while a test waits for the
    // screen to change, and are never kept for long: the fastest compression, without the
    // per-row choice of filter, takes a fraction of the default's time for a file a little
    // larger.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return !target.failed;
}

} // namespace

bool Surface::SavePng(const std::string& path) const
{
    // PNG has no empty image: a surface without pixels is written as one white pixel.
    int width = std::max(m_width, 1);
    int height = std::max(m_height, 1);
    std::vector<png_byte> bytes(static_cast<size_t>(width) * height * 3, 0xFF);
    auto lock = Lock();
    for (int y = 0; y < m_height; ++y) {
        const std::uint32_t* row = Row(y);
        png_byte* out = bytes.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < m_width; ++x) {
            out[3 * x] = static_cast<png_byte>(row[x] >> 16);
            out[3 * x + 1] = static_cast<png_byte>(row[x] >> 8);
            out[3 * x + 2] = static_cast<png_byte>(row[x]);
        }
    }
    lock.unlock();
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = bytes.data() + static_cast<size_t>(y) * width * 3;
    return os::ReplaceFile(
        path, 0644, [&](int fd) { return WritePngRows(fd, width, height, rows.data()); });
}

namespace {

// Decodes into `pixels`, using `row` as the row buffer; both belong to the caller, since
// libpng leaves by longjmp on damage. False on any damage.
bool ReadPngFile(FILE* file, std::vector<std::uint32_t>* pixels, std::vector<png_byte>* row,
    int* width, int* height)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_user_limits(png, 32767, 32767);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    *width = static_cast<int>(png_get_image_width(png, info));
    *height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<size_t>(*width) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    pixels->assign(static_cast<size_t>(*width) * *height, 0);
    row->assign(static_cast<size_t>(*width) * 3, 0);
    for (int y = 0; y < *height; ++y) {
        png_read_row(png, row->data(), nullptr);
        for (int x = 0; x < *width; ++x) {
            (*pixels)[static_cast<size_t>(y) * *width + x] = (std::uint32_t((*row)[3 * x]) << 16)
                | (std::uint32_t((*row)[3 * x + 1]) << 8) | (*row)[3 * x + 2];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::shared_ptr<Surface> LoadPng(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    std::vector<std::uint32_t> pixels;
    std::vector<png_byte> row;
    int width = 0;
    int height = 0;
    bool ok = ReadPngFile(file, &pixels, &row, &width, &height);
    std::fclose(file);
    if (!ok)
        return nullptr;
    auto surface = std::make_shared<Surface>(width, height);
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(y) * width, width, surface->Row(y));
    return surface;
}

} // namespace glimmora::display
