// print/html/html_settings.cpp
//
// The gallery settings' defaults and stored form.
#include "print/html/html_settings.h"

#include "batch/function_base.h"

namespace {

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

void Dword(CArchive& ar, DWORD& value)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

void Text(CArchive& ar, CString& value)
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
        DWORD raw = static_cast<DWORD>(*v);
        Dword(ar, raw);
        *v = static_cast<LONG>(raw);
    }
}

void Frame(CArchive& ar, HtmlFrameSettings& f)
{
    Text(ar, f.FrameName);
    Text(ar, f.PagePrefix);
    Bool(ar, f.NoResize);
    Dword(ar, f.Scrolling);
    Dword(ar, f.MarginHeight);
    Dword(ar, f.MarginWidth);
    Table(ar, f.TableFormat);
}

} // namespace

HtmlGeneratorSettings::HtmlGeneratorSettings()
{
    ThumbsFrame.FrameName = "frmThumbs";
    ThumbsFrame.PagePrefix = "Page";
    ImageFrame.FrameName = "frmImage";
    ImageFrame.PagePrefix = "Image";
    ImageFrame.TableFormat.CellSpacing = -1;
}

void HtmlGeneratorSettings::Serialize(CArchive& ar)
{
    DWORD version = kHtmlSettingsVersion;
    if (ar.IsStoring()) {
        ar << kHtmlSettingsSignature << version;
    } else {
        DWORD signature = 0;
        ar >> signature;
        if (signature != kHtmlSettingsSignature)
            AfxThrowArchiveException(CArchiveException::badIndex, "Signature");
        ar >> version;
    }
    Dword(ar, Kind);
    Text(ar, PageExtension);
    Bool(ar, OutputToFolder);
    Bool(ar, Reserved1);
    Bool(ar, Reserved2);
    Dword(ar, OverwriteMode);
    Text(ar, OutputBase);
    Text(ar, OutputImages);
    Bool(ar, Reserved3);
    Text(ar, Reserved4);
    Text(ar, Reserved5);
    Text(ar, Reserved6);
    Text(ar, Charset);
    Text(ar, Title);
    Text(ar, PagePrefix);
    Dword(ar, Alignment);
    Text(ar, HeaderText);
    Text(ar, CommentText);
    Text(ar, FooterText);
    Text(ar, HeaderFile);
    Text(ar, FooterFile);
    Bool(ar, PageNumbering);
    Bool(ar, HomeEndLinks);
    Dword(ar, NavigationBar);
    Text(ar, HomeImage);
    Text(ar, PrevImage);
    Text(ar, NextImage);
    Text(ar, EndImage);
    Bool(ar, Reserved7);
    Bool(ar, Reserved8);
    Bool(ar, UseDhtml);
    Bool(ar, LaunchBrowser);
    Bool(ar, FixedBackground);
    Dword(ar, BackgroundColor);
    Text(ar, BkImage);
    Text(ar, FontFace);
    Dword(ar, FontSize);
    Dword(ar, FontColor);
    const WORD high = HIWORD(version), low = LOWORD(version);
    if (ar.IsStoring() || high > 1 || (high == 1 && low >= 8)) {
        Text(ar, ThumbnailText);
        Text(ar, ImageText);
    }
    Bool(ar, Reserved9);
    Bool(ar, LinkToImages);
    Text(ar, OutputThumbs);
    Text(ar, Reserved10);
    Text(ar, ThumbnailSuffix);
    Dword(ar, Rows);
    Dword(ar, Columns);
    Table(ar, TableFormat);
    Bool(ar, ImagesDirect);
    Text(ar, FramesetPrefix);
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
    Text(ar, PauseImage);
    Text(ar, ResumeImage);
    Text(ar, BkMusic);
}

HRESULT LoadHtmlSettings(HtmlGeneratorSettings& settings, IStream* stream)
{
    if (!stream)
        return E_INVALIDARG;
    return RunStreamArchive(stream, FALSE, [&](CArchive& ar) { settings.Serialize(ar); }) ? S_OK
                                                                                          : E_FAIL;
}

HRESULT SaveHtmlSettings(HtmlGeneratorSettings& settings, IStream* stream)
{
    if (!stream)
        return E_INVALIDARG;
    return RunStreamArchive(stream, TRUE, [&](CArchive& ar) { settings.Serialize(ar); }) ? S_OK
                                                                                         : E_FAIL;
}
