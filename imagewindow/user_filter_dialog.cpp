// imagewindow/user_filter_dialog.cpp
//
// The user filter dialog: the matrix boxes and the divisor rule, and the .kdf files it loads
// and saves (through user_filter_file.h).
#include "imagewindow/user_filter_dialog.h"

#include "core/data_folders.h"
#include "core/registered_messages.h"
#include "imageedit/filter_functions.h"
#include "imageedit/user_filter_file.h"
#include "platform/afx/common_dialogs.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"

#include <cstring>
#include <vector>

namespace {

// Edits a 5 x 5 integer matrix with its divisor and bias, held in members that mirror the boxes.
// ValuesToControls fills members and boxes from a property set, and ControlsToValues writes the
// members back. An edit reaches WindowProc, which updates the member, recomputes the divisor if it
// follows the sum, and calls Changed to pass the values to the function and notify the parent.
// Load and Save work on the function's values, not on the boxes.
constexpr int kSide = 5;
constexpr char kFilter[] = "Glimmora filters (*.kdf)|*.kdf||";

// Shows a value in a box: 0 as an empty box.
void ShowValue(HWND dialog, WORD id, int value)
{
    if (value == 0)
        ::SetDlgItemText(dialog, id, "");
    else
        ::SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE);
}

// An empty box reads as 0.
int UserFilterDialogReadValue(HWND dialog, WORD id)
{
    // Text that is no number, such as a lone minus sign while typing, also fails the conversion
    // and reads as 0.
    BOOL ok = FALSE;
    const int v = static_cast<int>(::GetDlgItemInt(dialog, id, &ok, TRUE));
    return ok ? v : 0;
}

class CUserFilterDlg : public CImageFunctionParamDlg {
public:
    CUserFilterDlg(IImageFunction* function, const KitBitmap* source)
        : CImageFunctionParamDlg(function, source, FindImageFunctionDialog(IDD_USER_FILTER))
    {
    }

    void ValuesToControls(IPropertySet* set) override
    {
        DWORD size = 0;
        // With another size both the boxes and the members stay as they were.
        if (!set->TryGetUInt32ById(PID_CUSTOM_SIZE, &size) || size != kSide)
            return; // only a 5 x 5 matrix can be shown
        // 25 coefficients of 4 bytes each, 100 bytes in all.
        std::vector<BYTE> bytes(kSide * kSide * 4);
        if (!set->GetBinaryById(PID_CUSTOM_MATRIX, bytes.data(), static_cast<DWORD>(bytes.size())))
            return;
        // Writing a box sends EN_CHANGE before the call returns; the flag keeps WindowProc from
        // taking that for typing.
        m_filling = true;
        for (int k = 0; k < kSide * kSide; ++k) {
            int32_t c;
            // Copied bytewise, as a byte buffer should not be read through an int pointer.
            std::memcpy(&c, &bytes[static_cast<size_t>(k) * 4], 4);
            m_matrix[k] = c;
            ShowValue(m_hWnd, kFilterCoefficientIds[k], c);
        }
        DWORD divisor = 0;
        DWORD bias = 0;
        set->TryGetUInt32ById(PID_CUSTOM_DIVISOR, &divisor);
        set->TryGetUInt32ById(PID_CUSTOM_BIAS, &bias);
        m_divisor = static_cast<int>(divisor);
        m_bias = static_cast<int>(bias);
        ::SetDlgItemInt(m_hWnd, IDC_FILTER_DIVISOR, static_cast<UINT>(m_divisor), TRUE);
        // A bias of 0 shows as an empty box, whereas the divisor above is written as a plain 0.
        ShowValue(m_hWnd, IDC_FILTER_BIAS, m_bias);
        // The tick is not stored in the set but inferred. Nine coefficients of 1 with divisor 9
        // tick it and lock the divisor box; divisor 10 leaves it unticked and the box open.
        m_divisorIsSum = m_divisor == Sum();
        ::CheckDlgButton(
            m_hWnd, IDC_FILTER_DIVISOR_IS_SUM, m_divisorIsSum ? BST_CHECKED : BST_UNCHECKED);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILTER_DIVISOR), !m_divisorIsSum);
        m_filling = false;
    }

    void ControlsToValues(IPropertySet* set) override
    {
        DWORD size = 0;
        // The size is only checked, not written: a set that does not already hold a 5 x 5 matrix
        // is left untouched.
        if (!set->TryGetUInt32ById(PID_CUSTOM_SIZE, &size) || size != kSide)
            return;
        std::vector<BYTE> bytes(kSide * kSide * 4);
        for (int k = 0; k < kSide * kSide; ++k) {
            const int32_t c = m_matrix[k];
            std::memcpy(&bytes[static_cast<size_t>(k) * 4], &c, 4);
        }
        set->SetBinaryById(PID_CUSTOM_MATRIX, bytes.data(), static_cast<DWORD>(bytes.size()));
        // Negative values travel as their unsigned bit pattern, -3 as 4294967293, and the cast in
        // ValuesToControls turns them back.
        set->SetUInt32ById(PID_CUSTOM_DIVISOR, static_cast<DWORD>(m_divisor));
        set->SetUInt32ById(PID_CUSTOM_BIAS, static_cast<DWORD>(m_bias));
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_COMMAND)
            return CImageFunctionParamDlg::WindowProc(message, wParam, lParam);
        const WORD id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        // EN_CHANGE counts only once the dialog is initialized, while leaving a box is always
        // taken as an edit.
        const bool edited = code == EN_KILLFOCUS || (code == EN_CHANGE && IsInitialized());
        if (edited && !m_filling) {
            for (int k = 0; k < kSide * kSide; ++k) {
                if (kFilterCoefficientIds[k] != id)
                    continue;
                const int value = UserFilterDialogReadValue(m_hWnd, id);
                // Leaving a box after typing finds the value already taken, so the function and
                // the host are not told twice.
                if (value != m_matrix[k]) {
                    m_matrix[k] = value;
                    // The divisor follows before Changed runs, so the function gets a matching
                    // pair. Raising a coefficient from 1 to 3 when the sum was 9 makes the divisor
                    // 11.
                    if (m_divisorIsSum)
                        SetDivisor(Sum());
                    Changed();
                }
                return 0;
            }
            if (id == IDC_FILTER_DIVISOR || id == IDC_FILTER_BIAS) {
                int& field = id == IDC_FILTER_DIVISOR ? m_divisor : m_bias;
                const int value = UserFilterDialogReadValue(m_hWnd, id);
                if (value != field) {
                    field = value;
                    Changed();
                }
                return 0;
            }
        }
        if (code == BN_CLICKED) {
            switch (id) {
            case IDC_FILTER_DIVISOR_IS_SUM:
                m_divisorIsSum = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
                // Ticking replaces a divisor that differs from the sum; unticking keeps the
                // current value and only opens the box for typing.
                if (m_divisorIsSum && m_divisor != Sum()) {
                    SetDivisor(Sum());
                    Changed();
                }
                ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FILTER_DIVISOR), !m_divisorIsSum);
                return 0;
            case IDC_FILTER_LOAD:
                Load();
                return 0;
            case IDC_FILTER_SAVE:
                Save();
                return 0;
            default:
                break;
            }
        }
        return CImageFunctionParamDlg::WindowProc(message, wParam, lParam);
    }

