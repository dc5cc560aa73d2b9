// platform/afx/common_dialogs.cpp
//
// CFileDialog, CColorDialog and CFontDialog over the platform's choosers.
#include "platform/afx/common_dialogs.h"

#include "platform/afx/win_thread.h"

#include <algorithm>
#include <cstring>

// Each dialog object fills its platform structure (m_ofn, m_cc or m_cf) in its constructor, and
// DoModal adds the owner, runs the chooser and maps the answer to a result. The getters afterwards
// read what the chooser left in that structure and the buffers it points to. While a file chooser
// runs, Hook finds the object through lCustData, attaches it to the child window and turns notices
// into virtual calls. That attachment is what GetFolderPath, HideControl and SetControlText depend
// on, so outside a run they have nothing to act on.
IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

namespace {

// Resolved at each DoModal rather than in the constructors, so the fallback is the main window as
// it stands when the dialog opens. Null means no owner.
HWND OwnerOf(CWnd* parent)
{
    if (parent)
        return parent->GetSafeHwnd();
    CWinThread* thread = AfxGetThread();
    return thread && thread->m_pMainWnd ? thread->m_pMainWnd->GetSafeHwnd() : nullptr;
}

// The platform answers IDOK or IDCANCEL; a failure is 0, as the framework reports it.
INT_PTR ModalResult(BOOL chosen)
{
    if (chosen)
        return IDOK;
    // A FALSE answer covers both cancelling and failing; only the extended error tells them apart,
    // zero meaning the user cancelled.
    return CommDlgExtendedError() == 0 ? IDCANCEL : 0;
}

} // namespace

CCommonDialog::CCommonDialog(CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
}

// ---- CFileDialog ---------------------------------------------------------------------------

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName,
    DWORD dwFlags, LPCSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : CCommonDialog(pParentWnd)
    , m_bOpenFileDialog(bOpenFileDialog)
{
    if (lpszFilter) {
        m_filter = lpszFilter;
        std::replace(m_filter.begin(), m_filter.end(), '|', '\0');
    }
    // "JPEG|*.jpg||" becomes JPEG, NUL, *.jpg and NULs. With no filter the string is exactly these
    // two NULs, which is why DoModal tests for a size above 2.
    m_filter.append(2, '\0'); // the list ends with a double NUL however it was written
    if (lpszDefExt)
        m_defExt = lpszDefExt;
    // The buffer starts zeroed and the copy stops one byte short, so a name that is too long is
    // cut but still terminated.
    if (lpszFileName)
        std::strncpy(m_fileBuffer, lpszFileName, sizeof m_fileBuffer - 1);
    m_ofn.lStructSize = sizeof m_ofn;
    // The structure points into this object, and lCustData at the object itself, so it must stay
    // at the same address while the chooser runs.
    m_ofn.lpstrFile = m_fileBuffer;
    m_ofn.nMaxFile = sizeof m_fileBuffer;
    m_ofn.lpstrFileTitle = m_fileTitle;
    m_ofn.nMaxFileTitle = sizeof m_fileTitle;
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLEHOOK;
    m_ofn.lpfnHook = &CFileDialog::Hook;
    m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
}

INT_PTR CFileDialog::DoModal()
{
    // A window is attached only while the chooser is up, so this refuses a nested run on the same
    // object.
    if (m_hWnd)
        return -1;
    m_ofn.hwndOwner = OwnerOf(m_pParentWnd);
    m_ofn.lpstrFilter = m_filter.size() > 2 ? m_filter.c_str() : nullptr;
    m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
    if (m_ofn.Flags & OFN_ENABLETEMPLATE) {
        CWinApp* app = AfxGetApp();
        m_ofn.hInstance = app ? app->m_hInstance : nullptr;
    }
    BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
    // Detaches the object if the child window is still attached, so that m_hWnd is null and the
    // next DoModal is not refused.
    if (m_hWnd)
        UnsubclassWindow();
    return ModalResult(chosen);
}

UINT_PTR CFileDialog::Hook(HWND hdlg, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAME*>(lParam);
        auto* self = reinterpret_cast<CFileDialog*>(ofn->lCustData);
        // The child is this object's window: its controls reach the derived message maps.
        self->SubclassWindow(hdlg);
        // Runs after the subclassing, so an override can already reach the child's controls
        // through m_hWnd.
        return self->OnInitDialog();
    }
    if (msg != WM_NOTIFY)
        return FALSE;
    auto* notice = reinterpret_cast<OFNOTIFY*>(lParam);
    auto* self = reinterpret_cast<CFileDialog*>(notice->lpOFN->lCustData);
    switch (notice->hdr.code) {
    case CDN_INITDONE:
        self->OnInitDone();
        break;
    case CDN_SELCHANGE:
        self->OnFileNameChange();
        break;
    case CDN_FOLDERCHANGE:
        self->OnFolderChange();
        break;
    case CDN_TYPECHANGE:
        self->OnTypeChange();
        break;
    case CDN_FILEOK:
        ::SetWindowLongPtr(hdlg, DWLP_MSGRESULT, self->OnFileNameOK() ? 1 : 0);
        // TRUE tells the dialog manager to use the value stored in DWLP_MSGRESULT; a 1 there keeps
        // the chooser open.
        return TRUE;
    default:
        return FALSE;
    }
    return TRUE;
}

