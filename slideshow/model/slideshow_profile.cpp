// slideshow/model/slideshow_profile.cpp
//
// Defaults and the stored forms of the slideshow profile and its parts.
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
#include <type_traits>
#include <vector>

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

// One pass over a record's fields in their stored order that writes them when the archive is
// storing and reads them back when it is loading, so that each record is listed once for
// both directions. Storing only reads the fields it is given (the const forms pass their
// object through it); a value kept in another shape than its field (packed flags, a clamped
// delay) goes through a local and is taken back only when loading.
class ProfileFields {
public:
    explicit ProfileFields(CArchive& ar)
        : m_ar(ar)
        , m_storing(ar.IsStoring())
    {
    }

    bool Loading() const { return !m_storing; }

    template <class... Fields> void operator()(Fields&... fields) { (Field(fields), ...); }

    // Each value as a WORD (only DWORD fields are kept so).
    template <class... Fields> void Words(Fields&... fields) { (Word(fields), ...); }

    // Written for readers that expect it, skipped when reading.
    void WrittenOnly(BOOL value)
    {
        if (m_storing)
            m_ar << static_cast<DWORD>(value);
        else
            ReadDword(m_ar);
    }

    // n zero bytes written, n bytes skipped.
    void Unused(UINT n)
    {
        if (!m_storing) {
            Skip(m_ar, n);
            return;
        }
        const std::vector<BYTE> zeros(n);
        m_ar.Write(zeros.data(), n);
    }

    // An effect's record in the form of recordVersion when storing; read in whatever form it has.
    void EffectRecord(CEffectSet& effect, DWORD recordVersion)
    {
        if (m_storing)
            effect.StoreRecord(m_ar, recordVersion);
        else
            effect.Serialize(m_ar);
    }

    void ParamMap(EffectParamMap& map, DWORD v);

private:
    void Field(DWORD& x)
    {
        if (m_storing)
            m_ar << x;
        else
            x = ReadDword(m_ar);
    }
    // LONG and BOOL (one type here).
    void Field(LONG& x)
    {
        if (m_storing)
            m_ar << static_cast<DWORD>(x);
        else
            x = ReadLong(m_ar);
    }
    template <class T, size_t N> void Field(T (&values)[N])
    {
        for (T& x : values)
            Field(x);
    }
    void Field(CString& x)
    {
        if (m_storing)
            m_ar << x;
        else
            m_ar >> x;
    }
    void Field(LOGFONT& x) { m_storing ? StoreLogFont(m_ar, x) : LoadLogFont(m_ar, x); }
    void Field(RECT& x) { m_storing ? StoreRect(m_ar, x) : LoadRect(m_ar, x); }
    void Field(SelectionMap& x)
    {
        m_storing ? StoreSelectionMap(m_ar, x) : LoadSelectionMap(m_ar, x);
    }
    void Field(DwordList& x) { m_storing ? StoreDwordList(m_ar, x) : LoadDwordList(m_ar, x); }
    void Field(StringList& x) { m_storing ? StoreStringList(m_ar, x) : LoadStringList(m_ar, x); }
    void Field(Border3DPart& x) { (*this)(x.style, x.highlight, x.shadow, x.width); }
    void Word(DWORD& x)
    {
        if (m_storing)
            m_ar << static_cast<WORD>(x);
        else
            x = ReadWord(m_ar);
    }

    CArchive& m_ar;
    const bool m_storing;
};

static_assert(std::is_same_v<LONG, BOOL> && std::is_same_v<COLORREF, DWORD>,
    "ProfileFields keeps BOOL with LONG and COLORREF with DWORD");

// The version word opens the record; it is read back and never checked.
void ExchangeTransition(ProfileFields& io, CSlideTransition& t, DWORD recordVersion)
{
    DWORD version = kSlideshowRecordVersion;
    io(version, t.fillStyle, t.color1, t.color2, t.gradientId, t.stepsFrom, t.pairIndex,
        t.randomSteps, t.stepsTo, t.itemEnabled);
    io.EffectRecord(t.effect, recordVersion);
}

void ExchangeShapes(ProfileFields& io, CSlideShapes& s)
{
    io(s.imageSource, s.imagePath, s.fillStyle, s.fillColor1, s.fillColor2, s.borderStyle,
        s.borderColor, s.borderWidth, s.shape, s.border3DInner, s.border3DOuter, s.shadowColor,
        s.shadowX, s.shadowY, s.backStyle, s.fillPairIndex, s.fitToImage, s.occupyPercent,
        s.borderPairIndex, s.randomSteps, s.stepsFrom, s.gradientId, s.gradientPairIndex,
        s.gradientColor1, s.gradientColor2, s.stepsTo, s.imageTiled, s.freeSpaceColor,
        s.itemEnabled);
}

