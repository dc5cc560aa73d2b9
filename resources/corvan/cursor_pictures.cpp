// resources/corvan/cursor_pictures.cpp
//
// The library's own cursors, drawn as character maps (one character a pixel, '.' clear) on a
// 32 x 32 canvas, each with its hot spot: the hand that pans, the size box's arrows, the
// magnifier over the zoom rectangle, the pipette that picks a colour from the screen, and the
// cross hairs of the rectangle and ellipse selections. The pipette is also the icon of the
// buttons that start it. The maps keep the art readable and reviewable in the source.
#include "resources/corvan/cursor_pictures.h"

#include "platform/afx/win_thread.h"

#include <array>
#include <mutex>
#include <vector>

namespace {

constexpr int kSide = 32;
constexpr int kIconSide = 16;

struct CursorPicture {
    UINT id;
    int hotX, hotY;
    std::vector<const char*> rows; // up to kSide rows of up to kSide characters
};

DWORD ColourOf(char c)
{
    switch (c) {
    case 'k':
        return 0xFF000000; // outline
    case 'w':
        return 0xFFFFFFFF; // fill
    case 'l':
        return 0xC0A8D4F4; // the magnifier's glass, half clear
    case 'b':
        return 0xFF2B6CC4; // the pipette's paint
    default:
        return 0x00000000;
    }
}

// Made on first use: the library registers its cursors while the program's statics are
// still being made, and a table made as a static of this file might not be there yet.
const std::vector<CursorPicture>& Cursors()
{
    static const std::vector<CursorPicture> all = {
        { kCursorHand, 9, 9,
            {
                "......kk..........",
                "..kk.kwwkkk.......",
                ".kwwkkwwkwwk......",
                ".kwwkkwwkwwk.kk...",
                "..kwwkwwkwwkkwwk..",
                "..kwwkwwkwwkkwwk..",
                "kk.kwwwwwwwkwwwk..",
                "kwkkwwwwwwwwwwwk..",
                "kwwkwwwwwwwwwwwk..",
                ".kwwwwwwwwwwwwwk..",
                "..kwwwwwwwwwwwwk..",
                "..kwwwwwwwwwwwk...",
                "...kwwwwwwwwwwk...",
                "....kwwwwwwwwk....",
                ".....kwwwwwwwk....",
                ".....kwwwwwwwk....",
                ".....kkkkkkkkk....",
            } },
        { kCursorSizeBox, 8, 8,
            {
                "kkkkkkk..........",
                "kwwwwk...........",
                "kwwwk............",
                "kwwwwk...........",
                "kwkwwwk..........",
                "kk.kwwwk.........",
                "k...kwwwk........",
                ".....kwwwk.......",
                "......kwwwk......",
                ".......kwwwk...k.",
                "........kwwwk.kk.",
                ".........kwwwkwk.",
                "..........kwwwwk.",
                "...........kwwwk.",
                "..........kwwwwk.",
                ".........kkkkkkk.",
            } },
        { kCursorZoom, 5, 5,
            {
                "...kkkkk.......",
                "..kllllllk.....",
                ".kllllllllk....",
                "kllllkllllk....",
                "kllllkllllk....",
                "klkkkkkkklk....",
                "kllllkllllk....",
                "kllllkllllk....",
                ".kllllllllk....",
                "..kllllllkkk...",
                "...kkkkkkkwwk..",
                "..........kwwk.",
                "...........kwwk",
                "............kwk",
                ".............k.",
            } },
        { kCursorZoomIn, 5, 5,
            {
                "...kkkkk.......",
                "..kllllllk.....",
                ".kllllllllk....",
                "kllllkllllk....",
                "kllllkllllk....",
                "klkkkkkkklk....",
                "kllllkllllk....",
                "kllllkllllk....",
                ".kllllllllk....",
                "..kllllllkkk...",
                "...kkkkkkkwwk..",
                "..........kwwk.",
                "...........kwwk",
                "............kwk",
                ".............k.",
            } },
        { kCursorZoomOut, 5, 5,
            {
                "...kkkkk.......",
                "..kllllllk.....",
                ".kllllllllk....",
                "klllllllllk....",
                "klllllllllk....",
                "klkkkkkkklk....",
                "klllllllllk....",
                "klllllllllk....",
                ".kllllllllk....",
                "..kllllllkkk...",
                "...kkkkkkkwwk..",
                "..........kwwk.",
                "...........kwwk",
                "............kwk",
                ".............k.",
            } },
        { kCursorPipette, 0, 15,
            {
                "............kkk.",
                "...........kwwwk",
                "........k.kwwwwk",
                ".........kwwwwk.",
                "........kkwwwk..",
                ".......kwkkkk...",
                "......kwwwk.k...",
                ".....kwwwk......",
                "....kwwwk.......",
                "...kbbbk........",
                "..kbbbk.........",
                ".kbbbk..........",
                ".kbbk...........",
                "kbbk............",
                "kkk.............",
                "k...............",
            } },
        { kCursorSelectRectangle, 7, 7,
            {
                ".......k..........",
                ".......k..........",
                ".......k..........",
                ".......k..........",
                ".......k..........",
                "..................",
                "..................",
                "kkkkk.....kkkkk...",
                "..................",
                "..................",
                ".......k..kkkkkkk.",
                ".......k..kwwwwwk.",
                ".......k..kwwwwwk.",
                ".......k..kwwwwwk.",
                ".......k..kkkkkkk.",
            } },
        { kCursorSelectEllipse, 7, 7,
            {
                ".......k..........",
                ".......k..........",
                ".......k..........",
                ".......k..........",
                ".......k..........",
                "..................",
                "..................",
                "kkkkk.....kkkkk...",
                "..................",
                "..................",
                ".......k....kkk...",
                ".......k..kkwwwkk.",
                ".......k..kwwwwwk.",
                ".......k..kkwwwkk.",
                ".......k....kkk...",
            } },
    };
    return all;
}

// The canvas of one map: its characters at the top left, the rest clear.
std::vector<DWORD> Draw(const CursorPicture& picture)
{
    std::vector<DWORD> pixels(kSide * kSide, 0);
    for (size_t y = 0; y < picture.rows.size() && y < kSide; ++y) {
        const char* row = picture.rows[y];
        for (int x = 0; x < kSide && row[x]; ++x)
            pixels[y * kSide + static_cast<size_t>(x)] = ColourOf(row[x]);
    }
    return pixels;
}

} // namespace

