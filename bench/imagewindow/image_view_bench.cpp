// bench/imagewindow/image_view_bench.cpp
//
// The image window on 24-megapixel JPEGs (6000 x 4000, made here into a temporary folder):
//
//   1. opening one: to the first paint of the whole window at fit size (a large JPEG shows at
//      once, decoded small, while the full decode refines it) and to the end of the load,
//   2. stepping through the folder (Next Image) to the end of each load, photo after photo,
//
// each beside the quick-thumbnail limit: `djpeg -scale N/8` decoding the same file at the
// smallest scale that still covers the window's picture (a process of its own, whose start
// is measured apart). The window runs headless; the picture cache is emptied before each
// opening, so every photo is decoded. Ratios above 1 mean the window took longer than djpeg.
//
//   3. the preview of function dialogs on a 1920 x 1280 picture: from a parameter typed into
//      the dialog to its result painted in the preview box, against one frame (16 ms), with
//      the function's own Execute on the same picture beside it (the rest is the dialog's).
//
//   bash scripts/bench.sh bench_imagewindow_view [--keep] [--previews (3. only)]
//   (GLIMMORA_BENCH_PHOTOS: count, 50)
#include "core/frame/master_frame.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "imageedit/image_function.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_cache.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_function_dialog.h"
#include "imagewindow/image_view.h"
#include "platform/afx/doc_template.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr LONG kWidth = 6000;
constexpr LONG kHeight = 4000;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 860;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string PhotoName(int i)
{
    char name[32];
    std::snprintf(name, sizeof(name), "photo%03d.jpg", i);
    return name;
}

// Colour fields that differ per seed, with grain: what a photo gives the decoder and filters.
void PaintPhoto(KitBitmap* picture, int seed)
{
    const LONG width = picture->Width;
    std::vector<BYTE> row(static_cast<size_t>(width) * 3);
    unsigned grain = 977u * static_cast<unsigned>(seed + 1);
    for (LONG y = 0; y < picture->Height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            grain = grain * 1103515245u + 12345u;
            const int g = static_cast<int>((grain >> 27) & 15) - 8;
            BYTE* p = &row[static_cast<size_t>(x) * 3];
            p[0] = static_cast<BYTE>(
                std::clamp(static_cast<int>((x / 23 + seed * 40) % 256) + g, 0, 255));
            p[1] = static_cast<BYTE>(
                std::clamp(static_cast<int>((y / 17 + x / 61) % 256) + g, 0, 255));
            p[2] = static_cast<BYTE>(
                std::clamp(static_cast<int>(((x + y) / 31 + seed * 9) % 256) + g, 0, 255));
        }
        KitPutBitmapRow(picture, row.data(), y, row.size());
    }
}

// A photo-like JPEG, saved by the kit.
bool MakePhoto(const std::string& path, int seed)
{
    KitScopedBitmap picture;
    if (KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return false;
    PaintPhoto(&picture, seed);
    const bool saved
        = KitSaveFile(path.c_str(), &picture, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr)
        == KIT_SUCCESS;
    return saved;
}

bool MakePhotos(const std::filesystem::path& folder, int files)
{
    const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    std::vector<int> failed(static_cast<size_t>(threads), 0);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = t; i < files; i += threads)
                failed[t] |= !MakePhoto((folder / PhotoName(i)).string(), i);
        });
    for (std::thread& w : workers)
        w.join();
    return std::count(failed.begin(), failed.end(), 1) == 0;
}

