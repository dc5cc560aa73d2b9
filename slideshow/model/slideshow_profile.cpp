// slideshow/model/slideshow_profile.cpp
//
// Defaults, copying and the stored forms of the slideshow profile and its parts.
//
// Settings block (DWORD version v first; bracketed items are read only from the versions
// named, otherwise the fields keep their values):
//    1 DWORD v                      16 [v > 0x10007] effectWholeFrame, CString
//    2 framesIndex, showCaptions,        backgroundTexture, backgroundUseTexture,
//      showEffects, showTransitions,     imageMargin, imageBorder, captionBackAlpha,
//      showShapes, showTitle,            captionOverImage
//      zoomSmallImages              17 imageEffect's effect record
//    3 captionRect (4 LONGs)        18 transition           19 shapes       20 title
//    4 captionTextColor             21 string list musicFiles
//    5 [v > 0x10007] captionBackColor, captionBackground
//    6 LOGFONT of captionFont       22 imageEffect's parameter map (form of v)
//    7 captionHAlign, captionVAlign 23 transition's fillChoices, gradientChoices
//    8 manualAdvance | framesRandom << 16
//    9 framesAtOnce                 24 transition effect's parameter map (form of v)
//   10 imageEffect's cycle order    25 DWORD list transition pairIds
//   11 transition's fill, gradient  26 shapes' shape, back, fill, border choices
//      and pair cycle flags         27 shapes' fill, border, gradient pair ids
//   12 shapes' eight order flags    28 title's text style, back, gradient choices
//   13 title's five order flags     29 title's text and gradient pair ids
//   14 [v > 0x10004] flags: bit 0 randomPosition, 1 dontWait, 2 hideCursor,
//      3 stayAfterFinish
//   15 [v > 0x10006] zoomLimitPercent, CString captionText
#include "slideshow/model/slideshow_profile.h"

#include "album/saved_settings_files.h"
#include "core/log_font.h"
#include "core/options.h"

#include <algorithm>

using namespace slideshow_forms;

CSlideShowProfile SlideShowDefaultProfile(FALSE);

