// imageedit/image_function_table.cpp
//
// The static table of the image functions and the factory. The rows are in the order the
// batch processor enumerates them (not sorted by id); the factory makes the object of an id
// through its family's creator and stores the id in it. Ids of the table whose function is
// not built yet get an object that answers its row and refuses Execute.
#include "imageedit/internal/image_function_base.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

namespace {

// Holds the fixed descriptions of the image functions and turns an id into a live object. Listing
// and lookup read the rows and create nothing; creation first requires a row for the id, then asks
// the family creators in turn, then stores the id in the new object, whose name and flags come
// from that row. Table and creators are separate lists keyed by the same ids, so a new function
// needs an entry in both. As an example of a row, 1460 takes the whole image, reports progress,
// has no parameters, is geometric, changes size and is hidden.
const ImageFunctionInfo kImageFunctions[] = {
    // id, name,
    //   description,
    //   selection use, reports progress, has parameters, geometric, changes size, hidden
    { 400, "Brightness", "Change the brightness (intensity) of the image.", 1, 1, 1, 0, 0, 0 },
    { 410, "Gamma",
        "Adjust the intensity of colors in an image by changing the gamma constant that is used to "
        "map the intensity values.",
        1, 1, 1, 0, 0, 0 },
    { 420, "Contrast", "Increase or decrease the contrast of the image.", 1, 1, 1, 0, 0, 0 },
    { 430, "Histogram equalize",
        "Linearize the number of pixels per gray level in an image. This can be used to bring out "
        "the detail in dark areas of an image.",
        1, 1, 0, 0, 0, 0 },
    { 440, "Stretch intensity",
        "Increase the contrast in an image by centering, maximizing, and proportioning the range "
        "of intensity values.",
        1, 1, 0, 0, 0, 0 },
    { 450, "Intensity detect",
        "Filter the specified image to detect colors in a specified intensity range.", 1, 1, 1, 0,
        0, 0 },
    { 460, "Invert",
        "Invert the colors in the specified image, making it like a photographic negative.", 1, 1,
        0, 0, 0, 0 },
    { 470, "Saturation", "Increase or decrease the saturation of colors in an image.", 1, 1, 1, 0,
        0, 0 },
    { 480, "Hue", "Change the hue of colors in an image by rotating the color wheel.", 1, 1, 1, 0,
        0, 0 },
    { 490, "Remap intensity",
        "Use a lookup table to change an image's intensity values. You can apply the change to "
        "red, green, blue, or all color channels.",
        1, 1, 1, 0, 0, 0 },
    { 600, "Fill", "Fill the specified image with the specified color.", 1, 1, 1, 0, 0, 1 },
    { 610, "Clear", "Set all bits to 0 in the specified image, making it a black image.", 1, 1, 0,
        0, 0, 1 },
    { 700, "White point balance", "Map the specified color to white color.", 1, 1, 1, 0, 0, 0 },
    { 701, "Black point balance", "Map the specified color to black color.", 1, 1, 1, 0, 0, 0 },
    { 702, "Gray point balance", "Map the specified color to gray color.", 1, 1, 1, 0, 0, 0 },
    { 800, "Posterize",
        "Impose a poster effect on an image by quantizing the image's colors to a specified number "
        "of color levels per plane. For example, two levels means two of red, two of green, and "
        "two of blue.",
        1, 1, 1, 0, 0, 0 },
    { 810, "Mosaic",
        "Impose a mosaic effect on an image by dividing the image into tiles of a specified size "
        "and changing the color of all pixels in each tile to the average color of pixels within "
        "the tile.",
        1, 1, 1, 0, 0, 0 },
    { 820, "Average filter (Blur effect)",
        "Change the color of each pixel in an image to the average color of pixels in its "
        "neighborhood. This results in a blur effect.",
        1, 1, 1, 0, 0, 0 },
    { 830, "Median filter",
        "Change the color of each pixel in an image to the median color of pixels in its "
        "neighborhood. This is similar to the Average filter, but it is used for noise reduction, "
        "rather than a blur effect.",
        1, 1, 1, 0, 0, 0 },
    { 840, "Sharpen", "Increase or decrease the sharpness of the image in the specified image.", 1,
        1, 1, 0, 0, 0 },
    { 850, "Add noise",
        "Add random pixels to an image. You can specify the percentage of coverage and the color "
        "plane.",
        1, 1, 1, 0, 0, 0 },
    { 860, "Emboss",
        "Apply an emboss effect to an image. You can specify the depth and direction of the "
        "effect.",
        1, 1, 1, 0, 0, 0 },
    { 870, "Oilify", "Apply an oil-painting effect to the image.", 1, 1, 1, 0, 0, 0 },
    { 880, "Solarize",
        "Applys an effect that mimics the accidental exposure of photographic film to light. It "
        "does so by inverting all color data with an intensity value greater than or equal to the "
        "threshold that you specify.",
        1, 1, 1, 0, 0, 0 },
    { 890, "Spatial predefined filter", "Impose a spatial predefined filter on an image.", 1, 1, 1,
        0, 0, 0 },
    { 900, "Spatial custom filter",
        "Impose a spatial filter on an image. You can supply your own filter.", 1, 1, 1, 0, 0, 0 },
    { 1000, "3D Border", "Apply edge effect inside image.", 0, 1, 1, 0, 0, 0 },
    { 1010, "Red eye reduction", "Correct red eyes on the photo.", 2, 1, 1, 0, 0, 0 },
    { 1020, "Draw text", "Draw text above image.", 0, 0, 1, 0, 0, 0 },
    { 1100, "Combine",
        "Combine image data from two images. You can specify the areas to be combined and the "
        "operations to be performed when combining the data.",
        1, 1, 1, 0, 0, 0 },
    { 1110, "Underlay",
        "Combine two images so that one appears to be an underlying texture for the other.", 1, 1,
        1, 0, 0, 0 },
    { 1200, "HalfTone",
        "Convert a 1-, 4-, 8-, 16-, 24-, or 32-bit image to a halftoned image, with a specified "
        "pattern rotation. A halftoned image is a 1-bit image that has been dithered for black and "
        "white printing or display.",
        0, 1, 1, 0, 0, 0 },
    { 1210, "GrayScale",
        "Convert a 1-, 4-, 8-, 16-, 24-, or 32-bit image to an 8-bit grayscale image.", 0, 1, 0, 0,
        0, 0 },
    { 1220, "Color resolution", "Convert an image from any bits-per-pixel to any bits-per-pixel.",
        0, 1, 1, 0, 0, 0 },
    { 1400, "Resize", "Resize an image to a new width and height.", 1, 1, 1, 1, 1, 0 },
    { 1410, "Crop",
        "Trim the image, resulting in an image that is the size of the specified rectangle.", 1, 1,
        1, 1, 1, 0 },
    { 1420, "Auto trim", "Trim the image, removing blank space around the edges.", 0, 1, 1, 1, 1,
        0 },
    { 1491, "Crop by selection",
        "Trim the image, resulting in an image that is the size of the current selection.", 2, 1, 0,
        1, 1, 0 },
    { 1430, "Flip vertically", "Flip a specified image from top to bottom.", 0, 1, 0, 1, 0, 1 },
    { 1440, "Flip horizontally",
        "Reverses the specified image (left to right) to produce a mirror image.", 0, 1, 0, 1, 0,
        1 },
    { 1450, "Rotate", "Rotate an image by the number of degrees specified.", 0, 1, 1, 1, 1, 0 },
    { 1460, "Rotate 90 degrees clockwise", "Rotate an image by 90 degrees clockwise.", 0, 1, 0, 1,
        1, 1 },
    { 1470, "Rotate 180 degrees", "Rotate an image by 180 degrees.", 0, 1, 0, 1, 0, 1 },
    { 1480, "Rotate 90 degrees counter-clockwise",
        "Rotate an image by 90 degrees counter-clockwise.", 0, 1, 0, 1, 1, 1 },
    { 1490, "Symmetry", "Rotate and flip an image.", 0, 1, 1, 1, 1, 0 },
    { 1500, "Skew", "Move the corners of an image in the fashion of a parallelogram (shear).", 0, 0,
        1, 1, 1, 0 },
    { 1510, "Expand", "Expand an image to new size.", 0, 1, 1, 1, 1, 0 },
    { 1511, "Extract", "Extract a part from an image.", 0, 1, 1, 1, 1, 0 },
    { 1600, "Stamp", "Apply a stamp to the image.", 0, 0, 1, 0, 0, 0 },
    { 1610, "Frame", "Add a frame to the image.", 0, 1, 1, 1, 1, 0 },
};

// Follows the array, so an added row is counted without another edit. With the present 50 rows the
// valid indexes are 0 to 49.
constexpr int kImageFunctionCount = int(sizeof(kImageFunctions) / sizeof(kImageFunctions[0]));

// Tries one family after another and returns the first object made, with its one reference and its
// id still 0. A null from a creator can mean that the id is not the family's or that memory ran
// out; the chain moves on in both cases, so the caller has to know from the table whether the id
// exists.
CImageFunction* CreateBuiltFunction(DWORD id)
{
    if (CImageFunction* f = CreateColorFunction(id))
        return f;
    if (CImageFunction* f = CreateFilterFunction(id))
        return f;
    if (CImageFunction* f = CreateDrawingFunction(id))
        return f;
    if (CImageFunction* f = CreateCombineFunction(id))
        return f;
    if (CImageFunction* f = CreateStampFrameFunction(id))
        return f;
    // Last in the chain, so its null becomes the result for an id that no family builds.
    return CreateGeometryFunction(id);
}

} // namespace

