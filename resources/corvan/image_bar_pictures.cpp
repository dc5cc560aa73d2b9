// resources/corvan/image_bar_pictures.cpp
//
// The bars' pictures drawn in code, as 16 x 16 character maps (one character a pixel, '.'
// transparent): what a button shows when no icon theme has its command's picture, and the
// only picture of a command with no standard icon name (the album manager, renaming). The maps
// keep the art readable and reviewable in the source. The Image bars' strips are made here too.
#include "resources/corvan/frame_bars.h"
#include "resources/corvan/image_window_resources.h"

#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The maps below have 16 rows each, so this must stay 16. A smaller value would stop their
// initialisers from compiling; a larger one would compile but leave the extra rows as null
// pointers, which DrawBarPicture would hand to strlen.
constexpr int kSide = kBarPictureSide;
// What toolbars take as the transparent colour of a strip.
constexpr DWORD kTransparent = 0x00FF00FF;

// One command's picture. The rows point at string literals, which last as long as the program, so
// the table owns nothing. Row 0 is the top line and character 0 the leftmost pixel.
struct Picture {
    UINT command;
    std::array<const char*, kSide> rows;
};

// Turns a map character into a pixel as 0x00RRGGBB, with red in the higher byte, the reverse of a
// COLORREF. For 'b' that is red 0x2B, green 0x6C and blue 0xC4. The top byte stays zero, so the
// values carry no alpha.
DWORD ColourOf(char c)
{
    // None of the colours in these cases equals kTransparent. A new one must keep to that, or
    // pixels meant to be drawn would vanish where the strip's transparent colour is masked out.
    switch (c) {
    case 'k':
        return 0x404040; // outlines and type
    case 'b':
        return 0x2B6CC4; // arrows and signs
    case 'l':
        return 0xA8D4F4; // sky
    case 'w':
        return 0xFFFFFF;
    case 'g':
        return 0x6AA84F; // hills, label lines
    case 'y':
        return 0xF2C12E;
    case 'o':
        return 0xC88A10; // the pencil's shaded side
    case 't':
        return 0xE8D0A8; // bare wood
    case 'r':
        return 0xE06070; // eraser
    // The dot lands here, and so does a character with no case of its own, so a mistyped letter in
    // a map shows as a hole and not as an error.
    default:
        return kTransparent;
    }
}