namespace {

constexpr int kFramesByIndex[] = { 1, 2, 4, 6, 9 };

// The effect record of a settings block of version v: 48-byte records from 0x10008 on.
DWORD EffectRecordVersion(DWORD v)
{
    return v >= 0x10008 ? kSlideshowRecordVersion : v;
}

LOGFONT FontOfHeight(LONG height)
{
    LOGFONT lf = DefaultCaptionFont();
    lf.lfHeight = height;
    return lf;
}

void StoreTransition(CArchive& ar, const CSlideTransition& t, DWORD recordVersion)
{
    ar << kSlideshowRecordVersion << t.fillStyle << static_cast<DWORD>(t.color1)
       << static_cast<DWORD>(t.color2) << t.gradientId << t.stepsFrom
       << static_cast<DWORD>(t.pairIndex) << t.randomSteps << t.stepsTo
       << static_cast<DWORD>(t.itemEnabled);
    t.effect.StoreRecord(ar, recordVersion);
}

void StoreShapes(CArchive& ar, const CSlideShapes& s)
{
    ar << s.imageSource << s.imagePath;
    ar << s.fillStyle << static_cast<DWORD>(s.fillColor1) << static_cast<DWORD>(s.fillColor2)
       << s.borderStyle << static_cast<DWORD>(s.borderColor) << s.borderWidth << s.shape;
    for (const Border3DPart* part : { &s.border3DInner, &s.border3DOuter })
        ar << part->style << static_cast<DWORD>(part->highlight) << static_cast<DWORD>(part->shadow)
           << part->width;
    ar << static_cast<DWORD>(s.shadowColor) << static_cast<DWORD>(s.shadowX)
       << static_cast<DWORD>(s.shadowY) << s.backStyle << static_cast<DWORD>(s.fillPairIndex)
       << s.fitToImage << s.occupyPercent << static_cast<DWORD>(s.borderPairIndex) << s.randomSteps
       << s.stepsFrom << s.gradientId << static_cast<DWORD>(s.gradientPairIndex)
       << static_cast<DWORD>(s.gradientColor1) << static_cast<DWORD>(s.gradientColor2) << s.stepsTo
       << s.imageTiled << static_cast<DWORD>(s.freeSpaceColor) << static_cast<DWORD>(s.itemEnabled);
}

void StoreTextBlock(CArchive& ar, const CTextBlock& t)
{
    ar << t.text << t.textSource << t.textStyle << static_cast<DWORD>(t.textColor)
       << static_cast<DWORD>(t.borderColor) << t.hAlignFlags << t.vAlignFlags << t.wordWrap
       << static_cast<DWORD>(t.angle) << t.imageSource << t.imagePath
       << static_cast<DWORD>(t.shadowColor) << static_cast<DWORD>(t.shadowX)
       << static_cast<DWORD>(t.shadowY) << static_cast<DWORD>(t.canChoose);
    StoreLogFont(ar, t.font.lf);
    ar << static_cast<DWORD>(t.textPairIndex) << static_cast<DWORD>(t.gradientPairIndex)
       << t.randomSteps << t.stepsFrom << t.gradientId << static_cast<DWORD>(t.gradientColor1)
       << static_cast<DWORD>(t.gradientColor2) << static_cast<DWORD>(t.itemEnabled) << t.fitToImage
       << t.occupyPercent << static_cast<DWORD>(t.fieldId) << t.stepsTo << t.imageTiled
       << static_cast<DWORD>(t.freeSpaceColor) << t.backStyle;
    StoreRect(ar, t.layoutRect);
}

// The four parts as both the settings block and the item part carry them: the image effect's
// record, the transition, the shapes and the title, in the record form of version v.
void StoreParts(CArchive& ar, const CSlideShowSettings& s, DWORD v)
{
    const DWORD recordVersion = EffectRecordVersion(v);
    s.imageEffect.StoreRecord(ar, recordVersion);
    StoreTransition(ar, s.transition, recordVersion);
    StoreShapes(ar, s.shapes);
    StoreTextBlock(ar, s.title);
}

void LoadParts(CArchive& ar, CSlideShowSettings& s)
{
    s.imageEffect.Serialize(ar);
    s.transition.Serialize(ar);
    s.shapes.Serialize(ar);
    s.title.Serialize(ar);
}

void StoreParamMapForm(CArchive& ar, const EffectParamMap& map, DWORD v)
{
    if (v >= 0x10008) {
        map.Store(ar);
        return;
    }
    // Older blocks knew only kit effects: {code, checked}.
    DWORD count = 0;
    for (const auto& [text, entry] : map.Entries())
        count += entry.key.IsNumeric() ? 1 : 0;
    ar << count;
    for (const auto& [text, entry] : map.Entries()) {
        if (entry.key.IsNumeric())
            ar << static_cast<DWORD>(entry.key.GetCode())
               << (entry.params ? entry.params->checked : 0);
    }
}

} // namespace

int FramesFromIndex(int index)
{
    return index >= 0 && index < 5 ? kFramesByIndex[index] : 1;
}

int IndexFromFrames(int frames)
{
    for (int i = 0; i < 5; ++i) {
        if (kFramesByIndex[i] == frames)
            return i;
    }
    return 0;
}

// --- CSlideTransition ------------------------------------------------------------------------

CSlideTransition::CSlideTransition()
    : effect(kEffectKindKit, 1, kEffectNormal, 1, 0, 0, kColorRed, 1)
{
}

