// companions/kdfload/kdfload_main.cpp
//
// KdFLoad: its arguments form the command line the loader reads.
#include "companions/kdfload/file_loader.h"

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return RunFileLoader(commandLine);
}
