// bench/print/contact_sheet_bench.cpp
//
// A contact sheet of 500 photos, 25 a page (20 pages), printed to the PDF printer through
// the thumbnail layout, and made by the contact sheet batch step (20 PNG sheets of 1260 x 960,
// then printed to the PDF printer), beside ImageMagick's montage making the same 5 x 5 sheets.
// Each side runs in a fresh child process; the wall time and the peak resident memory
// (ru_maxrss from wait4) of each are printed with their ratio. Debian's ImageMagick policy forbids
// writing PDF and caps its memory, so montage writes its 20 pages as PNG files, one run a sheet;
// the comparison is of the whole job, from 500 files read to 20 pages written.
//
//   bash scripts/bench.sh bench_print [photos=500] [width=640] [height=480]
#include "print/print_sources.h"

#include "batch/batch_item.h"
#include "batch/param_bag.h"
#include "print/contact_sheet_function.h"

#include "core/settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Measure {
    double seconds = 0;
    long peakKb = 0;
    int status = -1;
};

Measure Wait(pid_t pid, std::chrono::steady_clock::time_point start)
{
    Measure m;
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKb = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m;
}

Measure RunTool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return Measure {};
    return Wait(pid, start);
}

// The PDF printer at 150 dpi becomes the printer of the jobs that follow.
bool UsePdfPrinter()
{
    PrinterList list;
    list.Enumerate();
    PrinterSettings printer;
    if (!printer.SelectPrinter(&list, glimmora::spool::kPdfPrinterName))
        return false;
    printer.SetResolution(150, 150);
    printer.Save(nullptr);
    return true;
}

int PrintOurs(const std::vector<std::string>& photos, const std::string& out)
{
    if (!UsePdfPrinter())
        return 2;
    WriteSettingDword("PrintMosaic", "Rows", 5);
    WriteSettingDword("PrintMosaic", "Columns", 5);
    WriteSettingDword("PrintMosaic", "PrintToFile", 1);
    WriteSettingString("PrintMosaic", "PrintToFileName", out.c_str());
    std::vector<ComPtr<CImageItem>> items;
    CPrintItemArray entries;
    for (const auto& path : photos) {
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = path.c_str();
        entries.push_back(PrintItemEntry { item.Get(), 0, path.c_str(), CString() });
        items.push_back(std::move(item));
    }
    ComPtr<IPrintJob> job;
    const HRESULT hr = StartPrintThumbnailsJob(
        nullptr, &entries, nullptr, nullptr, 0, "Contact sheet", job.GetAddressOf());
    const int pages = job && job->GetPages() ? job->GetPages()->GetCount() : 0;
    return SUCCEEDED(hr) && pages == static_cast<int>((photos.size() + 24) / 25) ? 0 : 3;
}