CSlideTransition& CSlideTransition::operator=(const CSlideTransition& o)
{
    if (this == &o)
        return *this;
    fillStyle = o.fillStyle;
    color1 = o.color1;
    color2 = o.color2;
    effect = o.effect;
    gradientId = o.gradientId;
    stepsFrom = o.stepsFrom;
    randomSteps = o.randomSteps;
    stepsTo = o.stepsTo;
    pairIndex = o.pairIndex;
    itemEnabled = o.itemEnabled;
    itemUseOwn = o.itemUseOwn;
    fillChoices = o.fillChoices;
    gradientChoices = o.gradientChoices;
    pairIds = o.pairIds;
    fillCycle = o.fillCycle;
    gradientCycle = o.gradientCycle;
    pairCycle = o.pairCycle;
    return *this;
}

void CSlideTransition::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreTransition(ar, *this, kSlideshowRecordVersion);
        return;
    }
    ReadDword(ar); // version, never checked
    fillStyle = ReadDword(ar);
    color1 = ReadDword(ar);
    color2 = ReadDword(ar);
    gradientId = ReadDword(ar);
    stepsFrom = ReadDword(ar);
    pairIndex = ReadLong(ar);
    randomSteps = ReadDword(ar);
    stepsTo = ReadDword(ar);
    itemEnabled = ReadDword(ar);
    effect.Serialize(ar);
}

// --- CSlideShapes ----------------------------------------------------------------------------

CSlideShapes& CSlideShapes::operator=(const CSlideShapes& o)
{
    if (this == &o)
        return *this;
    imageSource = o.imageSource;
    imagePath = o.imagePath;
    imageTiled = o.imageTiled;
    freeSpaceColor = o.freeSpaceColor;
    backStyle = o.backStyle;
    fillStyle = o.fillStyle;
    fillColor1 = o.fillColor1;
    fillColor2 = o.fillColor2;
    borderStyle = o.borderStyle;
    borderColor = o.borderColor;
    borderWidth = o.borderWidth;
    shape = o.shape;
    border3DInner = o.border3DInner;
    border3DOuter = o.border3DOuter;
    shadowColor = o.shadowColor;
    shadowX = o.shadowX;
    shadowY = o.shadowY;
    fitToImage = o.fitToImage;
    occupyPercent = o.occupyPercent;
    randomSteps = o.randomSteps;
    stepsFrom = o.stepsFrom;
    gradientId = o.gradientId;
    gradientColor1 = o.gradientColor1;
    gradientColor2 = o.gradientColor2;
    stepsTo = o.stepsTo;
    fillPairIndex = o.fillPairIndex;
    borderPairIndex = o.borderPairIndex;
    gradientPairIndex = o.gradientPairIndex;
    shapeChoices = o.shapeChoices;
    backChoices = o.backChoices;
    fillChoices = o.fillChoices;
    borderChoices = o.borderChoices;
    gradientChoices = o.gradientChoices;
    fillPairIds = o.fillPairIds;
    borderPairIds = o.borderPairIds;
    gradientPairIds = o.gradientPairIds;
    itemEnabled = o.itemEnabled;
    itemUseOwn = o.itemUseOwn;
    std::copy(std::begin(o.orderFlags), std::end(o.orderFlags), orderFlags);
    return *this;
}

void CSlideShapes::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreShapes(ar, *this);
        return;
    }
    imageSource = ReadDword(ar);
    ar >> imagePath;
    fillStyle = ReadDword(ar);
    fillColor1 = ReadDword(ar);
    fillColor2 = ReadDword(ar);
    borderStyle = ReadDword(ar);
    borderColor = ReadDword(ar);
    borderWidth = ReadDword(ar);
    shape = ReadDword(ar);
    for (Border3DPart* part : { &border3DInner, &border3DOuter }) {
        part->style = ReadDword(ar);
        part->highlight = ReadDword(ar);
        part->shadow = ReadDword(ar);
        part->width = ReadDword(ar);
    }
    shadowColor = ReadDword(ar);
    shadowX = ReadLong(ar);
    shadowY = ReadLong(ar);
    backStyle = ReadDword(ar);
    fillPairIndex = ReadLong(ar);
    fitToImage = ReadDword(ar);
    occupyPercent = ReadDword(ar);
    borderPairIndex = ReadLong(ar);
    randomSteps = ReadDword(ar);
    stepsFrom = ReadDword(ar);
    gradientId = ReadDword(ar);
    gradientPairIndex = ReadLong(ar);
    gradientColor1 = ReadDword(ar);
    gradientColor2 = ReadDword(ar);
    stepsTo = ReadDword(ar);
    imageTiled = ReadDword(ar);
    freeSpaceColor = ReadDword(ar);
    itemEnabled = ReadDword(ar);
}

