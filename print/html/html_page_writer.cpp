// print/html/html_page_writer.cpp
//
// The gallery's page writer (CHtmlGenerator, html_generator.h): the pieces every page is made
// of (its start and head, headings and end texts, included files, the navigation bar, tables
// of thumbnails with their captions, framesets, image pages and the slideshow's script), and
// the escapes that keep a file name from ending a string or a script.
#include "print/html/html_generator.h"

#include "print/html/internal/html_text.h"

#include "batch/batch_item.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/text_template.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>

namespace html_text {

// The page text is built with CR LF line ends throughout; pieces that may land inside a script
// string must not contain it.
const char kCrLf[] = "\r\n";

// Text for a single- or double-quoted script string: quotes, backslashes and '<' as octal
// escapes, so no file name can end the string or the script element.
CString ScriptText(LPCTSTR text)
{
    // A null text gives an empty string, so callers need no check of their own.
    CString out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '"':
            // The escapes have three digits on purpose: a quote followed by 7 becomes \0427, which
            // a script reads as the quote and then 7, because an octal escape ends after three
            // digits.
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
            // Line breaks are dropped, since a raw one inside a quoted script string is a syntax
            // error that would stop the whole script.
            break;
        default:
            out += *p;
        }
    }
    return out;
}

// Takes an unsigned value, so a negative argument would print as a huge number. Values that can be
// negative go through SignedNumber.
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

} // namespace html_text

using html_text::kCrLf;
using html_text::Number;
using html_text::ScriptText;
using html_text::SignedNumber;

// --- The page writer ---------------------------------------------------------------------------

void CHtmlGenerator::WriteAlign(CString& page) const
{
    static const char* const names[] = { "left", "center", "right" };
    // 1 is left, 2 is center and 3 is right. With other values no attribute is written and the
    // browser's own alignment applies.
    if (Settings.Alignment >= 1 && Settings.Alignment <= 3)
        page += CString(" align=\"") + names[Settings.Alignment - 1] + "\"";
}

// A COLORREF holds red in its lowest byte while HTML wants red first, so the outer bytes change
// places. RGB(255, 128, 0) is 0x0080FF here and comes out as #FF8000.
CString CHtmlGenerator::FormatHtmlColor(COLORREF color)
{
    const DWORD rgb = (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
    CString text;
    text.Format("#%06X", static_cast<unsigned>(rgb));
    return text;
}

// Returns whether a font tag was written, and the caller must add the closing tag exactly when it
// was. With no face, size or color set and no real size override, nothing is written and the text
// keeps the browser's font.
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
    // An override of 0 means the size from the settings, -1 means no size attribute, and other
    // values replace the setting.
    const DWORD size = sizeOverride == -1 ? 0 : sizeOverride ? sizeOverride : Settings.FontSize;
    if (size)
        page += CString(" size=\"") + Number(size) + "\"";
    if (Settings.FontColor != kHtmlNoColor)
        page += CString(" color=") + FormatHtmlColor(Settings.FontColor);
    page += ">";
    return true;
}

// Assigns instead of appending, so it has to be the first call for a page; text already in the
// string is lost.
void CHtmlGenerator::WriteHtmlStart(CString& page)
{
    page = "<html>";
}

// The title and charset are escaped, but extra is inserted as it stands just before the head
// closes, so it must be finished markup. Null adds nothing.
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

// Zero seconds writes nothing. Without a url the browser reloads the same page; 5 seconds with
// a.htm gives the content 5;url=a.htm.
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
    // The handler is not escaped, so its text must not contain a double quote, which would end the
    // attribute.
    if (onload)
        page += CString(" onload=\"") + onload + "\"";
    page += ">";
}

void CHtmlGenerator::WriteHeadings(CString& page)
{
    // An empty text leaves out the whole element. The font tag is opened inside the heading and
    // must be closed before the heading's end tag to keep the nesting right.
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
    // The file goes in after the headings as it is, not escaped, because it may carry its own
    // markup.
    if (!Settings.HeaderFile.IsEmpty())
        AppendIncludeFile(Settings.HeaderFile, page);
}

// Counterpart of WriteHeadings for the bottom of the page: the escaped footer text comes first,
// then the footer file. Either is skipped when its setting is empty.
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

