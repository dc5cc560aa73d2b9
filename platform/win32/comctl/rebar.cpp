// platform/win32/comctl/rebar.cpp
//
// The rebar: bands laid out in rows, their grippers, images, texts and borders painted flat,
// and their children placed inside them.
#include "platform/win32/comctl/rebar.h"

#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glimmora::comctl {
namespace {

// Keeps an ordered list of bands and turns it into rows of rectangles that both painting and the
// child windows use. Messages change the band records and then run the layout, which recomputes
// rows, places the children, sizes the bar along its parent and reports a changed height. Painting
// reads the stored rectangles, so geometry changes must go through the layout before they show.
// Band widths are never cached: they are derived afresh from style, image, text and font, and the
// number of visible bands can alter them too. The layout can re-enter itself through the bar's own
// resize, which a flag suppresses.
constexpr int kGripper = 8; // the gripper's share of a band's header
constexpr int kRebarGap = 4; // space around a band's text and child
constexpr int kMinRow = 18;

// info and text hold what callers set, while rect and row are results of the last Layout. A hidden
// band gets an empty rect, so its reported row height is 0.
struct Band {
    REBARBANDINFO info {}; // lpText not used: text holds it
    std::string text;
    RECT rect {}; // laid out, client coordinates
    int row = 0;
    bool fills = false; // takes the rest of its row in place of the row's last band
};

class ReBar final : public Control {
public:
    using Control::Control;

    // Header widths and row heights are both measured with the font, so a new font can move bands
    // to other rows.
    void OnFontChanged(WPARAM, LPARAM) override { Layout(); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case RB_INSERTBAND:
            return Insert(static_cast<int>(wParam), reinterpret_cast<LPCREBARBANDINFO>(lParam));
        case RB_DELETEBAND:
            if (wParam >= m_bands.size())
                return FALSE;
            m_bands.erase(m_bands.begin() + static_cast<long>(wParam));
            Layout();
            return TRUE;
        case RB_SETBANDINFO:
            if (wParam >= m_bands.size() || !Valid(reinterpret_cast<LPCREBARBANDINFO>(lParam)))
                return FALSE;
            // Only the fields named in the caller's fMask change; the rest of the band keeps its
            // earlier values.
            Apply(m_bands[wParam], *reinterpret_cast<LPCREBARBANDINFO>(lParam));
            Layout();
            return TRUE;
        case RB_GETBANDINFO:
            return GetInfo(wParam, reinterpret_cast<LPREBARBANDINFO>(lParam));
        case RB_SETBARINFO:
            return SetBarInfo(reinterpret_cast<const REBARINFO*>(lParam));
        case RB_GETBARINFO: {
            auto* out = reinterpret_cast<LPREBARINFO>(lParam);
            if (!out || out->cbSize != sizeof(REBARINFO))
                return FALSE;
            // Without RBIM_IMAGELIST in the mask the caller gets a null list, not an untouched
            // field.
            out->himl = (out->fMask & RBIM_IMAGELIST) ? m_images : nullptr;
            return TRUE;
        }
        case RB_MINIMIZEBAND:
            if (wParam >= m_bands.size())
                return FALSE;
            // A requested width of 0 makes Want fall back to the band's smallest width. The last
            // band of a row can still come out wider, because it takes the spare space unless
            // another band fills the row.
            m_bands[wParam].info.cx = 0;
            m_bands[wParam].fills = false;
            Layout();
            return TRUE;
        case RB_MAXIMIZEBAND:
            if (wParam >= m_bands.size())
                return FALSE;
            Maximize(wParam, lParam != 0);
            return TRUE;
        case RB_GETBANDCOUNT:
            return static_cast<LRESULT>(m_bands.size());
        case RB_GETROWCOUNT:
            return m_rows;
        case RB_GETROWHEIGHT:
            if (wParam >= m_bands.size())
                return 0;
            // wParam is a band index, not a row index. Every band in a row is given the full row
            // height, so the band's own rect answers for the row.
            return m_bands[wParam].rect.bottom - m_bands[wParam].rect.top;
        case RB_GETRECT:
            if (wParam >= m_bands.size() || !lParam)
                return FALSE;
            *reinterpret_cast<RECT*>(lParam) = m_bands[wParam].rect;
            return TRUE;
        case RB_IDTOINDEX:
            // With duplicate ids the lowest index wins.
            for (size_t i = 0; i < m_bands.size(); ++i)
                if (m_bands[i].info.wID == wParam)
                    return static_cast<LRESULT>(i);
            return -1;
        case RB_GETBARHEIGHT:
            return m_height;
        case RB_SHOWBAND:
            if (wParam >= m_bands.size())
                return FALSE;
            if (lParam)
                m_bands[wParam].info.fStyle &= ~RBBS_HIDDEN;
            else
                m_bands[wParam].info.fStyle |= RBBS_HIDDEN;
            // Hiding or showing one band can also change the others: the visible count decides
            // whether grippers appear, and so how wide the headers are.
            Layout();
            return TRUE;
        case RB_SETBKCOLOR: {
            COLORREF old = m_back;
            m_back = static_cast<COLORREF>(lParam);
            // Colour affects no measurement, so a repaint is enough and no Layout is run. Setting
            // CLR_DEFAULT brings back the system button face.
            InvalidateRect(m_hwnd, nullptr, TRUE);
            return static_cast<LRESULT>(old);
        }
        case RB_GETBKCOLOR:
            return static_cast<LRESULT>(m_back);
        case WM_SIZE:
            // Layout moves this window itself, and MoveWindow delivers WM_SIZE before it returns;
            // without the flag that would start a second Layout inside the first.
            if (!m_placing)
                Layout();
            return 0;
        case WM_NOTIFY:
        case WM_COMMAND:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            // A band's child talks to the rebar's parent, where the handlers are: its
            // notices, a slider's moves, the drawing of an owner-drawn child and its colours.
            return SendMessage(GetParent(m_hwnd), msg, wParam, lParam);
        default:
            return DefaultMessage(msg, wParam, lParam);
        }
    }

private:
    // Accepts a record that ends just before cyChild, or any longer one up to the full structure.
    // GetInfo relies on the upper bound when it copies cbSize bytes out of a full-sized record.
    static bool Valid(LPCREBARBANDINFO info)
    {
        return info && info->cbSize >= offsetof(REBARBANDINFO, cyChild)
            && info->cbSize <= sizeof(REBARBANDINFO);
    }

