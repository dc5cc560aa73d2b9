// platform/win32/comctl/toolbar.cpp
//
// The toolbar. Buttons are laid out left to right in rows (wrapping when TBSTYLE_WRAPABLE or
// TBSTATE_WRAP says so); every layout also moves the tooltip tools, one per button, which the
// toolbar answers by passing TTN_GETDISPINFO on to its parent with the command id as idFrom.
// A press captures the mouse and clicks only when released on the same button; drop-down
// parts ask the parent at once instead.
#include "platform/win32/comctl/toolbar.h"

#include "platform/win32/comctl/internal/control.h"
#include "platform/win32/comctl/tooltip.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glimmora::comctl {
namespace {

// Keeps the buttons in a vector that the message handler changes, followed by a relayout or a
// repaint. Layout alone computes the button rectangles; painting, hit testing and the tooltip
// tools read the stored ones, so a change that affects size, place or visibility has to go through
// it. Layout only works out the height the bar needs, and Place moves the window to it. Mouse
// input goes from HitTest to a button index and on to SetHot, Click or DropDown, which call the
// parent synchronously. The hot and pressed buttons are held as indices, so inserting and deleting
// must correct them.
constexpr int kIndent = 2; // before the first button and above the first row
constexpr int kToolbarDivider = 2; // the etched line along the top unless CCS_NODIVIDER
constexpr int kSeparator = 8; // a separator's default width
constexpr int kArrow = 14; // the split drop-down part
constexpr int kWholeArrow = 10; // the arrow room of a BTNS_WHOLEDROPDOWN button
// With the default 16 x 15 image this gives 16 + 7 = 23 by 15 + 7 = 22. Painting puts half of it,
// 3 pixels after integer division, before the image.
constexpr int kPadX = 7; // around an image, as the default 23 x 22 buttons over 16 x 15
constexpr int kPadY = 7;

// One button as the caller described it, plus what the bar derives from it. The text is a copy, so
// the caller's string need not outlive the insertion.
struct Button {
    TBBUTTON data {};
    std::string text; // shown text, from iString
    RECT rect {}; // laid out, client coordinates; empty when hidden
};

class Toolbar final : public Control {
public:
    using Control::Control;

