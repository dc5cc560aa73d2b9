// companions/thumbnailer/desktop_thumbnailer.h
//
// The desktop thumbnailer's one run: "-s SIZE INPUT OUTPUT", as the desktop's .thumbnailer
// entry starts it (resources/desktop/glimmora.thumbnailer). INPUT is a path or a file:// URI,
// OUTPUT the PNG to write: the picture upright by its EXIF orientation, at most SIZE pixels on
// its longer side. The result is the program's exit code; a failure says why in one line on
// stderr and leaves no OUTPUT behind.
#pragma once

#include <string>
#include <vector>

// Exit codes.
inline constexpr int kThumbnailerDone = 0;
inline constexpr int kThumbnailerUnreadable = 1; // the file is missing or no reader takes it
inline constexpr int kThumbnailerCannotWrite = 2; // OUTPUT could not be written
inline constexpr int kThumbnailerBadArguments = 3;

int RunDesktopThumbnailer(const std::vector<std::string>& arguments);

// The local path a file:// URI names (percent escapes decoded, an empty or "localhost" host
// taken); a string that is no URI is a path already. Empty for another scheme or a bad escape.
std::string PathOfThumbnailerInput(const std::string& input);
