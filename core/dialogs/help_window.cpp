// core/dialogs/help_window.cpp
//
// The help window: a bar with Back and Close over a pane that shows one help page. The page
// is read into blocks of styled words (a heading, a paragraph, a list item, a table row, a
// picture), laid out to the pane's width and painted from that layout, which also answers
// where a click lands. Only what the help pages use is read: anything else of HTML is passed
// over, its text kept.
#include "core/dialogs/help_window.h"

#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/gdi/gdi.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The strip above the pane. Arrange centres the 24 pixel buttons in it, so they start (34 - 24) /
// 2 = 5 pixels down.
constexpr int kBarHeight = 34;
// The white border round the page; also the space left below a picture.
constexpr int kMargin = 14;
constexpr int kIndent = 22; // a list's items, a level deeper each
constexpr int kCellGap = 18; // between a table row's cells
// Pixels per wheel notch and per arrow key or scroll-bar line; also the overlap kept in view when
// scrolling by a page.
constexpr int kWheelStep = 48;
constexpr COLORREF kTextColour = RGB(0x22, 0x22, 0x22);
constexpr COLORREF kLinkColour = RGB(0x00, 0x33, 0xCC);

// ---- the page as read ----------------------------------------------------------------------

enum Face { kNormal, kBold, kItalic, kMono, kHeading1, kHeading2, kHeading3, kFaces };

// A run of characters without white space, in a single face. A tag or an entity ends a word too,
// so a bold word and the full stop after it are two words, the second with spaceBefore false.
struct Word {
    std::string text;
    Face face = kNormal;
    int link = -1; // index into Page::links
    bool spaceBefore = false;
    bool cellStart = false; // the first word of a table cell after the first
};

enum class BlockKind { Paragraph, Heading1, Heading2, Heading3, Item, Row, Picture };

// A block that is no picture has at least one word, since PageReader drops the empty ones; Layout
// relies on that when it takes the first word.
struct Block {
    BlockKind kind = BlockKind::Paragraph;
    // Set for list items only, where it is 1 or more; the other kinds stay at 0 and start at the
    // margin.
    int depth = 0; // list nesting
    std::vector<Word> words;
    std::string picture; // path of a picture block
    std::string alt;
};

// Words refer to links by index, so blocks and links belong together and are replaced as a whole,
// as Open does.
struct Page {
    // Relative links and pictures are resolved against this path's folder, and it is what the
    // history keeps.
    std::string path;
    std::string title;
    std::vector<Block> blocks;
    std::vector<std::string> links; // the targets as written
};

// Changes bytes one for one, so a position found in the result fits the original too; Attribute
// depends on that. The cast is needed because tolower is undefined for negative values, which
// UTF-8 bytes can be where char is signed.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Picks the shortest UTF-8 form for the code: 0x2014 falls in the third range and gives E2 80 94.
// A code of 0x110000 or more adds nothing.
void AppendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x110000) {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text of an entity (the name between '&' and ';'); itself again when unknown.
std::string Entity(const std::string& name)
{
    static const struct {
        const char* name;
        unsigned long code;
    } kNamed[] = { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' }, { "apos", '\'' },
        { "nbsp", 0xA0 }, { "mdash", 0x2014 }, { "ndash", 0x2013 }, { "hellip", 0x2026 },
        { "deg", 0xB0 }, { "times", 0xD7 }, { "copy", 0xA9 }, { "rarr", 0x2192 },
        { "larr", 0x2190 }, { "uarr", 0x2191 }, { "darr", 0x2193 } };
    std::string out;
    // A numeric entity: "#8212" is read as decimal from the second character, "#x2014" as
    // hexadecimal from the third, and both give the same dash. A lone "#" goes on to the table and
    // comes back as "&#;".
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const unsigned long code
            = std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
        AppendUtf8(out, code);
        return out;
    }
    for (const auto& named : kNamed)
        if (name == named.name) {
            AppendUtf8(out, named.code);
            return out;
        }
    return "&" + name + ";";
}

// The value of an attribute in a tag's text ("a href=\"x.htm\""); empty when absent.
std::string Attribute(const std::string& tag, const char* name)
{
    // The search runs on the lowered copy, so the case of the attribute in the tag does not
    // matter, but name itself must be given in lower case. The value is cut from the original tag
    // and keeps its case, which file names need.
    const std::string lower = Lower(tag);
    const std::string key = std::string(name) + "=";
    for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
        // The name must follow white space, so that looking for "src" does not stop at "data-src".
        if (at > 0 && !std::isspace(static_cast<unsigned char>(lower[at - 1])))
            continue;
        size_t start = at + key.size();
        if (start >= tag.size())
            return std::string();
        const char quote = tag[start];
        if (quote == '"' || quote == '\'') {
            // Without a closing quote the rest of the tag is the value.
            const size_t end = tag.find(quote, start + 1);
            return tag.substr(
                start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        }
        size_t end = start;
        while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])))
            ++end;
        return tag.substr(start, end - start);
    }
    return std::string();
}

