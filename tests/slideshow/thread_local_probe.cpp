// tests/slideshow/thread_local_probe.cpp
//
// A module holding a few bytes of thread-local data and nothing else (thread-local-probe/
// beside the test programs). Loaded while the program runs, it has no room among the blocks
// the C library set aside at the start: each thread's block of it is allocated on the heap as
// the thread first reaches it, as the libraries some frei0r plug-ins load are.
namespace {

thread_local void* g_slot[2];

} // namespace

// The calling thread's block (its first byte), made on the first call.
extern "C" __attribute__((visibility("default"))) void* ThreadLocalSlot()
{
    g_slot[0] = &g_slot;
    return &g_slot[0];
}
