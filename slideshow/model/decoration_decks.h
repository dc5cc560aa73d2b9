// slideshow/model/decoration_decks.h
//
// The decks from which a slide's decorations (transition fill, shape, title) deal their
// variants: a deck holds what this round has not used yet, is refilled from the checked
// variants (ascending ids) or from a colour-pair list when empty, and gives its next entry at
// random or in turn. Also the pictures a decoration's background takes them from. The
// choosers themselves are the decorations' ChooseNext (slide_decorations.cpp,
// title_paint.cpp).
#pragma once

#include "slideshow/model/random_choice.h"
#include "slideshow/model/stored_forms.h"

#include "platform/win32/gdi/gdi.h"

#include <utility>
#include <vector>

using ColorPairDeck = std::vector<std::pair<COLORREF, COLORREF>>;

// The index of the next pick among n entries: at random unless cycle is set.
int PickDeckIndex(int n, DWORD cycle, const RandomSource& random);

// Every id of choices whose value is 1, ascending.
void RefillDeck(DwordList& deck, const SelectionMap& choices);

// Takes the next entry out of deck (which must not be empty).
DWORD TakeFromDeck(DwordList& deck, DWORD cycle, const RandomSource& random);

// Deals into the next variant of deck, refilled from choices when empty: FALSE, with into
// none and exhausted set, once nothing is left to deal for the rest of the show.
BOOL DealVariant(DwordList& deck, const SelectionMap& choices, BOOL& exhausted, DWORD cycle,
    const RandomSource& random, DWORD& into, DWORD none);

// The next pair of the colour-pair list (1..6) as the ids name it, refilling the deck first
// when empty (the pairs of the ids in their order; red and blue when none matches).
std::pair<COLORREF, COLORREF> PickColorPair(
    ColorPairDeck& deck, int list, const DwordList& ids, DWORD cycle, const RandomSource& random);

// Deals from a deck that holds a gradient entry standing for a deck of gradients: the gradient
// entry weighs as much as the gradients it stands for together. An index past the deck gives
// gradientEntry and removes nothing. deck must not be empty.
DWORD TakeWithGradientWeight(DwordList& deck, const DwordList& gradients, DWORD gradientEntry,
    DWORD cycle, const RandomSource& random);

// A background picture: the file itself (source 1) or one of the folder's pictures at random
// (source 2); empty for any other source or a folder without pictures.
CString PickBackgroundPicture(DWORD source, const CString& path, const RandomSource& random);