// "help/index.htm" gives "help"; a bare "index.htm" gives ".", so that a caller can put "/" and a
// file name after the result in both cases. For a file in the root the result is empty, and the
// join still gives "/name".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Reads the page's HTML into blocks of words.
class PageReader {
public:
    explicit PageReader(Page& page)
        : m_page(page)
    {
    }

    // Cuts the text into comments, tags, entities and plain runs and hands them to Tag and Text in
    // order. Each branch moves i forward or leaves the loop. An entity goes to Text by itself, so
    // "a&amp;b" becomes three words with no space between them.
    void Read(const std::string& html)
    {
        size_t i = 0;
        while (i < html.size()) {
            // Tested before the plain '<', because a comment may hold tags or a '>' of its own. An
            // unclosed comment takes the rest of the page.
            if (html.compare(i, 4, "<!--") == 0) {
                const size_t end = html.find("-->", i + 4);
                i = end == std::string::npos ? html.size() : end + 3;
            } else if (html[i] == '<') {
                const size_t end = html.find('>', i + 1);
                // A tag that is never closed ends the reading; the words gathered so far are still
                // kept by the EndBlock below.
                if (end == std::string::npos)
                    break;
                Tag(html.substr(i + 1, end - i - 1));
                i = end + 1;
            } else if (html[i] == '&') {
                const size_t end = html.find(';', i + 1);
                // The ';' must come within ten characters of the '&', which leaves nine for the
                // name. Otherwise the '&' is ordinary text, as in "R&D", and reading goes on right
                // after it.
                if (end != std::string::npos && end - i <= 10) {
                    Text(Entity(html.substr(i + 1, end - i - 1)));
                    i = end + 1;
                } else {
                    Text("&");
                    ++i;
                }
            } else {
                size_t end = i;
                while (end < html.size() && html[end] != '<' && html[end] != '&')
                    ++end;
                Text(html.substr(i, end - i));
                i = end;
            }
        }
        // The last block may have no tag after it to end it.
        EndBlock();
        // A page without a title takes the words of its first top heading, joined by blanks. With
        // neither, the title stays empty and ShowPage falls back to "Help".
        if (m_page.title.empty())
            for (const Block& block : m_page.blocks)
                if (block.kind == BlockKind::Heading1) {
                    for (const Word& w : block.words)
                        m_page.title += (m_page.title.empty() ? "" : " ") + w.text;
                    break;
                }
    }

private:
    // Takes the text between '<' and '>'. The name ends at the first character that is no letter
    // or digit, so "br/" counts as "br". A tag not named below changes nothing, and the text after
    // it is read as usual.
    void Tag(const std::string& tag)
    {
        const bool closing = !tag.empty() && tag[0] == '/';
        size_t nameEnd = closing ? 1 : 0;
        while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
            ++nameEnd;
        const std::string name = Lower(tag.substr(closing ? 1 : 0, nameEnd - (closing ? 1 : 0)));
        // The title normally stands inside the head, whose text is hidden; it is still read
        // because Text looks at m_inTitle before m_hidden.
        if (name == "title") {
            m_inTitle = !closing;
            return;
        }
        if (name == "head" || name == "style" || name == "script") {
            m_hidden = !closing;
            return;
        }
        if (name == "h1" || name == "h2" || name == "h3" || name == "h4" || name == "h5"
            || name == "h6") {
            // EndBlock must come first: it stores the block before the heading and resets m_block,
            // which would wipe a kind set earlier. After the closing tag the fresh block is a
            // plain paragraph again. The levels from h4 down share the look of h3.
            EndBlock();
            if (!closing)
                m_block.kind = name == "h1" ? BlockKind::Heading1
                    : name == "h2"          ? BlockKind::Heading2
                                            : BlockKind::Heading3;
            return;
        }
        if (name == "p" || name == "div" || name == "nav" || name == "br" || name == "pre"
            || name == "table" || name == "blockquote" || name == "dt" || name == "dd") {
            // Opening and closing tags both end the block. This leaves no gaps, since EndBlock
            // drops a block without words.
            EndBlock();
            return;
        }
        if (name == "ul" || name == "ol") {
            EndBlock();
            // The block being read took its depth at its own "li", so the change affects only
            // later items. The lower limit ignores a closing tag too many.
            m_depth = std::max(0, m_depth + (closing ? -1 : 1));
            return;
        }
        if (name == "li") {
            EndBlock();
            if (!closing) {
                m_block.kind = BlockKind::Item;
                // At least 1, so that an item outside a list still leaves room for its bullet left
                // of the text.
                m_block.depth = std::max(1, m_depth);
            }
            return;
        }
        if (name == "tr") {
            EndBlock();
            // A row is one block and its cells are stretches of it, marked off by cellStart; no
            // column widths are kept from row to row.
            if (!closing)
                m_block.kind = BlockKind::Row;
            return;
        }
        if ((name == "td" || name == "th") && !closing) {
            // True only when the row already has words, so that the first cell starts at the left
            // edge without a gap.
            m_cellStart = !m_block.words.empty();
            m_bold += name == "th" ? 1 : 0;
            m_th = name == "th";
            return;
        }
        if ((name == "td" || name == "th") && closing) {
            // Only a heading cell raised m_bold, so only its end lowers it again.
            if (m_th)
                m_bold = std::max(0, m_bold - 1);
            m_th = false;
            return;
        }
        if (name == "b" || name == "strong" || name == "kbd") {
            // A count and not a flag: with "b" inside "strong" the text stays bold until both are
            // closed. The italic and mono counts work the same way.
            m_bold = std::max(0, m_bold + (closing ? -1 : 1));
            return;
        }
        if (name == "i" || name == "em") {
            m_italic = std::max(0, m_italic + (closing ? -1 : 1));
            return;
        }
        if (name == "code" || name == "tt") {
            m_mono = std::max(0, m_mono + (closing ? -1 : 1));
            return;
        }
        if (name == "span") {
            // The pages mark menu paths with class "menu", shown bold.
            if (closing) {
                // The closing tag does not repeat the class, so m_spans tells whether the span now
                // ending had raised m_bold. A closing tag without an open span is ignored.
                if (!m_spans.empty()) {
                    m_bold -= m_spans.back() ? 1 : 0;
                    m_spans.pop_back();
                }
            } else {
                const bool menu = Attribute(tag, "class") == "menu";
                m_spans.push_back(menu);
                m_bold += menu ? 1 : 0;
            }
            return;
        }
        if (name == "a") {
            if (closing) {
                m_link = -1;
            } else {
                const std::string href = Attribute(tag, "href");
                // An "a" without href, a mere jump mark, makes no link; its words keep the m_link
                // in force.
                if (!href.empty()) {
                    m_page.links.push_back(href);
                    m_link = static_cast<int>(m_page.links.size()) - 1;
                }
            }
            return;
        }
        if (name == "img" && !closing) {
            const std::string src = Attribute(tag, "src");
            if (src.empty())
                return;
            // Ends the text before the picture first, so that the blocks keep the page's order.
            // The picture goes straight into the page, because EndBlock would drop a block that
            // has no words.
            EndBlock();
            Block picture;
            picture.kind = BlockKind::Picture;
            // On the page "/opt/help/a.htm", the source "img/x.png" gives "/opt/help/img/x.png"; a
            // source that starts with '/' is taken as it stands.
            picture.picture = src[0] == '/' ? src : FolderOf(m_page.path) + "/" + src;
            picture.alt = Attribute(tag, "alt");
            m_page.blocks.push_back(std::move(picture));
        }
    }

