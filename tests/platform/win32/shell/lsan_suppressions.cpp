// tests/platform/win32/shell/lsan_suppressions.cpp
//
// GIO's MIME database reader allocates its tables on first use and keeps them for the life
// of the process in a form the leak checker of sanitizer builds cannot follow; it is told
// so here. Weak, so a program that also links the font layer's own list (which names
// fontconfig) links cleanly; this list names fontconfig too for that reason.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libgio-2.0.so\n"
           "leak:libfontconfig.so\n";
}