    LRESULT Insert(int index, LPCREBARBANDINFO info)
    {
        if (!Valid(info))
            return FALSE;
        Band band;
        band.info.cbSize = sizeof(REBARBANDINFO);
        // Zero is a real index, the first image of the list, so the zeroed record would otherwise
        // show that image.
        band.info.iImage = -1; // no image until one is given
        Apply(band, *info);
        // A negative index, or one past the end, appends: with 3 bands, index 5 inserts at 3.
        size_t at = (index < 0 || static_cast<size_t>(index) > m_bands.size())
            ? m_bands.size()
            : static_cast<size_t>(index);
        m_bands.insert(m_bands.begin() + static_cast<long>(at), std::move(band));
        Layout();
        return TRUE;
    }

    // Merges the masked fields of a caller's record into a band. It does not lay out, so callers
    // must run Layout afterwards.
    void Apply(Band& band, const REBARBANDINFO& in)
    {
        REBARBANDINFO& b = band.info;
        const UINT mask = in.fMask;
        if (mask & RBBIM_STYLE)
            b.fStyle = in.fStyle;
        if (mask & RBBIM_COLORS) {
            b.clrFore = in.clrFore;
            b.clrBack = in.clrBack;
        }
        // The text is copied into the band, so the caller's buffer need not outlive the call; a
        // null lpText clears it.
        if (mask & RBBIM_TEXT)
            band.text = in.lpText ? in.lpText : "";
        if (mask & RBBIM_IMAGE)
            b.iImage = in.iImage;
        if (mask & RBBIM_CHILD) {
            // A replaced child is hidden but neither destroyed nor given back to its old parent.
            // Setting the same child again skips this, so it does not flicker out.
            if (b.hwndChild && b.hwndChild != in.hwndChild && IsWindow(b.hwndChild))
                ShowWindow(b.hwndChild, SW_HIDE);
            b.hwndChild = in.hwndChild;
            // Layout positions children in the bar's client coordinates, which holds only when the
            // bar is their parent.
            if (b.hwndChild && IsWindow(b.hwndChild) && GetParent(b.hwndChild) != m_hwnd)
                SetParent(b.hwndChild, m_hwnd);
        }
        if (mask & RBBIM_CHILDSIZE) {
            b.cxMinChild = in.cxMinChild;
            b.cyMinChild = in.cyMinChild;
        }
        if (mask & RBBIM_SIZE)
            b.cx = in.cx;
        if (mask & RBBIM_ID)
            b.wID = in.wID;
        if (mask & RBBIM_IDEALSIZE)
            b.cxIdeal = in.cxIdeal;
        if (mask & RBBIM_LPARAM)
            b.lParam = in.lParam;
        if (mask & RBBIM_HEADERSIZE)
            b.cxHeader = in.cxHeader;
    }