// --- CTextBlock ------------------------------------------------------------------------------

CTextBlock::CTextBlock()
{
    font.lf = FontOfHeight(-96);
}

CTextBlock& CTextBlock::operator=(const CTextBlock& o)
{
    if (this == &o)
        return *this;
    text = o.text;
    textSource = o.textSource;
    imageTiled = o.imageTiled;
    freeSpaceColor = o.freeSpaceColor;
    textStyle = o.textStyle;
    backStyle = o.backStyle;
    textColor = o.textColor;
    borderColor = o.borderColor;
    hAlignFlags = o.hAlignFlags;
    vAlignFlags = o.vAlignFlags;
    wordWrap = o.wordWrap;
    angle = o.angle;
    font = o.font;
    imageSource = o.imageSource;
    imagePath = o.imagePath;
    shadowColor = o.shadowColor;
    shadowX = o.shadowX;
    shadowY = o.shadowY;
    textPairIndex = o.textPairIndex;
    gradientPairIndex = o.gradientPairIndex;
    randomSteps = o.randomSteps;
    stepsFrom = o.stepsFrom;
    gradientId = o.gradientId;
    gradientColor1 = o.gradientColor1;
    gradientColor2 = o.gradientColor2;
    stepsTo = o.stepsTo;
    fitToImage = o.fitToImage;
    occupyPercent = o.occupyPercent;
    fieldId = o.fieldId;
    layoutRect = o.layoutRect;
    itemUseOwn = o.itemUseOwn;
    itemEnabled = o.itemEnabled;
    textStyleChoices = o.textStyleChoices;
    backChoices = o.backChoices;
    gradientChoices = o.gradientChoices;
    textPairIds = o.textPairIds;
    gradientPairIds = o.gradientPairIds;
    std::copy(std::begin(o.orderFlags), std::end(o.orderFlags), orderFlags);
    return *this;
}

void CTextBlock::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreTextBlock(ar, *this);
        return;
    }
    ar >> text;
    textSource = ReadDword(ar);
    textStyle = ReadDword(ar);
    textColor = ReadDword(ar);
    borderColor = ReadDword(ar);
    hAlignFlags = ReadDword(ar);
    vAlignFlags = ReadDword(ar);
    wordWrap = ReadDword(ar);
    angle = ReadLong(ar);
    imageSource = ReadDword(ar);
    ar >> imagePath;
    shadowColor = ReadDword(ar);
    shadowX = ReadLong(ar);
    shadowY = ReadLong(ar);
    ReadDword(ar); // the run-time switch is written but never restored
    LoadLogFont(ar, font.lf);
    textPairIndex = ReadLong(ar);
    gradientPairIndex = ReadLong(ar);
    randomSteps = ReadDword(ar);
    stepsFrom = ReadDword(ar);
    gradientId = ReadDword(ar);
    gradientColor1 = ReadDword(ar);
    gradientColor2 = ReadDword(ar);
    itemEnabled = ReadDword(ar);
    fitToImage = ReadDword(ar);
    occupyPercent = ReadDword(ar);
    fieldId = ReadLong(ar);
    stepsTo = ReadDword(ar);
    imageTiled = ReadDword(ar);
    freeSpaceColor = ReadDword(ar);
    backStyle = ReadDword(ar);
    LoadRect(ar, layoutRect);
}

// --- CSlideShowSettings ----------------------------------------------------------------------

CSlideShowSettings::CSlideShowSettings()
    : imageEffect(kEffectKindKit, 1, kEffectNormal, 1, 0, 0, kColorRed, 1)
{
    captionFont.lf = FontOfHeight(-13);
}

