// slideshow/player/sound_recorder_dlg.cpp
#include "slideshow/player/sound_recorder_dlg.h"

#include "core/record_sound_hook.h"
#include "core/start_entry.h"
#include "core/string_resources.h"
#include "platform/afx/common_dialogs.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/sound_recorder_dialog.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// Runs a modal dialog that records from the microphone, plays the result back and saves it to a
// file. Button commands and window messages come in through OnCommand and OnWndMsg; the handlers
// drive one CSoundRecorder, which holds the sound and its format, and then set the buttons to
// match. m_recording and m_playing tell which activity is under way: a recording is wound up at
// once in OnStop, a playback only when its notice reaches OnWndMsg. Both ways of saving end in
// OnOK, and RecordSoundDialog reads the final name back once the modal loop is over.
constexpr UINT_PTR kLengthTimer = 1;
// The microphone's level, as the mixer keeps it; the slider stands upside down, full at the top.
constexpr DWORD kFullLevel = 65535;
// A sixth of the range: 6 * 10922 = 65532, three short of the top.
constexpr DWORD kLevelTick = 10922;
// ShowLevel and OnLevelMoved pass the same object and line, so the slider reads back the very
// control it writes.
constexpr DWORD kLevelObject = MIXER_OBJECTF_WAVEIN;
constexpr DWORD kLevelLine = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;

using glimmora::media::CaptureError;
using glimmora::media::CaptureFormat;

// A directory or device of that name does not count, only a regular file; an empty path gives
// false without asking the system.
bool FileExists(const CString& path)
{
    struct stat info { };
    return !path.IsEmpty() && stat(path.GetString(), &info) == 0 && S_ISREG(info.st_mode);
}

// The PCM shapes offered, the way a recording is usually made.
struct Shape {
    int rate, bits, channels;
};
// The position in this table is also the position in the combo box, which OnInitDialog and OnOK
// rely on. A row put in before the sixth moves the fallback choice of OnInitDialog.
constexpr Shape kShapes[] = {
    { 8000, 8, 1 },
    { 8000, 16, 1 },
    { 11025, 8, 1 },
    { 11025, 16, 1 },
    { 22050, 8, 1 },
    { 22050, 16, 1 },
    { 22050, 16, 2 },
    { 44100, 16, 1 },
    { 44100, 16, 2 },
    { 48000, 16, 2 },
};

// The format chooser: the encoder and the PCM shape.
class CSoundFormatDlg : public CDialog {
public:
    // Works on a copy of the format, so cancelling leaves the caller's untouched; the caller
    // fetches the choice with Format() after IDOK.
    CSoundFormatDlg(const CaptureFormat& format, CWnd* parent)
        : m_format(format)
    {
        InitModalIndirect(FindSoundRecorderDialog(IDD_SOUND_FORMAT), parent);
    }
    const CaptureFormat& Format() const { return m_format; }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        HWND encoders = ::GetDlgItem(m_hWnd, IDC_FORMAT_ENCODER);
        // Kept in a member because OnOK turns the selected index back into an entry of this same
        // list. Both combo boxes must therefore keep the order of insertion and not sort.
        m_encoders = glimmora::media::AvailableCaptureEncoders();
        for (size_t i = 0; i < m_encoders.size(); ++i) {
            ::SendMessage(encoders, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_encoders[i].name));
            if (m_format.encoder == m_encoders[i].element)
                ::SendMessage(encoders, CB_SETCURSEL, i, 0);
        }
        HWND shapes = ::GetDlgItem(m_hWnd, IDC_FORMAT_ATTRIBUTES);
        // Stays when the current format matches no row, as 44,100 Hz with 8 bits would.
        int chosen = 5; // 22,050 Hz, 16 Bit, Mono
        for (size_t i = 0; i < std::size(kShapes); ++i) {
            const Shape& s = kShapes[i];
            CString text;
            // The padding keeps the zeros after the comma: 11025 splits into 11 and 25 and reads
            // "11,025 Hz".
            text.Format("%d,%03d Hz, %d Bit, %s", s.rate / 1000, s.rate % 1000, s.bits,
                s.channels == 1 ? "Mono" : "Stereo");
            ::SendMessage(shapes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
            if (s.rate == m_format.samplesPerSec && s.bits == m_format.bitsPerSample
                && s.channels == m_format.channels)
                chosen = static_cast<int>(i);
        }
        ::SendMessage(shapes, CB_SETCURSEL, chosen, 0);
        // No encoder matched the current format, so the first is taken. With an empty list the
        // selection stays negative and OnOK keeps the encoder as it was.
        if (::SendMessage(encoders, CB_GETCURSEL, 0, 0) < 0)
            ::SendMessage(encoders, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    void OnOK() override
    {
        const LRESULT encoder
            = ::SendDlgItemMessage(m_hWnd, IDC_FORMAT_ENCODER, CB_GETCURSEL, 0, 0);
        const LRESULT shape
            = ::SendDlgItemMessage(m_hWnd, IDC_FORMAT_ATTRIBUTES, CB_GETCURSEL, 0, 0);
        if (encoder >= 0 && static_cast<size_t>(encoder) < m_encoders.size())
            m_format.encoder = m_encoders[encoder].element;
        // Rate, bits and channels are taken together from one row, so no combination outside the
        // table can arise here.
        if (shape >= 0 && static_cast<size_t>(shape) < std::size(kShapes)) {
            m_format.samplesPerSec = kShapes[shape].rate;
            m_format.bitsPerSample = kShapes[shape].bits;
            m_format.channels = kShapes[shape].channels;
        }
        CDialog::OnOK();
    }

private:
    CaptureFormat m_format;
    std::vector<glimmora::media::CaptureEncoder> m_encoders;
};

} // namespace

