// companions/thumbnailer/thumbnailer_main.cpp
//
// glimmora-thumbnailer: its arguments go to the run as they came.
#include "companions/thumbnailer/desktop_thumbnailer.h"

int main(int argc, char** argv)
{
    return RunDesktopThumbnailer(std::vector<std::string>(argv + 1, argv + argc));
}
