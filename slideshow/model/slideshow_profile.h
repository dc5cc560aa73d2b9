// slideshow/model/slideshow_profile.h
//
// CSlideShowProfile: everything that decides how a show looks and runs (timing and order,
// music, the control pad, the background, and which decorations appear with which variants).
// The library keeps one global default profile; named profiles live in "sldshow.sav", album
// profiles in the album stream "SLIDESHOW", and every image item holds one for its own
// settings. Profiles are values: each holder keeps its own copy.
//
// Stored forms (every record begins with a DWORD version, 0x10009 when written; older
// versions are read, and fields they lack keep the values they had before reading):
//   profile     DWORD v, WORD sequentialOrder, six WORDs (delayMs, showFileInfo, controlPad,
//               playMusic, playItemSounds, fillBackground), DWORD backgroundColor, CString
//               legacyMusicFile, [v >= 0x10002] DWORD loop, [v <= 0x10003] 18 skipped bytes,
//               [v >= 0x10003] settings block.
//   item part   DWORD v, [v > 0x10004] DWORD sequentialOrder, DWORD delayMs, then the item
//               part of the settings block.
// The settings block and its parts are laid out in slideshow_profile.cpp beside their code.
//
// Reading raises the archive's errors on short or damaged data (the loader catches them and
// the profile keeps what was read).
#pragma once

#include "slideshow/model/decoration_decks.h"
#include "slideshow/model/effect_set.h"
#include "slideshow/model/stored_forms.h"

#include "core/log_font.h"
#include "platform/afx/object.h"

#include <utility>
#include <vector>

inline constexpr COLORREF kColorRed = 0x0000FF;
inline constexpr COLORREF kColorBlue = 0xFF0000;
inline constexpr COLORREF kColorWhite = 0xFFFFFF;
inline constexpr COLORREF kColorBlack = 0x000000;
inline constexpr COLORREF kColorYellow = 0x00FFFF;
inline constexpr COLORREF kColorCyan = 0xFFFF00;
inline constexpr COLORREF kColorGreen = 0x008000;
inline constexpr COLORREF kColorShadow = 0x5C5C5C;

// The longest delay the stored form holds (a WORD of milliseconds); longer delays are
// stored as this.
inline constexpr DWORD kMaxStoredDelayMs = 0xFFFF;

// Frames on screen: index 0..4 stands for 1, 2, 4, 6, 9 frames; any other index is 1 frame
// and any other frame count index 0.
int FramesFromIndex(int index);
int IndexFromFrames(int frames);

// What a record keeps for the show while it runs (decks, what is used up, the current
// image) or loads for itself: a copy of the record starts with a fresh one, and assigning a
// record leaves the target's own as it was. Each holder's copies are then plain member-wise
// copies that cannot leave out a setting.
template <class T> class NotCopied : public T {
public:
    NotCopied() = default;
    NotCopied(const NotCopied&)
        : T()
    {
    }
    NotCopied& operator=(const NotCopied&) { return *this; }
};

struct SlideTransitionRunState {
    BOOL fillExhausted = FALSE;
    BOOL gradientExhausted = FALSE;
    BOOL fillDealt = FALSE; // ChooseNext dealt a fill for the next change
    BOOL canChoose = TRUE; // switch
    ColorPairDeck pairDeck;
    DwordList fillDeck;
    DwordList gradientDeck;
};

// A fill painted between two slides with its own effect. Copies take the stored fields, the
// effect, both maps, pairIds and the item flags; not the run-time state.
class CSlideTransition : public NotCopied<SlideTransitionRunState> {
public:
    CSlideTransition();
    void Serialize(CArchive& ar);

    DWORD fillStyle = 2; // 1000: the gradient in gradientId
    COLORREF color1 = kColorRed;
    COLORREF color2 = kColorBlue;
    CEffectSet effect;
    DWORD gradientId = 1000;
    DWORD stepsFrom = 100;
    DWORD randomSteps = 0;
    DWORD stepsTo = 255;
    LONG pairIndex = -1;
    BOOL itemEnabled = TRUE;
    BOOL itemUseOwn = FALSE;
    SelectionMap fillChoices;
    SelectionMap gradientChoices;
    DwordList pairIds; // colour-pair list 1
    DWORD fillCycle = 0;
    DWORD gradientCycle = 0;
    DWORD pairCycle = 0;

    // Deals the next slide's effect (with its parameters from table, when given), colour
    // pair, fill style and gradient from the checked ones, so that a round uses each once.
    // A transition that has nothing left to deal paints no fill (fillExhausted).
    // (slide_decorations.cpp)
    void ChooseNext(const EffectTable* table, const RandomSource& random = nullptr);
};