// The recorder exists from here on, but there is no window yet; OnInitDialog hands it the handle.
CSoundRecorderDlg::CSoundRecorderDlg(const CString& fileName, CWnd* parent)
    : m_fileName(fileName)
    , m_recorder(std::make_unique<CSoundRecorder>())
{
    InitModalIndirect(FindSoundRecorderDialog(IDD_SOUND_RECORDER), parent);
}

CSoundRecorderDlg::~CSoundRecorderDlg() = default;

void CSoundRecorderDlg::Enable(int id, BOOL on)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

void CSoundRecorderDlg::Check(int id, BOOL on)
{
    ::SendDlgItemMessage(m_hWnd, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

BOOL CSoundRecorderDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_recorder->AttachWindow(m_hWnd);
    // Noted at opening, before anything is written; OnSaveAs clears it when another name is
    // picked.
    m_keptFile = FileExists(m_fileName);
    HWND level = ::GetDlgItem(m_hWnd, IDC_REC_LEVEL);
    // A range past a short's needs its ends set apart: TBM_SETRANGE's words are signed.
    ::SendMessage(level, TBM_SETRANGEMIN, FALSE, 0);
    ::SendMessage(level, TBM_SETRANGEMAX, FALSE, kFullLevel);
    ::SendMessage(level, TBM_SETTICFREQ, kLevelTick, 0);
    // The keys move it a hundredth, or a tick a page.
    ::SendMessage(level, TBM_SETLINESIZE, 0, kFullLevel / 100);
    ::SendMessage(level, TBM_SETPAGESIZE, 0, kLevelTick);
    ::SendMessage(level, TBM_SETPOS, TRUE, 0);
    // Position 0 is the top and would read as full level; this puts the mixer's real level in its
    // place.
    ShowLevel();
    Enable(IDC_REC_STOP, FALSE);
    ShowLength(0);
    ShowFormat();
    Enable(IDC_REC_PLAY, FALSE);
    // Without a file name only Save as can finish the dialog. RecordingEnded and PlayingEnded
    // apply the same condition.
    Enable(IDOK, !m_fileName.IsEmpty());
    EnableToolTips(TRUE);
    return TRUE;
}

void CSoundRecorderDlg::ShowLength(DWORD ms)
{
    CString text;
    // The resource text must keep a single floating-point placeholder; 12345 ms shows as 12.3.
    text.Format(LoadResString(59894), ms * 0.001); // "Length: %.1f seconds"
    ::SetDlgItemText(m_hWnd, IDC_REC_LENGTH, text);
}

void CSoundRecorderDlg::ShowLevel()
{
    // The cap keeps the unsigned subtraction below from wrapping. A level of 49151 puts the slider
    // at 16384 and shows 75%.
    const DWORD level = std::min(m_recorder->GetVolume(kLevelObject, kLevelLine), kFullLevel);
    ::SendDlgItemMessage(m_hWnd, IDC_REC_LEVEL, TBM_SETPOS, TRUE, kFullLevel - level);
    CString text;
    text.Format(LoadResString(59897), // "Record volume: %u%%"
        static_cast<unsigned>(MulDiv(100, static_cast<int>(level), static_cast<int>(kFullLevel))));
    ::SetDlgItemText(m_hWnd, IDC_REC_LEVEL_TEXT, text);
}

void CSoundRecorderDlg::OnLevelMoved()
{
    const LRESULT position = ::SendDlgItemMessage(m_hWnd, IDC_REC_LEVEL, TBM_GETPOS, 0, 0);
    // Turns the upside-down position back into a level: 16384 from the top gives 49151. Clamping
    // comes before the cast, so an odd position cannot wrap.
    const DWORD level
        = kFullLevel - static_cast<DWORD>(std::clamp<LRESULT>(position, 0, kFullLevel));
    m_recorder->SetVolume(kLevelObject, kLevelLine, level);
    // The mixer tells of the change too; the text follows the slider at once.
    ShowLevel();
}

void CSoundRecorderDlg::ShowFormat()
{
    ::SetDlgItemText(
        m_hWnd, IDC_REC_FORMAT, CSoundRecorder::FormatText(m_recorder->GetFormat()).GetString());
}

// Only the control id is looked at, not the notification code. Everything else, Save and Cancel
// included, goes to the base class, which leads to OnOK and OnCancel.
BOOL CSoundRecorderDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_REC_RECORD:
        OnRecord();
        return TRUE;
    case IDC_REC_PLAY:
        OnPlay();
        return TRUE;
    case IDC_REC_STOP:
        OnStop();
        return TRUE;
    case IDC_REC_SAVE_AS:
        OnSaveAs();
        return TRUE;
    case IDC_REC_DEFAULT_FORMAT:
        OnDefaultFormat();
        return TRUE;
    default:
        break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSoundRecorderDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_TIMER && wParam == kLengthTimer) {
        // A timer message already queued can still arrive after KillTimer; the flag keeps it from
        // overwriting the final length.
        if (m_recording)
            ShowLength(m_recorder->GetLength());
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    if (message == MM_MIXM_CONTROL_CHANGE
        || (message == WM_VSCROLL
            && reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_REC_LEVEL))) {
        // A change in the mixer, whoever made it, is only displayed. Sending it through
        // OnLevelMoved would write the level back and could raise another notice.
        if (message == MM_MIXM_CONTROL_CHANGE)
            ShowLevel();
        else
            OnLevelMoved();
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    if (message == MM_MCINOTIFY || message == slideshow_sound::KdxDsSoundMessage()) {
        int code = 0;
        // The buttons are released only if the recorder accepted the notice, a playback was under
        // way and the recorder has really left play mode. A notice that arrives while the sound
        // still plays changes nothing.
        if (m_recorder->OnNotify(message, wParam, lParam, &code) && m_playing
            && m_recorder->GetMode() != MCI_MODE_PLAY)
            PlayingEnded();
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, pResult);
}

