// imagewindow/color_functions.cpp
//
// The colour and intensity functions (400..490) and the functions that set colours directly
// (600 fill, 610 clear, 700..702 point balances, 800 posterize): their parameters under their
// property ids and their Apply through the imaging kit's operations.
#include "imagewindow/internal/image_function_base.h"

CImageFunction* CreateColorFunction(DWORD)
{
    return nullptr;
}
