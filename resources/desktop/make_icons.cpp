// resources/desktop/make_icons.cpp
//
// glimmora-make-icons <folder> <side>...: writes the product's icons (icon_drawing.h) as PNG
// files for the desktop's icon theme, <folder>/<side>x<side>/<name>.png for each side, the
// names the desktop entries and the MIME types give. Run by the build; a file is written
// beside its place and renamed over it, so a build stopped halfway leaves no broken icon.
#include "resources/corvan/icon_drawing.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Draws each product icon at each requested side and stores it as an RGBA PNG in a folder named
// after the size. main checks the arguments and walks sides and icons, and WritePng encodes one
// image into a temporary file that takes the final name once it is complete. The first failure
// ends the run, leaving the icons already written in place.
const struct {
    ProductIcon icon;
    const char* name;
} kIcons[] = {
    { ProductIcon::Program, "glimmora" },
    { ProductIcon::Player, "glimmora-player" },
    { ProductIcon::Album, "application-x-glimmora-album" },
    { ProductIcon::Show, "application-x-glimmora-slideshow" },
};

bool WritePng(const std::string& path, const std::vector<std::uint32_t>& argb, int side)
{
    const std::string temporary = path + ".new";
    // The temporary file lies in the same folder as the target, so the rename stays within one
    // file system.
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // Built before setjmp, so a libpng error that jumps back does not skip the vector's
    // destructor.
    std::vector<png_byte> row(static_cast<size_t>(side) * 4);
    // libpng reports errors by jumping back here with a non-zero value, which leads to the else
    // branch and the common cleanup.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
            PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Pixels are 0xAARRGGBB and PNG wants the bytes R, G, B, A: 0x80FF4020 becomes FF
                // 40 20 80.
                const std::uint32_t p = argb[static_cast<size_t>(y) * side + x];
                row[x * 4 + 0] = static_cast<png_byte>(p >> 16);
                row[x * 4 + 1] = static_cast<png_byte>(p >> 8);
                row[x * 4 + 2] = static_cast<png_byte>(p);
                row[x * 4 + 3] = static_cast<png_byte>(p >> 24);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
    } else {
        ok = false;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose stands first so the file is closed even after an error. Its result counts too, since
    // buffered data may fail to reach the disk only now.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: glimmora-make-icons <folder> <side>...\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        // atoi gives 0 for text without a leading number, so the range check below refuses that as
        // well.
        const int side = std::atoi(argv[i]);
        if (side <= 0 || side > 1024) {
            std::fprintf(stderr, "glimmora-make-icons: bad side \"%s\"\n", argv[i]);
            return 2;
        }
        const std::filesystem::path sized
            = folder / (std::to_string(side) + "x" + std::to_string(side));
        std::error_code error;
        // The error code overload does not throw. If the folder is missing afterwards, WritePng
        // fails to open its file and the run ends with 1.
        std::filesystem::create_directories(sized, error);
        for (const auto& icon : kIcons) {
            const std::string path = (sized / (std::string(icon.name) + ".png")).string();
            if (!WritePng(path, DrawProductIcon(icon.icon, side), side)) {
                std::fprintf(stderr, "glimmora-make-icons: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
