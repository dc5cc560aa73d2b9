// fuzz/batch/scenario_stream_seeds.cpp
//
// Writes, into the folder given as the only argument, profile streams of scenarios made of
// every built-in step, each step in the lists it belongs to.
#include "batch/memory_stream.h"
#include "batch/scenario.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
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
