// core/record_sound_hook.cpp
#include "core/record_sound_hook.h"

#include <atomic>

namespace {

std::atomic<RecordSoundFunction> g_recorder { nullptr }; // set once at the start

} // namespace

void SetRecordSoundFunction(RecordSoundFunction function)
{
    g_recorder = function;
}

BOOL RecordItemSound(CWnd* parent, CString& fileName)
{
    // The pointer is loaded once, so a concurrent SetRecordSoundFunction(nullptr) cannot clear it
    // between the null test and the call through it.
    const RecordSoundFunction recorder = g_recorder.load();
    return recorder ? recorder(parent, fileName) : FALSE;
}
