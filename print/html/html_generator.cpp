// print/html/html_generator.cpp
//
// The gallery generator: the page writer's pieces, the copies into the output folders and
// the three kinds of page sets.
#include "print/html/html_generator.h"

#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "core/corva_doc.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/text_template.h"
#include "core/volume_functions.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>
#include <new>

namespace {

const char kCrLf[] = "\r\n";

// Text for a single- or double-quoted script string: quotes, backslashes and '<' as octal
// escapes, so no file name can end the string or the script element.
CString ScriptText(LPCTSTR text)
{
    CString out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '"':
            out += "\\042";
            break;
        case '\'':
            out += "\\047";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '<':
            out += "\\074";
            break;
        case '\r':
        case '\n':
            break;
        default:
            out += *p;
        }
    }
    return out;
}

CString Number(unsigned long value)
{
    CString text;
    text.Format("%lu", value);
    return text;
}

CString SignedNumber(long value)
{
    CString text;
    text.Format("%ld", value);
    return text;
}

} // namespace

CString HtmlEscape(LPCTSTR text)
{
    CString out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

// --- Life ------------------------------------------------------------------------------------

CHtmlGenerator::CHtmlGenerator()
{
    m_signature = ReadSettingDword("General", "HTMLSignature", 1) != 0;
}

CHtmlGenerator::~CHtmlGenerator() = default;

HRESULT CHtmlGenerator::Create(CHtmlGenerator** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CHtmlGenerator();
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CHtmlGenerator::GetKind(DWORD* kind)
{
    if (!kind)
        return E_INVALIDARG;
    *kind = Settings.Kind;
    return S_OK;
}

HRESULT CHtmlGenerator::SetParamBag(CParamBag* bag)
{
    m_bag = ComPtr<CParamBag>(bag);
    return S_OK;
}

CString CHtmlGenerator::SourceFolder() const
{
    auto* document = m_bag ? static_cast<CCorvaDoc*>(m_bag->GetPointer(kBagDocument)) : nullptr;
    if (!document)
        return CString();
    CString folder;
    document->GetSourcePath(folder);
    if (folder.IsEmpty()) {
        folder = document->GetPathName();
        if (IsExistingFile(folder))
            folder = GetFileFolder(folder);
    }
    return folder;
}

BOOL CHtmlGenerator::SourceIsAlbum() const
{
    auto* document = m_bag ? static_cast<CCorvaDoc*>(m_bag->GetPointer(kBagDocument)) : nullptr;
    return document && document->IsAlbum();
}

HRESULT CHtmlGenerator::GetThumbnailFolder(CString* folder)
{
    if (!folder || Settings.Kind == 3)
        return E_INVALIDARG;
    if (Settings.OutputToFolder) {
        *folder = CombinePath(Settings.OutputBase, Settings.OutputThumbs);
        return S_OK;
    }
    if (!m_bag || !m_bag->GetPointer(kBagDocument))
        return E_POINTER;
    *folder = CombinePath(SourceFolder(), Settings.OutputThumbs);
    return S_OK;
}

HRESULT CHtmlGenerator::GetThumbnailSuffix(CString* suffix)
{
    if (!suffix)
        return E_INVALIDARG;
    *suffix = Settings.ThumbnailSuffix;
    return S_OK;
}

HRESULT CHtmlGenerator::GetOverwriteMode(DWORD* mode)
{
    if (!mode)
        return E_INVALIDARG;
    *mode = Settings.OverwriteMode;
    return S_OK;
}

HRESULT CHtmlGenerator::CheckOutputFolders(
    HWND owner, DWORD* page, DWORD* control, CString* message)
{
    if (Settings.OutputToFolder) {
        if (Settings.OutputBase.IsEmpty()) {
            if (page)
                *page = 1;
            if (control)
                *control = 1632;
            if (message)
                *message = "Please specify the output folder!";
            return E_FAIL;
        }
        if (!CreateFolderPath(owner, Settings.OutputBase, TRUE, TRUE))
            return E_FAIL;
        if (!Settings.OutputImages.IsEmpty()
            && !CreateFolderPath(
                owner, CombinePath(Settings.OutputBase, Settings.OutputImages), TRUE, TRUE))
            return E_FAIL;
    }
    if ((Settings.Kind == 1 || Settings.Kind == 2) && !Settings.OutputThumbs.IsEmpty()) {
        const CString base = Settings.OutputToFolder ? Settings.OutputBase : SourceFolder();
        if (!CreateFolderPath(owner, CombinePath(base, Settings.OutputThumbs), TRUE, TRUE))
            return E_FAIL;
    }
    return S_OK;
}

HRESULT CHtmlGenerator::BeginRun(ProgressCallback callback, ProgressContext* context,
    CString* message, int* outcome, CStringArray* createdFiles)
{
    if (Settings.Kind == 0)
        return E_INVALIDARG;
    m_callback = callback;
    m_context = context;
    m_message = message;
    m_outcome = outcome;
    m_created = createdFiles;
    auto fail = [&](LPCTSTR path) {
        ReportLine(CString("Failed to create ") + path, 0, nullptr, TRUE);
        EndRun();
        return E_FAIL;
    };
    if (Settings.OutputToFolder) {
        if (!CreateFolderPath(nullptr, Settings.OutputBase, FALSE, FALSE))
            return fail(Settings.OutputBase);
        const CString images = CombinePath(Settings.OutputBase, Settings.OutputImages);
        if (!Settings.OutputImages.IsEmpty() && !CreateFolderPath(nullptr, images, FALSE, FALSE))
            return fail(images);
    } else {
        Settings.OutputBase = SourceFolder();
    }
    if ((Settings.Kind == 1 || Settings.Kind == 2) && !Settings.OutputThumbs.IsEmpty()) {
        const CString thumbs = CombinePath(Settings.OutputBase, Settings.OutputThumbs);
        if (!CreateFolderPath(nullptr, thumbs, FALSE, FALSE))
            return fail(thumbs);
    }
    return S_OK;
}

HRESULT CHtmlGenerator::EndRun()
{
    m_callback = nullptr;
    m_context = nullptr;
    m_message = nullptr;
    m_outcome = nullptr;
    m_created = nullptr;
    return S_OK;
}

// --- Reporting -------------------------------------------------------------------------------

void CHtmlGenerator::LaunchBrowser()
{
    const INT_PTR started = reinterpret_cast<INT_PTR>(
        ShellExecute(nullptr, "open", m_startPage, nullptr, nullptr, SW_SHOWNORMAL));
    if (started > 32)
        return;
    // The gallery is there; the person is told why it did not open and where to find it.
    const CString note = CString("The gallery was written, but no web browser could be started "
                                 "to show it: no application is set up to open web pages. "
                                 "Open \"")
        + m_startPage + "\" yourself.";
    ReportLine(note, 0, nullptr, FALSE);
    if (m_context && m_context->processor)
        m_context->processor->SetRunNote(note);
}

void CHtmlGenerator::ReportLine(LPCTSTR text, DWORD error, LPCTSTR parameter, BOOL isError)
{
    if (!m_context || !m_context->processor)
        return;
    CString line = text ? text : "";
    if (error)
        AppendErrorMessage(error, nullptr, line);
    if (parameter) {
        if (!line.IsEmpty())
            line += " ";
        line += "Parameter: ";
        line += parameter;
    }
    if (!line.IsEmpty())
        line += kCrLf;
    m_context->processor->WriteLog(line, !isError);
}

bool CHtmlGenerator::ReportProgress(LPCTSTR path)
{
    if (!m_callback || !m_context)
        return true;
    m_context->code = path ? 2 : 5;
    m_context->text = path ? path : "";
    if (m_callback(0, 0, m_context) == -1) {
        if (m_outcome)
            *m_outcome = kOutcomeStopped;
        return false;
    }
    return true;
}

// --- The page writer ---------------------------------------------------------------------------

void CHtmlGenerator::WriteAlign(CString& page) const
{
    static const char* const names[] = { "left", "center", "right" };
    if (Settings.Alignment >= 1 && Settings.Alignment <= 3)
        page += CString(" align=\"") + names[Settings.Alignment - 1] + "\"";
}

CString CHtmlGenerator::FormatHtmlColor(COLORREF color)
{
    const DWORD rgb = (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
    CString text;
    text.Format("#%06X", static_cast<unsigned>(rgb));
    return text;
}

bool CHtmlGenerator::OpenFont(int sizeOverride, bool lineBreak, CString& page)
{
    if (Settings.FontFace.IsEmpty() && Settings.FontSize == 0 && Settings.FontColor == kHtmlNoColor
        && (sizeOverride == 0 || sizeOverride == -1))
        return false;
    if (lineBreak)
        page += kCrLf;
    page += "<font";
    if (!Settings.FontFace.IsEmpty())
        page += CString(" face=\"") + HtmlEscape(Settings.FontFace) + "\"";
    const DWORD size = sizeOverride == -1 ? 0 : sizeOverride ? sizeOverride : Settings.FontSize;
    if (size)
        page += CString(" size=\"") + Number(size) + "\"";
    if (Settings.FontColor != kHtmlNoColor)
        page += CString(" color=") + FormatHtmlColor(Settings.FontColor);
    page += ">";
    return true;
}

void CHtmlGenerator::WriteHtmlStart(CString& page)
{
    page = "<html>";
}

void CHtmlGenerator::WriteHead(LPCTSTR extra, CString& page)
{
    page += "\r\n\r\n<head>\r\n<title>";
    page += HtmlEscape(Settings.Title);
    page += "</title>\r\n<meta name=\"generator\" content=\"Glimmora&#153; 1.9\">";
    page += "\r\n<meta http-equiv=\"Content-Type\" content=\"text/html";
    if (!Settings.Charset.IsEmpty())
        page += CString("; charset=") + HtmlEscape(Settings.Charset);
    page += "\">";
    if (extra)
        page += extra;
    page += "\r\n</head>";
}

void CHtmlGenerator::WriteRefresh(DWORD seconds, LPCTSTR url, CString& page)
{
    if (!seconds)
        return;
    page += CString("\r\n<meta http-equiv=\"Refresh\" content=\"") + Number(seconds);
    if (url)
        page += CString(";url=") + HtmlEscape(url);
    page += "\">";
}

void CHtmlGenerator::WriteBodyStart(LPCTSTR onload, CString& page)
{
    page += "\r\n\r\n<body";
    if (Settings.FixedBackground)
        page += " bgproperties=fixed";
    if (Settings.BackgroundColor != kHtmlNoColor)
        page += CString(" bgcolor=") + FormatHtmlColor(Settings.BackgroundColor);
    if (!m_runPaths[kBackground].IsEmpty())
        page += CString(" background=\"")
            + HtmlEscape(MakeImageUrl(GetFileName(m_runPaths[kBackground]))) + "\"";
    if (onload)
        page += CString(" onload=\"") + onload + "\"";
    page += ">";
}

void CHtmlGenerator::WriteHeadings(CString& page)
{
    auto heading = [&](LPCTSTR tag, const CString& text) {
        if (text.IsEmpty())
            return;
        page += CString("\r\n\r\n<") + tag;
        WriteAlign(page);
        page += ">";
        const bool font = OpenFont(0, true, page);
        page += HtmlEscape(text);
        if (font)
            page += "</font>";
        page += CString("</") + tag + ">";
    };
    heading("h1", Settings.HeaderText);
    heading("h4", Settings.CommentText);
    if (!Settings.HeaderFile.IsEmpty())
        AppendIncludeFile(Settings.HeaderFile, page);
}

void CHtmlGenerator::WriteEndTexts(CString& page)
{
    if (!Settings.FooterText.IsEmpty()) {
        page += "\r\n\r\n<h4";
        WriteAlign(page);
        page += ">";
        const bool font = OpenFont(0, true, page);
        page += HtmlEscape(Settings.FooterText);
        if (font)
            page += "</font>";
        page += "</h4>";
    }
    if (!Settings.FooterFile.IsEmpty())
        AppendIncludeFile(Settings.FooterFile, page);
}

void CHtmlGenerator::AppendIncludeFile(LPCTSTR path, CString& page)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const DWORD size = GetFileSize(file, nullptr);
    CString contents;
    if (size != INVALID_FILE_SIZE && size > 0) {
        std::string bytes(size, '\0');
        DWORD got = 0;
        if (ReadFile(file, bytes.data(), size, &got, nullptr))
            contents = CString(bytes.substr(0, got).c_str()); // up to the first zero byte
    }
    CloseHandle(file);
    if (contents.IsEmpty())
        return;
    page += "\r\n\r\n";
    const int less = contents.Find('<');
    if (less < 0 || contents.Find('>', less) < 0)
        page += "<p>";
    page += contents;
}

CString CHtmlGenerator::NavigationEntry(RunPath which, LPCTSTR word, bool script) const
{
    if (m_runPaths[which].IsEmpty())
        return word;
    const CString url = MakeImageUrl(GetFileName(m_runPaths[which]));
    if (script)
        return CString("<img src='") + ScriptText(url) + "' border='0' alt='" + word + "'>";
    return CString("<img src=\"") + HtmlEscape(url) + "\" border=\"0\" alt=\"" + word + "\">";
}

void CHtmlGenerator::WriteNavigationBar(int i, int n, CString& page)
{
    const bool script = Settings.Kind == 3 && Settings.UseDhtml;
    const bool pause = script && Settings.SlideDelay != 0 && Settings.PauseButton;
    page += "\r\n\r\n<div";
    WriteAlign(page);
    page += ">";
    const bool font = OpenFont(0, true, page);
    auto entry = [&](RunPath which, LPCTSTR word, LPCTSTR spanId, int target, bool linked) {
        const CString content = NavigationEntry(which, word, false);
        if (script) {
            page += CString("<span id=\"") + spanId + "\"><a>" + content + "</a></span>";
        } else if (linked) {
            page += CString("<a href=\"")
                + HtmlEscape(MakePageName(target, FALSE, Settings.PagePrefix)) + "\">" + content
                + "</a>";
        } else {
            page += content;
        }
    };
    if (Settings.HomeEndLinks) {
        entry(kHome, "Home", "homeID", 0, i != 0);
        page += "&nbsp;";
    }
    entry(kPrev, "Prev", "prevID", i - 1, i != 0);
    page += "&nbsp;";
    entry(kNext, "Next", "nextID", i + 1, i != n - 1);
    if (Settings.HomeEndLinks) {
        page += "&nbsp;";
        entry(kEnd, "End", "endID", n - 1, i != n - 1);
    }
    if (pause)
        page += CString("&nbsp;<a href=\"javascript:doNavigation(5)\" id=\"pauseID\">")
            + NavigationEntry(kPause, "Pause", false) + "</a>";
    if (Settings.PageNumbering) {
        page += "<br>\r\nPage ";
        if (script)
            page += "<span id=\"pageNoID\">";
        page += Number(i + 1);
        if (script)
            page += "</span>";
        page += CString(" of ") + Number(n);
    }
    if (font)
        page += "</font>";
    page += "</div>";
}

void CHtmlGenerator::WriteTableStart(const HtmlTableFormat& format, CString& page)
{
    page += "\r\n\r\n<table";
    WriteAlign(page);
    page += CString(" border=\"") + SignedNumber(format.TableBorder) + "\"";
    if (format.CellPadding != -1)
        page += CString(" cellpadding=\"") + SignedNumber(format.CellPadding) + "\"";
    if (format.CellSpacing != -1)
        page += CString(" cellspacing=\"") + SignedNumber(format.CellSpacing) + "\"";
    page += ">";
}

void CHtmlGenerator::WriteRowStart(CString& page)
{
    page += "\r\n    <tr>";
}

void CHtmlGenerator::WriteRowEnd(CString& page)
{
    page += "\r\n    </tr>";
}

void CHtmlGenerator::WriteCellStart(DWORD width, DWORD height, CString& page)
{
    page += "\r\n        <td align=\"center\"";
    if (width)
        page += CString(" width=\"") + Number(width) + "\"";
    if (height)
        page += CString(" height=\"") + Number(height) + "\"";
    page += ">";
}

void CHtmlGenerator::WriteCellEnd(CString& page)
{
    page += "</td>";
}

SIZE CHtmlGenerator::FitPicture(DWORD boxWidth, DWORD boxHeight, LONG width, LONG height) const
{
    SIZE fitted { 0, 0 };
    if (width <= 0 || height <= 0)
        return fitted;
    const LONG bw = boxWidth ? static_cast<LONG>(boxWidth) : width;
    const LONG bh = boxHeight ? static_cast<LONG>(boxHeight) : height;
    if (width <= bw && height <= bh)
        return SIZE { width, height };
    // Shrink keeping the proportions: the side that overflows more decides.
    if (static_cast<long long>(width) * bh > static_cast<long long>(height) * bw) {
        fitted.cx = bw;
        fitted.cy = static_cast<LONG>(static_cast<long long>(height) * bw / width);
    } else {
        fitted.cy = bh;
        fitted.cx = static_cast<LONG>(static_cast<long long>(width) * bh / height);
    }
    return fitted;
}

void CHtmlGenerator::WriteImage(LPCTSTR imageUrl, LPCTSTR linkUrl, LPCTSTR target, DWORD boxWidth,
    DWORD boxHeight, LPCTSTR id, LONG border, LONG pictureWidth, LONG pictureHeight, CString& page)
{
    if (linkUrl) {
        page += CString("<a href=\"") + HtmlEscape(linkUrl) + "\"";
        if (target)
            page += CString(" target=\"") + HtmlEscape(target) + "\"";
        page += ">";
    }
    page += "<img";
    if (imageUrl)
        page += CString(" src=\"") + HtmlEscape(imageUrl) + "\"";
    page += CString(" border=\"") + SignedNumber(border) + "\"";
    if (imageUrl || linkUrl)
        page += CString(" alt=\"") + HtmlEscape(GetFileName(linkUrl ? linkUrl : imageUrl)) + "\"";
    if (boxWidth || boxHeight) {
        const SIZE fitted = FitPicture(boxWidth, boxHeight, pictureWidth, pictureHeight);
        page += CString(" width=\"") + SignedNumber(fitted.cx) + "\" height=\""
            + SignedNumber(fitted.cy) + "\"";
    }
    if (id)
        page += CString(" id=\"") + id + "\"";
    page += ">";
    if (linkUrl)
        page += "</a>";
}

void CHtmlGenerator::WriteCaption(
    BOOL scriptString, LPCTSTR caption, LPCTSTR linkUrl, LPCTSTR target, CString& page)
{
    if (!caption)
        return;
    CString linkStart;
    if (linkUrl) {
        linkStart = CString("<a href=\"") + HtmlEscape(linkUrl) + "\"";
        if (target)
            linkStart += CString(" target=\"") + HtmlEscape(target) + "\"";
        linkStart += ">";
    }
    CString text;
    bool firstLine = true;
    bool multiLine = false;
    for (const char* p = caption; *p; ++p) {
        const char c = *p;
        if (scriptString && c == '"') {
            text += "\\042";
        } else if (scriptString && c == '\'') {
            text += "\\047";
        } else if (scriptString && c == '\\') {
            text += "\\\\";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\n') {
            multiLine = true;
            if (linkUrl && firstLine && !text.IsEmpty())
                text = linkStart + text + "</a>";
            firstLine = false;
            text += "<br>";
        } else if (static_cast<unsigned char>(c) >= 32) {
            text += c;
        }
    }
    if (linkUrl && !multiLine)
        text = linkStart + text + "</a>";
    page += "<br>";
    const bool font = OpenFont(0, false, page);
    page += text;
    if (font)
        page += "</font>";
}

void CHtmlGenerator::WriteLabelAnchor(LPCTSTR id, CString& page)
{
    const bool font = OpenFont(0, false, page);
    page += CString("<a id=\"") + id + "\"></a>";
    if (font)
        page += "</font>";
}

void CHtmlGenerator::WriteTableEnd(BOOL footer, CString& page)
{
    page += "\r\n</table>";
    if (footer && m_signature) {
        page += "\r\n<br><div";
        WriteAlign(page);
        page += ">";
        OpenFont(1, true, page);
        page += "This page was generated with <a href=\"https://glimmora.example/\">Glimmora&#153; "
                "1.9</a></font></div>";
    }
}

void CHtmlGenerator::WriteHtmlEnd(BOOL frameset, CString& page)
{
    page += "\r\n\r\n";
    if (!frameset)
        page += "</body>\r\n";
    page += "</html>";
}

void CHtmlGenerator::WriteFrameset(CString& page)
{
    static const char* const scrolling[] = { "auto", "yes", "no" };
    auto scroll = [](DWORD value) { return scrolling[value <= 2 ? value : 0]; };
    const HtmlFrameSettings& thumbs = Settings.ThumbsFrame;
    const HtmlFrameSettings& image = Settings.ImageFrame;
    page = "<html>";
    WriteHead(nullptr, page);
    page += CString("\r\n\r\n<frameset frameborder=\"") + (Settings.FrameBorder ? "1" : "0")
        + "\" framespacing=\"" + Number(Settings.FrameSpacing) + "\" ";
    CString thumbsFrame = CString("\r\n<frame marginheight=\"") + Number(thumbs.MarginHeight)
        + "\" marginwidth=\"" + Number(thumbs.MarginWidth) + "\" name=\""
        + HtmlEscape(thumbs.FrameName) + "\" target=\"" + HtmlEscape(image.FrameName) + "\"";
    if (thumbs.NoResize)
        thumbsFrame += " noresize";
    thumbsFrame += CString(" scrolling=\"") + scroll(thumbs.Scrolling) + "\" src=\""
        + HtmlEscape(MakePageName(0, FALSE, Settings.PagePrefix)) + "\">";
    CString imageFrame = "\r\n<frame";
    if (!Settings.ImagesDirect)
        imageFrame += CString(" marginheight=\"") + Number(image.MarginHeight) + "\" marginwidth=\""
            + Number(image.MarginWidth) + "\"";
    imageFrame += CString(" name=\"") + HtmlEscape(image.FrameName) + "\"";
    if (image.NoResize && !Settings.ImagesDirect)
        imageFrame += " noresize";
    imageFrame += CString(" scrolling=\"")
        + (Settings.ImagesDirect ? "auto" : scroll(image.Scrolling)) + "\"";
    if (!Settings.ImagesDirect)
        imageFrame
            += CString(" src=\"") + HtmlEscape(MakePageName(-1, FALSE, image.PagePrefix)) + "\"";
    imageFrame += ">";
    CString size = Number(LOWORD(Settings.ThumbsFrameSize));
    if (HIWORD(Settings.ThumbsFrameSize) == 0)
        size += "%";
    switch (Settings.FrameLayout) {
    case 1:
        page += CString("rows=\"") + size + ",*\">" + thumbsFrame + imageFrame;
        break;
    case 2:
        page += CString("cols=\"*,") + size + "\">" + imageFrame + thumbsFrame;
        break;
    case 3:
        page += CString("rows=\"*,") + size + "\">" + imageFrame + thumbsFrame;
        break;
    default:
        page += CString("cols=\"") + size + ",*\">" + thumbsFrame + imageFrame;
        break;
    }
    page += "\r\n</frameset>";
    WriteHtmlEnd(TRUE, page);
}

void CHtmlGenerator::WriteInitialImagePage(CString& page)
{
    WriteHtmlStart(page);
    WriteHead(nullptr, page);
    WriteBodyStart(nullptr, page);
    WriteHeadings(page);
    WriteEndTexts(page);
    WriteHtmlEnd(FALSE, page);
}

void CHtmlGenerator::WriteImagePage(LPCTSTR imageUrl, LPCTSTR caption, CString& page)
{
    WriteHtmlStart(page);
    WriteHead(nullptr, page);
    WriteBodyStart(nullptr, page);
    WriteHeadings(page);
    WriteTableStart(Settings.ImageFrame.TableFormat, page);
    WriteRowStart(page);
    WriteCellStart(0, 0, page);
    WriteImage(imageUrl, nullptr, nullptr, 0, 0, nullptr,
        Settings.ImageFrame.TableFormat.ImageBorder, 0, 0, page);
    WriteCaption(FALSE, caption, nullptr, nullptr, page);
    WriteCellEnd(page);
    WriteRowEnd(page);
    WriteTableEnd(TRUE, page);
    WriteEndTexts(page);
    WriteHtmlEnd(FALSE, page);
}

BOOL CHtmlGenerator::WriteSlideshowScript(CString& page)
{
    const HtmlGeneratorSettings& s = Settings;
    page += "\r\n\r\n<script language=\"JavaScript\">\r\n\r\n// Generated with Glimmora&#153; 1.9"
            "\r\n// Please do not modify this script!\r\n\r\nvar nImage = 0;\r\nvar bPaused = "
            "false;";
    if (s.Transition == 1 || s.Transition == 2)
        page += "\r\nvar bFirst = true;";
    if (s.SlideDelay)
        page += "\r\nvar nTimerID = 0;";
    page += "\r\n\r\nvar aImages = new Array;\r\n";
    BOOL ok = TRUE;
    const INT_PTR count = m_items ? m_items->GetSize() : 0;
    for (INT_PTR k = 0; k < count; ++k) {
        CBatchItem* item = ItemAt(k);
        if (!item)
            continue;
        if (!ReportProgress(item->GetCurrentFile(0))) {
            ok = FALSE;
            break;
        }
        if (k)
            page += kCrLf;
        const CString e = CString("aImages[") + Number(k) + "]";
        page += CString(kCrLf) + e + " = new Object;";
        page
            += CString(kCrLf) + e + ".img = \"" + ScriptText(MakeImageUrl(ImageName(item))) + "\";";
        const CString caption = BuildCaption(item, s.ImageText);
        if (!caption.IsEmpty()) {
            CString label;
            WriteCaption(TRUE, caption, nullptr, nullptr, label);
            page += CString(kCrLf) + e + ".lbl = '" + label + "';";
        }
        if (s.ForceWidth || s.ForceHeight) {
            const SIZE picture = PictureSize(item);
            const SIZE fitted = FitPicture(s.ForceWidth, s.ForceHeight, picture.cx, picture.cy);
            page += CString(kCrLf) + e + ".cx = " + Number(fitted.cx) + ";";
            page += CString(kCrLf) + e + ".cy = " + Number(fitted.cy) + ";";
        }
    }
    page += "\r\n\r\nfunction doNavigation(nDir)\r\n{";
    if (s.SlideDelay)
        page += "\r\n\tif (nTimerID != 0)\r\n\t{\r\n\t\twindow.clearTimeout(nTimerID);\r\n\t\t"
                "nTimerID = 0;\r\n\t}\r\n";
    page += "\r\n\tnDir = parseInt(nDir);\r\n\r\n\tif (nDir == 1)\r\n\t\tnImage = 0;\r\n\telse "
            "if (nDir == 2)\r\n\t\tnImage--;\r\n\telse if (nDir == 3)\r\n\t\tnImage++;\r\n\telse "
            "if (nDir == 4)\r\n\t\tnImage = aImages.length - 1;";
    page += "\r\n\telse if (nDir == 5)\r\n\t{\r\n\t\tbPaused = !bPaused;\r\n\t\tpauseID.innerHTML "
            "= bPaused ? ";
    page += CString("\"") + NavigationEntry(kResume, "Resume", true) + "\" : \""
        + NavigationEntry(kPause, "Pause", true) + "\";\r\n\t}";
    page += "\r\n\r\n\tif (nDir != 5)\r\n\t{\r\n\t\tif (nImage < 0)";
    page += s.Loop ? "\r\n\t\t\tnImage = aImages.length - 1;" : "\r\n\t\t\tnImage = 0;";
    page += "\r\n\r\n\t\tif (nImage >= aImages.length)";
    page += s.Loop ? "\r\n\t\t\tnImage = 0;" : "\r\n\t\t\tnImage = aImages.length - 1;";
    page += "\r\n\r\n\t\tdoDisplay();\r\n\t}";
    if (s.SlideDelay) {
        page += "\r\n\r\n";
        page += s.Loop ? "\tif (!bPaused)" : "\tif (nImage < aImages.length && !bPaused)";
        page += CString("\r\n\t\tnTimerID = window.setTimeout(\"doNavigation(3)\", nDir != 5 ? ")
            + Number(s.SlideDelay * 1000) + " : 0);";
    }
    page += "\r\n}\r\n\r\n\r\nfunction doDisplay()\r\n{\r\n\tif (nImage < 0 || nImage >= "
            "aImages.length)\r\n\t\treturn;\r\n";
    if (s.NavigationBar) {
        page += "\r\n\t// update navigation bar";
        auto line = [&](LPCTSTR id, LPCTSTR condition, int dir, RunPath which, LPCTSTR word) {
            page += CString("\r\n\t") + id + ".innerHTML = (" + condition
                + " ? \"<a href='javascript:doNavigation(" + Number(dir) + ")'>\" : \"<a>\") + \""
                + NavigationEntry(which, word, true) + "\" + \"</a>\";";
        };
        if (s.HomeEndLinks)
            line("homeID", "nImage != 0", 1, kHome, "Home");
        line("prevID", "nImage != 0", 2, kPrev, "Prev");
        line("nextID", "nImage != aImages.length - 1", 3, kNext, "Next");
        if (s.HomeEndLinks)
            line("endID", "nImage != aImages.length - 1", 4, kEnd, "End");
        if (s.PageNumbering)
            page += "\r\n\r\n\tpageNoID.innerText = nImage + 1;\r\n";
    }
    if (s.Transition == 1 || s.Transition == 2) {
        page += "\r\n\tif (bFirst)\r\n\t{";
        page += s.Transition == 1 ? "\r\n\t\timageID.style.filter = \"blendTrans(duration="
                                  : "\r\n\t\timageID.style.filter = \"revealTrans(duration=";
        page += Number(s.TransitionDuration);
        if (s.Transition == 2)
            page += CString(", transition=") + Number(s.RevealTransition);
        page += ")\";\r\n\t\tbFirst = false;\r\n\t}";
        if (s.Transition == 1)
            page += "\r\n\timageID.filters.blendTrans.stop();\r\n\timageID.filters.blendTrans."
                    "apply();\r\n";
        else
            page += CString("\r\n\timageID.filters.revealTrans.stop();\r\n\timageID.filters."
                            "revealTrans.transition = ")
                + Number(s.RevealTransition) + ";\r\n\timageID.filters.revealTrans.apply();\r\n";
    }
    page += "\r\n\timageID.src = aImages[nImage].img;";
    if (s.ForceWidth || s.ForceHeight)
        page += "\r\n\timageID.width = aImages[nImage].cx;\r\n\timageID.height = "
                "aImages[nImage].cy;\r\n";
    else
        page += kCrLf;
    page += "\r\n\tif (aImages[nImage].lbl == null)\r\n\t\timageLabelID.innerHTML = "
            "\"\";\r\n\r\n\telse\r\n\t\timageLabelID.innerHTML = aImages[nImage].lbl;\r\n";
    if (s.Transition == 1)
        page += "\r\n\timageID.filters.blendTrans.play();";
    else if (s.Transition == 2)
        page += "\r\n\timageID.filters.revealTrans.play();";
    page += "\r\n}\r\n\r\n</script>";
    return ok;
}

// --- Names and items ---------------------------------------------------------------------------

CString CHtmlGenerator::MakePageName(int index, BOOL withFolder, LPCTSTR prefix) const
{
    CString name = prefix ? prefix : "";
    name += SignedNumber(index + 1) + "." + Settings.PageExtension;
    if (!withFolder)
        return name;
    return Settings.OutputBase.IsEmpty() ? CString() : CombinePath(Settings.OutputBase, name);
}

CString CHtmlGenerator::MakeImageUrl(LPCTSTR fileName) const
{
    return Settings.OutputImages.IsEmpty() ? CString(fileName)
                                           : Settings.OutputImages + "/" + fileName;
}

CString CHtmlGenerator::MakeThumbUrl(LPCTSTR fileName) const
{
    return Settings.OutputThumbs.IsEmpty() ? CString(fileName)
                                           : Settings.OutputThumbs + "/" + fileName;
}

CBatchItem* CHtmlGenerator::ItemAt(INT_PTR index) const
{
    return static_cast<CBatchItem*>(m_items->GetAt(index));
}

CString CHtmlGenerator::ImageName(CBatchItem* item) const
{
    return GetFileName(item->GetCurrentFile(0));
}

CString CHtmlGenerator::ThumbName(CBatchItem* item) const
{
    const CString* thumb = item->GetResultFile(1, 0);
    return thumb ? GetFileName(*thumb) : CString();
}

SIZE CHtmlGenerator::PictureSize(CBatchItem* item) const
{
    KitFileInfo info {};
    if (KitFileInformation(item->GetCurrentFile(0), &info, nullptr) != KIT_SUCCESS)
        return SIZE { 0, 0 };
    return SIZE { info.Width, info.Height };
}

CString CHtmlGenerator::BuildCaption(CBatchItem* item, LPCTSTR textTemplate) const
{
    if (!item || !textTemplate || !*textTemplate)
        return CString();
    // The fields come from the picture's file; what the user typed between them is text, and
    // all of it is escaped once expanded.
    CString text;
    ComPtr<ITextTemplate> engine;
    if (CreateTextTemplateEngine(engine.GetAddressOf()) == S_OK && engine) {
        const CFileTemplateFields fields(item->GetCurrentFile(0));
        auto* document = m_bag ? static_cast<CCorvaDoc*>(m_bag->GetPointer(kBagDocument)) : nullptr;
        TemplateValueList values;
        AddSpecialTemplateFields(values, kTemplateAlbumName, FALSE, TRUE);
        SetTemplateValue(values, kTemplateAlbumName,
            document && document->IsAlbum() ? (LPCTSTR)document->GetTitle() : "");
        engine->Expand(8, &fields, &values, textTemplate, &text);
        FreeTemplateValues(values);
    } else {
        text = textTemplate;
    }
    return HtmlEscape(text);
}

// --- The run -----------------------------------------------------------------------------------

BOOL CHtmlGenerator::CopyGalleryFile(
    LPCTSTR source, LPCTSTR target, DWORD mode, CString* newName, CBatchItem* item)
{
    if (!source || !*source || !target || !*target)
        return FALSE;
    if (mode == 2 && CString(source).CompareNoCase(target) == 0)
        return TRUE;
    CString to = target;
    if (mode != 1 && IsExistingFile(to)) {
        if (mode == 0) {
            // "Warning, no action": the file already there stays as it is.
            ReportLine(CString("File ") + to + " already exists", 0, nullptr, TRUE);
            return FALSE;
        }
        if (newName)
            newName->Empty();
        if (!MakeUniqueFileName(to)) {
            ReportLine(nullptr, ERROR_FILE_EXISTS, target, TRUE);
            return FALSE;
        }
        if (newName)
            *newName = to;
    }
    if (item) {
        const HWND owner = m_bag
            ? reinterpret_cast<HWND>(static_cast<DWORD_PTR>(m_bag->GetDwordOr(kBagParentHwnd, 0)))
            : nullptr;
        if (PromptInsertVolume(
                owner, source, item->GetVolumeSerial(), item->GetVolumeLabel(), 2, 59790)
            != 0)
            return FALSE;
    }
    if (!CopyFile(source, to, FALSE)) {
        ReportLine(nullptr, GetLastError(), source, TRUE);
        return FALSE;
    }
    if (m_created)
        m_created->Add(to);
    return TRUE;
}

HRESULT CHtmlGenerator::CopyImages()
{
    const CString images = Settings.OutputImages.IsEmpty()
        ? Settings.OutputBase
        : CombinePath(Settings.OutputBase, Settings.OutputImages);
    HRESULT hr = S_OK;
    if (Settings.OutputToFolder) {
        if (images.IsEmpty())
            return E_INVALIDARG;
        for (INT_PTR i = 0; i < m_items->GetSize(); ++i) {
            CBatchItem* item = ItemAt(i);
            if (!item)
                continue;
            const CString current = item->GetCurrentFile(0);
            if (!ReportProgress(current)) {
                hr = E_FAIL;
                break;
            }
            CString newName;
            if (CopyGalleryFile(current, CombinePath(images, GetFileName(current)),
                    Settings.OverwriteMode, &newName, item)
                && !newName.IsEmpty())
                item->SetResultFile(newName, 0, 0);
        }
    }
    auto copyDecoration = [&](RunPath which, const CString& folder) {
        if (m_runPaths[which].IsEmpty())
            return;
        const CString target = CombinePath(folder, GetFileName(m_runPaths[which]));
        CopyGalleryFile(m_runPaths[which], target, 0, nullptr, nullptr);
        m_runPaths[which] = target;
    };
    if (Settings.NavigationBar) {
        for (RunPath which : { kHome, kPrev, kNext, kEnd })
            copyDecoration(which, images);
    }
    copyDecoration(kBackground, images);
    if (Settings.Kind == 3) {
        if (Settings.NavigationBar && Settings.PauseButton) {
            copyDecoration(kPause, images);
            copyDecoration(kResume, images);
        }
        if (Settings.UseDhtml)
            copyDecoration(kMusic, Settings.OutputBase);
    }
    return hr;
}

HRESULT CHtmlGenerator::WritePageFile(LPCTSTR path, const CString& page)
{
    // The page goes to a temporary file beside it and replaces an older page only once it
    // is complete.
    const CString temporary = CString(path) + ".part";
    HANDLE file = CreateFile(
        temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    DWORD error = ok ? 0 : GetLastError();
    if (ok) {
        DWORD written = 0;
        ok = WriteFile(file, (LPCTSTR)page, static_cast<DWORD>(page.GetLength()), &written, nullptr)
            && written == static_cast<DWORD>(page.GetLength());
        if (!ok)
            error = GetLastError();
        CloseHandle(file);
        if (ok && !MoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
            ok = false;
            error = GetLastError();
        }
        if (!ok)
            DeleteFile(temporary);
    }
    if (!ok) {
        ReportLine(nullptr, error ? error : ERROR_DISK_FULL, path, TRUE);
        return E_FAIL;
    }
    ReportLine(CString(path) + " is created", 0, nullptr, FALSE);
    if (m_created)
        m_created->Add(path);
    return S_OK;
}

HRESULT CHtmlGenerator::WriteTablePages()
{
    const INT_PTR count = m_items->GetSize();
    const DWORD perPage = Settings.Rows * Settings.Columns;
    if (!perPage || count == 0)
        return E_INVALIDARG;
    const int pages = static_cast<int>((count + perPage - 1) / perPage);
    INT_PTR next = 0;
    for (int p = 0; p < pages; ++p) {
        const CString path = MakePageName(p, TRUE, Settings.PagePrefix);
        if (!ReportProgress(path))
            return E_FAIL;
        CString page;
        page.GetBuffer(65536);
        page.ReleaseBuffer(0);
        WriteHtmlStart(page);
        WriteHead(nullptr, page);
        WriteBodyStart(nullptr, page);
        WriteHeadings(page);
        if (Settings.NavigationBar == 1)
            WriteNavigationBar(p, pages, page);
        WriteTableStart(Settings.TableFormat, page);
        for (DWORD row = 0; row < Settings.Rows && next < count; ++row) {
            WriteRowStart(page);
            for (DWORD column = 0; column < Settings.Columns && next < count; ++column, ++next) {
                CBatchItem* item = ItemAt(next);
                WriteCellStart(0, 0, page);
                if (item) {
                    const CString link = MakeImageUrl(ImageName(item));
                    const CString thumb = ThumbName(item);
                    WriteImage(thumb.IsEmpty() ? (LPCTSTR)link : (LPCTSTR)MakeThumbUrl(thumb),
                        Settings.LinkToImages ? (LPCTSTR)link : nullptr, nullptr, 0, 0, nullptr,
                        Settings.TableFormat.ImageBorder, 0, 0, page);
                    WriteCaption(FALSE, BuildCaption(item, Settings.ThumbnailText),
                        Settings.LinkToImages ? (LPCTSTR)link : nullptr, nullptr, page);
                }
                WriteCellEnd(page);
            }
            WriteRowEnd(page);
        }
        WriteTableEnd(TRUE, page);
        if (Settings.NavigationBar == 2)
            WriteNavigationBar(p, pages, page);
        WriteEndTexts(page);
        WriteHtmlEnd(FALSE, page);
        if (FAILED(WritePageFile(path, page)))
            return E_FAIL;
        if (p == 0)
            m_startPage = path;
    }
    return S_OK;
}

HRESULT CHtmlGenerator::WriteFramePages()
{
    const INT_PTR count = m_items->GetSize();
    if (!Settings.ThumbsPerPage || count == 0)
        return E_INVALIDARG;
    const int pages
        = static_cast<int>((count + Settings.ThumbsPerPage - 1) / Settings.ThumbsPerPage);
    CString page;
    const CString frameset = MakePageName(0, TRUE, Settings.FramesetPrefix);
    WriteFrameset(page);
    if (FAILED(WritePageFile(frameset, page)))
        return E_FAIL;
    m_startPage = frameset;
    if (!ReportProgress(frameset))
        return E_FAIL;
    const HtmlFrameSettings& imageFrame = Settings.ImageFrame;
    if (!Settings.ImagesDirect) {
        WriteInitialImagePage(page);
        if (FAILED(WritePageFile(MakePageName(-1, TRUE, imageFrame.PagePrefix), page)))
            return E_FAIL;
    }
    const bool ownRows = Settings.FrameLayout == 0 || Settings.FrameLayout == 2;
    INT_PTR k = 0;
    bool failed = false;
    for (int p = 0; p < pages; ++p) {
        WriteHtmlStart(page);
        WriteHead(nullptr, page);
        WriteBodyStart(nullptr, page);
        if (Settings.NavigationBar == 1)
            WriteNavigationBar(p, pages, page);
        WriteTableStart(Settings.ThumbsFrame.TableFormat, page);
        if (!ownRows)
            WriteRowStart(page);
        for (DWORD n = 0; n < Settings.ThumbsPerPage && k < count; ++n, ++k) {
            CBatchItem* item = ItemAt(k);
            if (ownRows)
                WriteRowStart(page);
            WriteCellStart(0, 0, page);
            if (item) {
                const CString imageUrl = MakeImageUrl(ImageName(item));
                CString link = imageUrl;
                CString imagePage;
                if (!Settings.ImagesDirect) {
                    imagePage = MakePageName(static_cast<int>(k), TRUE, imageFrame.PagePrefix);
                    link = GetFileName(imagePage);
                }
                const CString thumb = ThumbName(item);
                WriteImage(thumb.IsEmpty() ? (LPCTSTR)imageUrl : (LPCTSTR)MakeThumbUrl(thumb), link,
                    imageFrame.FrameName, 0, 0, nullptr,
                    Settings.ThumbsFrame.TableFormat.ImageBorder, 0, 0, page);
                WriteCaption(FALSE, BuildCaption(item, Settings.ThumbnailText), link,
                    imageFrame.FrameName, page);
                if (!Settings.ImagesDirect) {
                    CString single;
                    WriteImagePage(imageUrl, BuildCaption(item, Settings.ImageText), single);
                    if (FAILED(WritePageFile(imagePage, single)) || !ReportProgress(imagePage))
                        failed = true;
                }
            }
            WriteCellEnd(page);
            if (ownRows)
                WriteRowEnd(page);
        }
        if (!ownRows)
            WriteRowEnd(page);
        WriteTableEnd(FALSE, page);
        if (Settings.NavigationBar == 2)
            WriteNavigationBar(p, pages, page);
        WriteHtmlEnd(FALSE, page);
        if (failed)
            return E_FAIL;
        const CString path = MakePageName(p, TRUE, Settings.PagePrefix);
        if (FAILED(WritePageFile(path, page)) || !ReportProgress(path))
            return E_FAIL;
    }
    return S_OK;
}

HRESULT CHtmlGenerator::WriteSlidePages()
{
    const INT_PTR count = m_items->GetSize();
    if (count == 0)
        return E_INVALIDARG;
    for (INT_PTR k = 0; k < count; ++k) {
        CBatchItem* item = ItemAt(k);
        const CString path = MakePageName(static_cast<int>(k), TRUE, Settings.PagePrefix);
        if (!ReportProgress(path))
            return E_FAIL;
        CString page;
        WriteHtmlStart(page);
        CString refresh;
        if (Settings.SlideDelay) {
            if (k + 1 < count)
                WriteRefresh(Settings.SlideDelay,
                    MakePageName(static_cast<int>(k + 1), FALSE, Settings.PagePrefix), refresh);
            else if (Settings.Loop)
                WriteRefresh(
                    Settings.SlideDelay, MakePageName(0, FALSE, Settings.PagePrefix), refresh);
        }
        WriteHead(refresh, page);
        WriteBodyStart(nullptr, page);
        WriteHeadings(page);
        if (Settings.NavigationBar == 1)
            WriteNavigationBar(static_cast<int>(k), static_cast<int>(count), page);
        WriteTableStart(Settings.TableFormat, page);
        WriteRowStart(page);
        WriteCellStart(Settings.ForceWidth, Settings.ForceHeight, page);
        if (item) {
            const SIZE picture = PictureSize(item);
            WriteImage(MakeImageUrl(ImageName(item)), nullptr, nullptr, Settings.ForceWidth,
                Settings.ForceHeight, nullptr, Settings.TableFormat.ImageBorder, picture.cx,
                picture.cy, page);
            WriteCaption(FALSE, BuildCaption(item, Settings.ImageText), nullptr, nullptr, page);
        }
        WriteCellEnd(page);
        WriteRowEnd(page);
        WriteTableEnd(TRUE, page);
        if (Settings.NavigationBar == 2)
            WriteNavigationBar(static_cast<int>(k), static_cast<int>(count), page);
        WriteEndTexts(page);
        WriteHtmlEnd(FALSE, page);
        if (FAILED(WritePageFile(path, page)))
            return E_FAIL;
        if (k == 0)
            m_startPage = path;
    }
    return S_OK;
}

HRESULT CHtmlGenerator::WriteScriptPage()
{
    const INT_PTR count = m_items->GetSize();
    if (count == 0)
        return E_INVALIDARG;
    const CString path = MakePageName(0, TRUE, Settings.PagePrefix);
    if (!ReportProgress(path))
        return E_FAIL;
    CString page;
    WriteHtmlStart(page);
    CString extra;
    if (!Settings.BkMusic.IsEmpty())
        extra = CString("\r\n<bgsound loop=\"-1\" src=\"")
            + HtmlEscape(GetFileName(Settings.BkMusic)) + "\">";
    WriteHead(extra.IsEmpty() ? nullptr : (LPCTSTR)extra, page);
    if (!WriteSlideshowScript(page))
        return E_FAIL;
    WriteBodyStart("window.setTimeout('doNavigation(0)', 0)", page);
    WriteHeadings(page);
    if (Settings.NavigationBar == 1)
        WriteNavigationBar(0, static_cast<int>(count), page);
    WriteTableStart(Settings.TableFormat, page);
    WriteRowStart(page);
    WriteCellStart(Settings.ForceWidth, Settings.ForceHeight, page);
    WriteImage(nullptr, nullptr, nullptr, Settings.ForceWidth, Settings.ForceHeight, "imageID",
        Settings.TableFormat.ImageBorder, 0, 0, page);
    WriteLabelAnchor("imageLabelID", page);
    WriteCellEnd(page);
    WriteRowEnd(page);
    WriteTableEnd(TRUE, page);
    if (Settings.NavigationBar == 2)
        WriteNavigationBar(0, static_cast<int>(count), page);
    WriteEndTexts(page);
    WriteHtmlEnd(FALSE, page);
    if (FAILED(WritePageFile(path, page)))
        return E_FAIL;
    m_startPage = path;
    return S_OK;
}

HRESULT CHtmlGenerator::CheckCaptions(CPtrArray* items, CString* error) const
{
    if (!items || !error)
        return E_INVALIDARG;
    // A template longer than the pages take can only come from an edited stored scenario.
    for (const CString* text : { &Settings.ThumbnailText, &Settings.ImageText })
        if (text->GetLength() > kHtmlTextLimit) {
            *error = "Error: the caption template is longer than 1024 characters\r\n";
            return E_INVALIDARG;
        }
    // Which templates the kind's pages show: thumbnail captions on table and frame pages,
    // image captions on frame image pages and slides.
    const bool thumbs = Settings.Kind == 1 || Settings.Kind == 2;
    const bool images = Settings.Kind == 2 || Settings.Kind == 3;
    for (INT_PTR i = 0; i < items->GetSize(); ++i) {
        auto* item = static_cast<CBatchItem*>(items->GetAt(i));
        if (!item)
            continue;
        if ((thumbs && BuildCaption(item, Settings.ThumbnailText).GetLength() > kHtmlCaptionLimit)
            || (images && BuildCaption(item, Settings.ImageText).GetLength() > kHtmlCaptionLimit)) {
            *error = CString("Error: the caption is longer than 65536 characters Parameter: ")
                + item->GetCurrentFile(0) + "\r\n";
            return E_INVALIDARG;
        }
    }
    return S_OK;
}

HRESULT CHtmlGenerator::Generate(CPtrArray* items)
{
    if (m_busy.exchange(true))
        return E_FAIL;
    struct Idle {
        CHtmlGenerator* g;
        ~Idle()
        {
            for (CString& path : g->m_runPaths)
                path.Empty();
            g->m_items = nullptr;
            g->m_busy = false;
        }
    } idle { this };
    if (!items || Settings.Kind == 0)
        return E_INVALIDARG;
    if (!m_bag || !m_bag->GetPointer(kBagDocument))
        return E_POINTER;
    m_items = items;
    m_startPage.Empty();
    const CString sources[kRunPaths]
        = { Settings.HomeImage, Settings.PrevImage, Settings.NextImage, Settings.EndImage,
              Settings.BkImage, Settings.PauseImage, Settings.ResumeImage, Settings.BkMusic };
    for (int i = 0; i < kRunPaths; ++i)
        m_runPaths[i] = sources[i];
    ReportProgress(nullptr);
    const CString folder = SourceFolder();
    if (!Settings.OutputToFolder) {
        Settings.OutputBase = folder;
    } else if (!SourceIsAlbum() && !folder.IsEmpty()
        && Settings.OutputBase.CompareNoCase(folder) == 0) {
        ReportLine("Error: source and destination are the same", 0, folder, TRUE);
        return E_INVALIDARG;
    }
    HRESULT hr = CopyImages();
    if (FAILED(hr))
        return hr;
    switch (Settings.Kind) {
    case 1:
        hr = WriteTablePages();
        break;
    case 2:
        hr = WriteFramePages();
        break;
    case 3:
        hr = Settings.UseDhtml ? WriteScriptPage() : WriteSlidePages();
        break;
    default:
        hr = E_INVALIDARG;
    }
    if (SUCCEEDED(hr) && Settings.LaunchBrowser && !m_startPage.IsEmpty())
        LaunchBrowser();
    return hr;
}