// The run-time switch is written but never restored.
void ExchangeTextBlock(ProfileFields& io, CTextBlock& t)
{
    io(t.text, t.textSource, t.textStyle, t.textColor, t.borderColor, t.hAlignFlags, t.vAlignFlags,
        t.wordWrap, t.angle, t.imageSource, t.imagePath, t.shadowColor, t.shadowX, t.shadowY);
    io.WrittenOnly(t.canChoose);
    io(t.font.lf, t.textPairIndex, t.gradientPairIndex, t.randomSteps, t.stepsFrom, t.gradientId,
        t.gradientColor1, t.gradientColor2, t.itemEnabled, t.fitToImage, t.occupyPercent, t.fieldId,
        t.stepsTo, t.imageTiled, t.freeSpaceColor, t.backStyle, t.layoutRect);
}

// The four parts as both the settings block and the item part carry them: the image effect's
// record, the transition, the shapes and the title, in the record form of version v.
void ExchangeParts(ProfileFields& io, CSlideShowSettings& s, DWORD v)
{
    const DWORD recordVersion = EffectRecordVersion(v);
    io.EffectRecord(s.imageEffect, recordVersion);
    ExchangeTransition(io, s.transition, recordVersion);
    ExchangeShapes(io, s.shapes);
    ExchangeTextBlock(io, s.title);
}