struct Border3DPart {
    DWORD style = 0;
    COLORREF highlight = kColorWhite;
    COLORREF shadow = kColorBlack;
    DWORD width = 2;
};

// Run-time decks of what this round has not used yet, and the switch and image of the
// current slide; never stored.
struct SlideShapesRunState {
    BOOL canChoose = TRUE; // switch
    CString currentImage;
    DwordList shapeDeck;
    DwordList backDeck;
    DwordList fillDeck;
    DwordList borderDeck;
    DwordList gradientDeck;
    ColorPairDeck fillPairDeck;
    ColorPairDeck borderPairDeck;
    ColorPairDeck gradientPairDeck;
    BOOL shapesExhausted = FALSE;
    BOOL backsExhausted = FALSE;
    BOOL fillsExhausted = FALSE;
    BOOL bordersExhausted = FALSE;
    BOOL gradientsExhausted = FALSE;
};

// A shape drawn over each slide.
class CSlideShapes : public NotCopied<SlideShapesRunState> {
public:
    void Serialize(CArchive& ar);

    DWORD imageSource = 0; // 1 file, 2 folder, 3 album
    CString imagePath;
    DWORD imageTiled = 0;
    COLORREF freeSpaceColor = 0;
    DWORD backStyle = 0;
    DWORD fillStyle = 7;
    COLORREF fillColor1 = kColorYellow;
    COLORREF fillColor2 = kColorBlue;
    DWORD borderStyle = 1;
    COLORREF borderColor = kColorCyan;
    DWORD borderWidth = 2;
    DWORD shape = 9004;
    Border3DPart border3DInner;
    Border3DPart border3DOuter;
    COLORREF shadowColor = kColorShadow;
    LONG shadowX = 4;
    LONG shadowY = 4;
    DWORD fitToImage = 0;
    DWORD occupyPercent = 100;
    DWORD randomSteps = 0;
    DWORD stepsFrom = 100;
    DWORD gradientId = 1000;
    COLORREF gradientColor1 = kColorBlue;
    COLORREF gradientColor2 = kColorRed;
    DWORD stepsTo = 255;
    LONG fillPairIndex = -1;
    LONG borderPairIndex = -1;
    LONG gradientPairIndex = -1;
    SelectionMap shapeChoices;
    SelectionMap backChoices;
    SelectionMap fillChoices;
    SelectionMap borderChoices;
    SelectionMap gradientChoices; // kept in memory only
    DwordList fillPairIds; // colour-pair list 2
    DwordList borderPairIds; // list 3
    DwordList gradientPairIds; // list 4
    BOOL itemEnabled = TRUE;
    BOOL itemUseOwn = FALSE;
    // fill pair, border pair, gradient pair, shape, background style, fill style, border
    // style, gradient: 0 random, 1 cycle
    DWORD orderFlags[8] = {};

    // Deals the next slide's colour pairs, shape, background, fill, border and gradient from
    // the checked ones, so that a round uses each once; shape 0 when no shape is left.
    // (slide_decorations.cpp)
    void ChooseNext(const RandomSource& random = nullptr);
};

// Run-time decks of what this round has not used yet, and the switch and image of the
// current slide; the switch is written, never read back.
struct TextBlockRunState {
    BOOL canChoose = TRUE; // switch
    CString currentImage;
    DwordList styleDeck;
    DwordList backDeck;
    DwordList gradientDeck;
    ColorPairDeck textPairDeck;
    ColorPairDeck gradientPairDeck;
    BOOL stylesExhausted = FALSE;
    BOOL backsExhausted = FALSE;
    BOOL gradientsExhausted = FALSE;
};

// A text block; here the slide title.
class CTextBlock : public NotCopied<TextBlockRunState> {
public:
    CTextBlock();
    void Serialize(CArchive& ar);

    CString text = "Text";
    DWORD textSource = 0; // 0 the text, 1 the field fieldId
    DWORD imageTiled = 0;
    COLORREF freeSpaceColor = 0;
    DWORD textStyle = 7;
    DWORD backStyle = 2; // 0 none, 1 image, 2 gradient
    COLORREF textColor = kColorGreen;
    COLORREF borderColor = kColorWhite;
    DWORD hAlignFlags = 16;
    DWORD vAlignFlags = 256;
    DWORD wordWrap = 4096;
    LONG angle = 0;
    FontSpec font;
    DWORD imageSource = 0;
    CString imagePath;
    COLORREF shadowColor = kColorShadow;
    LONG shadowX = 4;
    LONG shadowY = 4;
    LONG textPairIndex = -1;
    LONG gradientPairIndex = -1;
    DWORD randomSteps = 0;
    DWORD stepsFrom = 100;
    DWORD gradientId = 1000;
    COLORREF gradientColor1 = kColorBlue;
    COLORREF gradientColor2 = kColorRed;
    DWORD stepsTo = 255;
    DWORD fitToImage = 0;
    DWORD occupyPercent = 100;
    LONG fieldId = -1;
    RECT layoutRect {};
    BOOL itemUseOwn = FALSE;
    BOOL itemEnabled = TRUE;
    SelectionMap textStyleChoices;
    SelectionMap backChoices;
    SelectionMap gradientChoices;
    DwordList textPairIds; // colour-pair list 5
    DwordList gradientPairIds; // list 6
    // text style, background, gradient, text pair, gradient pair: 0 random, 1 cycle
    DWORD orderFlags[5] = {};