// Inclusion is optional by design of the flow: a file that can't be opened or read, or that is
// empty, leaves the page unchanged and reports nothing to the caller.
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
        // The text is cut to the byte count actually read, which may be smaller than the size
        // asked for.
        if (ReadFile(file, bytes.data(), size, &got, nullptr))
            contents = CString(bytes.substr(0, got).c_str()); // up to the first zero byte
    }
    CloseHandle(file);
    if (contents.IsEmpty())
        return;
    page += "\r\n\r\n";
    // Decides whether the file is plain text. Without a '<' that has a '>' somewhere after it, a
    // paragraph tag is put in front: Hello becomes <p>Hello, while <b>Hello</b> is added
    // untouched.
    const int less = contents.Find('<');
    if (less < 0 || contents.Find('>', less) < 0)
        page += "<p>";
    page += contents;
}

// Gives the picture for a button, or just the word when no picture path is set. In script form the
// attributes use single quotes, because WriteSlideshowScript places the result inside
// double-quoted script strings. The word is not escaped, so it must be plain text.
CString CHtmlGenerator::NavigationEntry(RunPath which, LPCTSTR word, bool script) const
{
    if (m_runPaths[which].IsEmpty())
        return word;
    const CString url = MakeImageUrl(GetFileName(m_runPaths[which]));
    if (script)
        return CString("<img src='") + ScriptText(url) + "' border='0' alt='" + word + "'>";
    return CString("<img src=\"") + HtmlEscape(url) + "\" border=\"0\" alt=\"" + word + "\">";
}

// i is the zero-based page and n the number of pages. For i = 0 and n = 3, Home and Prev are
// plain, Next links to page 1, End to page 2, and the number reads Page 1 of 3.
void CHtmlGenerator::WriteNavigationBar(int i, int n, CString& page)
{
    const bool script = Settings.Kind == 3 && Settings.UseDhtml;
    // Pausing makes sense only when the script runs a timer, so a zero delay suppresses the
    // button.
    const bool pause = script && Settings.SlideDelay != 0 && Settings.PauseButton;
    page += "\r\n\r\n<div";
    WriteAlign(page);
    page += ">";
    const bool font = OpenFont(0, true, page);
    auto entry = [&](RunPath which, LPCTSTR word, LPCTSTR spanId, int target, bool linked) {
        const CString content = NavigationEntry(which, word, false);
        if (script) {
            // In script mode the anchors start without a target. The script's doDisplay finds the
            // spans by these ids and rewrites their content for each picture, so the ids here and
            // there must stay the same.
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
    // doNavigation(5) toggles the pause and swaps the content of pauseID between the Resume and
    // Pause entries.
    if (pause)
        page += CString("&nbsp;<a href=\"javascript:doNavigation(5)\" id=\"pauseID\">")
            + NavigationEntry(kPause, "Pause", false) + "</a>";
    if (Settings.PageNumbering) {
        page += "<br>\r\nPage ";
        // Only the current number sits in the span that the script updates; the total is fixed
        // when the page is written.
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
    // -1 means not set: the attribute is left out and the browser's default applies. Zero is a
    // real value and is written.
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

// A zero width or height means no fixed size, so that attribute is omitted and the cell grows with
// its content.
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

// Scales down but never up: a picture that already fits keeps its size. A zero box side sets no
// limit of its own, as the picture's side stands in for it. A picture without a positive size
// gives 0 by 0.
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
        // An 800 x 600 picture in a 160 x 160 box compares 128000 with 96000, so the width decides
        // and the result is 160 x 120. The products are 64-bit because two LONG sides could
        // overflow 32 bits.
        fitted.cx = bw;
        fitted.cy = static_cast<LONG>(static_cast<long long>(height) * bw / width);
    } else {
        // Reached when the height decides or the proportions are equal: 400 x 300 in 200 x 150
        // gives 150 high and 400 * 150 / 300 = 200 wide.
        fitted.cy = bh;
        fitted.cx = static_cast<LONG>(static_cast<long long>(width) * bh / height);
    }
    return fitted;
}

// Writes an image, wrapped in a link when linkUrl is given. Null strings drop their attributes.
// The id is written unescaped, so it must be a plain identifier.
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
    // The alternative text prefers the link's file name over the image's, so a linked thumbnail is
    // named after what it opens.
    if (imageUrl || linkUrl)
        page += CString(" alt=\"") + HtmlEscape(GetFileName(linkUrl ? linkUrl : imageUrl)) + "\"";
    // With both box sides zero no size is written, the browser uses the picture's own, and the
    // picture size arguments are ignored.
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

// With scriptString set, quotes and backslashes are escaped so that the result can stand inside a
// script string, as WriteSlideshowScript needs. A null caption writes nothing, but an empty one
// still writes the line break.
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
            // Just the first line becomes the link. A linked caption of a.jpg, a line feed and 10
            // KB gives a linked a.jpg, a break and then 10 KB as plain text. A caption that begins
            // with a line feed gets no link.
            if (linkUrl && firstLine && !text.IsEmpty())
                text = linkStart + text + "</a>";
            firstLine = false;
            text += "<br>";
        } else if (static_cast<unsigned char>(c) >= 32) {
            text += c;
        }
    }
    // Captions with a line feed were dealt with inside the loop; this handles the single-line
    // case.
    if (linkUrl && !multiLine)
        text = linkStart + text + "</a>";
    page += "<br>";
    // No line break is asked for before the font tag, because a raw one would break the script
    // string that this text may end up in.
    const bool font = OpenFont(0, false, page);
    page += text;
    if (font)
        page += "</font>";
}