CSlideShowSettings& CSlideShowSettings::operator=(const CSlideShowSettings& o)
{
    if (this == &o)
        return *this;
    imageEffect = o.imageEffect;
    transition = o.transition;
    shapes = o.shapes;
    title = o.title;
    musicFiles = o.musicFiles;
    framesIndex = o.framesIndex;
    showCaptions = o.showCaptions;
    showEffects = o.showEffects;
    showTransitions = o.showTransitions;
    showShapes = o.showShapes;
    showTitle = o.showTitle;
    zoomSmallImages = o.zoomSmallImages;
    std::copy(std::begin(o.captionRect), std::end(o.captionRect), captionRect);
    captionTextColor = o.captionTextColor;
    captionBackColor = o.captionBackColor;
    captionBackground = o.captionBackground;
    captionBackAlpha = o.captionBackAlpha;
    captionOverImage = o.captionOverImage;
    captionFont = o.captionFont;
    captionHAlign = o.captionHAlign;
    captionVAlign = o.captionVAlign;
    manualAdvance = o.manualAdvance;
    framesAtOnce = o.framesAtOnce;
    randomPosition = o.randomPosition;
    zoomLimitPercent = o.zoomLimitPercent;
    itemUsePreferred = o.itemUsePreferred;
    itemBackgroundColor = o.itemBackgroundColor;
    itemDelayMs = o.itemDelayMs;
    captionText = o.captionText;
    effectWholeFrame = o.effectWholeFrame;
    backgroundTexture = o.backgroundTexture;
    backgroundUseTexture = o.backgroundUseTexture;
    imageMargin = o.imageMargin;
    imageBorder = o.imageBorder;
    framesRandom = o.framesRandom;
    dontWait = o.dontWait;
    hideCursor = o.hideCursor;
    stayAfterFinish = o.stayAfterFinish;
    return *this;
}

void CSlideShowSettings::StoreForm(CArchive& ar, DWORD v) const
{
    ar << v;
    ar << framesIndex << showCaptions << showEffects << showTransitions << showShapes << showTitle
       << zoomSmallImages;
    for (LONG part : captionRect)
        ar << static_cast<DWORD>(part);
    ar << static_cast<DWORD>(captionTextColor);
    if (v > 0x10007)
        ar << static_cast<DWORD>(captionBackColor) << captionBackground;
    StoreLogFont(ar, captionFont.lf);
    ar << captionHAlign << captionVAlign;
    ar << ((manualAdvance & 0xFFFF) | (framesRandom << 16));
    ar << framesAtOnce;
    ar << imageEffect.cycleOrder;
    ar << transition.fillCycle << transition.gradientCycle << transition.pairCycle;
    for (DWORD flag : shapes.orderFlags)
        ar << flag;
    for (DWORD flag : title.orderFlags)
        ar << flag;
    if (v > 0x10004) {
        ar << static_cast<DWORD>((randomPosition ? 1 : 0) | (dontWait ? 2 : 0)
            | (hideCursor ? 4 : 0) | (stayAfterFinish ? 8 : 0));
    }
    if (v > 0x10006)
        ar << zoomLimitPercent << captionText;
    if (v > 0x10007) {
        ar << effectWholeFrame << backgroundTexture << backgroundUseTexture << imageMargin
           << imageBorder << captionBackAlpha << captionOverImage;
    }
    StoreParts(ar, *this, v);
    StoreStringList(ar, musicFiles);
    StoreParamMapForm(ar, imageEffect.paramMap, v);
    StoreSelectionMap(ar, transition.fillChoices);
    StoreSelectionMap(ar, transition.gradientChoices);
    StoreParamMapForm(ar, transition.effect.paramMap, v);
    StoreDwordList(ar, transition.pairIds);
    StoreSelectionMap(ar, shapes.shapeChoices);
    StoreSelectionMap(ar, shapes.backChoices);
    StoreSelectionMap(ar, shapes.fillChoices);
    StoreSelectionMap(ar, shapes.borderChoices);
    StoreDwordList(ar, shapes.fillPairIds);
    StoreDwordList(ar, shapes.borderPairIds);
    StoreDwordList(ar, shapes.gradientPairIds);
    StoreSelectionMap(ar, title.textStyleChoices);
    StoreSelectionMap(ar, title.backChoices);
    StoreSelectionMap(ar, title.gradientChoices);
    StoreDwordList(ar, title.textPairIds);
    StoreDwordList(ar, title.gradientPairIds);
}

void CSlideShowSettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreForm(ar, kSlideshowRecordVersion);
        return;
    }
    const DWORD v = ReadDword(ar);
    framesIndex = ReadDword(ar);
    showCaptions = ReadDword(ar);
    showEffects = ReadDword(ar);
    showTransitions = ReadDword(ar);
    showShapes = ReadDword(ar);
    showTitle = ReadDword(ar);
    zoomSmallImages = ReadDword(ar);
    for (LONG& part : captionRect)
        part = ReadLong(ar);
    captionTextColor = ReadDword(ar);
    if (v > 0x10007) {
        captionBackColor = ReadDword(ar);
        captionBackground = ReadDword(ar);
    }
    LoadLogFont(ar, captionFont.lf);
    captionHAlign = ReadDword(ar);
    captionVAlign = ReadDword(ar);
    const DWORD advance = ReadDword(ar);
    manualAdvance = advance & 0xFFFF;
    framesRandom = advance >> 16;
    framesAtOnce = ReadDword(ar);
    imageEffect.cycleOrder = ReadDword(ar);
    transition.fillCycle = ReadDword(ar);
    transition.gradientCycle = ReadDword(ar);
    transition.pairCycle = ReadDword(ar);
    for (DWORD& flag : shapes.orderFlags)
        flag = ReadDword(ar);
    for (DWORD& flag : title.orderFlags)
        flag = ReadDword(ar);
    if (v > 0x10004) {
        const DWORD flags = ReadDword(ar);
        randomPosition = flags & 1;
        dontWait = (flags >> 1) & 1;
        hideCursor = (flags >> 2) & 1;
        stayAfterFinish = (flags >> 3) & 1;
    }
    if (v > 0x10006) {
        zoomLimitPercent = ReadDword(ar);
        ar >> captionText;
    }
    if (v > 0x10007) {
        effectWholeFrame = ReadDword(ar);
        ar >> backgroundTexture;
        backgroundUseTexture = ReadDword(ar);
        imageMargin = ReadDword(ar);
        imageBorder = ReadDword(ar);
        captionBackAlpha = ReadDword(ar);
        captionOverImage = ReadDword(ar);
    }
    LoadParts(ar, *this);
    LoadStringList(ar, musicFiles);
    imageEffect.paramMap.Load(ar, v);
    LoadSelectionMap(ar, transition.fillChoices);
    LoadSelectionMap(ar, transition.gradientChoices);
    transition.effect.paramMap.Load(ar, v);
    LoadDwordList(ar, transition.pairIds);
    LoadSelectionMap(ar, shapes.shapeChoices);
    LoadSelectionMap(ar, shapes.backChoices);
    LoadSelectionMap(ar, shapes.fillChoices);
    LoadSelectionMap(ar, shapes.borderChoices);
    LoadDwordList(ar, shapes.fillPairIds);
    LoadDwordList(ar, shapes.borderPairIds);
    LoadDwordList(ar, shapes.gradientPairIds);
    LoadSelectionMap(ar, title.textStyleChoices);
    LoadSelectionMap(ar, title.backChoices);
    LoadSelectionMap(ar, title.gradientChoices);
    LoadDwordList(ar, title.textPairIds);
    LoadDwordList(ar, title.gradientPairIds);
}