// Read in the form of the block's version; older blocks knew only kit effects, and storing
// in their form keeps those: {code, checked}.
void ProfileFields::ParamMap(EffectParamMap& map, DWORD v)
{
    CArchive& ar = m_ar;
    if (!m_storing) {
        map.Load(ar, v);
        return;
    }
    if (v >= 0x10008) {
        map.Store(ar);
        return;
    }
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

// The settings block (laid out at the top of this file). When loading, v is the block's
// own version, read over the one given.
void ExchangeSettings(ProfileFields& io, CSlideShowSettings& s, DWORD v)
{
    io(v, s.framesIndex, s.showCaptions, s.showEffects, s.showTransitions, s.showShapes,
        s.showTitle, s.zoomSmallImages, s.captionRect, s.captionTextColor);
    if (v > 0x10007)
        io(s.captionBackColor, s.captionBackground);
    io(s.captionFont.lf, s.captionHAlign, s.captionVAlign);
    DWORD advance = (s.manualAdvance & 0xFFFF) | (s.framesRandom << 16);
    io(advance, s.framesAtOnce, s.imageEffect.cycleOrder, s.transition.fillCycle,
        s.transition.gradientCycle, s.transition.pairCycle, s.shapes.orderFlags,
        s.title.orderFlags);
    if (io.Loading()) {
        s.manualAdvance = advance & 0xFFFF;
        s.framesRandom = advance >> 16;
    }
    if (v > 0x10004) {
        DWORD flags = (s.randomPosition ? 1 : 0) | (s.dontWait ? 2 : 0) | (s.hideCursor ? 4 : 0)
            | (s.stayAfterFinish ? 8 : 0);
        io(flags);
        if (io.Loading()) {
            s.randomPosition = flags & 1;
            s.dontWait = (flags >> 1) & 1;
            s.hideCursor = (flags >> 2) & 1;
            s.stayAfterFinish = (flags >> 3) & 1;
        }
    }
    if (v > 0x10006)
        io(s.zoomLimitPercent, s.captionText);
    if (v > 0x10007) {
        io(s.effectWholeFrame, s.backgroundTexture, s.backgroundUseTexture, s.imageMargin,
            s.imageBorder, s.captionBackAlpha, s.captionOverImage);
    }
    ExchangeParts(io, s, v);
    io(s.musicFiles);
    io.ParamMap(s.imageEffect.paramMap, v);
    io(s.transition.fillChoices, s.transition.gradientChoices);
    io.ParamMap(s.transition.effect.paramMap, v);
    io(s.transition.pairIds, s.shapes.shapeChoices, s.shapes.backChoices, s.shapes.fillChoices,
        s.shapes.borderChoices, s.shapes.fillPairIds, s.shapes.borderPairIds,
        s.shapes.gradientPairIds, s.title.textStyleChoices, s.title.backChoices,
        s.title.gradientChoices, s.title.textPairIds, s.title.gradientPairIds);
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
void ExchangeSettingsItemPart(ProfileFields& io, CSlideShowSettings& s, DWORD v)
{
    io(v, s.showEffects, s.showTransitions, s.showShapes, s.showTitle, s.imageEffect.itemUseOwn,
        s.transition.itemUseOwn, s.shapes.itemUseOwn, s.title.itemUseOwn,
        s.imageEffect.itemEnabled);
    if (v >= 0x10007)
        io(s.zoomLimitPercent, s.itemUsePreferred, s.itemBackgroundColor, s.itemDelayMs);
    if (v >= 0x10008) {
        CString texture = s.backgroundUseTexture ? s.backgroundTexture : CString();
        io(s.effectWholeFrame, texture, s.imageMargin, s.imageBorder);
        if (io.Loading()) {
            s.backgroundTexture = texture;
            s.backgroundUseTexture = texture.IsEmpty() ? 0 : 1;
        }
    }
    ExchangeParts(io, s, v);
}

// The profile record (slideshow_profile.h). The stored delay is a WORD: a longer delay is
// kept as the longest one, not wrapped. A block older than 0x10004 names one music file
// of its own, which joins the list when it is not on it.
void ExchangeProfile(ProfileFields& io, CSlideShowProfile& p, DWORD v)
{
    DWORD delay = std::min(p.delayMs, kMaxStoredDelayMs);
    io(v);
    io.Words(p.sequentialOrder, delay, p.showFileInfo, p.controlPad, p.playMusic, p.playItemSounds,
        p.fillBackground);
    if (io.Loading())
        p.delayMs = delay;
    io(p.backgroundColor, p.legacyMusicFile);
    if (v >= 0x10002)
        io(p.loop);
    if (v <= 0x10003)
        io.Unused(18);
    if (v >= 0x10003)
        ExchangeSettings(io, p.settings, v);
    if (io.Loading() && v <= 0x10003 && !p.legacyMusicFile.IsEmpty()) {
        StringList& music = p.settings.musicFiles;
        if (std::find(music.begin(), music.end(), p.legacyMusicFile) == music.end())
            music.push_back(p.legacyMusicFile);
    }
}

void ExchangeProfileItemPart(ProfileFields& io, CSlideShowProfile& p, DWORD v)
{
    io(v);
    if (v > 0x10004)
        io(p.sequentialOrder, p.delayMs);
    ExchangeSettingsItemPart(io, p.settings, v);
}

// The const forms write an older version for tests and seeds; storing only reads the record.
template <class Record>
void StoreRecordForm(
    CArchive& ar, const Record& record, DWORD v, void (*exchange)(ProfileFields&, Record&, DWORD))
{
    ProfileFields io(ar);
    exchange(io, const_cast<Record&>(record), v);
}

// Writes the current version or reads whichever the archive holds.
template <class Record>
void SerializeRecord(CArchive& ar, Record& record, void (*exchange)(ProfileFields&, Record&, DWORD))
{
    ProfileFields io(ar);
    exchange(io, record, kSlideshowRecordVersion);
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

void CSlideTransition::Serialize(CArchive& ar)
{
    ProfileFields io(ar);
    ExchangeTransition(io, *this, kSlideshowRecordVersion);
}

// --- CSlideShapes ----------------------------------------------------------------------------

void CSlideShapes::Serialize(CArchive& ar)
{
    ProfileFields io(ar);
    ExchangeShapes(io, *this);
}

// --- CTextBlock ------------------------------------------------------------------------------

CTextBlock::CTextBlock()
{
    font.lf = FontOfHeight(-96);
}

void CTextBlock::Serialize(CArchive& ar)
{
    ProfileFields io(ar);
    ExchangeTextBlock(io, *this);
}

// --- CSlideShowSettings ----------------------------------------------------------------------

CSlideShowSettings::CSlideShowSettings()
    : imageEffect(kEffectKindKit, 1, kEffectNormal, 1, 0, 0, kColorRed, 1)
{
    captionFont.lf = FontOfHeight(-13);
}

void CSlideShowSettings::StoreForm(CArchive& ar, DWORD v) const
{
    StoreRecordForm(ar, *this, v, ExchangeSettings);
}

void CSlideShowSettings::Serialize(CArchive& ar)
{
    SerializeRecord(ar, *this, ExchangeSettings);
}

void CSlideShowSettings::StoreItemForm(CArchive& ar, DWORD v) const
{
    StoreRecordForm(ar, *this, v, ExchangeSettingsItemPart);
}

void CSlideShowSettings::SerializeItemPart(CArchive& ar)
{
    SerializeRecord(ar, *this, ExchangeSettingsItemPart);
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
    StoreRecordForm(ar, *this, v, ExchangeProfile);
}

void CSlideShowProfile::Serialize(CArchive& ar)
{
    SerializeRecord(ar, *this, ExchangeProfile);
}

void CSlideShowProfile::StoreItemForm(CArchive& ar, DWORD v) const
{
    StoreRecordForm(ar, *this, v, ExchangeProfileItemPart);
}

void CSlideShowProfile::SerializeItemPart(CArchive& ar)
{
    SerializeRecord(ar, *this, ExchangeProfileItemPart);
}