BOOL RegisterCorvanCursors(HINSTANCE module)
{
    static std::mutex lock;
    static std::vector<std::vector<DWORD>> drawn; // the registered rows point into these
    static std::vector<DWORD> pipetteIcon;
    std::lock_guard<std::mutex> guard(lock);
    if (drawn.empty())
        for (const CursorPicture& picture : Cursors()) {
            drawn.push_back(Draw(picture));
            if (picture.id == kCursorPipette) // its top left 16 x 16 pixels hold all of it
                for (int y = 0; y < kIconSide; ++y)
                    pipetteIcon.insert(pipetteIcon.end(), drawn.back().begin() + y * kSide,
                        drawn.back().begin() + y * kSide + kIconSide);
        }
    std::vector<glimmora::user::CursorResource> rows;
    for (size_t i = 0; i < Cursors().size(); ++i) {
        const CursorPicture& picture = Cursors()[i];
        rows.push_back({ picture.id, kSide, kSide, picture.hotX, picture.hotY, drawn[i].data() });
    }
    const glimmora::user::IconResource icon { kIconPipette, kIconSide, kIconSide,
        pipetteIcon.data() };
    return glimmora::user::RegisterCursorResources(module, rows.data(), rows.size())
        && glimmora::user::RegisterIconResources(module, &icon, 1);
}

HCURSOR LibraryCursor(UINT id)
{
    HINSTANCE module = AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
    if (HCURSOR own = ::LoadCursor(module, MAKEINTRESOURCE(id)))
        return own;
    switch (id) {
    case kCursorHand:
    case kCursorZoom:
        return ::LoadCursor(nullptr, IDC_HAND);
    case kCursorSizeBox:
        return ::LoadCursor(nullptr, IDC_SIZENWSE);
    default:
        return ::LoadCursor(nullptr, IDC_CROSS);
    }
}
