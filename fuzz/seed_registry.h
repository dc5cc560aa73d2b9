// fuzz/seed_registry.h
//
// The fuzzers' seed writers, gathered into one program. Each fuzzer's *_seeds.cpp registers a
// function that fills a folder with seed files made by our own writers; fuzz_seeds
// (seed_main.cpp) runs the one named on its command line. fuzz/CMakeLists.txt links every
// maker into that program and writes, per fuzzer, the writer and its arguments into
// targets.txt, which scripts/fuzz.sh reads.
#pragma once

#include <string>
#include <vector>

namespace glimmora::fuzz {

// A writer fills `folder` (an existing folder the program can write into) and returns the
// program's exit code: 0, or non-zero when a seed it must make could not be made. The second
// form also takes the words after the folder (the kit's writer: the formats to write).
using SeedWriter = int (*)(const std::string& folder);
using SeedWriterWithArgs = int (*)(const std::string& folder, const std::vector<std::string>& args);

// Adds a writer to the program's table (seed_main.cpp), one of the two forms set; a name
// registered twice stops the program there. The one name fuzz_seeds exports to its library of
// makers kept apart (fuzz/CMakeLists.txt), hence C linkage.
extern "C" void GlimmoraRegisterSeedWriter(
    const char* name, SeedWriter plain, SeedWriterWithArgs withArgs);

// Registers a writer under its name while the program starts (GLIMMORA_SEED_WRITER below).
struct SeedWriterRegistration {
    SeedWriterRegistration(const char* name, SeedWriter writer)
    {
        GlimmoraRegisterSeedWriter(name, writer, nullptr);
    }
    SeedWriterRegistration(const char* name, SeedWriterWithArgs writer)
    {
        GlimmoraRegisterSeedWriter(name, nullptr, writer);
    }
};

} // namespace glimmora::fuzz

// GLIMMORA_SEED_WRITER("fuzz_storage_file", MakeSeeds); at namespace scope, once per writer,
// named after the fuzzer it seeds. The makers are object libraries, whose objects are linked
// whole, so the registration is never dropped (from a static archive it would be).
#define GLIMMORA_SEED_WRITER_JOIN_(a, b) a##b
#define GLIMMORA_SEED_WRITER_JOIN(a, b) GLIMMORA_SEED_WRITER_JOIN_(a, b)
#define GLIMMORA_SEED_WRITER(name, writer)                                                         \
    static const ::glimmora::fuzz::SeedWriterRegistration GLIMMORA_SEED_WRITER_JOIN(               \
        g_seedWriter, __LINE__)(name, writer)