    // Splits a run at white space and adds its words to the current block, each with the face and
    // link in force now. m_space and m_cellStart outlive the call, so a blank before a tag still
    // separates the words on either side of it.
    void Text(const std::string& text)
    {
        if (m_inTitle) {
            m_titleText += text;
            // Collapsed anew from the whole raw text each time, since an entity splits a title
            // into several calls and the blanks where they meet must survive.
            m_page.title = Collapsed(m_titleText);
            return;
        }
        if (m_hidden)
            return;
        size_t i = 0;
        while (i < text.size()) {
            if (std::isspace(static_cast<unsigned char>(text[i]))) {
                m_space = true;
                ++i;
                continue;
            }
            size_t end = i;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
                ++end;
            Word word;
            word.text = text.substr(i, end - i);
            word.face = FaceNow();
            word.link = m_link;
            // White space at the start of a block is dropped, so its first word sits flush at the
            // left.
            word.spaceBefore = m_space && !m_block.words.empty();
            word.cellStart = m_cellStart;
            m_cellStart = false;
            m_space = false;
            // A word run on from the last without a space (a link's end and a full stop)
            // stays one piece for the layout, each part in its own face.
            m_block.words.push_back(std::move(word));
            i = end;
        }
    }

    // Gives a single face, so styles do not combine: a heading overrides its inner tags, then mono
    // wins over bold and bold over italic.
    Face FaceNow() const
    {
        switch (m_block.kind) {
        case BlockKind::Heading1:
            return kHeading1;
        case BlockKind::Heading2:
            return kHeading2;
        case BlockKind::Heading3:
            return kHeading3;
        default:
            break;
        }
        if (m_mono)
            return kMono;
        if (m_bold)
            return kBold;
        if (m_italic)
            return kItalic;
        return kNormal;
    }

    // The one place where text blocks join the page. Bold, italic, mono, link and list depth are
    // left alone, so they carry on into the next block until their own tags close.
    void EndBlock()
    {
        if (!m_block.words.empty())
            m_page.blocks.push_back(std::move(m_block));
        m_block = Block {};
        m_space = false;
        m_cellStart = false;
    }

