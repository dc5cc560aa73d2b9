// player/saver/kdplayss_main.cpp
//
// kdplayss: the slideshow player's screen saver program.
#include "player/saver/screen_saver.h"

int main(int argc, char** argv)
{
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    return SaverMain(words, stdout, stderr);
}
