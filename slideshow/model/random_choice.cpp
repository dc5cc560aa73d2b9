// slideshow/model/random_choice.cpp
//
// The default random source and the index rule of random_choice.h.
#include "slideshow/model/random_choice.h"

#include <cstdlib>

int DefaultRandom()
{
    return (std::rand() >> 16) & 0x7FFF;
}

int PickRandomIndex(int n, const RandomSource& random)
{
    if (n <= 1)
        return 0;
    const int r = (random ? random() : DefaultRandom()) & 0x7FFF;
    const int index = MulDiv(r, n - 1, 32767);
    return index < 0 ? 0 : (index >= n ? n - 1 : index);
}