private:
    int Sum() const
    {
        int sum = 0;
        for (int c : m_matrix)
            sum += c;
        return sum;
    }

    // Writes the divisor box under m_filling, so the new number does not come back through
    // WindowProc as an edit.
    void SetDivisor(int divisor)
    {
        m_divisor = divisor;
        m_filling = true;
        ::SetDlgItemInt(m_hWnd, IDC_FILTER_DIVISOR, static_cast<UINT>(divisor), TRUE);
        m_filling = false;
    }

    // The function takes the values; the host hears of it.
    void Changed()
    {
        if (!GetFunction())
            return;
        // The function takes the values first; the message is posted, so the host handles it after
        // this call and finds them in place.
        GetFunction()->ParametersFromDialog(m_hWnd);
        ::PostMessage(::GetParent(m_hWnd), WM_CORVA_IMGFUNCDLG, 72, 0);
    }

    void Load()
    {
        CFileDialog chooser(TRUE, nullptr, nullptr,
            OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, kFilter, this);
        // The chooser's structure keeps only a pointer to the text, so the string must live until
        // DoModal has returned.
        const CString folder = GetDataFolder();
        chooser.m_ofn.lpstrInitialDir = folder;
        if (chooser.DoModal() != IDOK || !GetFunction())
            return;
        {
            CWaitCursor wait;
            if (LoadUserFilterFile(chooser.GetPathName(), GetFunction()) != S_OK)
                return; // refused: nothing changed
        }
        // The function already holds the loaded values, so the boxes are refilled from it. Calling
        // Changed here would push the old members back over them.
        GetFunction()->ParametersToDialog(m_hWnd, GetSource());
        ::PostMessage(::GetParent(m_hWnd), WM_CORVA_IMGFUNCDLG, 72, 0);
    }

    // Needs no reading of the boxes, because Changed has handed each edit to the function as it
    // was made.
    void Save()
    {
        CFileDialog chooser(FALSE, "kdf", nullptr,
            OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, kFilter, this);
        const CString folder = GetDataFolder();
        chooser.m_ofn.lpstrInitialDir = folder;
        if (chooser.DoModal() != IDOK || !GetFunction())
            return;
        CWaitCursor wait;
        SaveUserFilterFile(chooser.GetPathName(), GetFunction());
    }

    // Kept in the order of kFilterCoefficientIds, the index shared by the boxes and the stored
    // bytes.
    int m_matrix[kSide * kSide] {};
    int m_divisor = 0;
    int m_bias = 0;
    // Agrees with the initial zeros: the sum of an empty matrix equals the divisor 0.
    bool m_divisorIsSum = true;
    bool m_filling = false; // the boxes are being written, not typed into
};

} // namespace

CImageFunctionParamDlg* CreateUserFilterDialog(IImageFunction* function, const KitBitmap* source)
{
    return new CUserFilterDlg(function, source);
}
