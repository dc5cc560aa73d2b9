// bench/imagewindow/image_functions_bench.cpp
//
// The image functions on one 24-megapixel picture (6000 x 4000, made here), each applied the
// way the editor and the batch processor apply it (CreateImageFunction, stored parameters,
// Execute), on all cores and on one, side by side with libvips and ImageMagick doing the same
// on the same picture:
//
//   operation              ours                     libvips                  convert
//   resize to 1920 wide    Resize (resampled)       vips_resize 0.32         -resize 1920x
//   rotate 90              Rotate 90 clockwise      vips_rot d90             -rotate 90
//   rotate 7 degrees       Rotate (canvas grows)    vips_rotate 7            -rotate 7
//   box blur 3 x 3         Average filter 3 x 3     vips_conv, 3 x 3 ones    -blur 1x65535
//   Gaussian blur          Average filter 3 x 3     vips_gaussblur 1         -gaussian-blur 0x1
//   sharpen                Sharpen 50 percent       vips_sharpen             -sharpen 0x1
//   brightness/contrast    Brightness + Contrast    vips_linear, uchar out   -brightness-contrast
//   grey scale             GrayScale                vips_colourspace b-w     -colorspace Gray
//   median 11              Median filter 11         vips_median 11           -statistic Median
//
// libvips runs in this process, as a program linking it would: the picture's pixels wrapped as
// a memory image, the operation's result written to a new memory buffer with libvips' own
// threads (VIPS_CONCURRENCY's role set to all cores or to one), its operation cache off so
// every run computes. Ours is timed the same way: on a copy of the picture in memory, the
// result in memory. ImageMagick runs as the convert program reading and writing a PPM file;
// its time for the operation is its run less its run of a plain copy of the same file (the
// load and the save), and its whole runs are printed after. Ratios above 1 mean the other tool
// took longer. The machine's load average is printed first: the thread columns mean little on
// a machine whose cores are busy with other work. The kit has no Gaussian blur, so that row
// sets its box average beside a Gaussian of sigma 1 (a 7 x 7 mask in libvips); the box row is
// the same filter on both sides. The sharpen rows differ in kind (libvips sharpens the
// lightness of a Lab picture); they are there for their order of magnitude.
//
// The median's window is 11 x 11 pixels on all three. --only NAME times the operations whose
// name starts with NAME (repeatable); --without-convert leaves convert out (its median takes
// minutes).
//
//   bash scripts/bench.sh bench_imagewindow_functions [--runs N] [--keep] [--only NAME]
//       [--without-convert]
#include "imageedit/color_functions.h"
#include "imageedit/filter_functions.h"
#include "imageedit/geometry_functions.h"
#include "imageedit/image_function.h"
#include "platform/imaging/kit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <vips/vips.h>

extern char** environ;

namespace {

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Colour fields with edges and grain, so that filters have something to do.
void Paint(KitBitmap* bitmap)
{
    std::vector<BYTE> row(size_t(bitmap->Width) * 3);
    unsigned grain = 2463534242u;
    for (LONG y = 0; y < bitmap->Height; ++y) {
        for (LONG x = 0; x < bitmap->Width; ++x) {
            grain ^= grain << 13;
            grain ^= grain >> 17;
            grain ^= grain << 5;
            const int g = int(grain & 15) - 8;
            const bool tile = ((x / 250) + (y / 250)) % 2 != 0;
            BYTE* p = &row[size_t(x) * 3];
            p[0] = BYTE(std::clamp(int(100 + 80 * std::sin(y / 410.0)) + g, 0, 255));
            p[1] = BYTE(std::clamp((tile ? 150 : 90) + g, 0, 255));
            p[2] = BYTE(std::clamp(int(128 + 100 * std::cos(x / 530.0)) + g, 0, 255));
        }
        KitPutBitmapRow(bitmap, row.data(), y, row.size());
    }
}

// A function by id with the given 32-bit parameters (booleans as 0 or 1 where the id is one).
struct Step {
    DWORD id;
    std::vector<std::pair<WORD, DWORD>> values;
    std::vector<WORD> booleans;
};

ComPtr<IImageFunction> MakeFunction(const Step& step)
{
    ComPtr<IImageFunction> f;
    if (FAILED(CreateImageFunction(f.GetAddressOf(), step.id)))
        return nullptr;
    ComPtr<IPropertySet> set;
    CreatePropertySet(set.GetAddressOf());
    for (const auto& [id, value] : step.values) {
        if (std::find(step.booleans.begin(), step.booleans.end(), id) != step.booleans.end())
            set->SetBoolById(id, value != 0);
        else
            set->SetUInt32ById(id, value);
    }
    LoadParametersFromSet(f.Get(), set.Get());
    return f;
}

// A libvips operation from one image to a new one; 0 on success, as libvips' own calls.
using VipsStep = int (*)(VipsImage* in, VipsImage** out);

struct Operation {
    const char* name;
    std::vector<Step> ours;
    VipsStep vips;
    std::vector<std::string> magick; // between in and out
};

// Our time for the operation on a copy of the picture, best of runs.
double OurSeconds(const KitBitmap& picture, const Operation& op, int runs, bool* ok)
{
    double best = 1e30;
    *ok = true;
    for (int r = 0; r < runs; ++r) {
        KitScopedBitmap work;
        if (KitCopyBitmap(&work, &picture) != KIT_SUCCESS) {
            *ok = false;
            return 0;
        }
        std::vector<ComPtr<IImageFunction>> functions;
        for (const Step& s : op.ours)
            functions.push_back(MakeFunction(s));
        const auto start = Clock::now();
        for (const auto& f : functions)
            *ok = *ok && f
                && SUCCEEDED(f->Execute(&work, nullptr, nullptr, nullptr, nullptr, nullptr));
        best = std::min(best, Seconds(start));
    }
    return best;
}

// libvips' time for the operation on the picture's pixels in memory, the result written to a
// new memory buffer (which is when libvips computes it), best of runs; negative on failure.
double VipsSeconds(const KitBitmap& picture, const Operation& op, int threads, int runs)
{
    vips_concurrency_set(threads);
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        VipsImage* in = vips_image_new_from_memory(
            picture.Data, picture.Size, picture.Width, picture.Height, 3, VIPS_FORMAT_UCHAR);
        if (!in)
            return -1;
        const auto start = Clock::now();
        VipsImage* out = nullptr;
        void* pixels = nullptr;
        size_t size = 0;
        if (op.vips(in, &out) == 0)
            pixels = vips_image_write_to_memory(out, &size);
        const double seconds = Seconds(start);
        g_free(pixels);
        if (out)
            g_object_unref(out);
        g_object_unref(in);
        if (!pixels) {
            std::fprintf(stderr, "vips: %s", vips_error_buffer());
            vips_error_clear();
            return -1;
        }
        best = std::min(best, seconds);
    }
    return best;
}