    // Fills the caller's record whole, whatever its mask says; only the text depends on
    // RBBIM_TEXT.
    LRESULT GetInfo(WPARAM index, LPREBARBANDINFO out)
    {
        if (index >= m_bands.size() || !Valid(out))
            return FALSE;
        const Band& band = m_bands[index];
        const UINT mask = out->fMask;
        // The caller's buffer pointer and its size are saved and put into the copy, since the
        // memcpy would otherwise overwrite them with the band's own unused values.
        LPSTR text = out->lpText;
        UINT cch = out->cch;
        REBARBANDINFO copy = band.info;
        copy.cbSize = out->cbSize;
        copy.fMask = mask;
        copy.lpText = text;
        copy.cch = cch;
        // Reports the header width in effect, computed when the caller never set one.
        copy.cxHeader = static_cast<UINT>(Header(band));
        // Copying only cbSize bytes keeps a shorter record from being overrun.
        std::memcpy(out, &copy, out->cbSize);
        if ((mask & RBBIM_TEXT) && text && cch > 0)
            CopyText(band.text, text, static_cast<int>(cch));
        return TRUE;
    }

    // Takes the bar's image list; a handle that is not a live list changes nothing.
    LRESULT SetBarInfo(const REBARINFO* in)
    {
        // Any mask bit other than RBIM_IMAGELIST refuses the whole call. A null list is accepted
        // and removes the images.
        if (!in || in->cbSize != sizeof(REBARINFO) || (in->fMask & ~RBIM_IMAGELIST))
            return FALSE;
        if (!(in->fMask & RBIM_IMAGELIST))
            return TRUE;
        int cx = 0, cy = 0;
        if (in->himl && !ImageList_GetIconSize(in->himl, &cx, &cy))
            return FALSE;
        m_images = in->himl;
        Layout();
        return TRUE;
    }

    // With fIdeal the band asks for its ideal width (none given: its smallest); else it takes
    // the rest of its row, and the row's other bands give up what they had beyond their
    // smallest widths.
    void Maximize(size_t index, bool ideal)
    {
        Band& band = m_bands[index];
        if (ideal) {
            // cx counts the whole band, not just the child, so header and gap are added to the
            // ideal child width: a header of 40 and an ideal of 100 ask for 40 + 100 + 4 = 144.
            band.info.cx = band.info.cxIdeal
                ? static_cast<UINT>(Header(band)) + band.info.cxIdeal + kRebarGap
                : 0;
        } else {
            for (Band& other : m_bands) {
                // Rows are those of the last Layout. Clearing fills on the neighbours leaves this
                // band as the one that takes the spare width.
                if (other.row != band.row || &other == &band)
                    continue;
                other.info.cx = 0;
                other.fills = false;
            }
            band.fills = true;
        }
        Layout();
    }

    // The band's image size, or 0 x 0 when it shows none.
    SIZE ImageSize(const Band& band) const
    {
        SIZE size {};
        // An index outside the list counts as no image, so Header reserves no room for it and
        // painting skips it.
        if (!m_images || band.info.iImage < 0
            || band.info.iImage >= ImageList_GetImageCount(m_images))
            return size;
        int cx = 0, cy = 0;
        if (ImageList_GetIconSize(m_images, &cx, &cy))
            size = SIZE { cx, cy };
        return size;
    }

    // The band's smallest width: its header, its child's smallest width and the gap after it.
    int MinWidth(const Band& band) const
    {
        return Header(band) + static_cast<int>(band.info.cxMinChild) + kRebarGap;
    }

    // The width asked for when rows are formed: the requested cx, but never less than the
    // smallest. With cx 50 and a smallest width of 62 the band wants 62.
    int Want(const Band& band) const
    {
        return std::max(static_cast<int>(band.info.cx), MinWidth(band));
    }

    // RBBS_NOGRIPPER beats RBBS_GRIPPERALWAYS. With neither, a gripper appears only when at least
    // two bands are visible.
    bool Gripper(const Band& band) const
    {
        if (band.info.fStyle & RBBS_NOGRIPPER)
            return false;
        return (band.info.fStyle & RBBS_GRIPPERALWAYS) || VisibleCount() > 1;
    }

    int VisibleCount() const
    {
        return static_cast<int>(std::count_if(m_bands.begin(), m_bands.end(),
            [](const Band& b) { return !(b.info.fStyle & RBBS_HIDDEN); }));
    }