    // Text widths and the line height go into the button sizes, so a new font needs a full layout
    // and not just a repaint.
    void OnFontChanged(WPARAM, LPARAM) override { Layout(); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            // Notifications start out going to the real parent; TB_SETPARENT can redirect them
            // later without touching the window hierarchy.
            m_parent = GetParent(m_hwnd);
            if (style() & TBSTYLE_TOOLTIPS)
                m_tips = m_ownTips = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr,
                    WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, m_hwnd, nullptr, nullptr, nullptr);
            // Comes after the tooltip is made, because Place runs Layout, which hands the tools to
            // m_tips.
            Place();
            return 0;
        case WM_DESTROY:
            // Only the tooltip made here: one given with TB_SETTOOLTIPS is its owner's.
            if (m_ownTips && IsWindow(m_ownTips))
                DestroyWindow(m_ownTips);
            m_tips = m_ownTips = nullptr;
            return 0;
        case TB_BUTTONSTRUCTSIZE:
            // Insert compares this with its own record size and refuses to add buttons until the
            // two match.
            m_structSize = static_cast<UINT>(wParam);
            return 0;
        case TB_ADDBUTTONS:
            return Insert(static_cast<int>(m_buttons.size()), static_cast<int>(wParam),
                reinterpret_cast<const TBBUTTON*>(lParam));
        case TB_INSERTBUTTON:
            // The index is clamped to 0..size, so with 4 buttons an index of 9 inserts at 4, which
            // appends.
            return Insert(
                std::clamp(static_cast<int>(wParam), 0, static_cast<int>(m_buttons.size())), 1,
                reinterpret_cast<const TBBUTTON*>(lParam));
        case TB_DELETEBUTTON: {
            int index = static_cast<int>(wParam);
            if (index < 0 || index >= Count())
                return FALSE;
            m_buttons.erase(m_buttons.begin() + index);
            // The indices behind the erased button move down by one: with button 5 hot, deleting 2
            // leaves 4 hot, and deleting 5 itself leaves none hot.
            if (m_hot == index)
                m_hot = -1;
            else if (m_hot > index)
                --m_hot;
            m_pressed = -1;
            Layout();
            return TRUE;
        }
        case TB_BUTTONCOUNT:
            return Count();
        case TB_GETBUTTON: {
            int index = static_cast<int>(wParam);
            auto* out = reinterpret_cast<TBBUTTON*>(lParam);
            if (index < 0 || index >= Count() || !out)
                return FALSE;
            *out = m_buttons[index].data;
            return TRUE;
        }
        case TB_COMMANDTOINDEX:
            return IndexOf(static_cast<int>(wParam));
        case TB_ADDSTRING:
            return AddStrings(reinterpret_cast<HINSTANCE>(wParam), lParam);
        case TB_GETBUTTONTEXT: {
            int index = IndexOf(static_cast<int>(wParam));
            if (index < 0)
                return -1;
            const std::string& text = m_buttons[index].text;
            // A null buffer asks for the length alone. Otherwise the buffer must hold the returned
            // length plus one byte, since the terminator is copied too and no size is passed in.
            if (auto* out = reinterpret_cast<LPSTR>(lParam))
                memcpy(out, text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        case TB_ENABLEBUTTON:
            return SetState(wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
        case TB_CHECKBUTTON:
            // Checking does not go through SetState because a group button also has to clear its
            // neighbours.
            return Check(IndexOf(static_cast<int>(wParam)), LOWORD(lParam) != 0);
        case TB_PRESSBUTTON:
            return SetState(wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
        case TB_HIDEBUTTON:
            return SetState(wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
        case TB_INDETERMINATE:
            return SetState(wParam, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
        case TB_MARKBUTTON:
            return SetState(wParam, TBSTATE_MARKED, LOWORD(lParam) != 0);
        case TB_ISBUTTONENABLED:
            return HasState(wParam, TBSTATE_ENABLED);
        case TB_ISBUTTONCHECKED:
            return HasState(wParam, TBSTATE_CHECKED);
        case TB_ISBUTTONPRESSED:
            return HasState(wParam, TBSTATE_PRESSED);
        case TB_ISBUTTONHIDDEN:
            return HasState(wParam, TBSTATE_HIDDEN);
        case TB_ISBUTTONINDETERMINATE:
            return HasState(wParam, TBSTATE_INDETERMINATE);
        case TB_ISBUTTONHIGHLIGHTED:
            return HasState(wParam, TBSTATE_MARKED);
        case TB_GETSTATE: {
            int index = IndexOf(static_cast<int>(wParam));
            // Unknown ids answer -1, which no state byte can equal, while 0 is a valid state with
            // no bits set.
            return index < 0 ? -1 : m_buttons[index].data.fsState;
        }
        case TB_SETSTATE: {
            int index = IndexOf(static_cast<int>(wParam));
            if (index < 0)
                return FALSE;
            BYTE old = m_buttons[index].data.fsState;
            m_buttons[index].data.fsState = static_cast<BYTE>(LOWORD(lParam));
            // The XOR leaves the bits that changed. Only hiding and wrapping move other buttons;
            // for example, going from enabled to disabled repaints just this one rectangle.
            if ((old ^ m_buttons[index].data.fsState) & (TBSTATE_HIDDEN | TBSTATE_WRAP))
                Layout();
            else
                InvalidateRect(m_hwnd, &m_buttons[index].rect, TRUE);
            return TRUE;
        }
        case TB_GETBUTTONINFO:
        case TB_SETBUTTONINFO: {
            auto* info = reinterpret_cast<TBBUTTONINFO*>(lParam);
            // The two messages fail differently: reading returns the button's index on success,
            // where 0 is valid, so it needs -1, while writing returns TRUE or FALSE.
            if (!info || info->cbSize != sizeof(TBBUTTONINFO))
                return msg == TB_GETBUTTONINFO ? -1 : FALSE;
            // wParam is a command id unless TBIF_BYINDEX says it is a position. The range check
            // below is needed for the second case, as IndexOf returns nothing outside -1..Count()
            // - 1.
            int index = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam)
                                                      : IndexOf(static_cast<int>(wParam));
            if (index < 0 || index >= Count())
                return msg == TB_GETBUTTONINFO ? -1 : FALSE;
            return msg == TB_GETBUTTONINFO ? GetInfo(index, *info) : SetInfo(index, *info);
        }
        case TB_SETCMDID: {
            // Here wParam is a position, not a command id. The tooltip tools carry the command id
            // as their own id, so they must be rebuilt once it changes.
            int index = static_cast<int>(wParam);
            if (index < 0 || index >= Count())
                return FALSE;
            m_buttons[index].data.idCommand = static_cast<int>(lParam);
            UpdateTools();
            return TRUE;
        }
        case TB_GETITEMRECT:
        case TB_GETRECT: {
            // TB_GETRECT takes a command id and TB_GETITEMRECT a position. A hidden button fails
            // in both, as its stored rectangle is empty.
            int index
                = msg == TB_GETRECT ? IndexOf(static_cast<int>(wParam)) : static_cast<int>(wParam);
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (index < 0 || index >= Count() || !out
                || (m_buttons[index].data.fsState & TBSTATE_HIDDEN))
                return FALSE;
            *out = m_buttons[index].rect;
            return TRUE;
        }
        case TB_HITTEST:
            if (auto* pt = reinterpret_cast<const POINT*>(lParam))
                return HitTest(*pt);
            return -1;
        case TB_SETBUTTONSIZE:
            // The size acts as a minimum in ButtonSize, not as a fixed size: with 16 x 15 images
            // and no text, asking for 10 x 10 still gives 23 x 22, while 40 x 30 gives 40 x 30.
            m_buttonSize = SIZE { std::max(1, static_cast<int>(LOWORD(lParam))),
                std::max(1, static_cast<int>(HIWORD(lParam))) };
            m_buttonSizeSet = true;
            Layout();
            return TRUE;
        case TB_GETBUTTONSIZE: {
            SIZE s = ButtonSize();
            return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
        }
        case TB_SETBITMAPSIZE:
            // Takes effect only while no image list is set, because ImageSize prefers the size of
            // the list's icons.
            m_bitmap = SIZE { static_cast<int>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam)) };
            Layout();
            return TRUE;
        case TB_SETIMAGELIST:
            // Only the normal list determines the image size, so only this swap needs a new
            // layout; the hot and disabled lists just repaint.
            return Swap(&m_images, lParam, true);
        case TB_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_images);
        case TB_SETHOTIMAGELIST:
            return Swap(&m_hotImages, lParam, false);
        case TB_GETHOTIMAGELIST:
            return reinterpret_cast<LRESULT>(m_hotImages);
        case TB_SETDISABLEDIMAGELIST:
            return Swap(&m_disabledImages, lParam, false);
        case TB_GETDISABLEDIMAGELIST:
            return reinterpret_cast<LRESULT>(m_disabledImages);
        case TB_AUTOSIZE:
            // Adding or removing buttons lays them out but leaves the window's height alone. This
            // message is how a caller makes the window fit its rows afterwards.
            Place();
            return 0;
        case TB_GETROWS:
            return m_rows;
        case TB_SETINDENT:
            m_indent = std::max(0, static_cast<int>(wParam));
            Layout();
            return TRUE;
        case TB_GETMAXSIZE: {
            auto* out = reinterpret_cast<SIZE*>(lParam);
            if (!out)
                return FALSE;
            *out = SIZE { 0, 0 };
            // Measures from the client origin to the furthest right and bottom edges, so the
            // indent and divider count. One default button at (2, 4) ends at (25, 26), and the
            // answer is 25 x 26.
            for (const auto& b : m_buttons)
                if (!(b.data.fsState & TBSTATE_HIDDEN)) {
                    out->cx = std::max(out->cx, static_cast<LONG>(b.rect.right));
                    out->cy = std::max(out->cy, static_cast<LONG>(b.rect.bottom));
                }
            return TRUE;
        }
        case TB_SETSTYLE:
            // Stored before Layout runs, since wrapping, list mode, the divider and the column
            // layout are all read from the style.
            SetWindowLongPtr(m_hwnd, GWL_STYLE, static_cast<LONG_PTR>(lParam));
            Layout();
            return 0;
        case TB_GETSTYLE:
            return static_cast<LRESULT>(style());
        case TB_SETEXTENDEDSTYLE: {
            DWORD old = m_exStyle;
            // wParam is a mask of the bits to change, and zero replaces the whole value. With 0x9
            // stored, mask 0x1 and value 0 leave 0x8; value bits outside the mask are ignored.
            m_exStyle = wParam ? (m_exStyle & ~static_cast<DWORD>(wParam))
                    | (static_cast<DWORD>(lParam) & static_cast<DWORD>(wParam))
                               : static_cast<DWORD>(lParam);
            Layout();
            return old;
        }
        case TB_GETEXTENDEDSTYLE:
            return m_exStyle;
        case TB_GETTOOLTIPS:
            return reinterpret_cast<LRESULT>(m_tips);
        case TB_SETTOOLTIPS:
            // The earlier tooltip stays in m_ownTips if the bar made it, so it is still destroyed
            // with the bar after being replaced here.
            m_tips = reinterpret_cast<HWND>(wParam);
            UpdateTools();
            return 0;
        case TB_SETPARENT: {
            HWND old = m_parent;
            // Only the receiver of notifications and commands changes. Place still aligns the bar
            // to the window's real parent.
            m_parent = reinterpret_cast<HWND>(wParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case TB_GETHOTITEM:
            return m_hot;
        case TB_SETHOTITEM: {
            int old = m_hot;
            // An index past the end clears the hot button. The parent may refuse the change inside
            // SetHot, so the returned value is the earlier index, not a sign of success.
            SetHot(static_cast<int>(wParam) < Count() ? static_cast<int>(wParam) : -1, 0);
            return old;
        }
        case WM_NOTIFY: {
            // The tooltip asks the tool's window, this bar; the parent knows the texts.
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            // Only the tooltip in use is forwarded, with both parameters unchanged, so the parent
            // fills in the tooltip's own structure and its answer goes straight back.
            if (hdr && m_tips && hdr->hwndFrom == m_tips && m_parent)
                return SendMessage(m_parent, WM_NOTIFY, wParam, lParam);
            return 0;
        }
        case WM_SIZE:
            // Place resizes the window, and that sends WM_SIZE again before MoveWindow returns.
            // The flag stops the bar from placing itself recursively.
            if (!m_placing)
                Place();
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            // The tooltip sees the event first, because OnMouse may run the parent's code before
            // it returns. The right button goes no further than this: OnMouse ignores it.
            RelayToTips(msg, wParam, lParam);
            // The halves are signed. While the mouse is captured the cursor can be left of or
            // above the bar, where 0xFFFB has to be read as -5 and not as 65531.
            OnMouse(msg,
                POINT { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) });
            return 0;
        case WM_LBUTTONDBLCLK:
            // The second press of a quick pair arrives as a double click. Treating it as an
            // ordinary press makes two fast clicks count as two.
            OnMouse(WM_LBUTTONDOWN,
                POINT { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) });
            return 0;
        case WM_MOUSELEAVE:
            SetHot(-1, HICF_LEAVING);
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the capture, so the release will not arrive here and the button
            // is let up without a click. On a normal release m_pressed is already -1 by now.
            if (m_pressed >= 0 && reinterpret_cast<HWND>(lParam) != m_hwnd) {
                Unpress();
            }
            return 0;
        default:
            return DefaultMessage(msg, wParam, lParam);
        }
    }

private:
    int Count() const { return static_cast<int>(m_buttons.size()); }

