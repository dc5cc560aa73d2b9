// imagefile/kit_results.cpp
//
// The text of each result code: the kit's own and the program's, one row each; two ranges
// (internal and FlashPix errors) share a text.
#include "imagefile/kit_results.h"

namespace {

// Turns a result code into display text. GetKitErrorText scans the table of exact codes first,
// then tries two inclusive ranges that share one text each, and finally falls back to a generic
// text. The return value tells a known code from an unknown one, while the text is filled in on
// each path.
struct ErrorText {
    int code;
    const char* text;
};

// The rows run downwards for reading only; the scan needs no order. The codes have gaps: -20, for
// example, has no row and lies in neither range, so it ends as "Unknown error". Zero and the
// positive codes have rows too, so a successful result also gets a text.
const ErrorText kErrorTexts[] = {
    { 2, "Success/abort" },
    { 1, "Success" },
    { 0, "Failure" },
    { -1, "Not enough memory" },
    { -2, "Invalid bitmap handle" },
    { -3, "Low memory" },
    { -4, "Error seeking file" },
    { -5, "Error writing file" },
    { -6, "File not present" },
    { -7, "Error reading file" },
    { -8, "Invalid filename specified" },
    { -9, "Invalid file format" },
    { -10, "File not found" },
    { -11, "Invalid width/height" },
    { -12, "Image format recognized but sub-type not supported" },
    { -13, "Invalid parmameter passed" },
    { -14, "Not able to open file" },
    { -15, "Unknown compression format" },
    { -16, "Feature not supported" },
    { -17, "VGA card only supports 256 colors" },
    { -18, "Printer error" },
    { -19, "Data CRC check error" },
    { -21, "Invalid QFactor specified" },
    { -22, "TARGA not installed" },
    { -23, "Invalid compression format" },
    { -24, "X origin specified invalid" },
    { -25, "Y origin specified invalid" },
    { -26, "Invalid video mode" },
    { -27, "Invalid bits per pixel" },
    { -28, "Invalid window size" },
    { -29, "Escape key pressed" },
    { -63, "Fixed palette data not found" },
    { -64, "Font data not loaded" },
    { -65, "Stamp not found" },
    { -70, "Invalid Group3 code" },
    { -71, "Group3 code end of file" },
    { -72, "Group3 code end of line" },
    { -73, "Premature EOF at scanline" },
    { -74, "Premature end-of-line code" },
    { -75, "Uncomp EOF" },
    { -76, "ACT Incomp" },
    { -77, "Bad decode state" },
    { -78, "Bad version number" },
    { -79, "Source manager not found" },
    { -80, "Failure due to unknown causes" },
    { -81, "Not enough memory to perform operation" },
    { -82, "No Data Source" },
    { -83, "DS is connected to max possible apps" },
    { -84, "DS or DSM reported error" },
    { -85, "Unknown capability" },
    { -86, "Unrecognized MSG DG DAT combination" },
    { -87, "Data parameter out of range" },
    { -88, "DG DAT MSG out of expected sequence" },
    { -89, "Unknown destination App/Src in DSM_Entry" },
    { -90, "Operation was cancelled" },
    { -91, "PanWindow was not created" },
    { -100, "User has aborted operation" },
    { -140, "Bad TIFF tag" },
    { -141, "Stamp size is too big or invalid bits per pixel" },
    { -142, "Stamp is present but data is corrupted" },
    { -144, "Image is empty" },
    { -145, "The image has not changed" },
    { -149, "An unspecified exception occurred" },
    { -150, "Common dialog was canceled by user" },
    { -151, "An error occurred during creation of the common dialog" },
    { -288, "Error reading from the registry" },
    { -289, "The wave format is not supported" },
    { -290, "The buffer size is too small" },
    { -291, "Error converting the wave format" },
    { -293, "Error connecting to capture device" },
    { -294, "Error disconnecting capture device" },
    { -295, "Not enough disk space" },
    { -296, "Error setting capture overlay" },
    { -297, "Error setting capture preview" },
    { -298, "Error copying to clipboard" },
    { -299, "Error with capture window" },
    { -300, "Operation invalid during capture" },
    { -301, "No streams to play" },
    { -302, "Error creating streams" },
    { -303, "Error deleting frames" },
    { -310, "Page not found" },
    { -311, "You cannot delete a page from a file containing only one page" },
    { -312, "There is no hotkey" },
    { -313, "Error creating the hotkey window" },
};

} // namespace

int GetKitErrorText(int code, CString& text)
{
    // The first matching row wins, so a second row with the same code would never be reached. A
    // row added inside one of the ranges below takes precedence over the shared text.
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.code == code) {
            text = entry.text;
            return 1;
        }
    }
    // Both ends count: -30 and -62 are internal errors, while their neighbours -29 and -63 have
    // rows of their own.
    if (code <= -30 && code >= -62) {
        text = "Internal error";
        return 1;
    }
    // The range starts just below -100, whose row reports a user abort. A code of -135 is past its
    // end and falls through.
    if (code <= -101 && code >= -134) {
        text = "FlashPix error";
        return 1;
    }
    // The text is set here as well, so a caller may show it without testing the return value.
    text = "Unknown error";
    return 0;
}