    // Distance from the band's left edge to its child. A width set by the caller wins outright;
    // otherwise the parts are summed, for example gripper 8, image 16 + 4 and text 30 + 4 give 62.
    // PaintInto advances by the same steps, so the two must change together.
    int Header(const Band& band) const
    {
        if (band.info.cxHeader)
            return static_cast<int>(band.info.cxHeader);
        int header = Gripper(band) ? kGripper : 2;
        if (const SIZE image = ImageSize(band); image.cx > 0)
            header += image.cx + kRebarGap;
        if (!band.text.empty()) {
            HDC dc = GetDC(m_hwnd);
            // The text must be measured in the font it is painted with, and the old font goes back
            // before the DC is released.
            HGDIOBJ old = SelectObject(dc, font());
            header += TextWidth(dc, band.text.c_str()) + kRebarGap;
            SelectObject(dc, old);
            ReleaseDC(m_hwnd, dc);
        }
        return header;
    }

    // Places the rebar along its parent (unless told not to), the bands in rows and their
    // children in the bands; tells the parent when the height changed.
    void Layout()
    {
        const DWORD s = style();
        RECT client {};
        GetClientRect(m_hwnd, &client);
        int width = client.right;
        HWND parent = GetParent(m_hwnd);
        // When aligned, the width comes from the parent's client area, not from the bar's current
        // size, so the bar follows a parent that has been resized.
        const bool align = !(s & (CCS_NORESIZE | CCS_NOPARENTALIGN)) && parent;
        if (align) {
            RECT pr {};
            GetClientRect(parent, &pr);
            width = pr.right;
        }
        const int textHeight = fontHeight();
        // Rows: a band with RBBS_BREAK (or no room left) starts the next one.
        std::vector<std::vector<size_t>> rows;
        int used = 0;
        for (size_t i = 0; i < m_bands.size(); ++i) {
            Band& band = m_bands[i];
            if (band.info.fStyle & RBBS_HIDDEN) {
                band.rect = RECT {};
                if (band.info.hwndChild && IsWindow(band.info.hwndChild))
                    ShowWindow(band.info.hwndChild, SW_HIDE);
                continue;
            }
            const int want = Want(band);
            // The used > 0 test lets a band wider than the bar stay in the row just started. With
            // width 300 and wants of 120, 100 and 90, the first two make 220 and the third would
            // reach 310, so it opens a second row.
            if (rows.empty() || (band.info.fStyle & RBBS_BREAK)
                || (used > 0 && used + want > width)) {
                rows.emplace_back();
                used = 0;
            }
            rows.back().push_back(i);
            used += want;
        }
        int y = 0;
        const bool borders = (s & RBS_BANDBORDERS) != 0;
        for (const auto& row : rows) {
            int height = kMinRow;
            for (size_t i : row) {
                const Band& band = m_bands[i];
                int edge = (band.info.fStyle & RBBS_CHILDEDGE) ? 4 : 2;
                // The tallest need in the row wins, for all its bands. A child of 22 needs 24, or
                // 26 with RBBS_CHILDEDGE; the text height counts even for a band without text.
                height = std::max(height, static_cast<int>(band.info.cyMinChild) + edge);
                height = std::max(height, textHeight + 6);
                height = std::max(height, static_cast<int>(ImageSize(band).cy) + 4);
            }
            // What the bands leave of the row goes to the band that fills it: a maximised
            // one, else the last.
            int spare = width;
            size_t filler = row.size() - 1;
            for (size_t k = 0; k < row.size(); ++k) {
                spare -= Want(m_bands[row[k]]);
                // If several bands in a row are marked, the last one marked gets the space.
                if (m_bands[row[k]].fills)
                    filler = k;
            }
            int x = 0;
            for (size_t k = 0; k < row.size(); ++k) {
                Band& band = m_bands[row[k]];
                // In the row of 120 and 100 above, 80 is spare and the last band becomes 180 wide.
                // Spare is negative when a lone band exceeds the bar; clamping it keeps that band
                // at its wanted width, running past the right edge.
                const int want = Want(band) + (k == filler ? std::max(spare, 0) : 0);
                const int right = x + want;
                band.rect = RECT { x, y, right, y + height };
                // The row's index is its offset in the vector, which no longer grows in this loop.
                band.row = static_cast<int>(&row - rows.data());
                if (HWND child = band.info.hwndChild; child && IsWindow(child)) {
                    int left = x + Header(band);
                    // A child with no smallest height gets the row height less 4. Either way it is
                    // centred: 22 in a row of 24 starts 1 below the top.
                    int cy = band.info.cyMinChild ? static_cast<int>(band.info.cyMinChild)
                                                  : height - 4;
                    cy = std::min(cy, height);
                    int top = y + (height - cy) / 2;
                    MoveWindow(
                        child, left, top, std::max(0, right - left - kRebarGap / 2), cy, TRUE);
                    // SW_SHOWNA brings back a child hidden with its band without activating it.
                    ShowWindow(child, SW_SHOWNA);
                }
                x = right;
            }
            y += height + (borders ? 2 : 0);
        }
        // Each row added 2 for the line beneath it, but the last row has none: two rows of 24 give
        // 52, less 2, so 50.
        if (borders && y > 0)
            y -= 2;
        m_rows = static_cast<int>(rows.size());
        const int oldHeight = m_height;
        m_height = y;
        if (align) {
            RECT pr {};
            GetClientRect(parent, &pr);
            // CCS_BOTTOM shares its bits with CCS_TOP and CCS_NOMOVEY, so all of them must match,
            // not just one.
            bool bottom = (s & CCS_BOTTOM) == CCS_BOTTOM;
            m_placing = true;
            MoveWindow(m_hwnd, 0, bottom ? pr.bottom - m_height : 0, width, m_height, TRUE);
            m_placing = false;
        }
        InvalidateRect(m_hwnd, nullptr, TRUE);
        // Sent last, when the new height and position are in place, so a parent that asks for the
        // bar height in reply gets the new value. An unchanged height sends nothing, which also
        // ends the exchange if the parent responds by resizing the bar.
        if (oldHeight != m_height) {
            NMHDR hdr {};
            Notify(hdr, RBN_HEIGHTCHANGE);
        }
    }

