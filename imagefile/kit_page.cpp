// imagefile/kit_page.cpp
//
// The calling thread's kit page, kept thread-local: threads load different files at once.
#include "imagefile/kit_page.h"

namespace {

thread_local int t_kitPage = 0;

} // namespace

int GetKitPage()
{
    return t_kitPage;
}

void SetKitPage(int page)
{
    t_kitPage = page;
}

KitLoadOptions CurrentKitLoadOptions()
{
    KitLoadOptions options = {};
    options.Page = t_kitPage;
    return options;
}