    // Picks the next slide's colour pairs, text style, background and gradient from the
    // checked ones, at random or in turn, so that a round uses each once. (title_paint.cpp)
    void ChooseNext(const RandomSource& random = nullptr);
};

class CSlideShowSettings {
public:
    CSlideShowSettings();

    void Serialize(CArchive& ar);
    void SerializeItemPart(CArchive& ar);
    // Older forms, for tests and fuzz seeds; readers accept them all.
    void StoreForm(CArchive& ar, DWORD version) const;
    void StoreItemForm(CArchive& ar, DWORD version) const;

    // The caption rectangle inside the slide rectangle (percentages, truncated).
    RECT GetCaptionRect(const RECT& slide) const;

    CEffectSet imageEffect;
    CSlideTransition transition;
    CSlideShapes shapes;
    CTextBlock title;
    StringList musicFiles;
    DWORD framesIndex = 0;
    DWORD showCaptions = 0;
    DWORD showEffects = 1;
    DWORD showTransitions = 0;
    DWORD showShapes = 0;
    DWORD showTitle = 0;
    DWORD zoomSmallImages = 0;
    LONG captionRect[4] = { 0, 80, 100, 20 }; // left, top, width, height in percent
    COLORREF captionTextColor = kColorWhite;
    COLORREF captionBackColor = kColorBlue;
    DWORD captionBackground = 1;
    DWORD captionBackAlpha = 96;
    DWORD captionOverImage = 0;
    FontSpec captionFont;
    DWORD captionHAlign = 1;
    DWORD captionVAlign = 2;
    DWORD manualAdvance = 0;
    DWORD framesAtOnce = 0;
    DWORD randomPosition = 0;
    DWORD zoomLimitPercent = 100;
    DWORD itemUsePreferred = 0;
    COLORREF itemBackgroundColor = 0;
    DWORD itemDelayMs = 5000;
    CString captionText = "<Name>";
    DWORD effectWholeFrame = 1;
    CString backgroundTexture;
    DWORD backgroundUseTexture = 0;
    DWORD imageMargin = 0;
    DWORD imageBorder = 0;
    DWORD framesRandom = 0;
    DWORD dontWait = 0;
    DWORD hideCursor = 1;
    DWORD stayAfterFinish = 0;
};

class CSlideShowProfile : public CObject {
public:
    // takeDefault: start as a copy of the global default (the default itself always starts
    // from the built-in values).
    // Copies take the header, the names and the settings block; not the effect tables.
    explicit CSlideShowProfile(BOOL takeDefault = TRUE);

    void Reset(BOOL takeDefault);
    BOOL SetBuiltInDefaults(); // the header only
    // Copies the profile into the global default and stores it in "sldshow.sav" as
    // "Default"; FALSE when it could not be stored.
    BOOL SaveAsDefault();

    void Serialize(CArchive& ar) override;
    void SerializeItemPart(CArchive& ar);
    void StoreForm(CArchive& ar, DWORD version) const;
    void StoreItemForm(CArchive& ar, DWORD version) const;

    DWORD sequentialOrder = 1;
    DWORD delayMs = 5000;
    DWORD showFileInfo = 0;
    DWORD controlPad = 1;
    DWORD playMusic = 1;
    DWORD playItemSounds = 1;
    DWORD fillBackground = 1;
    DWORD loop = 0;
    COLORREF backgroundColor = 0;
    CString legacyMusicFile;
    DWORD fullScreenView = 0; // never stored
    DWORD padAtBottom = 1;
    DWORD padAlways = 0; // never stored
    LONG padAlpha = -1; // never stored
    CSlideShowSettings settings;
    DWORD profileType = 0; // 0 global default, 1 album stream, 2 named in "sldshow.sav"
    CString profileName = "Default";
    NotCopied<EffectTable> effectTable; // "effects.dat"
    NotCopied<EffectTable> transitionEffectTable; // "teffects.dat"
};

// Built-in values at load; the application loads "Default" of "sldshow.sav" into it.
extern CSlideShowProfile SlideShowDefaultProfile;
