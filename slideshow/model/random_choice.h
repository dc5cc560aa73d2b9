// slideshow/model/random_choice.h
//
// Random choices of the slideshow: among n candidates the index MulDiv(r, n - 1, 32767) for
// a number r of 0..32767, so the first and last candidates are half as likely as the others.
// The numbers come from a RandomSource; the default one is the run-time library's rand()
// folded into 15 bits (this platform's rand() reaches 2^31 - 1), and tests pass a seeded
// one.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <functional>

// Gives numbers of 0..32767.
using RandomSource = std::function<int()>;

int DefaultRandom();

// An index of 0..n - 1 (0 for n of 1 or less).
int PickRandomIndex(int n, const RandomSource& random);