    // A blank is written only when another character follows it, which drops white space at both
    // ends: "  Map   view " becomes "Map view".
    static std::string Collapsed(const std::string& text)
    {
        std::string out;
        bool space = false;
        for (char c : text) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                space = !out.empty();
                continue;
            }
            if (space)
                out += ' ';
            space = false;
            out += c;
        }
        return out;
    }

    Page& m_page;
    // The block being gathered; it is not part of the page until EndBlock moves it there.
    Block m_block;
    std::string m_titleText;
    std::vector<bool> m_spans; // open spans, true for a bold one
    bool m_inTitle = false;
    bool m_hidden = false;
    // White space was met since the last word.
    bool m_space = false;
    bool m_cellStart = false;
    // The open table cell is a heading cell.
    bool m_th = false;
    int m_depth = 0;
    int m_bold = 0;
    int m_italic = 0;
    int m_mono = 0;
    int m_link = -1;
};

bool ReadPage(const std::string& path, Page* page)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof())
        return false;
    // Must be set before Read, which builds the picture paths from it.
    page->path = path;
    PageReader(*page).Read(text.str());
    return true;
}

// ---- the window ------------------------------------------------------------------------------

// A placed piece of the page: a word, a bullet or a picture, in page coordinates.
struct Piece {
    RECT rect {};
    // Empty on a piece without a picture means a rule: PaintPage draws a line along its top.
    std::string text;
    Face face = kNormal;
    int link = -1;
    int picture = -1; // index into HelpState::pictures
};

struct Picture {
    KitBitmapPtr bitmap;
    std::string alt;
};

// One for each help window, held in the frame's GWLP_USERDATA and deleted when the frame gets
// WM_DESTROY. The pieces hold indexes into page.links and pictures, so a new page needs a new
// Layout before anything is painted or clicked.
struct HelpState {
    Page page;
    std::vector<std::string> history; // the pages before this one, the last most recent
    std::vector<Piece> pieces;
    std::vector<std::unique_ptr<Picture>> pictures;
    HFONT fonts[kFaces] = {};
    int height = 0; // of the laid-out page
    // The pane's WM_SIZE compares against this, to lay out again only when the width has changed.
    int width = 0; // the pane's width it was laid out for
    // The page row shown at the top of the pane; UpdateScroll keeps it within the page.
    int scroll = 0;
    HWND frame = nullptr;
    HWND pane = nullptr;
    HWND back = nullptr;
    HWND close = nullptr;
};

// Lets a second request on the same thread reuse the open window. It is set once the window is
// complete and cleared in its WM_DESTROY.
thread_local HWND t_helpWindow = nullptr;

