// print/html/html_settings.cpp
//
// The gallery settings' defaults and stored form.
#include "print/html/html_settings.h"

#include "batch/function_base.h"

namespace {

// A stored 2 loads as true and is written back as 1.
void Bool(CArchive& ar, bool& value)
{
    if (ar.IsStoring()) {
        ar << DWORD(value ? 1 : 0);
    } else {
        DWORD stored = 0;
        ar >> stored;
        value = stored != 0;
    }
}

// Working in both directions lets Serialize name each field once, so reading and writing cannot
// drift apart. Colours pass through here too, as COLORREF is a DWORD.
void Dword(CArchive& ar, DWORD& value)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

void HtmlSettingsText(CArchive& ar, CString& value)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

void Table(CArchive& ar, HtmlTableFormat& t)
{
    LONG* values[] = { &t.ImageBorder, &t.TableBorder, &t.CellPadding, &t.CellSpacing };
    for (LONG* v : values) {
        // The signed value travels as its bit pattern: -1 is stored as 0xFFFFFFFF and loads as -1
        // again. When storing, the copy back changes nothing.
        DWORD raw = static_cast<DWORD>(*v);
        Dword(ar, raw);
        *v = static_cast<LONG>(raw);
    }
}

// The order of these calls is part of the stored form.
void Frame(CArchive& ar, HtmlFrameSettings& f)
{
    HtmlSettingsText(ar, f.FrameName);
    HtmlSettingsText(ar, f.PagePrefix);
    Bool(ar, f.NoResize);
    Dword(ar, f.Scrolling);
    Dword(ar, f.MarginHeight);
    Dword(ar, f.MarginWidth);
    Table(ar, f.TableFormat);
}

} // namespace

HtmlGeneratorSettings::HtmlGeneratorSettings()
{
    // Both frames share one type whose names default to empty, so their differing defaults are set
    // here.
    ThumbsFrame.FrameName = "frmThumbs";
    ThumbsFrame.PagePrefix = "Page";
    ImageFrame.FrameName = "frmImage";
    ImageFrame.PagePrefix = "Image";
    // Only the image frame leaves the spacing attribute out; the thumbnails frame keeps the type's
    // default of 10.
    ImageFrame.TableFormat.CellSpacing = -1;
}

void HtmlGeneratorSettings::Serialize(CArchive& ar)
{
    // Storing writes this current version; loading replaces it with the stream's, which the test
    // further down depends on.
    DWORD version = kHtmlSettingsVersion;
    if (ar.IsStoring()) {
        ar << kHtmlSettingsSignature << version;
    } else {
        DWORD signature = 0;
        ar >> signature;
        // The throw comes before any field is read, so a stream with the wrong signature leaves
        // the settings untouched.
        if (signature != kHtmlSettingsSignature)
            AfxThrowArchiveException(CArchiveException::badIndex, "Signature");
        ar >> version;
    }
    // The fields carry no tags or lengths, so their order is the format. Moving, removing or
    // retyping one shifts everything after it; a new one needs a raised version and a test like
    // the one for ThumbnailText.
    Dword(ar, Kind);
    HtmlSettingsText(ar, PageExtension);
    Bool(ar, OutputToFolder);
    // Reserved fields are loaded and stored like the others, which keeps their place and carries
    // their values through a load and save.
    Bool(ar, Reserved1);
    Bool(ar, Reserved2);
    Dword(ar, OverwriteMode);
    HtmlSettingsText(ar, OutputBase);
    HtmlSettingsText(ar, OutputImages);
    Bool(ar, Reserved3);
    HtmlSettingsText(ar, Reserved4);
    HtmlSettingsText(ar, Reserved5);
    HtmlSettingsText(ar, Reserved6);
    HtmlSettingsText(ar, Charset);
    HtmlSettingsText(ar, Title);
    HtmlSettingsText(ar, PagePrefix);
    Dword(ar, Alignment);
    HtmlSettingsText(ar, HeaderText);
    HtmlSettingsText(ar, CommentText);
    HtmlSettingsText(ar, FooterText);
    HtmlSettingsText(ar, HeaderFile);
    HtmlSettingsText(ar, FooterFile);
    Bool(ar, PageNumbering);
    Bool(ar, HomeEndLinks);
    Dword(ar, NavigationBar);
    HtmlSettingsText(ar, HomeImage);
    HtmlSettingsText(ar, PrevImage);
    HtmlSettingsText(ar, NextImage);
    HtmlSettingsText(ar, EndImage);
    Bool(ar, Reserved7);
    Bool(ar, Reserved8);
    Bool(ar, UseDhtml);
    Bool(ar, LaunchBrowser);
    Bool(ar, FixedBackground);
    Dword(ar, BackgroundColor);
    HtmlSettingsText(ar, BkImage);
    HtmlSettingsText(ar, FontFace);
    Dword(ar, FontSize);
    Dword(ar, FontColor);
    // The two texts exist from version 1.8 on. 0x00010009 splits into 1 and 9, so they are read;
    // 0x00010007 gives 1 and 7, so they are skipped and keep the values they had.
    const WORD high = HIWORD(version), low = LOWORD(version);
    if (ar.IsStoring() || high > 1 || (high == 1 && low >= 8)) {
        HtmlSettingsText(ar, ThumbnailText);
        HtmlSettingsText(ar, ImageText);
    }
    Bool(ar, Reserved9);
    Bool(ar, LinkToImages);
    HtmlSettingsText(ar, OutputThumbs);
    HtmlSettingsText(ar, Reserved10);
    HtmlSettingsText(ar, ThumbnailSuffix);
    Dword(ar, Rows);
    Dword(ar, Columns);
    Table(ar, TableFormat);
    Bool(ar, ImagesDirect);
    HtmlSettingsText(ar, FramesetPrefix);
    Dword(ar, FrameLayout);
    Dword(ar, ThumbsPerPage);
    Bool(ar, FrameBorder);
    Dword(ar, FrameSpacing);
    Dword(ar, ThumbsFrameSize);
    Dword(ar, CaptionFields);
    Frame(ar, ThumbsFrame);
    Frame(ar, ImageFrame);
    Dword(ar, SlideDelay);
    Bool(ar, Loop);
    Dword(ar, ForceWidth);
    Dword(ar, ForceHeight);
    Dword(ar, Transition);
    Dword(ar, RevealTransition);
    Dword(ar, TransitionDuration);
    Bool(ar, PauseButton);
    HtmlSettingsText(ar, PauseImage);
    HtmlSettingsText(ar, ResumeImage);
    HtmlSettingsText(ar, BkMusic);
}

HRESULT LoadHtmlSettings(HtmlGeneratorSettings& settings, IStream* stream)
{
    if (!stream)
        return E_INVALIDARG;
    // To keep the old settings after a failed read, load into a separate object and copy it over
    // on S_OK.
    return RunStreamArchive(stream, FALSE, [&](CArchive& ar) { settings.Serialize(ar); }) ? S_OK
                                                                                          : E_FAIL;
}

HRESULT SaveHtmlSettings(HtmlGeneratorSettings& settings, IStream* stream)
{
    if (!stream)
        return E_INVALIDARG;
    // The settings are not const only because Serialize serves both directions; storing leaves
    // their values as they were.
    return RunStreamArchive(stream, TRUE, [&](CArchive& ar) { settings.Serialize(ar); }) ? S_OK
                                                                                         : E_FAIL;
}
