// imagewindow/frame_dialog.cpp
//
// The frame dialog's picture file and band width; the rows and the enabling rule are in
// parameter_dialog.cpp. The inner rectangle and the marker lists pass through the dialog
// untouched unless a new picture resets them.
#include "imagewindow/frame_dialog.h"

#include "core/color_pairs.h"
#include "core/default_actions.h"
#include "core/dialogs/border_3d_dialog.h"
#include "core/dialogs/gradient_fill_dialog.h"
#include "imageedit/stamp_frame_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "imagewindow/frame_positions_dialog.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kSection = "FrameFunc";
constexpr const char* kHistory = "ImageFile";
constexpr int kFramePairList = 9; // "colorframe" of sldshow.sav

// The generated frame's 3D edges and gradient, by their properties.
struct EdgeRow {
    WORD id;
    DWORD Border3DValues::*field;
};
// Both ValuesToControls and ControlsToValues loop over this table, so a row added here is read and
// written alike. Its field must be a DWORD, the type the member pointer is declared with.
const EdgeRow kEdgeRows[] = {
    { PID_FRAME_INNER_STYLE, &Border3DValues::innerStyle },
    { PID_FRAME_INNER_WIDTH, &Border3DValues::innerWidth },
    { PID_FRAME_INNER_HIGHLIGHT, &Border3DValues::innerHighlight },
    { PID_FRAME_INNER_SHADOW, &Border3DValues::innerShadow },
    { PID_FRAME_OUTER_STYLE, &Border3DValues::outerStyle },
    { PID_FRAME_OUTER_WIDTH, &Border3DValues::outerWidth },
    { PID_FRAME_OUTER_HIGHLIGHT, &Border3DValues::outerHighlight },
    { PID_FRAME_OUTER_SHADOW, &Border3DValues::outerShadow },
};

// Holds the settings edited through subdialogs or the path box. ValuesToControls loads them from
// the property set, the handlers change them and ControlsToValues writes them back. A change goes
// out in a fixed order: members first, then ParametersFromDialog, then NotifyParametersChanged.
class CFrameDlg : public CImageFunctionParamDlg {
public:
    using CImageFunctionParamDlg::CImageFunctionParamDlg;

    BOOL OnInitDialog() override
    {
        // Filled before the base class initialises, because ValuesToControls searches this list
        // for the current path and adds it when missing; filled later, the list could hold that
        // path twice.
        LoadComboHistory(::GetDlgItem(m_hWnd, IDC_FRAME_PATH), kSection, kHistory, FALSE);
        return CImageFunctionParamDlg::OnInitDialog();
    }

