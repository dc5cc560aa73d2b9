// companions/corvarun/corvarun_main.cpp
//
// Corvarun: quick access to the album program from the notification area, started without
// arguments (by a person, or at login when "Run at startup" is on).
#include "companions/corvarun/quick_access.h"

int main()
{
    return RunQuickAccess();
}
