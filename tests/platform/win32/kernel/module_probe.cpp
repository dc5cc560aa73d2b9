// tests/platform/win32/kernel/module_probe.cpp
//
// A tiny shared library (libModuleProbe.so) for the module tests: two plain exported entry
// points, as the product's libraries export theirs.
extern "C" {

__attribute__((visibility("default"))) int ModuleProbeAdd(int a, int b)
{
    return a + b;
}

__attribute__((visibility("default"))) int ModuleProbeValue = 1234;
}