// Writes an empty element that a script can fill by its id, as doDisplay does with imageLabelID.
// The font tag goes around it so that text added later takes the page's font.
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
        // The result can be ignored: an override of 1 makes OpenFont write a tag whatever the
        // settings are, so the closing tag in the text below always has its partner.
        OpenFont(1, true, page);
        page += "This page was generated with <a href=\"https://glimmora.example/\">Glimmora&#153; "
                "1.9</a></font></div>";
    }
}

void CHtmlGenerator::WriteHtmlEnd(BOOL frameset, CString& page)
{
    page += "\r\n\r\n";
    // A frameset page has no body element, so there is none to close.
    if (!frameset)
        page += "</body>\r\n";
    page += "</html>";
}

void CHtmlGenerator::WriteFrameset(CString& page)
{
    static const char* const scrolling[] = { "auto", "yes", "no" };
    // Values above 2 fall back to auto, which also keeps the index inside the table.
    auto scroll = [](DWORD value) { return scrolling[value <= 2 ? value : 0]; };
    const HtmlFrameSettings& thumbs = Settings.ThumbsFrame;
    const HtmlFrameSettings& image = Settings.ImageFrame;
    page = "<html>";
    WriteHead(nullptr, page);
    // The tag is left open here on purpose; the layout switch adds its rows or cols attribute and
    // closes it.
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
    // With ImagesDirect the frame gets no margins, no resize lock, automatic scrolling and no
    // starting page. Otherwise it opens with the page named for index -1.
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
    // The low word is the size and the high word its unit: zero means percent, other values
    // pixels. 0x00000014 gives 20%, and 0x00010096 gives 150.
    CString size = Number(LOWORD(Settings.ThumbsFrameSize));
    if (HIWORD(Settings.ThumbsFrameSize) == 0)
        size += "%";
    // Thumbnails go on top for 1, right for 2, at the bottom for 3 and left otherwise. Browsers
    // assign sizes to frames in order of appearance, so the two frames must be written in the same
    // order as the sizes.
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

// The frame's page before a picture is chosen: headings and end texts with no table between them.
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
    // No link and a zero box, so the picture appears at its own size and the zero picture
    // dimensions are never used.
    WriteImage(imageUrl, nullptr, nullptr, 0, 0, nullptr,
        Settings.ImageFrame.TableFormat.ImageBorder, 0, 0, page);
    WriteCaption(FALSE, caption, nullptr, nullptr, page);
    WriteCellEnd(page);
    WriteRowEnd(page);
    WriteTableEnd(TRUE, page);
    WriteEndTexts(page);
    WriteHtmlEnd(FALSE, page);
}