// Item part: DWORD v; showEffects, showTransitions, showShapes, showTitle; the use-own flags
// of imageEffect, transition, shapes and title and imageEffect's enabled flag; [v >= 0x10007]
// zoomLimitPercent, itemUsePreferred, itemBackgroundColor, itemDelayMs; [v >= 0x10008]
// effectWholeFrame, CString backgroundTexture, imageMargin, imageBorder; then imageEffect's
// effect record, the transition, the shapes and the title.
//
// The item part has no word for the background's kind (colour or texture), so an item that
// chose its colour would come back as a texture whenever it kept a texture's name: the item
// stores its texture only while the texture is its background, and reading takes a texture
// for the choice of one.
void CSlideShowSettings::StoreItemForm(CArchive& ar, DWORD v) const
{
    ar << v << showEffects << showTransitions << showShapes << showTitle;
    ar << static_cast<DWORD>(imageEffect.itemUseOwn) << static_cast<DWORD>(transition.itemUseOwn)
       << static_cast<DWORD>(shapes.itemUseOwn) << static_cast<DWORD>(title.itemUseOwn)
       << static_cast<DWORD>(imageEffect.itemEnabled);
    if (v >= 0x10007)
        ar << zoomLimitPercent << itemUsePreferred << static_cast<DWORD>(itemBackgroundColor)
           << itemDelayMs;
    if (v >= 0x10008)
        ar << effectWholeFrame << (backgroundUseTexture ? backgroundTexture : CString())
           << imageMargin << imageBorder;
    StoreParts(ar, *this, v);
}

void CSlideShowSettings::SerializeItemPart(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreItemForm(ar, kSlideshowRecordVersion);
        return;
    }
    const DWORD v = ReadDword(ar);
    showEffects = ReadDword(ar);
    showTransitions = ReadDword(ar);
    showShapes = ReadDword(ar);
    showTitle = ReadDword(ar);
    imageEffect.itemUseOwn = ReadDword(ar);
    transition.itemUseOwn = ReadDword(ar);
    shapes.itemUseOwn = ReadDword(ar);
    title.itemUseOwn = ReadDword(ar);
    imageEffect.itemEnabled = ReadDword(ar);
    if (v >= 0x10007) {
        zoomLimitPercent = ReadDword(ar);
        itemUsePreferred = ReadDword(ar);
        itemBackgroundColor = ReadDword(ar);
        itemDelayMs = ReadDword(ar);
    }
    if (v >= 0x10008) {
        effectWholeFrame = ReadDword(ar);
        ar >> backgroundTexture;
        backgroundUseTexture = backgroundTexture.IsEmpty() ? 0 : 1;
        imageMargin = ReadDword(ar);
        imageBorder = ReadDword(ar);
    }
    LoadParts(ar, *this);
}

RECT CSlideShowSettings::GetCaptionRect(const RECT& slide) const
{
    const LONGLONG width = static_cast<LONGLONG>(slide.right) - slide.left;
    const LONGLONG height = static_cast<LONGLONG>(slide.bottom) - slide.top;
    RECT rc;
    rc.left = static_cast<LONG>(slide.left + width * captionRect[0] / 100);
    rc.top = static_cast<LONG>(slide.top + height * captionRect[1] / 100);
    rc.right = static_cast<LONG>(rc.left + width * captionRect[2] / 100);
    rc.bottom = static_cast<LONG>(rc.top + height * captionRect[3] / 100);
    return rc;
}

// --- CSlideShowProfile -----------------------------------------------------------------------

CSlideShowProfile::CSlideShowProfile(BOOL takeDefault)
{
    Reset(takeDefault);
    padAlways = 0;
    padAlpha = -1;
}

CSlideShowProfile::CSlideShowProfile(const CSlideShowProfile& other)
    : CObject()
{
    *this = other;
}

