// platform/display/x11/x11_clipboard.h
//
// The forms the clipboard takes between X programs, and reading another program's CLIPBOARD
// selection: pictures travel as PNG files (a packed DIB on our side), file lists as
// text/uri-list (file: URIs), text as UTF-8. Every conversion takes bytes from another
// program and is bounded by them: damaged data gives an empty result, never a read past its
// end.
#pragma once

#include "platform/display/display.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glimmora::display {

// A PNG file of a packed DIB (1, 4, 8, 24 or 32 bits, uncompressed or with bit fields, rows
// either way up); empty when the DIB is damaged or of another kind.
std::vector<std::uint8_t> PngFromDib(const std::vector<std::uint8_t>& dib);
// A packed 24-bit bottom-up DIB of a PNG file; empty when it is not a PNG or too large.
std::vector<std::uint8_t> DibFromPng(const std::uint8_t* data, size_t size);

// "file:" URIs, one a line (CR LF), for absolute paths; others are left out.
std::string UriListFromPaths(const std::vector<std::string>& paths);
// The local paths of a URI list's file: URIs (comments and other schemes left out).
std::vector<std::string> PathsFromUriList(const std::string& list);

// Blocks SIGPIPE in the calling thread for good (a thread that writes only to X servers).
void BlockPipeSignals();

// Reads the CLIPBOARD selection of the X display named, through a connection of the caller's
// own; the whole reading is bounded in time. False when nobody owns it or it gives nothing
// we read.
bool ReadClipboardSelection(const std::string& displayName, ClipboardContent* out);

} // namespace glimmora::display