void CSoundRecorderDlg::OnRecord()
{
    // The button works as a toggle: pressed during a recording, it stops it.
    if (m_recorder->GetMode() == MCI_MODE_RECORD) {
        OnStop();
        return;
    }
    const CaptureError error = m_recorder->Record();
    if (error != CaptureError::None) {
        // The click may already have marked the button as pressed, so the mark is taken off before
        // the error box appears.
        Check(IDC_REC_RECORD, FALSE);
        CSoundRecorder::ShowError(m_hWnd, error);
        return;
    }
    Check(IDC_REC_RECORD, TRUE);
    // Ten times a second, matching the tenths that ShowLength displays.
    m_timer = SetTimer(kLengthTimer, 100);
    Enable(IDC_REC_PLAY, FALSE);
    Enable(IDOK, FALSE);
    Enable(IDC_REC_SAVE_AS, FALSE);
    Enable(IDC_REC_DEFAULT_FORMAT, FALSE);
    Enable(IDC_REC_STOP, TRUE);
    m_recording = TRUE;
}

// Pressed again during playback, this stops it. No timer is needed, since playing does not change
// the length shown.
void CSoundRecorderDlg::OnPlay()
{
    if (m_recorder->GetMode() == MCI_MODE_PLAY) {
        OnStop();
        return;
    }
    if (!m_recorder->PlayRecording()) {
        Check(IDC_REC_PLAY, FALSE);
        CSoundRecorder::ShowError(m_hWnd, CaptureError::Failed);
        return;
    }
    Check(IDC_REC_PLAY, TRUE);
    Enable(IDC_REC_RECORD, FALSE);
    Enable(IDOK, FALSE);
    Enable(IDC_REC_SAVE_AS, FALSE);
    Enable(IDC_REC_STOP, TRUE);
    m_playing = TRUE;
}

