// print/html/html_settings.h
//
// HtmlGeneratorSettings: everything the HTML gallery generator needs to know about a gallery
// (its kind, folders, texts, colours, navigation, frames and slideshow), with its defaults
// and its stored form: the signature 2023, the version word, then the fields in order.
// Booleans are stored as DWORDs (any non-zero value reads as true), strings in the archive
// form, table formats as raw blocks of four 32-bit integers.
#pragma once

#include "platform/afx/archive.h"
#include "platform/afx/cstring.h"
#include "platform/ole/stream.h"
#include "platform/win32/kernel/kernel.h"

constexpr DWORD kHtmlSettingsSignature = 2023;
constexpr DWORD kHtmlSettingsVersion = 0x00010009;
constexpr COLORREF kHtmlNoColor = 0xFFFFFFFFu;
// The most characters of a title, heading or caption template the settings pages take.
constexpr int kHtmlTextLimit = 1024;
// The most characters one expanded caption may have: a template of folder names repeated
// could otherwise give every cell of every page megabytes of text.
constexpr int kHtmlCaptionLimit = 65536;

struct HtmlTableFormat {
    LONG ImageBorder = 0;
    LONG TableBorder = 0;
    LONG CellPadding = -1; // -1: attribute left out
    LONG CellSpacing = 10; // -1: attribute left out
};

struct HtmlFrameSettings {
    CString FrameName;
    CString PagePrefix;
    bool NoResize = false;
    DWORD Scrolling = 0; // 0 auto, 1 yes, 2 no
    DWORD MarginHeight = 0;
    DWORD MarginWidth = 0;
    HtmlTableFormat TableFormat;
};

struct HtmlGeneratorSettings {
    HtmlGeneratorSettings(); // the defaults

    DWORD Kind = 1; // 1 table, 2 frame, 3 slideshow
    CString PageExtension = "htm";
    bool OutputToFolder = true;
    bool Reserved1 = false;
    bool Reserved2 = false;
    DWORD OverwriteMode = 0; // 0 warn, 1 overwrite, 2 new name
    CString OutputBase;
    CString OutputImages = "Images";
    bool Reserved3 = false;
    CString Reserved4, Reserved5, Reserved6;
    CString Charset = "iso-8859-1";
    CString Title = "My Home Page";
    CString PagePrefix = "Page";
    DWORD Alignment = 2; // 0 none, 1 left, 2 center, 3 right
    CString HeaderText = "Header text";
    CString CommentText;
    CString FooterText;
    CString HeaderFile;
    CString FooterFile;
    bool PageNumbering = true;
    bool HomeEndLinks = true;
    DWORD NavigationBar = 1; // 0 none, 1 top, 2 bottom
    CString HomeImage, PrevImage, NextImage, EndImage;
    bool Reserved7 = false;
    bool Reserved8 = true;
    bool UseDhtml = true;
    bool LaunchBrowser = true;
    bool FixedBackground = false;
    COLORREF BackgroundColor = 0x00FFF9F2;
    CString BkImage;
    CString FontFace = "Arial";
    DWORD FontSize = 0;
    COLORREF FontColor = kHtmlNoColor;
    CString ThumbnailText = "<Name>";
    CString ImageText = "<Name>";
    bool Reserved9 = false;
    bool LinkToImages = true;
    CString OutputThumbs = "Thumbs";
    CString Reserved10;
    CString ThumbnailSuffix = "_tm";
    DWORD Rows = 2;
    DWORD Columns = 4;
    HtmlTableFormat TableFormat;
    bool ImagesDirect = false;
    CString FramesetPrefix = "ImageFrm";
    DWORD FrameLayout = 0; // thumbnails frame: 0 left, 1 top, 2 right, 3 bottom
    DWORD ThumbsPerPage = 10;
    bool FrameBorder = true;
    DWORD FrameSpacing = 1;
    DWORD ThumbsFrameSize = 20; // low word the size; high word non-zero: pixels, else percent
    DWORD CaptionFields = 1;
    HtmlFrameSettings ThumbsFrame;
    HtmlFrameSettings ImageFrame;
    DWORD SlideDelay = 15;
    bool Loop = false;
    DWORD ForceWidth = 0;
    DWORD ForceHeight = 0;
    DWORD Transition = 1; // 0 none, 1 blend, 2 reveal
    DWORD RevealTransition = 23;
    DWORD TransitionDuration = 5;
    bool PauseButton = true;
    CString PauseImage, ResumeImage;
    CString BkMusic;

    // The stored form through an archive; loading throws the archive's exceptions (a wrong
    // signature as a bad index).
    void Serialize(CArchive& ar);
};

// E_INVALIDARG for a null stream, E_FAIL for any archive error (a wrong signature included);
// fields read before a failure keep their new values.
HRESULT LoadHtmlSettings(HtmlGeneratorSettings& settings, IStream* stream);
HRESULT SaveHtmlSettings(HtmlGeneratorSettings& settings, IStream* stream);
