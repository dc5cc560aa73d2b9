// fuzz/batch/scenario_stream_seeds.cpp
//
// Writes, into the folder it is given, profile streams of scenarios made of every built-in
// step, each step in the lists it belongs to.
#include "batch/memory_stream.h"
#include "batch/scenario.h"
#include "fuzz/seed_registry.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int MakeSeeds(const std::string& folder)
{
    for (int i = 0; i < GetScenarioFunctionCount(); ++i) {
        const ScenarioFunctionInfo* info = GetScenarioFunctionInfo(i);
        CScenario s;
        IScenarioFunction* f = nullptr;
        if (SUCCEEDED(CreateScenarioFunction(&f, kFuncGeneral)))
            s.AddToEveryImage(f);
        if (FAILED(CreateScenarioFunction(&f, info->id)))
            continue;
        if (info->listMask & 2)
            s.AddToAllImages(f);
        else
            s.AddToEveryImage(f);
        ComPtr<IStream> stream = NewMemoryStream();
        if (!s.WriteToStream(stream.Get()))
            continue;
        const std::vector<unsigned char> bytes = MemoryStreamBytes(stream.Get());
        const std::string path = folder + "/step_" + std::to_string(info->id) + ".bin";
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_batch_scenario_stream", MakeSeeds);