// After a playback is stopped here, m_playing stays set until the notice is handled, so callers
// must not expect it to be FALSE on return.
void CSoundRecorderDlg::OnStop()
{
    Check(IDC_REC_STOP, FALSE);
    const CaptureError error = m_recorder->StopRecording();
    // A recording is finished here; a playback tells its end by notice.
    if (m_recording) {
        // Comes before the error box, whose own message loop would otherwise run with the timer
        // going and the buttons still in recording state.
        RecordingEnded();
        if (error != CaptureError::None)
            CSoundRecorder::ShowError(m_hWnd, error);
    }
}

void CSoundRecorderDlg::RecordingEnded()
{
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    m_recording = FALSE;
    // When nothing was captured, Play stays off.
    Enable(IDC_REC_PLAY, m_recorder->GetLength() != 0);
    Enable(IDC_REC_SAVE_AS, TRUE);
    Enable(IDC_REC_DEFAULT_FORMAT, TRUE);
    Enable(IDC_REC_STOP, FALSE);
    Enable(IDOK, !m_fileName.IsEmpty());
    Check(IDC_REC_RECORD, FALSE);
    ShowLength(m_recorder->GetLength());
}

// Undoes what OnPlay switched; called only from OnWndMsg, once the end of the playback is known.
void CSoundRecorderDlg::PlayingEnded()
{
    m_playing = FALSE;
    Enable(IDC_REC_RECORD, TRUE);
    Enable(IDC_REC_SAVE_AS, TRUE);
    Enable(IDC_REC_STOP, FALSE);
    Enable(IDOK, !m_fileName.IsEmpty());
    Check(IDC_REC_PLAY, FALSE);
}

void CSoundRecorderDlg::OnDefaultFormat()
{
    CSoundFormatDlg chooser(m_recorder->GetFormat(), this);
    if (chooser.DoModal() != IDOK)
        return;
    m_recorder->SetFormat(chooser.Format());
    ShowFormat();
}

void CSoundRecorderDlg::OnSaveAs()
{
    const CString filter = LoadResString(59890);
    // No overwrite prompt is asked for here, because OnOK puts that question itself and the user
    // would get it twice.
    CFileDialog chooser(FALSE, "wav", m_fileName, OFN_HIDEREADONLY, filter, this);
    if (chooser.DoModal() != IDOK)
        return;
    m_fileName = chooser.GetPathName();
    // A name chosen here counts as new, even if it is the original one, so an existing file is
    // asked about.
    m_keptFile = FALSE;
    OnOK();
}

void CSoundRecorderDlg::OnOK()
{
    // The sound must be at rest before it is saved.
    if (m_recording || m_playing)
        OnStop();
    // Only the file the dialog was opened for, already a PCM recording, is replaced unasked.
    const bool keptPcm = m_keptFile && m_recorder->GetFormat().encoder == "wavenc";
    // With any encoder other than "wavenc", even the file the dialog was opened for is asked
    // about. Answering No returns to the open dialog with nothing written.
    if (FileExists(m_fileName) && !keptPcm) {
        const CString question = FormatResString(57349, m_fileName);
        if (AppMessageBox(m_hWnd, question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    CaptureError error = CaptureError::None;
    {
        // The block ends the wait cursor before an error box can appear.
        CWaitCursor wait;
        error = m_recorder->SaveRecording(m_fileName);
    }
    if (error != CaptureError::None) {
        CSoundRecorder::ShowError(m_hWnd, error);
        return;
    }
    // Reached only after a successful save, so IDOK from DoModal means the file has been written.
    CDialog::OnOK();
}

// Closes the recording without saving it, whether or not one is still running.
void CSoundRecorderDlg::OnCancel()
{
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    m_recorder->CloseRecording();
    CDialog::OnCancel();
}

BOOL RecordSoundDialog(CWnd* parent, CString& fileName)
{
    // The dialog keeps its own copy of the name, so one picked in Save as and then abandoned does
    // not reach the caller.
    CSoundRecorderDlg dialog(fileName, parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileName = dialog.GetFileName();
    return TRUE;
}

void InstallSoundRecorder()
{
    SetRecordSoundFunction(&RecordSoundDialog);
}

namespace {

// The comma expression calls AddSettingsLoader during static initialisation and keeps only the
// true. The constant itself is not read; it exists to make the call happen.
const bool soundRecorderDlgRegistered = (AddSettingsLoader(&InstallSoundRecorder), true);

} // namespace
