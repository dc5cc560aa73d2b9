// companions/corvachg/corvachg_main.cpp
//
// Corvachg: the wallpaper changer's host program, started without arguments.
#include "companions/corvachg/changer_host.h"

int main()
{
    return RunChangerHost();
}