// Writes the picture list, then doNavigation, which picks an index, and doDisplay, which shows it.
// The surrounding page must supply the elements imageID and imageLabelID, plus the navigation
// bar's ids when those features are on.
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
        // A false result stops the list, but the rest of the script is still written, so the text
        // stays complete and the FALSE return tells the caller about the stop.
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
        // Without a caption lbl stays undefined, which the script's comparison with null also
        // matches, so doDisplay clears the label.
        if (!caption.IsEmpty()) {
            CString label;
            // The label goes between single quotes, so the double quotes that OpenFont puts around
            // attributes can't end the string.
            WriteCaption(TRUE, caption, nullptr, nullptr, label);
            page += CString(kCrLf) + e + ".lbl = '" + label + "';";
        }
        // The sizes are worked out here and stored per picture, since the script only copies them
        // to the image element.
        if (s.ForceWidth || s.ForceHeight) {
            const SIZE picture = PictureSize(item);
            const SIZE fitted = FitPicture(s.ForceWidth, s.ForceHeight, picture.cx, picture.cy);
            page += CString(kCrLf) + e + ".cx = " + Number(fitted.cx) + ";";
            page += CString(kCrLf) + e + ".cy = " + Number(fitted.cy) + ";";
        }
    }
    page += "\r\n\r\nfunction doNavigation(nDir)\r\n{";
    // A pending timer is cancelled first. Otherwise a click would leave the old one running beside
    // the new one and pictures would advance too early.
    if (s.SlideDelay)
        page += "\r\n\tif (nTimerID != 0)\r\n\t{\r\n\t\twindow.clearTimeout(nTimerID);\r\n\t\t"
                "nTimerID = 0;\r\n\t}\r\n";
    // The codes are 1 first, 2 previous, 3 next, 4 last and 5 pause or resume. The links in the
    // navigation bar use the same numbers.
    page += "\r\n\tnDir = parseInt(nDir);\r\n\r\n\tif (nDir == 1)\r\n\t\tnImage = 0;\r\n\telse "
            "if (nDir == 2)\r\n\t\tnImage--;\r\n\telse if (nDir == 3)\r\n\t\tnImage++;\r\n\telse "
            "if (nDir == 4)\r\n\t\tnImage = aImages.length - 1;";
    page += "\r\n\telse if (nDir == 5)\r\n\t{\r\n\t\tbPaused = !bPaused;\r\n\t\tpauseID.innerHTML "
            "= bPaused ? ";
    page += CString("\"") + NavigationEntry(kResume, "Resume", true) + "\" : \""
        + NavigationEntry(kPause, "Pause", true) + "\";\r\n\t}";
    page += "\r\n\r\n\tif (nDir != 5)\r\n\t{\r\n\t\tif (nImage < 0)";
    // Stepping past an end wraps around with Loop and stays put without it. With five pictures,
    // Next on index 4 gives 5, which becomes 0 or 4.
    page += s.Loop ? "\r\n\t\t\tnImage = aImages.length - 1;" : "\r\n\t\t\tnImage = 0;";
    page += "\r\n\r\n\t\tif (nImage >= aImages.length)";
    page += s.Loop ? "\r\n\t\t\tnImage = 0;" : "\r\n\t\t\tnImage = aImages.length - 1;";
    page += "\r\n\r\n\t\tdoDisplay();\r\n\t}";
    if (s.SlideDelay) {
        page += "\r\n\r\n";
        page += s.Loop ? "\tif (!bPaused)" : "\tif (nImage < aImages.length && !bPaused)";
        // The delay is multiplied by 1000 because setTimeout counts milliseconds: 3 becomes 3000.
        // After a resume the delay is 0, so the next picture comes at once. While paused, no new
        // timer is set.
        page += CString("\r\n\t\tnTimerID = window.setTimeout(\"doNavigation(3)\", nDir != 5 ? ")
            + Number(s.SlideDelay * 1000) + " : 0);";
    }
    // The range check covers an empty list, where doNavigation ends up with 0 when looping and -1
    // when not; both return before a picture is touched.
    page += "\r\n}\r\n\r\n\r\nfunction doDisplay()\r\n{\r\n\tif (nImage < 0 || nImage >= "
            "aImages.length)\r\n\t\treturn;\r\n";
    if (s.NavigationBar) {
        page += "\r\n\t// update navigation bar";
        // Generates one statement that refills a span. When the condition holds, the entry gets a
        // link calling doNavigation with dir; otherwise a bare anchor, so Prev is inactive on the
        // first picture.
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
    // These are Internet Explorer's filters. The filter is attached at the first display; after
    // that each change runs stop and apply before the new source is set and play afterwards.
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
    // Must come between apply, which freezes the old picture, and play, which animates to the new
    // one.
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