// DrawBarPicture searches this from the top and takes the first match, so a second entry for a
// command would be ignored; the order is otherwise free. A map reads as it is drawn: the third row
// of Next Image has its single 'b' at column 8, which becomes pixel 2 * 16 + 8 = 40.
const Picture kPictures[] = {
    { 32982, // Previous Image
        {
            "................",
            "................",
            ".......b........",
            "......bb........",
            ".....bbb........",
            "....bbbbbbbbbb..",
            "...bbbbbbbbbbb..",
            "..bbbbbbbbbbbb..",
            "..bbbbbbbbbbbb..",
            "...bbbbbbbbbbb..",
            "....bbbbbbbbbb..",
            ".....bbb........",
            "......bb........",
            ".......b........",
            "................",
            "................",
        } },
    { 32981, // Next Image
        {
            "................",
            "................",
            "........b.......",
            "........bb......",
            "........bbb.....",
            "..bbbbbbbbbb....",
            "..bbbbbbbbbbb...",
            "..bbbbbbbbbbbb..",
            "..bbbbbbbbbbbb..",
            "..bbbbbbbbbbb...",
            "..bbbbbbbbbb....",
            "........bbb.....",
            "........bb......",
            "........b.......",
            "................",
            "................",
        } },
    { 33418, // Zoom In
        {
            "................",
            "....kkkkk.......",
            "..kkwwwwwkk.....",
            "..kwwwwwwwk.....",
            ".kwwwwbbwwwk....",
            ".kwwwwbbwwwk....",
            ".kwwbbbbbbwk....",
            ".kwwbbbbbbwk....",
            ".kwwwwbbwwwk....",
            "..kwwwbbwwk.....",
            "..kkwwwwwkk.....",
            "....kkkkk.kk....",
            "..........kkk...",
            "...........kkk..",
            "............kkk.",
            ".............k..",
        } },
    { 33419, // Zoom Out
        {
            "................",
            "....kkkkk.......",
            "..kkwwwwwkk.....",
            "..kwwwwwwwk.....",
            ".kwwwwwwwwwk....",
            ".kwwwwwwwwwk....",
            ".kwwbbbbbbwk....",
            ".kwwbbbbbbwk....",
            ".kwwwwwwwwwk....",
            "..kwwwwwwwk.....",
            "..kkwwwwwkk.....",
            "....kkkkk.kk....",
            "..........kkk...",
            "...........kkk..",
            "............kkk.",
            ".............k..",
        } },
    { 36546, // Best Fit
        {
            "bbb..........bbb",
            "bb............bb",
            "b..............b",
            "................",
            "...kkkkkkkkkk...",
            "...kllllllylk...",
            "...klllllyyyk...",
            "...klgggglylk...",
            "...kggggggllk...",
            "...kggggggglk...",
            "...kggggggggk...",
            "...kkkkkkkkkk...",
            "................",
            "b..............b",
            "bb............bb",
            "bbb..........bbb",
        } },
    { 36547, // Actual Size
        {
            "................",
            "................",
            "................",
            "................",
            "...kk.......kk..",
            "..kkk..kk..kkk..",
            ".k.kk..kk.k.kk..",
            "...kk.......kk..",
            "...kk.......kk..",
            "...kk..kk...kk..",
            "...kk..kk...kk..",
            "...kk.......kk..",
            "................",
            "................",
            "................",
            "................",
        } },
    { 36450, // Edit Mode
        {
            "..............r.",
            ".............rrr",
            "............rrr.",
            "...........oyr..",
            "..........oyo...",
            ".........oyo....",
            "........oyo.....",
            ".......oyo......",
            "......oyo.......",
            ".....oyo........",
            "....oyo.........",
            "...oyo..........",
            "..tyo...........",
            ".tkt............",
            ".ktt............",
            "................",
        } },
    { 57603, // Save
        {
            "................",
            ".kkkkkkkkkkkkk..",
            ".kbbgggggbbgbbk.",
            ".kbbgggggbbgbbk.",
            ".kbbgggggbbgbbk.",
            ".kbbggggggggbbk.",
            ".kbbbbbbbbbbbbk.",
            ".kbbbbbbbbbbbbk.",
            ".kbwwwwwwwwwwbk.",
            ".kbwwwwwwwwwwbk.",
            ".kbwggggggggwbk.",
            ".kbwwwwwwwwwwbk.",
            ".kbwggggggggwbk.",
            ".kbwwwwwwwwwwbk.",
            ".kkkkkkkkkkkkkk.",
            "................",
        } },
    { 36539, // Undo
        {
            "................",
            "................",
            "................",
            "................",
            "......bbbbb.....",
            ".....bbbbbbb....",
            "....bbb...bbb...",
            ".bbbbbbbb..bbb..",
            "..bbbbbb....bb..",
            "...bbbb.....bb..",
            "....bb......bb..",
            "...........bbb..",
            "..........bbb...",
            ".........bbb....",
            ".........bb.....",
            "................",
        } },
    { 36453, // Redo/Repeat
        {
            "................",
            "................",
            "................",
            "................",
            ".....bbbbb......",
            "....bbbbbbb.....",
            "...bbb...bbb....",
            "..bbb..bbbbbbbb.",
            "..bb....bbbbbb..",
            "..bb.....bbbb...",
            "..bb......bb....",
            "..bbb...........",
            "...bbb..........",
            "....bbb.........",
            ".....bb.........",
            "................",
        } },
    { 32913, // Run > Album Manager: an album with a photograph on its cover
        {
            "................",
            "..kkkkkkkkkkkk..",
            ".kbbbbbbbbbbbbk.",
            ".kbkkkkkkkkkkbk.",
            ".kbkllllllylkbk.",
            ".kbklllllyyykbk.",
            ".kbkllllllylkbk.",
            ".kbkglllllllkbk.",
            ".kbkggglllggkbk.",
            ".kbkggggggggkbk.",
            ".kbkkkkkkkkkkbk.",
            ".kbbbbbbbbbbbbk.",
            ".kbbbbbbbbbbbbk.",
            ".kwwwwwwwwwwwwk.",
            "..kkkkkkkkkkkk..",
            "................",
        } },
    { 32832, // Rename: a name being typed, with the caret after it
        {
            "................",
            "................",
            "...........kkk..",
            "............k...",
            "kkkkkkkkkkk.k...",
            "kwwwwwwwwww.k...",
            "kwbbwbwwwww.k...",
            "kwwwbbbbwww.k...",
            "kwbbbbwbwww.k...",
            "kwbbwbbbwww.k...",
            "kwwwwwwwwww.k...",
            "kkkkkkkkkkk.k...",
            "............k...",
            "...........kkk..",
            "................",
            "................",
        } },
    { 37142, // the slideshow's Captions: a picture with its caption's lines under it
        {
            "................",
            ".kkkkkkkkkkkkkk.",
            ".kllllllllyyllk.",
            ".kllllllllyyllk.",
            ".kllllllllllllk.",
            ".klllgglllllllk.",
            ".kllggggglllggk.",
            ".kggggggggggggk.",
            ".kkkkkkkkkkkkkk.",
            "................",
            "..kkkkkkkkkkkk..",
            "................",
            "...kkkkkkkkkk...",
            "................",
            "................",
            "................",
        } },
    { 37124, // Image Shift: two panes trading their pictures
        {
            "................",
            "kkkkkkk..kkkkkkk",
            "klllllk..kgggggk",
            "klllllk..kgggggk",
            "klllllk..kgggggk",
            "kkkkkkk..kkkkkkk",
            "................",
            "...b........b...",
            "..bbbbbbbbbbbb..",
            "...b........b...",
            "................",
            "kkkkkkk..kkkkkkk",
            "kgggggk..klllllk",
            "kgggggk..klllllk",
            "kgggggk..klllllk",
            "kkkkkkk..kkkkkkk",
        } },
};

} // namespace