// The attached window is the child placed inside the chooser, so CDM_ messages must go to its
// parent.
HWND CFileDialog::Chooser() const
{
    return m_hWnd ? ::GetParent(m_hWnd) : nullptr;
}

BOOL CFileDialog::OnFileNameOK()
{
    return FALSE;
}
void CFileDialog::OnInitDone() { }
void CFileDialog::OnFileNameChange() { }
void CFileDialog::OnFolderChange() { }
void CFileDialog::OnTypeChange() { }

CString CFileDialog::GetPathName() const
{
    // A multiple choice is a list only if a NUL precedes the first name. When one file is picked,
    // a slash stands there and the buffer already holds the full path.
    if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || m_ofn.nFileOffset == 0
        || m_fileBuffer[m_ofn.nFileOffset - 1] != '\0')
        return CString(m_fileBuffer);
    // A list: the folder and the first name.
    POSITION pos = GetStartPosition();
    return pos ? GetNextPathName(pos) : CString();
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    const char* s = path.GetString();
    const char* slash = std::strrchr(s, '/');
    return CString(slash ? slash + 1 : s);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    // The last dot counts: "a.tar.gz" gives "gz" here and "a.tar" in GetFileTitle.
    const char* dot = std::strrchr(name.GetString(), '.');
    return CString(dot ? dot + 1 : "");
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    const char* s = name.GetString();
    const char* dot = std::strrchr(s, '.');
    return dot ? CString(s, static_cast<int>(dot - s)) : name;
}

CString CFileDialog::GetFolderPath() const
{
    HWND chooser = Chooser();
    if (!chooser)
        return CString();
    char folder[MAX_PATH] {};
    ::SendMessage(chooser, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    return CString(folder);
}

// A position is one past the offset of the next name in the buffer (null at the end).
POSITION CFileDialog::GetStartPosition() const
{
    if (!m_fileBuffer[0])
        return nullptr;
    return reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

// With "/pics", "a.jpg" and "b.jpg" in the buffer, nFileOffset is 6. Position 1 means offset 0,
// which is moved to 6 and yields "/pics/a.jpg"; the next name is at 12, so pos becomes 13. That
// call yields "/pics/b.jpg", finds a NUL at 18 and sets pos to null.
CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    size_t at = reinterpret_cast<uintptr_t>(pos) - 1;
    const size_t size = sizeof m_fileBuffer;
    // A null pos wraps the subtraction above to a huge offset, so it must be caught before the
    // buffer is read.
    if (!pos || at >= size) {
        pos = nullptr;
        return CString();
    }
    bool list = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && m_ofn.nFileOffset > 0
        && m_fileBuffer[m_ofn.nFileOffset - 1] == '\0';
    if (!list) {
        pos = nullptr;
        return CString(m_fileBuffer);
    }
    if (at == 0)
        at = m_ofn.nFileOffset;
    const char* name = m_fileBuffer + at;
    size_t length = strnlen(name, size - at);
    CString path = CString(m_fileBuffer) + "/" + CString(name, static_cast<int>(length));
    size_t next = at + length + 1;
    pos = (next < size && m_fileBuffer[next]) ? reinterpret_cast<POSITION>(next + 1) : nullptr;
    return path;
}

void CFileDialog::SetTemplate(UINT, UINT nWin4ID)
{
    // The module handle that the template id belongs to is filled in by DoModal when it sees this
    // flag.
    m_ofn.Flags |= OFN_ENABLETEMPLATE;
    m_ofn.lpTemplateName = MAKEINTRESOURCE(nWin4ID);
}

void CFileDialog::HideControl(int nID)
{
    if (HWND chooser = Chooser())
        ::SendMessage(chooser, CDM_HIDECONTROL, static_cast<WPARAM>(nID), 0);
}

void CFileDialog::SetControlText(int nID, LPCSTR lpsz)
{
    if (HWND chooser = Chooser())
        ::SendMessage(
            chooser, CDM_SETCONTROLTEXT, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(lpsz));
}

// ---- CColorDialog --------------------------------------------------------------------------

COLORREF* CColorDialog::GetSavedCustomColors()
{
    // Static, so colours the user defines in one dialog appear in the next one; they last as long
    // as the process.
    static COLORREF colours[16]
        = { RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
              RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
              RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
              RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255) };
    return colours;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd)
{
    m_cc.lStructSize = sizeof m_cc;
    m_cc.rgbResult = clrInit;
    // A start colour of 0 leaves CC_RGBINIT to the caller's dwFlags.
    m_cc.Flags = dwFlags | (clrInit != 0 ? CC_RGBINIT : 0);
    m_cc.lpCustColors = GetSavedCustomColors();
}

INT_PTR CColorDialog::DoModal()
{
    m_cc.hwndOwner = OwnerOf(m_pParentWnd);
    return ModalResult(::ChooseColor(&m_cc));
}

// ---- CFontDialog ---------------------------------------------------------------------------

CFontDialog::CFontDialog(
    const LOGFONT* lplfInitial, DWORD dwFlags, HDC hdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd)
{
    m_cf.lStructSize = sizeof m_cf;
    // The chooser reads and writes m_lf directly, so the face, weight and style getters see the
    // choice without a copy back.
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags;
    m_cf.hDC = hdcPrinter;
    if (lplfInitial) {
        // The caller's LOGFONT is copied, so it need not outlive the constructor.
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal()
{
    m_cf.hwndOwner = OwnerOf(m_pParentWnd);
    return ModalResult(::ChooseFont(&m_cf));
}
