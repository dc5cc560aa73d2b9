// tests/support/sane_test_scanner.h
//
// SANE's "test" backend as the scanner of a test: a configuration folder (SANE_CONFIG_DIR)
// naming only that backend, with its pages set by test.conf. SANE takes the folder's path
// once per process, so the folder is one for the whole test program (removed at its end);
// the backend reads test.conf again whenever SANE starts, and the kit starts SANE again after
// every close, so a test may change the scanner between acquisitions.
#pragma once

#include "tests/support/temp_home.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// The test backend reads on a thread of its own and, at sane_cancel, cancels that thread
// asynchronously wherever it is, even inside the allocator. In sanitizer builds that can leave
// the allocator's lock taken, and the leak check at the program's end then waits for it forever
// (or reports the half-made block as lost). A program that drives the test backend says so
// once, in one of its files, and leaves the end-of-program leak check out.
#define GLIMMORA_SANE_TEST_PROGRAM()                                                               \
    extern "C" int __lsan_is_turned_off()                                                          \
    {                                                                                              \
        return 1;                                                                                  \
    }

namespace glimmora::test {

struct SaneTestScanner {
    int devices = 2; // 0: no scanner at all
    int resolution = 50; // dpi; 0: the backend's own default, which is no real resolution
    double widthMm = 80; // the default frame
    double heightMm = 100;
    std::string mode = "Gray";
    std::string readStatus = "Default"; // e.g. "SANE_STATUS_CANCELLED", "SANE_STATUS_JAMMED"
};

inline const std::string& SaneConfigFolder()
{
    static const std::string folder = [] {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/glimmora-saneXXXXXX";
        if (!mkdtemp(pattern.data()))
            return std::string();
        static std::string removed;
        removed = pattern;
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return pattern;
    }();
    return folder;
}

// Writes the configuration and points SANE at it.
inline void UseSaneTestScanner(const SaneTestScanner& scanner)
{
    const std::string& folder = SaneConfigFolder();
    // No scanner is no backend: the test backend itself cannot be told to have no device.
    WriteFileBytes(folder + "/dll.conf", scanner.devices > 0 ? "test\n" : "");
    std::string conf;
    conf += "number_of_devices " + std::to_string(scanner.devices) + "\n";
    conf += "mode " + scanner.mode + "\ndepth 8\nhand-scanner false\nthree-pass false\n";
    conf += "resolution_min 1.0\nresolution_max 1200.0\nresolution_quant 1.0\n";
    if (scanner.resolution > 0)
        conf += "resolution " + std::to_string(scanner.resolution) + ".0\n";
    conf += "test-picture \"Color pattern\"\nread-limit false\nread-delay false\n";
    conf += "read-status-code \"" + scanner.readStatus + "\"\n";
    conf += "geometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n";
    conf += "tl_x 0.0\ntl_y 0.0\n";
    conf += "br_x " + std::to_string(scanner.widthMm) + "\n";
    conf += "br_y " + std::to_string(scanner.heightMm) + "\n";
    WriteFileBytes(folder + "/test.conf", conf);
    setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
}

} // namespace glimmora::test
