// fuzz/imagefile/small_format_fuzzer.cpp
//
// The clipboard, PNM, MDC and ECC readers over arbitrary bytes: each describes and loads the
// same input under its own extension.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/formats/small_format_readers.h"

// Writes the input to all four files before any reader runs, so one failed write skips them all.
// Each reader is asked for its description first and then for the picture, and the load is tried
// whatever the description returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string base = glimmora::fuzz::FuzzPath("small");
    static const std::string paths[]
        = { base + ".clp", base + ".ppm", base + ".mdc", base + ".ecc" };
    // Registered once, after paths is built, so the handler runs before the strings are destroyed.
    static bool cleanup = (std::atexit([] {
        for (const std::string& path : paths)
            unlink(path.c_str());
    }),
        true);
    (void)cleanup;
    for (const std::string& path : paths)
        if (!glimmora::fuzz::WriteFuzzFile(path, data, size))
            return 0;
    CImageFileInfo info;
    HGLOBAL dib = nullptr;
    ReadClipboardInfo(paths[0].c_str(), &info);
    // dib keeps its old value after GlobalFree, so the load's result, not the handle, decides
    // whether to free.
    if (SUCCEEDED(LoadClipboardFile(paths[0].c_str(), &dib)))
        GlobalFree(dib);
    ReadPnmInfo(paths[1].c_str(), &info);
    if (SUCCEEDED(LoadPnmImage(paths[1].c_str(), &dib, nullptr, nullptr)))
        GlobalFree(dib);
    ReadMdcInfo(paths[2].c_str(), &info);
    if (SUCCEEDED(LoadMdcImage(paths[2].c_str(), &dib, nullptr, nullptr)))
        GlobalFree(dib);
    ReadEccInfo(paths[3].c_str(), &info);
    KitScopedBitmap bitmap;
    LoadEccImage(paths[3].c_str(), &bitmap);
    return 0;
}
