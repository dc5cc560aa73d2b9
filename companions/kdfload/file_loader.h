// companions/kdfload/file_loader.h
//
// The file loader's one run: the request read from the block the command line names
// ("/mapid:<hexadecimal id>", any case), the page loaded through the kit, the reply and the
// DIB written back. The result is the program's exit code (imagefile/loader_request.h).
#pragma once

#include <string>

int RunFileLoader(const std::string& commandLine);