// Paints the command's map into pixels, which must have room for 16 * 16 = 256 values, written row
// by row from the top with no gap between rows. A command that borrows a picture is first replaced
// by its owner, so 37147 is searched for as 32982 and gets the left arrow. TRUE means all 256
// values were written, FALSE that none were.
BOOL DrawBarPicture(UINT command, DWORD* pixels)
{
    // Back and Forward of the folder history show the arrows of the image steps; the
    // magnifier shows the lens of Zoom In.
    if (command == 37147)
        command = 32982;
    else if (command == 37146)
        command = 32981;
    else if (command == 32915)
        command = 33418;
    else if (command == 36900) // the full-screen view's Display Captions
        command = 37142;
    // The chain above makes at most one replacement and does not follow it further, so an alias
    // must name a command with its own entry in the table, as the four targets do.
    for (const Picture& p : kPictures) {
        if (p.command != command)
            continue;
        for (int y = 0; y < kSide; ++y) {
            const char* row = p.rows[static_cast<size_t>(y)];
            // The length is checked so that a map line typed too short is filled out with
            // transparent pixels on the right, and one typed too long is cut after column 15. A
            // row of 14 characters would leave columns 14 and 15 transparent.
            const size_t length = std::strlen(row);
            for (int x = 0; x < kSide; ++x)
                pixels[y * kSide + x]
                    = static_cast<size_t>(x) < length ? ColourOf(row[x]) : kTransparent;
        }
        return TRUE;
    }
    return FALSE;
}

// Returns the strip of pictures for the bar id, built from its button list on the first request
// and kept for later ones. Null means the id has no button list, and then cx, cy and count are
// left as they were. The strip stays owned by this function, so the caller must not free it.
const DWORD* FindImageBarPictures(UINT id, int* cx, int* cy, int* count)
{
    // Guards the map below against callers on different threads, since an insertion must not run
    // beside another lookup.
    static std::mutex lock;
    static std::map<UINT, std::vector<DWORD>> strips;
    size_t buttons = 0;
    // Asked before the lock is taken, so an unknown id returns at once and gets no empty entry in
    // the map.
    const UINT* items = FindImageBarButtons(id, &buttons);
    if (!items)
        return nullptr;
    // Held through the build as well as the lookup: a second thread asking for the same new id
    // waits, then finds the finished strip and does not build another.
    std::lock_guard<std::mutex> guard(lock);
    auto it = strips.find(id);
    if (it == strips.end())
        it = strips.emplace(id, MakeDesktopToolBarPictures(items, buttons)).first;
    *cx = kSide;
    *cy = kSide;
    *count = static_cast<int>(it->second.size() / (kSide * kSide));
    // The pointer stays good after the lock is released, because std::map does not move its
    // entries when others are added and no strip is changed or removed once stored. The count
    // written above comes from the strip's own size: 1280 pixels divided by 256 give 5 pictures.
    return it->second.data();
}