int GetImageFunctionCount()
{
    return kImageFunctionCount;
}

// Returns a pointer into the static table, not a copy: it can be kept while the module is loaded
// and must not be freed.
const ImageFunctionInfo* GetImageFunctionInfo(int index)
{
    GLIMMORA_ASSERT(index >= 0 && index < kImageFunctionCount);
    return &kImageFunctions[index];
}

const ImageFunctionInfo* FindImageFunctionInfo(DWORD id)
{
    // Looks row by row because the table is not sorted: 1491 stands at index 37, between 1420 and
    // 1430, so a binary search could miss ids. The loop variable has to stay a reference, since
    // its address is returned; the address of a copy would dangle.
    for (const ImageFunctionInfo& info : kImageFunctions)
        if (info.id == id)
            return &info;
    return nullptr;
}

BOOL DestroyParameterDialog(HWND hDialog)
{
    // DestroyWindow works only on the thread that created the window, so the call has to come from
    // the dialog's own thread.
    return hDialog ? DestroyWindow(hDialog) : FALSE;
}

// Finds out by making the object and dropping it at once, so a call costs an allocation, and a
// failed allocation also reads as false.
bool IsImageFunctionBuilt(DWORD id)
{
    // Adopt takes over the creator's reference, and the temporary releases it at the end of the
    // statement, after the bool has been computed.
    return static_cast<bool>(ComPtr<CImageFunction>::Adopt(CreateBuiltFunction(id)));
}

// Passes the creator's single reference on to the caller, who has to release it; no reference is
// added here.
HRESULT CreateImageFunction(IImageFunction** ppFunction, DWORD id)
{
    if (!ppFunction)
        return E_INVALIDARG;
    *ppFunction = nullptr;
    // Tested before creation so that an unknown id and a failed creation get different codes: 405
    // has no row and ends here.
    if (!FindImageFunctionInfo(id))
        return REGDB_E_CLASSNOTREG;
    // Every listed id has its function; none here means the allocation failed.
    CImageFunction* f = CreateBuiltFunction(id);
    // A row added without a creator for its id would also end here and be reported as
    // E_OUTOFMEMORY.
    if (!f)
        return E_OUTOFMEMORY;
    // Has to happen before the object is handed out. Id 0 has no row, so HasParameters would
    // answer 0 and CImageFunctionCache would return the function without its remembered settings.
    f->SetId(id);
    *ppFunction = f;
    return S_OK;
}