    void PaintInto(HDC dc) override
    {
        RECT client {};
        GetClientRect(m_hwnd, &client);
        if (m_back == CLR_DEFAULT)
            FillSys(dc, client, COLOR_BTNFACE);
        else
            FillSolid(dc, client, m_back);
        HGDIOBJ oldFont = SelectObject(dc, font());
        const bool borders = (style() & RBS_BANDBORDERS) != 0;
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
        for (const Band& band : m_bands) {
            if (band.info.fStyle & RBBS_HIDDEN)
                continue;
            const RECT& r = band.rect;
            int x = r.left;
            // From here x moves past each part of the header in the order Header adds them up,
            // using the gripper test again to choose between 8 and 2.
            if (Gripper(band)) {
                VLine(dc, x + 3, r.top + 3, r.bottom - 3, light);
                VLine(dc, x + 4, r.top + 3, r.bottom - 3, shadow);
                x += kGripper;
            } else {
                x += 2;
            }
            if (const SIZE image = ImageSize(band); image.cx > 0) {
                const int top = r.top + (r.bottom - r.top - image.cy) / 2;
                ImageList_Draw(m_images, band.info.iImage, dc, x, top, ILD_TRANSPARENT);
                x += image.cx + kRebarGap;
            }
            if (!band.text.empty()) {
                RECT cell { x, r.top, x + TextWidth(dc, band.text.c_str()) + kRebarGap, r.bottom };
                DrawCellText(dc, cell, band.text.c_str(), Align::Left, GetSysColor(COLOR_BTNTEXT));
            }
            if (borders) {
                if (r.left > 0) {
                    // The separator lies in the last two pixels of the band to the left, which
                    // Layout keeps clear by ending that band's child 2 short of its right edge.
                    VLine(dc, r.left - 2, r.top + 1, r.bottom - 1, shadow);
                    VLine(dc, r.left - 1, r.top + 1, r.bottom - 1, light);
                }
                // The line falls in the 2 pixels Layout leaves between rows. A last row that ends
                // at the client's bottom edge has no such gap and gets no line.
                if (r.bottom < client.bottom) {
                    HLine(dc, r.left, r.right, r.bottom, shadow);
                    HLine(dc, r.left, r.right, r.bottom + 1, light);
                }
            }
        }
        SelectObject(dc, oldFont);
    }

    std::vector<Band> m_bands;
    int m_rows = 0;
    // Height from the last Layout, kept so that the next one can tell whether to notify the
    // parent.
    int m_height = 0;
    COLORREF m_back = CLR_DEFAULT;
    HIMAGELIST m_images = nullptr; // the bar's image list, not ours to destroy
    bool m_placing = false;
};

} // namespace

bool RegisterReBarClass()
{
    return RegisterControlClass(REBARCLASSNAME, ControlProc<ReBar>, COLOR_BTNFACE);
}

} // namespace glimmora::comctl
