// resources/corvan/icon_drawing.h
//
// The product's icons as drawings: a photo print (a white border around a sky, a sun and two
// hills) and its variants for the player and the product's two file types, drawn at any size
// with every pixel sampled 4 x 4 times so edges stay smooth at 16 pixels too. The windows'
// icons (frame_icons.h) and the desktop's icon files (resources/desktop, made at build time)
// both come from here, so they are the same picture. Depends on nothing but the C++ library.
#pragma once

#include <cstdint>
#include <vector>

enum class ProductIcon {
    Program, // corva: the photo print
    Player, // kdplayer: the print with a play button
    Album, // an album file (.kda): the print on an album's cover
    Show, // a show file (.kds): the print on a film frame with a play button
};

// The icon's pixels at side x side, row by row (0xAARRGGBB, straight alpha); empty for a side
// outside 1..1024.
std::vector<std::uint32_t> DrawProductIcon(ProductIcon icon, int side);