    // Linear search for a command id; the first match wins when ids repeat. Callers must test for
    // -1 before indexing.
    int IndexOf(int id) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_buttons[i].data.idCommand == id)
                return i;
        return -1;
    }

    static bool IsSep(const Button& b) { return (b.data.fsStyle & BTNS_SEP) != 0; }

    LRESULT GetInfo(int index, TBBUTTONINFO& info) const
    {
        const Button& b = m_buttons[static_cast<size_t>(index)];
        if (info.dwMask & TBIF_COMMAND)
            info.idCommand = b.data.idCommand;
        if (info.dwMask & TBIF_IMAGE)
            info.iImage = b.data.iBitmap;
        if (info.dwMask & TBIF_STATE)
            info.fsState = b.data.fsState;
        if (info.dwMask & TBIF_STYLE)
            info.fsStyle = b.data.fsStyle;
        if (info.dwMask & TBIF_LPARAM)
            info.lParam = b.data.dwData;
        // Reports the laid-out width, arrow room included, so a hidden button gives 0.
        if (info.dwMask & TBIF_SIZE)
            info.cx = static_cast<WORD>(b.rect.right - b.rect.left);
        if ((info.dwMask & TBIF_TEXT) && info.pszText && info.cchText > 0)
            CopyText(b.text, info.pszText, info.cchText);
        return index;
    }

    LRESULT SetInfo(int index, const TBBUTTONINFO& info)
    {
        Button& b = m_buttons[static_cast<size_t>(index)];
        if (info.dwMask & TBIF_COMMAND)
            b.data.idCommand = info.idCommand;
        if (info.dwMask & TBIF_IMAGE)
            b.data.iBitmap = info.iImage;
        if (info.dwMask & TBIF_STATE)
            b.data.fsState = info.fsState;
        if (info.dwMask & TBIF_STYLE)
            b.data.fsStyle = info.fsStyle;
        if (info.dwMask & TBIF_LPARAM)
            b.data.dwData = info.lParam;
        if (info.dwMask & TBIF_TEXT)
            b.text = info.pszText ? info.pszText : "";
        // Layout below rebuilds the tools as well, with the new id and the final rectangles.
        if (info.dwMask & TBIF_COMMAND)
            UpdateTools();
        Layout();
        return TRUE;
    }

    // Adds count buttons in front of position at, which the caller must already have kept within
    // 0..size. The new entries are built in a separate vector first, then inserted in one step.
    LRESULT Insert(int at, int count, const TBBUTTON* buttons)
    {
        // Records of another size than this layer's are refused: reading them would read
        // past or short of the caller's array.
        if (!buttons || count <= 0 || m_structSize != sizeof(TBBUTTON))
            return FALSE;
        std::vector<Button> added;
        for (int i = 0; i < count; ++i) {
            Button b;
            b.data = buttons[i];
            INT_PTR s = b.data.iString;
            if (s != 0 && s != -1) {
                // iString holds either a small number, meaning a position in the TB_ADDSTRING
                // pool, or a pointer to text. IS_INTRESOURCE tells them apart by whether the value
                // fits in 16 bits. A position beyond the pool leaves the button without text.
                if (IS_INTRESOURCE(reinterpret_cast<LPCSTR>(s))) {
                    if (s >= 0 && s < static_cast<INT_PTR>(m_strings.size()))
                        b.text = m_strings[static_cast<size_t>(s)];
                } else {
                    b.text = reinterpret_cast<LPCSTR>(s);
                }
            }
            added.push_back(std::move(b));
        }
        m_buttons.insert(m_buttons.begin() + at, added.begin(), added.end());
        // A hot button at or behind the insertion point moves back with its neighbours: with 3
        // hot, inserting two buttons at 1 makes it 5.
        if (m_hot >= at)
            m_hot += count;
        m_pressed = -1;
        Layout();
        return TRUE;
    }

    LRESULT AddStrings(HINSTANCE hinst, LPARAM lParam)
    {
        if (hinst || !lParam)
            return -1; // string resources are not loaded by this layer
        // The answer is the pool index of the first new string; the others follow in order. With 3
        // strings stored, adding two returns 3, and they become 3 and 4.
        int first = static_cast<int>(m_strings.size());
        const char* s = reinterpret_cast<const char*>(lParam);
        // The strings lie one after another, each with its own terminator, and an empty one ends
        // the list. Without that second zero byte the loop would read on past the caller's data.
        while (*s) {
            m_strings.emplace_back(s);
            s += strlen(s) + 1;
        }
        return first;
    }

    LRESULT SetState(WPARAM id, BYTE bit, bool on)
    {
        int index = IndexOf(static_cast<int>(id));
        if (index < 0)
            return FALSE;
        // A reference into the vector, so the assignment below changes the button itself; old
        // keeps the earlier value for the comparison.
        BYTE& state = m_buttons[index].data.fsState;
        BYTE old = state;
        state = on ? static_cast<BYTE>(state | bit) : static_cast<BYTE>(state & ~bit);
        // The idle update sets every button's state each time: only a change is drawn.
        if (old == state)
            return TRUE;
        // Hiding or showing shifts the buttons after it, so it needs new rectangles. The other
        // bits set through here leave the geometry as it is.
        if (bit == TBSTATE_HIDDEN)
            Layout();
        else
            InvalidateRect(m_hwnd, nullptr, TRUE);
        return TRUE;
    }

    // Gives TRUE or FALSE instead of the raw bit, and -1 for an unknown id. As -1 is nonzero, a
    // caller that only tests for truth takes a missing button for one with the state set.
    LRESULT HasState(WPARAM id, BYTE bit) const
    {
        int index = IndexOf(static_cast<int>(id));
        if (index < 0)
            return -1;
        return (m_buttons[index].data.fsState & bit) ? TRUE : FALSE;
    }

    // The run of adjacent BTNS_GROUP buttons around index.
    void GroupOf(int index, int* first, int* last) const
    {
        // A separator ends the run even if it has the group style, so two groups can stand side by
        // side with a separator between them. The bounds test comes first because the loops below
        // probe one position beyond each end.
        auto grouped = [&](int i) {
            return i >= 0 && i < Count() && (m_buttons[i].data.fsStyle & BTNS_GROUP)
                && !IsSep(m_buttons[i]);
        };
        *first = *last = index;
        while (grouped(*first - 1))
            --*first;
        while (grouped(*last + 1))
            ++*last;
    }

    LRESULT Check(int index, bool on)
    {
        if (index < 0)
            return FALSE;
        Button& b = m_buttons[index];
        if (((b.data.fsState & TBSTATE_CHECKED) != 0) == on)
            return TRUE; // nothing to draw again
        // Checking one group button clears the whole run first, this one included, and sets its
        // bit afterwards. With a group at 2 to 5 and 3 checked, checking 5 leaves only 5.
        // Unchecking does not touch the neighbours.
        if (on && (b.data.fsStyle & BTNS_GROUP)) {
            int first, last;
            GroupOf(index, &first, &last);
            for (int i = first; i <= last; ++i)
                m_buttons[i].data.fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
        }
        if (on)
            b.data.fsState |= TBSTATE_CHECKED;
        else
            b.data.fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
        InvalidateRect(m_hwnd, nullptr, TRUE);
        return TRUE;
    }

    // Returns the previous list and does not destroy it: the bar does not own image lists, so the
    // caller decides what happens to the old one.
    LRESULT Swap(HIMAGELIST* which, LPARAM lParam, bool relayout)
    {
        HIMAGELIST old = *which;
        *which = reinterpret_cast<HIMAGELIST>(lParam);
        if (relayout)
            Layout();
        else
            InvalidateRect(m_hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }

    // --- Layout --------------------------------------------------------------------------------

    SIZE ImageSize() const
    {
        // The default or TB_SETBITMAPSIZE size is the starting value, and an image list overrides
        // it. Without a list the room for an image is still reserved.
        int cx = m_bitmap.cx, cy = m_bitmap.cy;
        if (m_images)
            ImageList_GetIconSize(m_images, &cx, &cy);
        return SIZE { cx, cy };
    }

    bool ShowsText(const Button& b) const
    {
        if (b.text.empty())
            return false;
        // With TBSTYLE_EX_MIXEDBUTTONS, text is shown only on buttons marked BTNS_SHOWTEXT;
        // without it, every button that has text shows it.
        return !(m_exStyle & TBSTYLE_EX_MIXEDBUTTONS) || (b.data.fsStyle & BTNS_SHOWTEXT);
    }

    bool AnyText() const
    {
        return std::any_of(m_buttons.begin(), m_buttons.end(),
            [&](const Button& b) { return !IsSep(b) && ShowsText(b); });
    }

    // A separate arrow part needs both the button's style and the bar's extended style.
    // BTNS_WHOLEDROPDOWN rules it out, since such a button has no second half to press.
    bool HasSplitArrow(const Button& b) const
    {
        return (b.data.fsStyle & BTNS_DROPDOWN) && (m_exStyle & TBSTYLE_EX_DRAWDDARROWS)
            && !(b.data.fsStyle & BTNS_WHOLEDROPDOWN);
    }

    int ArrowRoom(const Button& b) const
    {
        if (b.data.fsStyle & BTNS_WHOLEDROPDOWN)
            return kWholeArrow;
        return HasSplitArrow(b) ? kArrow : 0;
    }

    // The size every button has at least: set, or the image's with padding (and text).
    SIZE ButtonSize() const
    {
        SIZE image = ImageSize();
        SIZE s { image.cx + kPadX, image.cy + kPadY };
        // One visible label raises the height of all buttons, which keeps the rows even. With a 15
        // pixel image and a 13 pixel line, text below gives 22 + 13 = 35, while text beside the
        // image gives max(22, 20) = 22.
        if (AnyText()) {
            int line = fontHeight();
            if (style() & TBSTYLE_LIST)
                s.cy = std::max(static_cast<int>(s.cy), line + kPadY);
            else
                s.cy += line;
        }
        if (m_buttonSizeSet) {
            s.cx = std::max(s.cx, m_buttonSize.cx);
            s.cy = std::max(s.cy, m_buttonSize.cy);
        }
        return s;
    }

    int TextWidthOf(const Button& b) const
    {
        if (!ShowsText(b))
            return 0;
        // Measured in the bar's own font, which has to be selected first. The old font goes back
        // before the DC is released.
        HDC dc = GetDC(m_hwnd);
        HGDIOBJ old = SelectObject(dc, font());
        int w = TextWidth(dc, b.text.c_str());
        SelectObject(dc, old);
        ReleaseDC(m_hwnd, dc);
        return w;
    }

    int WidthOf(const Button& b, const SIZE& size, int commonWidth) const
    {
        // A separator has no picture, so iBitmap serves as its width in pixels; zero or less means
        // the default 8.
        if (IsSep(b))
            return b.data.iBitmap > 0 ? b.data.iBitmap : kSeparator;
        int w = commonWidth;
        if (style() & TBSTYLE_LIST || (b.data.fsStyle & BTNS_AUTOSIZE)) {
            int text = TextWidthOf(b);
            int image = b.data.iBitmap == I_IMAGENONE ? 0 : ImageSize().cx;
            // List mode adds the text beside the image: 16 + (30 + 4) + 7 = 57 for a 30 pixel
            // label. Otherwise the wider of the two counts: max(16, 30) + 7 = 37.
            w = (style() & TBSTYLE_LIST) ? image + (text ? text + 4 : 0) + kPadX
                                         : std::max(image, text) + kPadX;
            // A list button with text may be narrower than the common size; all others measured
            // here are at least that wide.
            w = std::max(w, (style() & TBSTYLE_LIST) && text ? 0 : static_cast<int>(size.cx));
        }
        return w + ArrowRoom(b);
    }

    // Recomputes every rectangle, the row count and the needed height from the current buttons,
    // styles, font and client width. It does not move the window, so it can also run while Place
    // is busy.
    void Layout()
    {
        SIZE size = ButtonSize();
        int common = size.cx;
        // Outside list mode the widest label sets one width for all buttons that are not
        // BTNS_AUTOSIZE: a 40 pixel label makes them 47 wide.
        if (!(style() & TBSTYLE_LIST))
            for (const auto& b : m_buttons)
                if (!IsSep(b) && !(b.data.fsStyle & BTNS_AUTOSIZE))
                    common = std::max(common, TextWidthOf(b) + kPadX);
        RECT client;
        GetClientRect(m_hwnd, &client);
        // A column (CCS_VERT) takes its indent above the first button, not before each row.
        const bool column = (style() & CCS_VERT) != 0;
        int top
            = kIndent + ((style() & CCS_NODIVIDER) ? 0 : kToolbarDivider) + (column ? m_indent : 0);
        const int first = kIndent + (column ? 0 : m_indent);
        int x = first, y = top;
        int saved = 0; // of the rows' height, by separators lying across a column
        m_rows = m_buttons.empty() ? 0 : 1;
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            Button& b = m_buttons[i];
            // A hidden button gets an empty rectangle and moves neither x nor y, so the next one
            // takes its place. Its TBSTATE_WRAP does not break the row either.
            if (b.data.fsState & TBSTATE_HIDDEN) {
                b.rect = RECT {};
                continue;
            }
            int w = WidthOf(b, size, common);
            // The test x > first keeps a button wider than the bar on the row it starts, instead
            // of leaving an empty row above it. A client width of zero, as before the window has a
            // size, turns wrapping off.
            if ((style() & TBSTYLE_WRAPABLE) && x > first && x + w > client.right
                && client.right > 0) {
                x = first;
                y += size.cy;
                ++m_rows;
            }
            // In a column a separator that has a row to itself lies across it, as thin as it
            // is wide in a row.
            const bool across = column && IsSep(b) && x == first && (b.data.fsState & TBSTATE_WRAP)
                && i + 1 < m_buttons.size();
            const int height = across ? w : size.cy;
            b.rect
                = across ? RECT { x, y, x + common, y + height } : RECT { x, y, x + w, y + height };
            x += w;
            // The last button's wrap flag is ignored, because it would count a row with nothing in
            // it.
            if ((b.data.fsState & TBSTATE_WRAP) && i + 1 < m_buttons.size()) {
                x = first;
                y += height;
                ++m_rows;
                // The total below multiplies the row count by the full height, so a thin separator
                // row records the difference: 22 - 8 = 14.
                saved += size.cy - height;
            }
        }
        // An empty bar keeps the height of one row. One default row needs 4 + 22 + 2 = 28. A
        // column of button, separator and button needs 4 + 3 * 22 - 14 + 2 = 58.
        m_height = top + std::max(1, m_rows) * size.cy - saved + kIndent;
        UpdateTools();
        InvalidateRect(m_hwnd, nullptr, TRUE);
    }

    // Along the top of the parent, as tall as the rows, unless the styles keep it where it is.
    void Place()
    {
        // Runs even when the bar may not be moved, so a bar with CCS_NORESIZE still gets fresh
        // rectangles after a change of size.
        Layout();
        if (m_placing)
            return;
        HWND parent = GetParent(m_hwnd);
        RECT pr;
        if (!parent || !GetClientRect(parent, &pr) || (style() & CCS_NORESIZE))
            return;
        m_placing = true; // moving sends WM_SIZE back here
        RECT now;
        GetWindowRect(m_hwnd, &now);
        POINT at { now.left, now.top };
        ScreenToClient(parent, &at);
        // Compared with the full value because CCS_BOTTOM consists of more than one bit in the
        // Windows headers; a plain AND would also match CCS_TOP.
        bool bottom = (style() & CCS_BOTTOM) == CCS_BOTTOM;
        int x = 0;
        int y = bottom ? pr.bottom - m_height : 0;
        if (style() & CCS_NOPARENTALIGN) {
            x = at.x;
            y = at.y;
        }
        int w = (style() & CCS_NOPARENTALIGN) ? now.right - now.left : pr.right;
        MoveWindow(m_hwnd, x, y, w, m_height, TRUE);
        m_placing = false;
        if (style() & TBSTYLE_WRAPABLE) {
            int rows = m_rows;
            Layout(); // the new width may change the rows
            // The first move used a height worked out for the old width. If the new width folds
            // the buttons differently, a second move corrects the height; the width stays the
            // same, so the row count does not change again.
            if (rows != m_rows) {
                m_placing = true;
                MoveWindow(m_hwnd, x, bottom ? pr.bottom - m_height : y, w, m_height, TRUE);
                m_placing = false;
            }
        }
    }

    void UpdateTools()
    {
        if (!m_tips || !IsWindow(m_tips))
            return;
        // Tools are replaced wholesale: ids and places change together.
        TTTOOLINFO ti {};
        ti.cbSize = sizeof ti;
        // Asks for tool 0 each time, since deleting it moves the next one to the front. The loop
        // ends when the tooltip has none left.
        while (SendMessage(m_tips, TTM_ENUMTOOLS, 0, reinterpret_cast<LPARAM>(&ti)))
            SendMessage(m_tips, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
        for (const auto& b : m_buttons) {
            if (IsSep(b) || (b.data.fsState & TBSTATE_HIDDEN))
                continue;
            TTTOOLINFO tool {};
            tool.cbSize = sizeof tool;
            tool.hwnd = m_hwnd;
            tool.uId = static_cast<UINT_PTR>(b.data.idCommand);
            tool.rect = b.rect;
            // Makes the tooltip ask for the text when it is about to show it. It asks tool.hwnd,
            // this bar, and the WM_NOTIFY case passes the question on.
            tool.lpszText = LPSTR_TEXTCALLBACK;
            SendMessage(m_tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }

    void RelayToTips(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (!m_tips || !IsWindow(m_tips))
            return;
        // The mouse messages go to the bar, so the tooltip only learns of them if they are packed
        // into a MSG and relayed.
        MSG m { m_hwnd, msg, wParam, lParam, GetTickCount(), {} };
        SendMessage(m_tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }

    // Returns the index when the point is on a button and a negative number otherwise: -i - 1 for
    // separator i, or the same form for the nearest button. A point beside button 2 gives -3. With
    // nothing to measure against the answer is -1.
    LRESULT HitTest(POINT pt) const
    {
        int nearest = -1;
        int best = 0x7fffffff;
        for (int i = 0; i < Count(); ++i) {
            const Button& b = m_buttons[i];
            if (b.data.fsState & TBSTATE_HIDDEN)
                continue;
            if (PtInRect(&b.rect, pt))
                return IsSep(b) ? -i - 1 : i;
            if (IsSep(b))
                continue;
            // The distance is counted along each axis and added up, with 0 meaning within the
            // button's span. Right and bottom edges lie outside a RECT, hence the + 1: a point
            // exactly on the right edge is 1 away, not 0.
            int dx = pt.x < b.rect.left ? b.rect.left - pt.x
                : pt.x >= b.rect.right  ? pt.x - b.rect.right + 1
                                        : 0;
            int dy = pt.y < b.rect.top  ? b.rect.top - pt.y
                : pt.y >= b.rect.bottom ? pt.y - b.rect.bottom + 1
                                        : 0;
            if (dx + dy < best) {
                best = dx + dy;
                nearest = i;
            }
        }
        return nearest < 0 ? -1 : -nearest - 1;
    }

    // --- Mouse ---------------------------------------------------------------------------------

    int ButtonAt(POINT pt) const
    {
        // Mouse handling only cares about real hits, so separators and near misses, all negative,
        // become -1.
        LRESULT hit = HitTest(pt);
        return hit >= 0 ? static_cast<int>(hit) : -1;
    }

    bool InArrowPart(const Button& b, POINT pt) const
    {
        if (!(b.data.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)))
            return false;
        // Without a split arrow a drop-down button has no part that clicks, so a press anywhere on
        // it opens the menu. With one, only the rightmost 14 pixels do.
        if (!HasSplitArrow(b))
            return true; // the whole button drops down
        return pt.x >= b.rect.right - kArrow;
    }

    void SetHot(int index, DWORD flags)
    {
        if (index == m_hot)
            return;
        // Separators and disabled buttons cannot be hot. The comparison is repeated afterwards
        // because moving from empty space onto a disabled button turns into -1 to -1, which must
        // not notify the parent.
        if (index >= 0
            && (IsSep(m_buttons[index]) || !(m_buttons[index].data.fsState & TBSTATE_ENABLED)))
            index = -1;
        if (index == m_hot)
            return;
        NMTBHOTITEM nm {};
        // The parent gets command ids, not positions, with 0 where there is no button. The
        // entering and leaving flags tell that case apart from a button whose id is 0.
        nm.idOld = m_hot >= 0 ? m_buttons[m_hot].data.idCommand : 0;
        nm.idNew = index >= 0 ? m_buttons[index].data.idCommand : 0;
        nm.dwFlags = flags | (m_hot < 0 ? HICF_ENTERING : 0u) | (index < 0 ? HICF_LEAVING : 0u);
        // The parent is asked before anything changes, and a nonzero answer keeps the old hot
        // button.
        if (NotifyParent(nm.hdr, TBN_HOTITEMCHANGE))
            return;
        if (m_hot >= 0 && m_hot < Count())
            InvalidateRect(m_hwnd, &m_buttons[m_hot].rect, TRUE);
        m_hot = index;
        if (m_hot >= 0)
            InvalidateRect(m_hwnd, &m_buttons[m_hot].rect, TRUE);
    }

    LRESULT NotifyParent(NMHDR& hdr, UINT code) const
    {
        // hdr has to be the first member of the structure sent, because the receiver casts its
        // address back to the larger type. Without a live parent the result is 0, which SetHot
        // takes as consent.
        hdr.hwndFrom = m_hwnd;
        hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd));
        hdr.code = code;
        if (!m_parent || !IsWindow(m_parent))
            return 0;
        return SendMessage(m_parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
    }

    void OnMouse(UINT msg, POINT pt)
    {
        int index = ButtonAt(pt);
        switch (msg) {
        case WM_MOUSEMOVE:
            // While a button is held, no other button becomes hot. The index is valid here because
            // inserting and deleting both reset m_pressed.
            if (m_pressed >= 0) {
                // Dragged off the button it shows up again; back on, down.
                Button& b = m_buttons[m_pressed];
                bool inside = PtInRect(&b.rect, pt) != FALSE;
                bool down = (b.data.fsState & TBSTATE_PRESSED) != 0;
                if (inside != down) {
                    b.data.fsState ^= TBSTATE_PRESSED;
                    InvalidateRect(m_hwnd, &b.rect, TRUE);
                }
                return;
            }
            SetHot(index, HICF_MOUSE);
            if (m_hot >= 0) {
                // The hot button goes back to flat when the cursor leaves the bar.
                TRACKMOUSEEVENT leave { sizeof leave, TME_LEAVE, m_hwnd, 0 };
                TrackMouseEvent(&leave);
            }
            return;
        case WM_LBUTTONDOWN: {
            if (index < 0 || !(m_buttons[index].data.fsState & TBSTATE_ENABLED))
                return;
            Button& b = m_buttons[index];
            // A drop-down acts on the press itself and takes no capture, so the later release
            // finds m_pressed at -1 and does nothing.
            if (InArrowPart(b, pt)) {
                DropDown(index);
                return;
            }
            m_pressed = index;
            b.data.fsState |= TBSTATE_PRESSED;
            InvalidateRect(m_hwnd, &b.rect, TRUE);
            // With the capture the bar still gets the release when the cursor has left it, so the
            // button cannot stay down.
            SetCapture(m_hwnd);
            return;
        }
        case WM_LBUTTONUP: {
            if (m_pressed < 0)
                return;
            int pressed = m_pressed;
            bool inside = PtInRect(&m_buttons[pressed].rect, pt) != FALSE;
            // The index and the inside test are taken first because Unpress clears m_pressed.
            // Unpress in turn comes before ReleaseCapture, whose WM_CAPTURECHANGED then finds
            // nothing to undo. The click is last, so the parent's handler runs with the mouse
            // already free.
            Unpress();
            if (GetCapture() == m_hwnd)
                ReleaseCapture();
            if (inside)
                Click(pressed);
            return;
        }
        default:
            return;
        }
    }

    void Unpress()
    {
        if (m_pressed >= 0 && m_pressed < Count()) {
            m_buttons[m_pressed].data.fsState &= static_cast<BYTE>(~TBSTATE_PRESSED);
            InvalidateRect(m_hwnd, &m_buttons[m_pressed].rect, TRUE);
        }
        m_pressed = -1;
    }

    // Updates the check state before the command goes out, so the parent's handler already reads
    // the new state. A group button that was already down changes nothing but still sends its
    // command.
    void Click(int index)
    {
        Button& b = m_buttons[index];
        if (b.data.fsStyle & BTNS_CHECK) {
            bool checked = (b.data.fsState & TBSTATE_CHECKED) != 0;
            // A group button already down stays down: one of the group always is.
            if (!(checked && (b.data.fsStyle & BTNS_GROUP)))
                Check(index, !checked);
        }
        Command(b.data.idCommand);
    }

    void Command(int id)
    {
        // SendMessage returns only after the parent has handled the command, and the handler may
        // add or delete buttons. Only the low 16 bits of the id fit: 70000 arrives as 4464.
        if (m_parent && IsWindow(m_parent))
            SendMessage(m_parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(m_hwnd));
    }

    void DropDown(int index)
    {
        Button& b = m_buttons[index];
        // The id is copied because the reference b may no longer be valid once the parent has run.
        // The button is found again by this id below.
        int id = b.data.idCommand;
        b.data.fsState |= TBSTATE_PRESSED;
        InvalidateRect(m_hwnd, &b.rect, TRUE);
        NMTOOLBAR nm {};
        nm.iItem = id;
        // Copied after the pressed bit is set, so the parent sees the button as down. rcButton
        // lets it place a menu under the button, in the bar's client coordinates.
        nm.tbButton = b.data;
        nm.rcButton = b.rect;
        LRESULT answer = NotifyParent(nm.hdr, TBN_DROPDOWN);
        // The parent may have changed the buttons while its menu was up.
        int now = IndexOf(id);
        if (now < 0)
            return;
        m_buttons[now].data.fsState &= static_cast<BYTE>(~TBSTATE_PRESSED);
        InvalidateRect(m_hwnd, &m_buttons[now].rect, TRUE);
        // With this answer the parent asks for the press to count as an ordinary click as well, so
        // the command follows the notification.
        if (answer == TBDDRET_TREATPRESSED)
            Click(now);
    }

    // --- Painting ------------------------------------------------------------------------------

    void Edge(HDC dc, const RECT& r, bool sunken) const
    {
        COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
        COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
        COLORREF tl = sunken ? dark : light;
        COLORREF br = sunken ? light : dark;
        HLine(dc, r.left, r.right, r.top, tl);
        VLine(dc, r.left, r.top, r.bottom, tl);
        HLine(dc, r.left, r.right, r.bottom - 1, br);
        VLine(dc, r.right - 1, r.top, r.bottom, br);
    }

    // A disabled button without a disabled image list shows its picture embossed: the
    // picture's dark pixels (its outlines and strokes) in the shadow colour over a highlight
    // one pixel down and right; light areas drop out, so a picture that is mostly pale keeps
    // its drawing instead of turning into a grey block.
    void DrawDisabledImage(HDC dc, int image, int x, int y, SIZE size) const
    {
        // Draws the picture into an off-screen bitmap on the face colour and examines its pixels
        // there. The caller must have checked that m_images is set.
        HDC mem = CreateCompatibleDC(dc);
        // Made from dc and not from mem: a new memory DC holds a monochrome bitmap, and one
        // compatible with it would lose the colours.
        HBITMAP bmp = CreateCompatibleBitmap(dc, size.cx, size.cy);
        HGDIOBJ old = SelectObject(mem, bmp);
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        FillSolid(mem, RECT { 0, 0, size.cx, size.cy }, face);
        ImageList_Draw(m_images, image, mem, 0, 0, ILD_TRANSPARENT);
        std::vector<bool> dark(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy));
        for (int py = 0; py < size.cy; ++py)
            for (int px = 0; px < size.cx; ++px) {
                const COLORREF c = GetPixel(mem, px, py);
                const int luminance
                    = (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
                // Pixels equal to the face colour are background. Of the rest, those below 192
                // count as dark: pure red gives 76 and is kept, pure yellow gives 225 and drops
                // out.
                dark[static_cast<size_t>(py * size.cx + px)] = c != face && luminance < 0xC0;
            }
        const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        // The highlight goes first, shifted by one pixel, so that the shadow drawn second covers
        // it where both fall on the same pixel.
        for (int pass = 0; pass < 2; ++pass)
            for (int py = 0; py < size.cy; ++py)
                for (int px = 0; px < size.cx; ++px)
                    if (dark[static_cast<size_t>(py * size.cx + px)])
                        SetPixel(dc, x + px + (pass ? 0 : 1), y + py + (pass ? 0 : 1),
                            pass ? shadow : highlight);
        // The bitmap has to be deselected before it is deleted, as GDI does not delete one still
        // selected into a DC.
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
    }

    void PaintButton(HDC dc, int index) const
    {
        const Button& b = m_buttons[index];
        const RECT& r = b.rect;
        if (IsSep(b)) {
            // Only a flat bar draws a line here; otherwise the separator is just a gap. The shape
            // decides the direction: wider than tall means it lies across a column.
            if ((style() & TBSTYLE_FLAT) && r.right - r.left > r.bottom - r.top) {
                int y = (r.top + r.bottom) / 2 - 1; // across a column
                HLine(dc, r.left + 2, r.right - 2, y, GetSysColor(COLOR_BTNSHADOW));
                HLine(dc, r.left + 2, r.right - 2, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
            } else if (style() & TBSTYLE_FLAT) {
                int x = (r.left + r.right) / 2 - 1;
                VLine(dc, x, r.top + 2, r.bottom - 2, GetSysColor(COLOR_BTNSHADOW));
                VLine(dc, x + 1, r.top + 2, r.bottom - 2, GetSysColor(COLOR_BTNHIGHLIGHT));
            }
            return;
        }
        BYTE state = b.data.fsState;
        bool enabled = (state & TBSTATE_ENABLED) != 0;
        bool down = (state & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
        bool hot = index == m_hot && enabled;
        bool flat = (style() & TBSTYLE_FLAT) != 0;
        RECT face = r;
        int arrow = HasSplitArrow(b) ? kArrow : 0;
        // A checked button at rest gets a lighter fill, which sets it apart from one being
        // pressed, as both have a sunken edge.
        if ((state & TBSTATE_CHECKED) && !(state & TBSTATE_PRESSED) && !hot)
            FillSys(dc, face, COLOR_3DLIGHT);
        // Flat buttons have no edge until they are hot or down, while others always show a raised
        // one.
        if (down)
            Edge(dc, face, true);
        else if (hot || !flat)
            Edge(dc, face, false);
        if (arrow && (hot || down || !flat))
            VLine(dc, r.right - arrow, r.top + 1, r.bottom - 1,
                GetSysColor(down ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
        // Only a press moves the contents by a pixel; a checked button keeps them in place.
        int shift = (state & TBSTATE_PRESSED) ? 1 : 0;
        RECT content { r.left + shift, r.top + shift, r.right - ArrowRoom(b) + shift,
            r.bottom + shift };
        SIZE image = ImageSize();
        bool text = ShowsText(b);
        bool hasImage = m_images && b.data.iBitmap >= 0;
        bool list = (style() & TBSTYLE_LIST) != 0;
        int ix, iy;
        if (list) {
            ix = content.left + kPadX / 2;
            iy = content.top + (content.bottom - content.top - image.cy) / 2;
        } else {
            // Centred in the room left of the arrow: a 16 pixel image in 23 pixels starts at 3.
            // With text the image sits near the top to leave the line below it free.
            ix = content.left + (content.right - content.left - image.cx) / 2;
            iy = content.top + (text ? kPadY / 2 : (content.bottom - content.top - image.cy) / 2);
        }
        if (hasImage) {
            HIMAGELIST list_ = m_images;
            // A disabled button never uses the hot list, since hot already requires it to be
            // enabled. A missing hot list falls back to the normal one.
            if (!enabled && m_disabledImages)
                list_ = m_disabledImages;
            else if (hot && m_hotImages)
                list_ = m_hotImages;
            if (!enabled && !m_disabledImages)
                DrawDisabledImage(dc, b.data.iBitmap, ix, iy, image);
            else
                ImageList_Draw(list_, b.data.iBitmap, dc, ix, iy, ILD_TRANSPARENT);
        }
        if (text) {
            RECT tr = content;
            Align align = Align::Center;
            if (list) {
                tr.left = (hasImage ? ix + image.cx : content.left) + 2;
                align = Align::Left;
            } else {
                // Starts below the image's place even if this button has no picture, so the labels
                // of a row line up.
                tr.top = iy + image.cy;
            }
            HGDIOBJ old = SelectObject(dc, font());
            DrawCellText(dc, tr, b.text.c_str(), align,
                GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            SelectObject(dc, old);
        }
        if (b.data.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)) {
            int room = ArrowRoom(b);
            // A BTNS_DROPDOWN button has no arrow room without TBSTYLE_EX_DRAWDDARROWS, so it
            // drops down without showing an arrow.
            if (room) {
                RECT ar { r.right - room + shift, r.top + shift, r.right + shift,
                    r.bottom + shift };
                DrawArrow(
                    dc, ar, Arrow::Down, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            }
        }
    }

    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        RECT client;
        GetClientRect(m_hwnd, &client);
        FillSys(dc, client, COLOR_BTNFACE);
        if (!(style() & CCS_NODIVIDER)) {
            // These two lines fill the kToolbarDivider pixels that Layout leaves free at the top,
            // so the heights must agree.
            HLine(dc, client.left, client.right, 0, GetSysColor(COLOR_BTNSHADOW));
            HLine(dc, client.left, client.right, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        }
        for (int i = 0; i < Count(); ++i)
            if (!(m_buttons[i].data.fsState & TBSTATE_HIDDEN))
                PaintButton(dc, i);
        EndPaint(m_hwnd, &ps);
    }

    std::vector<Button> m_buttons;
    // Strings are only ever appended, so the indices given out by AddStrings stay valid.
    std::vector<std::string> m_strings; // TB_ADDSTRING
    UINT m_structSize = 0; // TB_BUTTONSTRUCTSIZE: nothing is added before it is told
    HWND m_parent = nullptr; // where notifications and commands go
    HWND m_tips = nullptr; // the tooltip asked about buttons
    HWND m_ownTips = nullptr; // the one made here (TBSTYLE_TOOLTIPS), destroyed with the bar
    HIMAGELIST m_images = nullptr; // not owned, as the other two
    HIMAGELIST m_hotImages = nullptr;
    HIMAGELIST m_disabledImages = nullptr;
    SIZE m_bitmap { 16, 15 };
    // Used only after TB_SETBUTTONSIZE; until then ButtonSize works from the image and text alone.
    SIZE m_buttonSize { 23, 22 };
    bool m_buttonSizeSet = false;
    DWORD m_exStyle = 0;
    // Index of the hot button, or -1. SetHot changes it with the parent's consent; Insert and
    // TB_DELETEBUTTON adjust it directly.
    int m_hot = -1;
    int m_pressed = -1; // the button holding the capture
    // 0 for an empty bar, although m_height still allows for one row.
    int m_rows = 0;
    int m_height = 0; // of the laid-out rows with the indents and divider
    int m_indent = 0; // TB_SETINDENT: more room before each row's first button (a column's top)
    // True while Place is inside MoveWindow, which marks the WM_SIZE it causes as the bar's own.
    bool m_placing = false;
};

} // namespace

// Has to run before the first toolbar is created, because CreateWindowEx looks the class up by its
// name.
bool RegisterToolbarClass()
{
    return RegisterControlClass(TOOLBARCLASSNAME, ControlProc<Toolbar>, -1);
}

} // namespace glimmora::comctl
