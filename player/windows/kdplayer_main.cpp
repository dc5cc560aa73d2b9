// player/windows/kdplayer_main.cpp
//
// kdplayer: the slideshow player program.
#include "player/windows/player_master.h"

int main(int argc, char** argv)
{
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    return PlayerMain(words, stdout, stderr);
}