// Runs the window thread's messages until done holds; false after a minute.
bool Pump(const std::function<bool()>& done)
{
    const auto start = Clock::now();
    while (!done()) {
        if (Ms(start) > 60000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (GetMainApp().PreTranslateMessage(&m))
                continue;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    return true;
}

// djpeg decoding the file at scale/8 into nothing; milliseconds, or -1 when it failed.
double Djpeg(const std::string& file, int scale)
{
    const std::string scaleText = std::to_string(scale) + "/8";
    std::vector<std::string> args = { "djpeg", "-scale", scaleText, "-outfile", "/dev/null", file };
    if (scale == 0)
        args = { "true" };
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = Ms(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// 3. A function dialog with its preview on a 1920 x 1280 picture: a parameter typed in, timed
// to its result painted in the preview box; the function's Execute alone on the same picture.
struct PreviewCase {
    const char* name;
    DWORD function;
    int edit; // the parameter's edit box
    const char* values[2]; // typed in turn, so every round changes the parameter
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool PreviewBench()
{
    constexpr LONG kPreviewWidth = 1920;
    constexpr LONG kPreviewHeight = 1280;
    constexpr int kRounds = 15;
    KitScopedBitmap picture;
    if (KitCreateBitmap(&picture, KIT_MEMORY_CONVENTIONAL, kPreviewWidth, kPreviewHeight, 24,
            KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return false;
    PaintPhoto(&picture, 3);
    const PreviewCase cases[] = {
        { "Brightness", 400, 1625, { "50", "-30" } },
        { "Sharpen", 840, 1878, { "30", "60" } },
        { "Skew", 1500, 1931, { "-12.5", "8" } },
    };
    std::printf("function dialog preview, %ld x %ld, median (best) of %d rounds; one frame is "
                "16 ms\n",
        static_cast<long>(kPreviewWidth), static_cast<long>(kPreviewHeight), kRounds);
    bool ok = true;
    for (const PreviewCase& c : cases) {
        ComPtr<IImageFunction> f;
        if (FAILED(CreateImageFunction(f.GetAddressOf(), c.function)) || !f) {
            ok = false;
            continue;
        }
        std::vector<double> shown, executed;
        glimmora::automation::PushDialogResponder([&](HWND dialog) {
            HWND edit = glimmora::automation::FindWindowByControlId(dialog, c.edit);
            HWND preparing
                = glimmora::automation::FindWindowByControlId(dialog, IDC_PREVIEW_PREPARING);
            HWND box = glimmora::automation::FindWindowByControlId(dialog, IDC_PREVIEW_RESULT);
            auto ready = [&](LONG before) {
                return CImageFunctionDlg::GetStartedRunsForTesting() > before
                    && !(::GetWindowLong(preparing, GWL_STYLE) & WS_VISIBLE);
            };
            if (edit && preparing && box) {
                Pump([&] { return ready(0); }); // the opening's own run
                for (int r = 0; r < kRounds; ++r) {
                    const LONG before = CImageFunctionDlg::GetStartedRunsForTesting();
                    const auto start = Clock::now();
                    glimmora::automation::SetText(edit, c.values[r % 2]);
                    if (!Pump([&] { return ready(before); }))
                        break;
                    ::UpdateWindow(box);
                    shown.push_back(Ms(start));
                }
            }
            glimmora::automation::Click(
                glimmora::automation::FindWindowByControlId(dialog, IDCANCEL));
        });
        KitBitmapPtr result;
        f->ShowSettingsDialog(
            nullptr, nullptr, TRUE, &picture, result.ReleaseAndGetAddressOf(), nullptr, nullptr);
        for (int r = 0; r < kRounds; ++r) {
            KitScopedBitmap work;
            if (KitCopyBitmap(&work, &picture) != KIT_SUCCESS)
                break;
            const auto start = Clock::now();
            f->Execute(&work, nullptr, nullptr, nullptr, nullptr, nullptr);
            executed.push_back(Ms(start));
        }
        f.Reset();
        if (shown.size() != static_cast<size_t>(kRounds)) {
            std::printf("  %-12s the preview did not end\n", c.name);
            ok = false;
            continue;
        }
        std::printf("  %-12s typed to painted %7.1f ms (%6.1f)   Execute alone %7.1f ms (%6.1f)\n",
            c.name, Median(shown), *std::min_element(shown.begin(), shown.end()), Median(executed),
            *std::min_element(executed.begin(), executed.end()));
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    int files = 50;
    if (const char* n = std::getenv("GLIMMORA_BENCH_PHOTOS"))
        files = std::max(3, std::atoi(n));
    bool keep = false, previewsOnly = false;
    for (int i = 1; i < argc; ++i) {
        keep = keep || std::strcmp(argv[i], "--keep") == 0;
        previewsOnly = previewsOnly || std::strcmp(argv[i], "--previews") == 0;
    }
    if (previewsOnly) {
        GetMainApp().AfxWinInit("corva");
        return PreviewBench() ? 0 : 1;
    }
    char pattern[] = "/tmp/glimmora-image-view-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "photos");
    std::filesystem::create_directories(root / "home");
    setenv("GLIMMORA_HOME", (root / "home").c_str(), 1);
    std::printf("Making %d JPEGs of %ld x %ld in %s ...\n", files, static_cast<long>(kWidth),
        static_cast<long>(kHeight), (root / "photos").c_str());
    if (!MakePhotos(root / "photos", files)) {
        std::fprintf(stderr, "cannot make the photos\n");
        return 1;
    }

    GetMainApp().AfxWinInit("corva");
    RebuildFileTypeTable();
    InstallImageFileServices();
    CMasterFrame* master = CreateMasterFrame();
    auto* docTemplate = new CSingleDocTemplate(
        6, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView));
    auto* doc = static_cast<CImageDoc*>(docTemplate->OpenDocumentFile(nullptr));
    POSITION pos = doc->GetFirstViewPosition();
    auto* view = static_cast<CImageView*>(doc->GetNextView(pos));
    HWND frame = view->GetParentFrame()->m_hWnd;
    // The window keeps its size: the view fits each photo into it.
    WriteSettingDword("Image", "KeepWindowSize", 1);
    ::MoveWindow(frame, 0, 0, kWindowWidth, kWindowHeight, TRUE);
    view->SetDisplayMode(kDisplayBestFit);

    // Waits for the load that started to end and paints the whole window.
    int ends = view->GetHandledLoadEndsForTesting();
    auto shown = [&]() {
        const bool ok = Pump([&] { return view->GetHandledLoadEndsForTesting() > ends; });
        ends = view->GetHandledLoadEndsForTesting();
        ::InvalidateRect(frame, nullptr, TRUE);
        ::UpdateWindow(frame);
        return ok;
    };

    // 1. One photo opened, several times (the cache emptied each time): the best.
    const std::string first = (root / "photos" / PhotoName(0)).string();
    double firstPaint = 1e9, open = 1e9;
    for (int run = 0; run < 5; ++run) {
        RemoveFromImageCache(first.c_str());
        const auto start = Clock::now();
        doc->OpenImage(first.c_str(), nullptr, FALSE);
        // What the window paints at once: the whole picture, small-decoded, while the full
        // decode goes on.
        ::UpdateWindow(frame);
        firstPaint = std::min(firstPaint, Ms(start));
        if (!shown()) {
            std::fprintf(stderr, "the photo did not load\n");
            return 1;
        }
        open = std::min(open, Ms(start));
    }
    RECT client {};
    ::GetClientRect(view->m_hWnd, &client);
    RECT fit {};
    view->GetImageRect(kWidth, kHeight, &fit);
    const LONG fitWidth = fit.right - fit.left;
    // The smallest djpeg scale whose picture is at least the fitted one.
    int scale = 1;
    while (scale < 8 && kWidth * scale / 8 < fitWidth)
        ++scale;

    // 2. Stepping through the folder. The first step reads the folder's list of images; the
    // steps after it are timed.
    doc->OpenImage(first.c_str(), nullptr, FALSE);
    shown();
    ::SendMessage(frame, WM_COMMAND, ID_IMAGE_NEXT, 0);
    shown();
    int stepped = 0;
    const auto stepStart = Clock::now();
    for (int i = 2; i < files; ++i) {
        RemoveFromImageCache((root / "photos" / PhotoName(i)).c_str());
        ::SendMessage(frame, WM_COMMAND, ID_IMAGE_NEXT, 0);
        if (!shown())
            break;
        ++stepped;
    }
    const double step = stepped ? Ms(stepStart) / stepped : -1;

    double spawn = 1e9, djpeg = 1e9, djpegAll = 0;
    for (int run = 0; run < 5; ++run) {
        spawn = std::min(spawn, Djpeg(first, 0));
        djpeg = std::min(djpeg, Djpeg(first, scale));
    }
    for (int i = 2; i < files; ++i)
        djpegAll += Djpeg((root / "photos" / PhotoName(i)).string(), scale);
    const double djpegStep = djpegAll / std::max(1, files - 2);

    std::printf("window client %ld x %ld, the photo fitted at %ld pixels wide; djpeg -scale "
                "%d/8 (%ld wide)\n",
        static_cast<long>(client.right), static_cast<long>(client.bottom),
        static_cast<long>(fitWidth), scale, static_cast<long>(kWidth * scale / 8));
    std::printf("open to the first whole paint  %8.1f ms   djpeg %7.1f ms                         "
                "   ratio %.2f (%.2f without the start)\n",
        firstPaint, djpeg, firstPaint / djpeg, firstPaint / std::max(1e-3, djpeg - spawn));
    std::printf("open to the end of the load    %8.1f ms   djpeg %7.1f ms (its process start "
                "%.1f)   ratio %.2f (%.2f without the start)\n",
        open, djpeg, spawn, open / djpeg, open / std::max(1e-3, djpeg - spawn));
    std::printf("step through %d photos, each   %8.1f ms   djpeg %7.1f ms                      "
                "   ratio %.2f (%.2f without the start)\n",
        stepped, step, djpegStep, step / djpegStep, step / std::max(1e-3, djpegStep - spawn));
    const bool previewsOk = PreviewBench();

    ::DestroyWindow(frame);
    Pump([] { return true; });
    delete docTemplate;
    ::SendMessage(master->m_hWnd, WM_CLOSE, 0, 0);
    UnregisterMasterClass();
    if (!keep)
        std::filesystem::remove_all(root);
    else
        std::printf("kept %s\n", root.c_str());
    return previewsOk ? 0 : 1;
}
