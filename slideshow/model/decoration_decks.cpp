// slideshow/model/decoration_decks.cpp
//
// Dealing the decorations' variants (decoration_decks.h).
#include "slideshow/model/decoration_decks.h"

#include "core/color_pairs.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace {

// The picture files of a folder, in the order the folder lists them.
std::vector<CString> FolderPictures(const CString& folder)
{
    // Kept in lower case and with the dot, because the name's ending is cut from its last dot and
    // lowered before the comparison: "A.JPG" matches ".jpg", while a name without a dot gives an
    // empty ending and is passed over.
    static const char* const kExtensions[]
        = { ".jpg", ".jpeg", ".jpe", ".png", ".bmp", ".gif", ".tif", ".tiff" };
    std::vector<CString> found;
    WIN32_FIND_DATA data {};
    HANDLE search = FindFirstFile(folder + "/*", &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString name = data.cFileName;
        const int dot = name.ReverseFind('.');
        CString extension = dot >= 0 ? name.Mid(dot) : CString();
        extension.MakeLower();
        for (const char* known : kExtensions)
            if (extension == known) {
                found.push_back(folder + "/" + name);
                break;
            }
    } while (FindNextFile(search, &data));
    FindClose(search);
    return found;
}

} // namespace

int PickDeckIndex(int n, DWORD cycle, const RandomSource& random)
{
    // In turn means index 0 each time: the callers erase what they take, so the front moves on by
    // itself. A single entry is taken without drawing on random.
    return n > 1 && cycle == 0 ? PickRandomIndex(n, random) : 0;
}

void RefillDeck(DwordList& deck, const SelectionMap& choices)
{
    deck.clear();
    for (const auto& [id, on] : choices) // a map: ascending ids
        if (on == 1)
            deck.push_back(id);
}

DWORD TakeFromDeck(DwordList& deck, DWORD cycle, const RandomSource& random)
{
    const int at = PickDeckIndex(static_cast<int>(deck.size()), cycle, random);
    const DWORD picked = deck[static_cast<size_t>(at)];
    deck.erase(deck.begin() + at);
    return picked;
}

BOOL DealVariant(DwordList& deck, const SelectionMap& choices, BOOL& exhausted, DWORD cycle,
    const RandomSource& random, DWORD& into, DWORD none)
{
    // A deck that has merely run out is refilled here and a new round starts: with 3 and 9 checked
    // and cycle set, the deals are 3, 9, 3, 9. Only when the refill finds no choice at 1 does
    // exhausted get set, and from then on choices is not looked at again.
    if (!exhausted && deck.empty())
        RefillDeck(deck, choices);
    if (exhausted || deck.empty()) {
        into = none;
        exhausted = TRUE;
        return FALSE;
    }
    into = TakeFromDeck(deck, cycle, random);
    return TRUE;
}

std::pair<COLORREF, COLORREF> PickColorPair(
    ColorPairDeck& deck, int list, const DwordList& ids, DWORD cycle, const RandomSource& random)
{
    if (deck.empty()) {
        if (const ColorPairList* pairs = GetColorPairList(list))
            for (DWORD id : ids)
                for (const ColorPair& pair : *pairs)
                    if (pair.dwId == id) {
                        deck.emplace_back(pair.crFirst, pair.crSecond);
                        break;
                    }
        // Red and blue as COLORREF, whose low byte is red. This keeps the deck from being empty at
        // the pick below.
        if (deck.empty())
            deck.emplace_back(0x0000FF, 0xFF0000);
    }
    const int at = PickDeckIndex(static_cast<int>(deck.size()), cycle, random);
    const auto picked = deck[static_cast<size_t>(at)];
    deck.erase(deck.begin() + at);
    return picked;
}

DWORD TakeWithGradientWeight(DwordList& deck, const DwordList& gradients, DWORD gradientEntry,
    DWORD cycle, const RandomSource& random)
{
    const int n = static_cast<int>(deck.size());
    const bool withGradient = std::find(deck.begin(), deck.end(), gradientEntry) != deck.end();
    const int g = withGradient ? static_cast<int>(gradients.size()) : 0;
    // With 4 entries, one of them gradientEntry, and 3 gradients, the draw is over 7 places, and 4
    // to 6 lie past the deck. Once gradientEntry itself has been drawn and erased, g is 0 until
    // the deck holds it again. With cycle set the weight has no effect, as index 0 is taken.
    const int at = PickDeckIndex(n + g, cycle, random);
    if (at >= n)
        return gradientEntry;
    const DWORD picked = deck[static_cast<size_t>(at)];
    deck.erase(deck.begin() + at);
    return picked;
}

CString PickBackgroundPicture(DWORD source, const CString& path, const RandomSource& random)
{
    if (source == 1)
        return path;
    if (source != 2)
        return CString();
    // The folder is listed anew at each call and no deck is kept, so the same picture can come
    // twice running.
    const std::vector<CString> pictures = FolderPictures(path);
    if (pictures.empty())
        return CString();
    return pictures[static_cast<size_t>(
        PickRandomIndex(static_cast<int>(pictures.size()), random))];
}