int VipsBoxBlur(VipsImage* in, VipsImage** out)
{
    VipsImage* mask = vips_image_new_matrixv(3, 3, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0);
    if (!mask)
        return -1;
    vips_image_set_double(mask, "scale", 9);
    const int rc = vips_conv(in, out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
    g_object_unref(mask);
    return rc;
}

// Runs argv (no shell), output thrown away; its wall time, or a negative value on failure.
double RunSeconds(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return Seconds(start);
}

double BestRun(const std::vector<std::string>& args, int runs)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const double s = RunSeconds(args);
        if (s < 0)
            return -1;
        best = std::min(best, s);
    }
    return best;
}

// convert reading in and writing out, op's arguments between them; no op is a plain copy.
std::vector<std::string> ConvertArgs(
    bool oneThread, const Operation* op, const std::string& in, const std::string& out)
{
    std::vector<std::string> args { "convert" };
    if (oneThread) {
        args.push_back("-limit");
        args.push_back("thread");
        args.push_back("1");
    }
    args.push_back(in);
    if (op)
        args.insert(args.end(), op->magick.begin(), op->magick.end());
    args.push_back(out);
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0) {
        std::fprintf(stderr, "cannot start libvips: %s", vips_error_buffer());
        return 1;
    }
    // A cached result would time nothing on the second run.
    vips_cache_set_max(0);
    int runs = 3;
    bool keep = false;
    std::vector<std::string> only;
    bool withConvert = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only.emplace_back(argv[++i]);
        else if (std::strcmp(argv[i], "--without-convert") == 0)
            withConvert = false;
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
    }
    // TMPDIR, as the other benchmarks: a RAM folder keeps the disk out of convert's times.
    std::string pattern
        = (std::filesystem::temp_directory_path() / "glimmora-functions-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    const std::string in = (folder / "picture.ppm").string();
    const std::string out = (folder / "out.ppm").string();

    KitScopedBitmap picture;
    if (KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS) {
        std::fprintf(stderr, "cannot make the picture\n");
        return 1;
    }
    // libvips is handed the pixels as one block of rows without padding.
    if (size_t(picture.BytesPerLine) != size_t(kWidth) * 3) {
        std::fprintf(stderr, "the picture's rows are padded\n");
        return 1;
    }
    Paint(&picture);
    if (KitSaveFile(in.c_str(), &picture, KIT_FMT_PNM, 24, 0, KIT_SAVE_OVERWRITE, nullptr)
        != KIT_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", in.c_str());
        return 1;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    std::printf("%ld x %ld picture (%.1f megapixels), %u cores (load average %.1f), best of %d "
                "runs, libvips %s\n",
        long(kWidth), long(kHeight), kWidth * double(kHeight) / 1e6, cores, load, runs,
        vips_version_string());

    const Step average { 820, { { PID_AVERAGE_SIZE, 3 } }, {} };
    const std::vector<Operation> operations = {
        { "resize to 1920 wide",
            { { 1400,
                { { PID_RESIZE_WIDTH, 1920 }, { PID_RESIZE_HEIGHT, 1280 }, { PID_RESIZE_ASPECT, 1 },
                    { PID_RESIZE_PERCENT, 0 }, { PID_RESIZE_RESAMPLE, 1 } },
                { PID_RESIZE_PERCENT, PID_RESIZE_RESAMPLE } } },
            [](VipsImage* i, VipsImage** o) { return vips_resize(i, o, 0.32, nullptr); },
            { "-resize", "1920x" } },
        { "rotate 90", { { 1460, {}, {} } },
            [](VipsImage* i, VipsImage** o) { return vips_rot(i, o, VIPS_ANGLE_D90, nullptr); },
            { "-rotate", "90" } },
        { "rotate 7 degrees", { { 1450, { { PID_ROTATE_ANGLE, 700 } }, {} } },
            [](VipsImage* i, VipsImage** o) { return vips_rotate(i, o, 7.0, nullptr); },
            { "-rotate", "7" } },
        { "box blur 3 x 3", { average }, VipsBoxBlur,
            { "-define", "convolve:scale=!", "-morphology", "Convolve", "Square:1" } },
        { "Gaussian blur", { average },
            [](VipsImage* i, VipsImage** o) { return vips_gaussblur(i, o, 1.0, nullptr); },
            { "-gaussian-blur", "0x1" } },
        { "sharpen", { { 840, { { PID_SHARPNESS, 500 } }, {} } },
            [](VipsImage* i, VipsImage** o) { return vips_sharpen(i, o, nullptr); },
            { "-sharpen", "0x1" } },
        { "brightness/contrast",
            { { 400, { { PID_BRIGHTNESS, 100 } }, {} }, { 420, { { PID_CONTRAST, 200 } }, {} } },
            [](VipsImage* i, VipsImage** o) {
                return vips_linear1(i, o, 1.25, -20.0, "uchar", TRUE, nullptr);
            },
            { "-brightness-contrast", "10x20" } },
        { "grey scale", { { 1210, {}, {} } },
            [](VipsImage* i, VipsImage** o) {
                return vips_colourspace(i, o, VIPS_INTERPRETATION_B_W, nullptr);
            },
            { "-colorspace", "Gray" } },
        { "median 11", { { 830, { { PID_MEDIAN_SIZE, 11 } }, {} } },
            [](VipsImage* i, VipsImage** o) { return vips_median(i, o, 11, nullptr); },
            { "-statistic", "Median", "11x11" } },
    };
    auto chosen = [&](const Operation& op) {
        return only.empty() || std::any_of(only.begin(), only.end(), [&](const std::string& n) {
            return std::string(op.name).rfind(n, 0) == 0;
        });
    };

    const double baseline[2]
        = { withConvert ? BestRun(ConvertArgs(false, nullptr, in, out), runs) : -1,
              withConvert ? BestRun(ConvertArgs(true, nullptr, in, out), runs) : -1 };
    std::printf("\nconvert's load and save of the PPM file alone (subtracted below): %.2f s, "
                "%.2f s on 1 thread\n",
        baseline[0], baseline[1]);
    std::printf("\n%-22s %9s %9s %10s %10s %10s %10s   %s\n", "operation", "ours", "ours 1t",
        "vips", "vips 1t", "convert", "conv. 1t", "ratios (other / ours, same threads)");
    std::vector<std::vector<double>> totals;
    for (const Operation& op : operations) {
        if (!chosen(op)) {
            totals.emplace_back();
            continue;
        }
        bool ok = true;
        KitSetProcessingThreads(0);
        const double all = OurSeconds(picture, op, runs, &ok);
        KitSetProcessingThreads(1);
        const double one = OurSeconds(picture, op, runs, &ok);
        KitSetProcessingThreads(0);
        double theirs[4] = { VipsSeconds(picture, op, int(cores), runs),
            VipsSeconds(picture, op, 1, runs), 0, 0 };
        totals.emplace_back();
        for (int t = 0; t < 2; ++t) {
            const double total
                = withConvert ? BestRun(ConvertArgs(t == 1, &op, in, out), runs) : -1;
            totals.back().push_back(total);
            theirs[2 + t] = total < 0 ? -1 : std::max(total - baseline[t], 0.0);
        }
        std::printf("%-22s %8.3fs %8.3fs", op.name, all, one);
        for (int t = 0; t < 4; ++t)
            theirs[t] >= 0             ? std::printf(" %9.3fs", theirs[t])
                : t < 2 || withConvert ? std::printf(" %10s", "failed")
                                       : std::printf(" %10s", "-");
        std::printf("   vips %.1f / %.1f, convert %.1f / %.1f%s\n", theirs[0] / all,
            theirs[1] / one, theirs[2] / all, theirs[3] / one, ok ? "" : "  (ours failed)");
    }
    if (withConvert)
        std::printf("\nwhole runs of convert, load and save included:\n%-22s %17s %17s\n",
            "operation", "all threads", "1 thread");
    for (size_t o = 0; withConvert && o < operations.size(); ++o) {
        if (totals[o].empty())
            continue;
        std::printf("%-22s", operations[o].name);
        for (double s : totals[o])
            s < 0 ? std::printf(" %17s", "failed") : std::printf(" %16.3fs", s);
        std::printf("\n");
    }
    if (!keep) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    vips_shutdown();
    return 0;
}