// Null while the window is being created and again once its state has been deleted; the callers
// check for that.
HelpState* StateOf(HWND hwnd)
{
    return reinterpret_cast<HelpState*>(::GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

void MakeFonts(HelpState& s)
{
    struct Spec {
        int height;
        int weight;
        BOOL italic;
        const char* face;
    };
    // In the order of Face, which indexes both this table and HelpState::fonts. A negative height
    // asks for the height of the characters and not of the whole cell.
    const Spec specs[kFaces] = {
        { -13, FW_NORMAL, FALSE, "Sans" },
        { -13, FW_BOLD, FALSE, "Sans" },
        { -13, FW_NORMAL, TRUE, "Sans" },
        { -13, FW_NORMAL, FALSE, "Monospace" },
        { -22, FW_BOLD, FALSE, "Sans" },
        { -17, FW_BOLD, FALSE, "Sans" },
        { -15, FW_BOLD, FALSE, "Sans" },
    };
    for (int i = 0; i < kFaces; ++i)
        s.fonts[i] = ::CreateFont(specs[i].height, 0, 0, 0, specs[i].weight, specs[i].italic, FALSE,
            FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, specs[i].face);
}

// Leaves the font selected in dc; Layout puts the former one back when it is done.
SIZE Measure(HDC dc, HFONT font, const std::string& text)
{
    SIZE size {};
    ::SelectObject(dc, font);
    ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// Places the words of every block into lines as wide as the pane.
void Layout(HelpState& s)
{
    // Walks down the page with y as the top of the current line and x as the end of the last word.
    // Pieces and pictures are rebuilt from nothing, so indexes into the old ones are no longer
    // valid after this.
    RECT client {};
    ::GetClientRect(s.pane, &client);
    s.width = client.right - client.left;
    s.pieces.clear();
    s.pictures.clear();
    HDC dc = ::GetDC(s.pane);
    if (!dc)
        return;
    HGDIOBJ old = ::SelectObject(dc, s.fonts[kNormal]);
    // Keeps a column of at least 80 pixels even in a very narrow pane: a width of 600 gives 586, a
    // width of 50 gives 94.
    const int right = std::max(s.width - kMargin, kMargin + 80);
    int y = kMargin;
    for (const Block& block : s.page.blocks) {
        if (block.kind == BlockKind::Picture) {
            auto picture = std::make_unique<Picture>();
            picture->alt = block.alt;
            KitBitmap* record = picture->bitmap.ReleaseAndGetRecord();
            // A picture that cannot be loaded or has no size is left out and takes no room. The
            // width test also keeps the scaling below from dividing by zero.
            if (KitLoadBitmap(block.picture.c_str(), record, 24, KIT_ORDER_BGR) != KIT_SUCCESS
                || record->Width <= 0 || record->Height <= 0) {
                picture->bitmap.Reset();
                continue;
            }
            const int room = right - kMargin;
            // Shrinks a wide picture to the column and leaves a small one as it is: in a pane of
            // 600 the room is 572, so 1144 x 800 is shown as 572 x 400. The product is taken in 64
            // bits so that it cannot overflow.
            const int w = std::min<int>(room, record->Width);
            const int h
                = static_cast<int>(static_cast<long long>(record->Height) * w / record->Width);
            Piece piece;
            piece.rect = { kMargin, y, kMargin + w, y + h };
            piece.picture = static_cast<int>(s.pictures.size());
            s.pictures.push_back(std::move(picture));
            s.pieces.push_back(std::move(piece));
            y += h + kMargin;
            continue;
        }
        const int left = kMargin + block.depth * kIndent;
        int lineHeight = Measure(dc, s.fonts[block.words.front().face], "Ag").cy;
        const int spaceWidth = Measure(dc, s.fonts[kNormal], " ").cx;
        if (block.kind == BlockKind::Heading1 || block.kind == BlockKind::Heading2)
            y += lineHeight / 2;
        if (block.kind == BlockKind::Item) {
            Piece bullet;
            const SIZE size = Measure(dc, s.fonts[kNormal], "\xE2\x80\xA2");
            // Ends 6 pixels left of the item's text: at depth 1 the text starts at 14 + 22 = 36
            // and the bullet ends at 30.
            bullet.rect = { left - size.cx - 6, y, left - 6, y + size.cy };
            bullet.text = "\xE2\x80\xA2";
            s.pieces.push_back(std::move(bullet));
        }
        int x = left;
        // Taken after the bullet was added, so the shift at the end of the block moves words only.
        size_t lineStart = s.pieces.size();
        for (const Word& word : block.words) {
            const SIZE size = Measure(dc, s.fonts[word.face], word.text);
            int gap = word.spaceBefore ? spaceWidth : 0;
            // A new cell gets the wide gap whether or not there was white space before it.
            if (word.cellStart)
                gap = kCellGap;
            // With right at 586, a word of 30 after a gap of 4 no longer fits at x = 560, as it
            // would end at 594. The test x > left lets a word wider than the whole column stay on
            // its line instead of leaving an empty one.
            if (x > left && x + gap + size.cx > right) {
                // The line is full: its words sit on the tallest one's base.
                y += lineHeight;
                x = left;
                gap = 0;
                lineStart = s.pieces.size();
                // Starts afresh from the word that opens the new line, so that a tall word further
                // up does not stretch it.
                lineHeight = size.cy;
            }
            lineHeight = std::max<int>(lineHeight, size.cy);
            Piece piece;
            piece.rect = { x + gap, y, x + gap + size.cx, y + size.cy };
            piece.text = word.text;
            piece.face = word.face;
            piece.link = word.link;
            s.pieces.push_back(std::move(piece));
            x += gap + size.cx;
        }
        for (size_t i = lineStart; i < s.pieces.size(); ++i)
            ::OffsetRect(&s.pieces[i].rect, 0,
                lineHeight - (s.pieces[i].rect.bottom - s.pieces[i].rect.top));
        y += lineHeight;
        if (block.kind == BlockKind::Heading2) {
            Piece rule; // the line under a section's heading
            rule.rect = { kMargin, y + 2, right, y + 3 };
            rule.face = kHeading2;
            s.pieces.push_back(std::move(rule));
        }
        // Items and rows stand close together, 4 pixels apart; after other text follows half a
        // line more, so 12 pixels for a line height of 16.
        y += block.kind == BlockKind::Item || block.kind == BlockKind::Row ? 4 : lineHeight / 2 + 4;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(s.pane, dc);
    // UpdateScroll takes its range from this, so it has to run after Layout.
    s.height = y + kMargin;
}

void UpdateScroll(HelpState& s)
{
    RECT client {};
    ::GetClientRect(s.pane, &client);
    const int view = client.bottom - client.top;
    // The largest position is the height less the view: 600 for a page of 1000 in a view of 400.
    // The outer max gives 0 for a page shorter than the view, where the difference is negative.
    s.scroll = std::max(0, std::min(s.scroll, s.height - view));
    SCROLLINFO info {};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range includes its end. With a page of 1000 and a view of 400, the bar stops at 999 -
    // 400 + 1 = 600, the same limit as above.
    info.nMax = std::max(0, s.height - 1);
    info.nPage = static_cast<UINT>(std::max(0, view));
    info.nPos = s.scroll;
    ::SetScrollInfo(s.pane, SB_VERT, &info, TRUE);
}

// Takes any position, below 0 or past the end as well, because UpdateScroll brings it into range;
// callers need no checks of their own.
void ScrollTo(HelpState& s, int position)
{
    s.scroll = position;
    UpdateScroll(s);
    ::InvalidateRect(s.pane, nullptr, TRUE);
}

// Draws the pieces that touch area, moved up by the scroll position. It needs an up-to-date Layout
// and changes nothing in the state.
void PaintPage(HelpState& s, HDC dc, const RECT& area)
{
    RECT client {};
    ::GetClientRect(s.pane, &client);
    // The background has to be filled here, as the pane's WM_ERASEBKGND leaves it alone.
    HBRUSH white = ::CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
    ::FillRect(dc, &client, white);
    ::DeleteObject(white);
    ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(dc, s.fonts[kNormal]);
    HPEN linkPen = ::CreatePen(PS_SOLID, 1, kLinkColour);
    HPEN rulePen = ::CreatePen(PS_SOLID, 1, RGB(0xDD, 0xDD, 0xDD));
    // The link pen stays selected through the loop, which is why the rule's branch selects it
    // again. The former pen is put back at the end, because a pen must not be deleted while it is
    // selected.
    HGDIOBJ oldPen = ::SelectObject(dc, linkPen);
    for (const Piece& piece : s.pieces) {
        RECT r = piece.rect;
        ::OffsetRect(&r, 0, -s.scroll);
        if (r.bottom < area.top || r.top > area.bottom)
            continue;
        if (piece.picture >= 0) {
            const Picture& picture = *s.pictures[static_cast<size_t>(piece.picture)];
            KitPaintDC(dc, picture.bitmap.Get(), nullptr, nullptr, &r, nullptr, SRCCOPY);
            continue;
        }
        if (piece.text.empty()) {
            ::SelectObject(dc, rulePen);
            ::MoveToEx(dc, r.left, r.top, nullptr);
            ::LineTo(dc, r.right, r.top);
            ::SelectObject(dc, linkPen);
            continue;
        }
        ::SelectObject(dc, s.fonts[piece.face]);
        ::SetTextColor(dc, piece.link >= 0 ? kLinkColour : kTextColour);
        ::TextOut(dc, r.left, r.top, piece.text.c_str(), static_cast<int>(piece.text.size()));
        if (piece.link >= 0) {
            ::MoveToEx(dc, r.left, r.bottom - 1, nullptr);
            ::LineTo(dc, r.right, r.bottom - 1);
        }
    }
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(linkPen);
    ::DeleteObject(rulePen);
}

// The link under a point of the pane; -1 for none.
int LinkAt(const HelpState& s, int x, int y)
{
    // Pieces are in page coordinates, so a click at 50 with the page scrolled by 300 is looked up
    // at 350. The blank between two words of a link belongs to neither and gives -1.
    const POINT p { x, y + s.scroll };
    for (const Piece& piece : s.pieces)
        if (piece.link >= 0 && ::PtInRect(&piece.rect, p))
            return piece.link;
    return -1;
}

// Expects page and history to be final: the history decides whether Back is enabled. Each page
// starts at its top, also when reached by Back.
void ShowPage(HelpState& s)
{
    const std::string caption = s.page.title.empty() ? std::string("Help") : s.page.title;
    ::SetWindowText(s.frame, caption.c_str());
    ::EnableWindow(s.back, !s.history.empty());
    s.scroll = 0;
    Layout(s);
    UpdateScroll(s);
    ::InvalidateRect(s.pane, nullptr, TRUE);
}

bool Open(HelpState& s, const std::string& path, bool remember)
{
    // Read into a page of its own, so that a failure leaves the page shown and the history
    // untouched.
    Page page;
    if (!ReadPage(path, &page))
        return false;
    // The old path has to be saved before the move below replaces it. GoBack passes false, or Back
    // would put the page just left on the history again.
    if (remember && !s.page.path.empty())
        s.history.push_back(s.page.path);
    s.page = std::move(page);
    ShowPage(s);
    return true;
}

void FollowLink(HelpState& s, int link)
{
    std::string target = s.page.links[static_cast<size_t>(link)];
    // The part after '#' is cut off: "shapes.htm#line" opens shapes.htm at its top, and "#line"
    // alone leaves nothing and is ignored. A colon marks a target with a scheme, such as
    // "mailto:".
    const size_t mark = target.find('#');
    if (mark != std::string::npos)
        target.erase(mark);
    // Another site is the browser's business, which this desktop lacks; a page of the help
    // opens here.
    if (target.empty() || target.find(':') != std::string::npos)
        return;
    Open(s, target[0] == '/' ? target : FolderOf(s.page.path) + "/" + target, true);
}

void GoBack(HelpState& s)
{
    if (s.history.empty())
        return;
    // A copy, since pop_back destroys the entry. It is removed before Open so that ShowPage sees
    // the shortened history; if the page cannot be read, the present one stays and the entry is
    // gone.
    const std::string previous = s.history.back();
    s.history.pop_back();
    Open(s, previous, false);
}

LRESULT CALLBACK PaneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state hangs on the frame, not on the pane. It is null for messages that arrive while the
    // windows are being created or after the frame has deleted it.
    HelpState* s = StateOf(::GetParent(hwnd));
    if (!s)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        PaintPage(*s, dc, ps.rcPaint);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as done; PaintPage fills it, which spares a flicker between the
        // two.
        return 1;
    case WM_SIZE: {
        RECT client {};
        ::GetClientRect(hwnd, &client);
        // Line breaks depend on the width alone; a change of height needs only the scroll range
        // brought up to date.
        if (client.right - client.left != s->width)
            Layout(*s);
        UpdateScroll(*s);
        return 0;
    }
    // Takes the focus so that the scrolling keys come to the pane after a click.
    case WM_LBUTTONDOWN:
        ::SetFocus(hwnd);
        return 0;
    case WM_LBUTTONUP: {
        const int link = LinkAt(*s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (link >= 0)
            FollowLink(*s, link);
        return 0;
    }
    case WM_SETCURSOR: {
        // The message does not carry the pointer's position, so it is asked for. TRUE ends the
        // handling, so the class cursor does not replace the one set here.
        POINT p {};
        ::GetCursorPos(&p);
        ::ScreenToClient(hwnd, &p);
        ::SetCursor(::LoadCursor(nullptr, LinkAt(*s, p.x, p.y) >= 0 ? IDC_HAND : IDC_ARROW));
        return TRUE;
    }
    case WM_MOUSEWHEEL:
        // A notch is 120, positive when rolled away from the user: 120 scrolls 48 pixels up, -240
        // scrolls 96 down.
        ScrollTo(*s, s->scroll - GET_WHEEL_DELTA_WPARAM(wParam) / 120 * kWheelStep);
        return 0;
    case WM_VSCROLL: {
        RECT client {};
        ::GetClientRect(hwnd, &client);
        // A page is the view less one step, so that some lines stay in sight: 352 pixels for a
        // view of 400.
        const int page = client.bottom - client.top - kWheelStep;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            ScrollTo(*s, s->scroll - kWheelStep);
            break;
        case SB_LINEDOWN:
            ScrollTo(*s, s->scroll + kWheelStep);
            break;
        case SB_PAGEUP:
            ScrollTo(*s, s->scroll - page);
            break;
        case SB_PAGEDOWN:
            ScrollTo(*s, s->scroll + page);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The range is set in pixels, so the thumb's position is a scroll position as it
            // stands.
            ScrollTo(*s, static_cast<int>(HIWORD(wParam)));
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_KEYDOWN: {
        RECT client {};
        ::GetClientRect(hwnd, &client);
        const int page = client.bottom - client.top - kWheelStep;
        switch (wParam) {
        case VK_UP:
            ScrollTo(*s, s->scroll - kWheelStep);
            return 0;
        case VK_DOWN:
            ScrollTo(*s, s->scroll + kWheelStep);
            return 0;
        case VK_PRIOR:
            ScrollTo(*s, s->scroll - page);
            return 0;
        case VK_NEXT:
        case VK_SPACE:
            ScrollTo(*s, s->scroll + page);
            return 0;
        case VK_HOME:
            ScrollTo(*s, 0);
            return 0;
        case VK_END:
            // Lies past the last position; UpdateScroll cuts it back to the end of the page.
            ScrollTo(*s, s->height);
            return 0;
        case VK_BACK:
            GoBack(*s);
            return 0;
        // Destroying the frame deletes the state before the call returns, so s must not be used
        // after it.
        case VK_ESCAPE:
            ::DestroyWindow(s->frame);
            return 0;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

// Moving the pane sends it WM_SIZE, which lays the page out again if the width changed. The limit
// of 0 covers a frame lower than the bar.
void Arrange(HelpState& s)
{
    RECT client {};
    ::GetClientRect(s.frame, &client);
    const int buttonWidth = 80, buttonHeight = 24, top = (kBarHeight - buttonHeight) / 2;
    ::MoveWindow(s.back, 8, top, buttonWidth, buttonHeight, TRUE);
    ::MoveWindow(s.close, client.right - 8 - buttonWidth, top, buttonWidth, buttonHeight, TRUE);
    ::MoveWindow(
        s.pane, 0, kBarHeight, client.right, std::max<int>(0, client.bottom - kBarHeight), TRUE);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HelpState* s = StateOf(hwnd);
    switch (message) {
    case WM_SIZE:
        // The first sizes come from inside CreateWindowEx, before the state is stored;
        // ShowHelpWindow calls Arrange itself to make up for them.
        if (s)
            Arrange(*s);
        return 0;
    case WM_COMMAND:
        if (!s)
            break;
        if (LOWORD(wParam) == kHelpBackId)
            GoBack(*s);
        else if (LOWORD(wParam) == kHelpCloseId || LOWORD(wParam) == IDCANCEL)
            ::DestroyWindow(hwnd);
        return 0;
    // Passes the focus on to the pane, so that the keys scroll the page as soon as the window is
    // active.
    case WM_SETFOCUS:
        if (s)
            ::SetFocus(s->pane);
        return 0;
    case WM_CLOSE:
        ::DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        // The frame gets this message before its children are destroyed. The pointer is therefore
        // cleared before the delete, so that messages still reaching the pane find no state and
        // take the default path.
        if (s) {
            for (HFONT font : s->fonts)
                if (font)
                    ::DeleteObject(font);
            ::SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
            delete s;
        }
        if (t_helpWindow == hwnd)
            t_helpWindow = nullptr;
        return 0;
    default:
        break;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

bool RegisterClasses()
{
    // Runs once for the process, and the outcome is kept: after a failure, later calls answer
    // false without another try.
    static const bool registered = [] {
        WNDCLASS frame {};
        frame.lpfnWndProc = FrameProc;
        frame.lpszClassName = kHelpWindowClass;
        frame.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        frame.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
        WNDCLASS pane {};
        pane.lpfnWndProc = PaneProc;
        pane.lpszClassName = kHelpPageClass;
        pane.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        return ::RegisterClass(&frame) != 0 && ::RegisterClass(&pane) != 0;
    }();
    return registered;
}

} // namespace

// Returns the window that shows the page, or null when the classes, the page or a window fail. An
// open window is reused: it keeps its first owner, and the page it showed goes on the history.
HWND ShowHelpWindow(HWND owner, LPCSTR pagePath)
{
    if (!pagePath || !RegisterClasses())
        return nullptr;
    if (t_helpWindow && ::IsWindow(t_helpWindow)) {
        HelpState* s = StateOf(t_helpWindow);
        if (!s || !Open(*s, pagePath, true))
            return nullptr;
        ::ShowWindow(t_helpWindow, SW_SHOWNORMAL);
        ::SetForegroundWindow(t_helpWindow);
        return t_helpWindow;
    }
    // Read before any window is created, so that an unreadable page does not make an empty one
    // flash up.
    Page page;
    if (!ReadPage(pagePath, &page))
        return nullptr;
    // Owned by the window that asked: it closes with it.
    HWND root = owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    RECT around {};
    // Set off by 40 pixels from the owner's corner so that it does not cover it exactly; without
    // an owner the system picks the place.
    if (root && ::GetWindowRect(root, &around)) {
        x = around.left + 40;
        y = around.top + 40;
    }
    HWND frame = ::CreateWindowEx(0, kHelpWindowClass, "Help",
        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, 640, 560, root, nullptr, nullptr, nullptr);
    if (!frame)
        return nullptr;
    // Belongs to this function only until it is stored in GWLP_USERDATA below; from then on
    // destroying the frame frees it.
    auto* s = new HelpState;
    s->frame = frame;
    MakeFonts(*s);
    // The sizes given to the three children are placeholders; Arrange sets the real ones.
    s->back = ::CreateWindowEx(0, "Button", "< &Back", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10,
        10, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHelpBackId)), nullptr, nullptr);
    s->close = ::CreateWindowEx(0, "Button", "&Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10,
        10, frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHelpCloseId)), nullptr, nullptr);
    s->pane = ::CreateWindowEx(0, kHelpPageClass, "",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, 0, kBarHeight, 10, 10, frame,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHelpPageId)), nullptr, nullptr);
    ::SetWindowLongPtr(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    // Checked only after the state is stored, so that DestroyWindow frees the fonts and the state
    // through WM_DESTROY.
    if (!s->back || !s->close || !s->pane) {
        ::DestroyWindow(frame);
        return nullptr;
    }
    HGDIOBJ gui = ::GetStockObject(DEFAULT_GUI_FONT);
    ::SendMessage(s->back, WM_SETFONT, reinterpret_cast<WPARAM>(gui), FALSE);
    ::SendMessage(s->close, WM_SETFONT, reinterpret_cast<WPARAM>(gui), FALSE);
    // Before ShowPage, so that the page is laid out for the pane's real width and not for the 10
    // pixels it was created with.
    Arrange(*s);
    s->page = std::move(page);
    ShowPage(*s);
    t_helpWindow = frame;
    ::ShowWindow(frame, SW_SHOWNORMAL);
    ::SetForegroundWindow(frame);
    ::UpdateWindow(frame);
    return frame;
}