// The batch step: 20 sheets written as PNG files beside the PDF, then printed one a page.
int SheetsOurs(
    const std::vector<std::string>& photos, const std::string& dir, const std::string& out)
{
    if (!UsePdfPrinter())
        return 2;
    WriteSettingDword("PrintImages_ContactSheet", "PrintToFile", 1);
    WriteSettingString("PrintImages_ContactSheet", "PrintToFileName", out.c_str());
    RegisterContactSheetFunction();
    ComPtr<IScenarioFunction> step;
    if (FAILED(CreateScenarioFunction(step.GetAddressOf(), kFuncContactSheet)))
        return 3;
    auto* sheet = static_cast<CContactSheetFunction*>(step.Get());
    ContactSheetLayout& layout = sheet->Layout();
    layout.destFolder = (dir + "/sheets").c_str();
    layout.filePrefix = "sheet";
    layout.pageWidth = 1260;
    layout.pageHeight = 960;
    layout.columns = layout.rows = 5;
    layout.spacingX = layout.spacingY = 12;
    layout.showFirstPage = layout.openImageMap = FALSE;
    layout.printSheets = TRUE;
    layout.thumbParams.borderKind = 0;
    sheet->GetSaveFormatFunction()->saveOptions.m_format = KIT_FMT_PNG;
    sheet->GetSaveFormatFunction()->saveOptions.m_bitsPerPixel = 24;
    sheet->GetSaveFormatFunction()->extension = "png";
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    CPtrArray items;
    for (const auto& p : photos)
        items.Add(new CBatchItem(p.c_str()));
    CStringArray results;
    CString message;
    int outcome = 0;
    sheet->Prepare(bag.Get(), nullptr);
    const HRESULT hr
        = sheet->ProcessAll(&items, bag.Get(), &results, nullptr, nullptr, &message, &outcome);
    DeleteBatchItems(&items);
    return SUCCEEDED(hr) && results.GetSize() == static_cast<INT_PTR>((photos.size() + 24) / 25)
        ? 0
        : 4;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const std::string width = argc > 2 ? argv[2] : "640";
    const std::string height = argc > 3 ? argv[3] : "480";
    char pattern[] = "/tmp/glimmora-print-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    setenv("GLIMMORA_HOME", (dir + "/home").c_str(), 1);
    mkdir((dir + "/home").c_str(), 0700);
    mkdir((dir + "/photos").c_str(), 0755);

    // Ten different photos, each copied to make up the count (every file is read anew).
    std::vector<std::string> photos;
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/photos/photo%03d.jpg", i);
        photos.push_back(dir + name);
        if (i < 10) {
            const std::string gradient
                = "gradient:#" + std::to_string(100000 + i * 87311).substr(0, 6) + "-#2040c0";
            RunTool({ "convert", "-size", width + "x" + height, gradient, "-attenuate", "0.3",
                "+noise", "Gaussian", "-quality", "85", photos.back() });
        } else {
            RunTool({ "cp", photos[i % 10], photos.back() });
        }
    }
    std::printf(
        "%d photos of %sx%s (JPEG) in %s\n", count, width.c_str(), height.c_str(), dir.c_str());

    const std::string ourPdf = dir + "/ours.pdf";
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0)
        _exit(PrintOurs(photos, ourPdf));
    const Measure ours = Wait(pid, start);
    const std::string sheetsPdf = dir + "/sheets.pdf";
    const auto sheetsStart = std::chrono::steady_clock::now();
    pid = fork();
    if (pid == 0)
        _exit(SheetsOurs(photos, dir, sheetsPdf));
    const Measure sheets = Wait(pid, sheetsStart);

    // montage holds every picture of a run in memory and Debian's policy caps that, so it
    // makes one sheet a run, as a script would: times add up, the peak is the largest.
    Measure theirs { 0, 0, 0 };
    for (size_t first = 0; first < photos.size(); first += 25) {
        std::vector<std::string> montage { "montage" };
        const size_t last = std::min(photos.size(), first + 25);
        montage.insert(montage.end(), photos.begin() + first, photos.begin() + last);
        for (const char* a : { "-tile", "5x5", "-geometry", "240x180+6+6" })
            montage.emplace_back(a);
        montage.push_back(dir + "/montage-" + std::to_string(first / 25) + ".png");
        const Measure sheet = RunTool(montage);
        theirs.seconds += sheet.seconds;
        theirs.peakKb = std::max(theirs.peakKb, sheet.peakKb);
        theirs.status = std::max(theirs.status, sheet.status);
    }

    struct stat st { };
    stat(ourPdf.c_str(), &st);
    std::printf("ours:    %.2f s, peak %.1f MB, exit %d (PDF %.1f MB, 150 dpi Letter pages)\n",
        ours.seconds, ours.peakKb / 1024.0, ours.status, st.st_size / 1048576.0);
    stat(sheetsPdf.c_str(), &st);
    std::printf("sheets:  %.2f s, peak %.1f MB, exit %d (contact sheet step: PNG sheets, then PDF "
                "%.1f MB)\n",
        sheets.seconds, sheets.peakKb / 1024.0, sheets.status, st.st_size / 1048576.0);
    std::printf("montage: %.2f s, peak %.1f MB, exit %d (PNG pages)\n", theirs.seconds,
        theirs.peakKb / 1024.0, theirs.status);
    if (theirs.seconds > 0)
        std::printf("time ours/montage: %.2f, peak memory ours/montage: %.2f\n",
            ours.seconds / theirs.seconds,
            theirs.peakKb ? static_cast<double>(ours.peakKb) / theirs.peakKb : 0.0);
    if (theirs.seconds > 0)
        std::printf("time sheets/montage: %.2f, peak memory sheets/montage: %.2f\n",
            sheets.seconds / theirs.seconds,
            theirs.peakKb ? static_cast<double>(sheets.peakKb) / theirs.peakKb : 0.0);
    // GLIMMORA_BENCH_KEEP=1 keeps the photos and the pages to look at.
    if (!std::getenv("GLIMMORA_BENCH_KEEP"))
        RunTool({ "rm", "-rf", dir });
    return ours.status == 0 && sheets.status == 0 && theirs.status == 0 ? 0 : 1;
}
