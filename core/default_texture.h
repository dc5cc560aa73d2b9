// core/default_texture.h
//
// The background texture the program offers before a person picks one: "texture1.jpg" in the
// Clipart data folder. The program draws it itself (a woven linen of warm greys that tiles
// without seams) and writes it the first time it is asked for, so that a fresh data folder
// has it; a file a person put there under that name is left as it is.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/imaging/kit_bitmap.h"

// The texture's path; the file is made first when missing. Where it cannot be written the
// path is returned all the same (a show then keeps its background colour).
CString GetDefaultTexturePath();

// The texture's picture (128 x 128, 24 bits) drawn into a new bitmap; KIT_SUCCESS or the
// kit's error.
int DrawDefaultTexture(KitBitmap* bitmap);
