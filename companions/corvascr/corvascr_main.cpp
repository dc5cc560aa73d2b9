// companions/corvascr/corvascr_main.cpp
//
// CorvaScr: the album screen saver program (/s, /c, /p <window>).
//
// The main library it loads draws into this program's window, so the two share one window
// layer: the program exports its platform functions, and the library's references to them
// bind to these (see CMakeLists.txt). The library carries its own copies of them as well,
// which the address sanitizer would report as one definition twice.
#include "companions/corvascr/saver_frame.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=0";
}
#endif
#endif

int main(int argc, char** argv)
{
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    return SaverFrameMain(words, stderr);
}