    void ValuesToControls(IPropertySet* set) override
    {
        CImageFunctionParamDlg::ValuesToControls(set);
        CString path;
        set->TryGetStringById(PID_FRAME_IMAGE, path);
        m_path = path.GetString(); // without the stored terminating zero
        m_reset = false;
        ReadPositions(set);
        for (const EdgeRow& row : kEdgeRows)
            set->TryGetUInt32ById(row.id, &(m_edges.*row.field));
        DWORD pair = 0;
        set->TryGetUInt32ById(PID_FRAME_GRADIENT_STEPS, &m_gradient.steps);
        set->TryGetUInt32ById(PID_FRAME_GRADIENT_STYLE, &m_gradient.kind);
        // The index is a signed LONG in the gradient but a DWORD in the set; the casts here and in
        // ControlsToValues bring a negative one through, -1 travelling as 0xFFFFFFFF.
        if (set->TryGetUInt32ById(PID_FRAME_PAIR_INDEX, &pair))
            m_gradient.pairIndex = static_cast<LONG>(pair);
        HWND combo = ::GetDlgItem(m_hWnd, IDC_FRAME_PATH);
        // The search ignores case and covers the whole list. An empty path leaves index at CB_ERR,
        // which is -1, so CB_SETCURSEL clears the selection. SetWindowText then shows the
        // function's own spelling, which may differ in case from the list entry.
        LRESULT index = m_path.IsEmpty() ? CB_ERR
                                         : ::SendMessage(combo, CB_FINDSTRINGEXACT, WPARAM(-1),
                                             reinterpret_cast<LPARAM>(m_path.GetString()));
        if (index == CB_ERR && !m_path.IsEmpty())
            index = ::SendMessage(
                combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_path.GetString()));
        m_filling = true; // the combo box's echoes are not the user's
        ::SendMessage(combo, CB_SETCURSEL, index, 0);
        ::SetWindowText(combo, m_path);
        m_filling = false;
    }

    void ControlsToValues(IPropertySet* set) override
    {
        // Read before the base class writes to the set, so that a band over the limit can be
        // undone: with 300 stored and 1500 arriving, 300 is put back.
        DWORD before = 0;
        set->TryGetUInt32ById(PID_FRAME_BAND_WIDTH, &before);
        CImageFunctionParamDlg::ControlsToValues(set);
        DWORD band = 0;
        if (set->TryGetUInt32ById(PID_FRAME_BAND_WIDTH, &band) && band > kFrameMaxBandWidth)
            set->SetUInt32ById(PID_FRAME_BAND_WIDTH, before); // refused: the range message says so
        set->SetStringById(PID_FRAME_IMAGE, m_path, m_path.GetLength() + 1);
        for (const EdgeRow& row : kEdgeRows)
            set->SetUInt32ById(row.id, m_edges.*row.field);
        set->SetUInt32ById(PID_FRAME_GRADIENT_STEPS, m_gradient.steps);
        set->SetUInt32ById(PID_FRAME_GRADIENT_STYLE, m_gradient.kind);
        set->SetUInt32ById(PID_FRAME_PAIR_INDEX, static_cast<DWORD>(m_gradient.pairIndex));
        // Without new positions the set keeps its own; the copies here may be shorter, since
        // ReadPositions caps the lists. The flag stays up after a write, so later calls write
        // again until ValuesToControls clears it.
        if (!m_reset)
            return;
        const LONG edge[4] = { m_inner.left, m_inner.top, m_inner.right, m_inner.bottom };
        // The property ids run on as left, top, right, bottom, as do those of the counts and lists
        // below; edge and m_markers must keep that order.
        for (WORD i = 0; i < 4; ++i)
            set->SetUInt32ById(WORD(PID_FRAME_INNER_LEFT + i), DWORD(edge[i]));
        for (WORD i = 0; i < 4; ++i) { // left, top, right, bottom
            const std::vector<DWORD>& list = m_markers[i];
            set->SetUInt32ById(WORD(PID_FRAME_LEFT_COUNT + i), DWORD(list.size()));
            set->SetBinaryById(
                WORD(PID_FRAME_LEFT_MARKERS + i), list.data(), DWORD(list.size() * sizeof(DWORD)));
        }
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Child windows are destroyed after their parent gets WM_DESTROY, so the combo box can
        // still be read here.
        if (message == WM_DESTROY)
            SaveComboHistory(::GetDlgItem(m_hWnd, IDC_FRAME_PATH), kSection, kHistory);
        if (message != WM_COMMAND)
            return CImageFunctionParamDlg::WindowProc(message, wParam, lParam);
        const WORD id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        // At CBN_SELENDOK the edit field does not show the new choice yet, so the selected entry
        // is asked for; at CBN_EDITUPDATE the typed text counts.
        if (id == IDC_FRAME_PATH && (code == CBN_SELENDOK || code == CBN_EDITUPDATE)) {
            TakePath(code == CBN_SELENDOK);
            return 0;
        }
        if (id == IDC_FRAME_POSITIONS && code == BN_CLICKED) {
            EditPositions();
            return 0;
        }
        if (id == IDC_FRAME_BORDERS && code == BN_CLICKED) {
            EditEdges();
            return 0;
        }
        if (id == IDC_FRAME_GRADIENT && code == BN_CLICKED) {
            EditGradient();
            return 0;
        }
        if (id == IDC_FRAME_BROWSE && code == BN_CLICKED) {
            if (BrowseForPicture(IDC_FRAME_PATH, m_path))
                TakePath(false);
            return 0;
        }
        // Typing 1500 passes 1, 15 and 150 to the base class, stops at 1500 in silence, and
        // complains when the focus leaves. An empty field leaves ok FALSE and goes to the base
        // class.
        if (id == IDC_FRAME_BAND_WIDTH && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
            BOOL ok = FALSE;
            const UINT band = ::GetDlgItemInt(m_hWnd, id, &ok, FALSE);
            if (ok && band > UINT(kFrameMaxBandWidth)) {
                if (code == EN_KILLFOCUS)
                    ComplainOutOfRange(id, 0, kFrameMaxBandWidth);
                return 0; // not taken
            }
        }
        return CImageFunctionParamDlg::WindowProc(message, wParam, lParam);
    }

