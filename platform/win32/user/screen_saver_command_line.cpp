// platform/win32/user/screen_saver_command_line.cpp
#include "platform/win32/user/screen_saver_command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

// A window id as the desktop passes it: decimal or 0x-hexadecimal, non-zero, 32 bits.
bool ParseWindowId(const std::string& text, unsigned long& id)
{
    // strtoull would skip leading blanks and take a sign, turning "-1" into a huge number; a digit
    // in front rules out both.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    // strtoull sets errno on overflow but never clears it, so a stale value would make a good id
    // fail.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    // A tail as in "12ab" leaves end short of the terminator. Zero is refused because it stands
    // for no window given.
    if (errno != 0 || !end || *end != '\0' || value == 0 || value > 0xFFFFFFFFull)
        return false;
    id = static_cast<unsigned long>(value);
    return true;
}

} // namespace

SaverCommandLine ParseSaverCommandLine(const std::vector<std::string>& words)
{
    SaverCommandLine line;
    if (words.empty())
        return line; // no switch: the settings, as the desktop asks for them
    const std::string& word = words[0];
    if (word.size() < 2 || (word[0] != '/' && word[0] != '-')) {
        line.error = "\"" + word + "\" is no switch";
        return line;
    }
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[1])));
    std::string window = word.substr(2);
    // "/p:123" leaves "123", while "/p123" is an unknown switch.
    if (!window.empty() && window[0] == ':')
        window = window.substr(1);
    else if (!window.empty()) {
        line.error = "unknown switch \"" + word + "\"";
        return line;
    }
    size_t next = 1;
    // Only a bare switch takes the next word: "/p 123" moves next to 2, but "/s 123" leaves it at
    // 1, so the last check reports "123".
    if (word.size() == 2 && (letter == 'p' || letter == 'c') && words.size() > 1) {
        window = words[1];
        next = 2;
    }
    switch (letter) {
    case 's':
        line.mode = SaverMode::Run;
        break;
    case 'c':
        line.mode = SaverMode::Configure;
        break;
    case 'p':
        line.mode = SaverMode::Preview;
        if (window.empty()) {
            line.error = "/p needs the id of the window to preview in";
            return line;
        }
        break;
    default:
        line.error = "unknown switch \"" + word + "\"";
        return line;
    }
    // Only the colon form, as in "/s:123", brings a window here for 's'.
    if (!window.empty() && (letter == 's' || !ParseWindowId(window, line.window))) {
        line.error = letter == 's' ? "/s takes no window" : "\"" + window + "\" is no window id";
        return line;
    }
    // Mode and window stay filled in beside this error, so error has to be looked at first.
    if (next < words.size())
        line.error = "unexpected \"" + words[next] + "\"";
    return line;
}