CSlideShowProfile& CSlideShowProfile::operator=(const CSlideShowProfile& o)
{
    if (this == &o)
        return *this;
    sequentialOrder = o.sequentialOrder;
    delayMs = o.delayMs;
    showFileInfo = o.showFileInfo;
    controlPad = o.controlPad;
    playMusic = o.playMusic;
    playItemSounds = o.playItemSounds;
    fillBackground = o.fillBackground;
    loop = o.loop;
    backgroundColor = o.backgroundColor;
    legacyMusicFile = o.legacyMusicFile;
    fullScreenView = o.fullScreenView;
    padAtBottom = o.padAtBottom;
    profileType = o.profileType;
    profileName = o.profileName;
    padAlways = o.padAlways;
    padAlpha = o.padAlpha;
    settings = o.settings;
    return *this;
}

void CSlideShowProfile::Reset(BOOL takeDefault)
{
    if (!takeDefault || this == &SlideShowDefaultProfile)
        SetBuiltInDefaults();
    else
        *this = SlideShowDefaultProfile;
}

BOOL CSlideShowProfile::SetBuiltInDefaults()
{
    sequentialOrder = 1;
    delayMs = 5000;
    showFileInfo = 0;
    controlPad = 1;
    playMusic = 1;
    playItemSounds = 1;
    fillBackground = 1;
    loop = 0;
    backgroundColor = 0;
    padAtBottom = 1;
    padAlways = 0;
    padAlpha = -1;
    return TRUE;
}

BOOL CSlideShowProfile::SaveAsDefault()
{
    if (this != &SlideShowDefaultProfile)
        SlideShowDefaultProfile = *this;
    return SaveSlideshowProfile("Default", SlideShowDefaultProfile);
}

void CSlideShowProfile::StoreForm(CArchive& ar, DWORD v) const
{
    // The stored delay is a WORD: a longer delay is kept as the longest one, not wrapped.
    const DWORD delay = std::min(delayMs, kMaxStoredDelayMs);
    ar << v << static_cast<WORD>(sequentialOrder) << static_cast<WORD>(delay)
       << static_cast<WORD>(showFileInfo) << static_cast<WORD>(controlPad)
       << static_cast<WORD>(playMusic) << static_cast<WORD>(playItemSounds)
       << static_cast<WORD>(fillBackground) << static_cast<DWORD>(backgroundColor)
       << legacyMusicFile;
    if (v >= 0x10002)
        ar << loop;
    if (v <= 0x10003) {
        const BYTE unused[18] = {};
        ar.Write(unused, sizeof unused);
    }
    if (v >= 0x10003)
        settings.StoreForm(ar, v);
}

void CSlideShowProfile::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreForm(ar, kSlideshowRecordVersion);
        return;
    }
    const DWORD v = ReadDword(ar);
    sequentialOrder = ReadWord(ar);
    delayMs = ReadWord(ar);
    showFileInfo = ReadWord(ar);
    controlPad = ReadWord(ar);
    playMusic = ReadWord(ar);
    playItemSounds = ReadWord(ar);
    fillBackground = ReadWord(ar);
    backgroundColor = ReadDword(ar);
    ar >> legacyMusicFile;
    if (v >= 0x10002)
        loop = ReadDword(ar);
    if (v <= 0x10003)
        Skip(ar, 18);
    if (v >= 0x10003)
        settings.Serialize(ar);
    if (v <= 0x10003 && !legacyMusicFile.IsEmpty()) {
        StringList& music = settings.musicFiles;
        if (std::find(music.begin(), music.end(), legacyMusicFile) == music.end())
            music.push_back(legacyMusicFile);
    }
}

void CSlideShowProfile::StoreItemForm(CArchive& ar, DWORD v) const
{
    ar << v;
    if (v > 0x10004)
        ar << sequentialOrder << delayMs;
    settings.StoreItemForm(ar, v);
}

void CSlideShowProfile::SerializeItemPart(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreItemForm(ar, kSlideshowRecordVersion);
        return;
    }
    const DWORD v = ReadDword(ar);
    if (v > 0x10004) {
        sequentialOrder = ReadDword(ar);
        delayMs = ReadDword(ar);
    }
    settings.SerializeItemPart(ar);
}