private:
    // A path that differs (case aside) becomes the frame picture with fresh positions; the
    // host hears of every change.
    void TakePath(bool selected)
    {
        if (m_filling || !IsInitialized() || !GetFunction())
            return;
        const CString path = GetComboText(IDC_FRAME_PATH, selected);
        // A change of case alone keeps the old spelling and positions, yet the function and the
        // host are still told.
        if (path.CompareNoCase(m_path) != 0) {
            m_path = path;
            ResetPositions();
        }
        GetFunction()->ParametersFromDialog(m_hWnd);
        NotifyParametersChanged();
    }

    // Loads the picture for its size alone. A picture of 200 by 100 gives an inner rectangle of
    // 20, 20, 180, 80, side markers at 50 and top and bottom markers at 100. If the path is empty
    // or does not load, as with a half-typed name, the previous positions and m_reset stay.
    void ResetPositions()
    {
        CWaitCursor wait;
        KitBitmapPtr picture = m_path.IsEmpty() ? nullptr : LoadImageFile(m_path, nullptr);
        if (!picture)
            return;
        const LONG w = picture->Width;
        const LONG h = picture->Height;
        picture.Reset();
        m_inner = RECT { 20, 20, w - 20, h - 20 };
        m_markers[0] = m_markers[2] = { DWORD(h / 2) }; // left and right
        m_markers[1] = m_markers[3] = { DWORD(w / 2) }; // top and bottom
        m_reset = true;
    }

    // The inner rectangle and the markers as the function holds them.
    void ReadPositions(IPropertySet* set)
    {
        DWORD edge[4] {};
        for (WORD i = 0; i < 4; ++i)
            set->TryGetUInt32ById(WORD(PID_FRAME_INNER_LEFT + i), &edge[i]);
        m_inner = RECT { LONG(edge[0]), LONG(edge[1]), LONG(edge[2]), LONG(edge[3]) };
        for (WORD i = 0; i < 4; ++i) {
            std::vector<DWORD>& list = m_markers[i];
            list.clear();
            DWORD count = 0;
            PropertyValue* v = nullptr;
            if (!set->TryGetUInt32ById(WORD(PID_FRAME_LEFT_COUNT + i), &count)
                || !set->GetValueById(WORD(PID_FRAME_LEFT_MARKERS + i), &v) || !v
                || v->kind != PVK_BINARY || !v->binary)
                continue;
            // The smallest of three bounds keeps the copy inside the stored block: a count of 5
            // over 10 bytes gives 10 / 4 = 2 markers.
            count = std::min({ count, v->BufferLength() / 4, kFrameMaxMarkers });
            list.resize(count);
            std::memcpy(list.data(), v->binary, size_t(count) * 4);
        }
    }

    // The positions dialog on the frame picture; OK makes its positions the function's.
    void EditPositions()
    {
        if (!IsInitialized() || !GetFunction())
            return;
        // The dialog edits copies and writes through these pointers on OK, so Cancel, or a picture
        // that cannot be opened, changes nothing here. When stretching, it writes back the inner
        // rectangle but no markers.
        CFramePositionsDlg dialog(&m_markers[0], &m_markers[1], &m_markers[2], &m_markers[3],
            &m_inner, IsChecked(IDC_FRAME_STRETCH), CWnd::FromHandle(m_hWnd));
        // Set before DoModal, because the dialog loads this picture while it initialises.
        dialog.m_path = GetComboText(IDC_FRAME_PATH, false);
        if (dialog.DoModal() != IDOK)
            return;
        m_path = dialog.m_path;
        m_reset = true;
        GetFunction()->ParametersFromDialog(m_hWnd);
        NotifyParametersChanged();
    }

    // The inner and outer edges of a generated frame, in pixels.
    void EditEdges()
    {
        if (!IsInitialized() || !GetFunction())
            return;
        // A copy is edited, so Cancel leaves m_edges as it was; EditGradient does the same with
        // its values.
        Border3DValues edges = m_edges;
        C3DBorderDlg dialog(&edges, kBorderUnitPixels, FALSE, CWnd::FromHandle(m_hWnd));
        if (dialog.DoModal() != IDOK)
            return;
        m_edges = edges;
        GetFunction()->ParametersFromDialog(m_hWnd);
        NotifyParametersChanged();
    }

    // The gradient of a generated frame, its colours from the frame's own pair list.
    void EditGradient()
    {
        if (!IsInitialized() || !GetFunction())
            return;
        ColorPairList pairs;
        LoadColorPairs(pairs, kFramePairList);
        if (pairs.empty()) { // as the frame draws it: red to blue
            ColorPair pair;
            pair.dwId = GetTickCount();
            pairs.push_back(pair);
        }
        GradientFillValues gradient = m_gradient;
        CGradientFillDlg dialog(&gradient, &pairs, CWnd::FromHandle(m_hWnd));
        if (dialog.DoModal() != IDOK)
            return;
        // Saved before the function is told, so the pair index it receives refers to a list
        // already stored.
        SaveColorPairs(pairs, kFramePairList); // pairs made or edited in the dialog
        m_gradient = gradient;
        GetFunction()->ParametersFromDialog(m_hWnd);
        NotifyParametersChanged();
    }

    CString m_path; // what the function has
    bool m_reset = false; // the positions below are new: a new picture or the positions dialog
    bool m_filling = false;
    RECT m_inner {};
    std::vector<DWORD> m_markers[4]; // left, top, right, bottom
    Border3DValues m_edges { 0, 0xFFFFFF, 0x808080, 5, 0, 0xFFFFFF, 0x808080, 5 };
    GradientFillValues m_gradient = [] {
        GradientFillValues g;
        g.steps = 255;
        g.kind = 1000;
        g.pairIndex = 0;
        return g;
    }();
};

} // namespace

CImageFunctionParamDlg* CreateFrameDialog(IImageFunction* function, const KitBitmap* source)
{
    return new CFrameDlg(function, source);
}
