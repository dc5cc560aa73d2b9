// print/html/html_page_exchange.cpp
//
// CHtmlGenerator::ExchangePage: everything the gallery's settings pages and dialogs do with
// the settings, keyed by the dialog's id. Phase 0 fills the controls, 1 takes their values,
// 2 reacts to a command (enabling, browsing, the field menu), 3 checks the values and names
// the control and the message of the first wrong one. The page windows only relay to it, so
// a page is tested by driving its controls and calling the phases.
#include "print/html/html_generator.h"

#include "batch/param_bag.h"
#include "core/color_functions.h"
#include "core/corva_doc.h"
#include "core/default_actions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/file_functions.h"
#include "core/look_alike_search.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/text_template.h"
#include "platform/afx/common_dialogs.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/html_gallery_dialogs.h"

#include <cstdlib>

namespace {

// Registry-style group name handed to both LoadComboHistory and SaveComboHistory. The load and the
// save must agree on it and on the value name, or a box would not find its earlier entries again.
const char kSection[] = "HTML Generator";
const char kZeroMessage[] = "The value must be greater than zero!";
const char kFolderMessage[] = "Please specify the output folder!";
const char kPrefixMessage[] = "Please specify the prefix!";
// Chooser filters are pairs of shown text and patterns parted by '|', with "||" closing the list,
// as CFileDialog expects. Several patterns for one entry are parted by ';'.
const char kImageFilter[] = "JPEG Files|*.jpg; *.jpeg|GIF Files|*.gif|All Files|*.*||";
const char kTextFilter[] = "Text Files|*.txt|HTML Files|*.htm; *.html|All Files|*.*||";
const char kMusicFilter[]
    = "Audio files (*.wav)|*.wav|MIDI files (*.mid;*.midi;*.rmi)|*.mid;*.midi;*.rmi||";

// Shown text, charset ("" for the first: no charset written).
const char* const kEncodings[][2] = {
    { "<Default>", "" },
    { "Arabic (Windows-1256)", "windows-1256" },
    { "Arabic (ISO-8859-6)", "iso-8859-6" },
    { "Arabic (ASMO-708)", "ASMO-708" },
    { "Baltic (Windows-1257)", "windows-1257" },
    { "Baltic (ISO-8859-4)", "iso-8859-4" },
    { "Central European (Windows-1250)", "windows-1250" },
    { "Central European (ISO-8859-2)", "iso-8859-2" },
    { "Chinese Simplified (GB2312)", "gb2312" },
    { "Chinese Traditional (Big5)", "big5" },
    { "Cyrillic (Windows-1251)", "windows-1251" },
    { "Cyrillic (KOI8-R)", "koi8-r" },
    { "Cyrillic (ISO-8859-5)", "iso-8859-5" },
    { "Greek (Windows-1253)", "windows-1253" },
    { "Greek (ISO-8859-7)", "iso-8859-7" },
    { "Hebrew (Windows-1255)", "windows-1255" },
    { "Hebrew (ISO-Logical)", "iso-8859-8" },
    { "Hebrew (ISO-Visual)", "iso-8859-8-i" },
    { "Japanese (EUC)", "euc-jp" },
    { "Japanese (JIS)", "iso-2022-jp" },
    { "Japanese (Shift-JIS)", "shift_jis" },
    { "Korean (EUC)", "euc-kr" },
    { "Korean (Wansung)", "ks_c_5601-1987" },
    { "Korean (ISO)", "iso-2022-kr" },
    { "Latin 3 (ISO-8859-3)", "iso-8859-3" },
    { "Latin 9 (ISO-8859-15)", "iso-8859-15" },
    { "Multilingual (Unicode UTF-8)", "utf-8" },
    { "OEM United States", "IBM437" },
    { "Thai (Windows-874)", "windows-874" },
    { "Turkish (Windows-1254)", "windows-1254" },
    { "Turkish (ISO-8859-9)", "iso-8859-9" },
    { "US-ASCII", "us-ascii" },
    { "User Defined", "x-user-defined" },
    { "Vietnamese (Windows-1258)", "windows-1258" },
    { "Western European/US (Windows-1252)", "windows-1252" },
    { "Western European/US (ISO-8859-1)", "iso-8859-1" },
    { "Western European (IA5)", "x-IA5" },
};

// The position in this list is what gets stored as RevealTransition: 0 is "Box in", 23 is
// "Random". Inserting or reordering entries would change the meaning of settings already saved,
// and the limit 23 in EnableSlideshow must follow the length.
const char* const kRevealTransitions[] = { "Box in", "Box out", "Circle in", "Circle out",
    "Wipe up", "Wipe down", "Wipe right", "Wipe left", "Vertical blinds", "Horizontal blinds",
    "Checkerboard across", "Checkerboard down", "Randome dissolve", "Split vertical in",
    "Split vertical out", "Split horizontal in", "Split horizontal out", "Strips left down",
    "Strips left up", "Strips right down", "Strips right up", "Random bars horizontal",
    "Random bars vertical", "Random" };

// The faces offered for the pages' font: the ones browsers find on most systems, and the
// desktop's own. The box takes any other name typed into it.
const char* const kFontFaces[] = { "Arial", "Courier New", "DejaVu Sans", "DejaVu Serif", "Georgia",
    "Helvetica", "Liberation Sans", "Liberation Serif", "Tahoma", "Times New Roman", "Trebuchet MS",
    "Verdana" };

HWND Item(HWND d, int id)
{
    return ::GetDlgItem(d, id);
}

bool Checked(HWND d, int id)
{
    // A three-state box in its grey state counts as not checked, because the comparison is with
    // BST_CHECKED alone.
    return ::IsDlgButtonChecked(d, id) == BST_CHECKED;
}

void Check(HWND d, int id, bool on)
{
    ::CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND d, int id, bool on)
{
    ::EnableWindow(Item(d, id), on ? TRUE : FALSE);
}

// The text of a box, at most limit characters (what the box would have let the user type).
CString Text(HWND d, int id, int limit = 260)
{
    // The limit is applied here as well as in the box because text set by the program is not held
    // to the box's own typing limit. With the default, a text of 300 characters keeps its first
    // 260.
    CString text = GetDlgItemString(d, id);
    return text.GetLength() > limit ? text.Left(limit) : text;
}

void SetText(HWND d, int id, LPCTSTR text)
{
    ::SetDlgItemText(d, id, text ? text : "");
}

void SetNumber(HWND d, int id, DWORD value)
{
    ::SetDlgItemInt(d, id, value, FALSE);
}

// A number box's value; false for an empty box or one that holds anything but digits.
bool ReadNumber(HWND d, int id, DWORD* value)
{
    // Blanks around the digits are accepted. A minus sign is not a digit, so "-5" is refused like
    // any other text.
    const CString text = GetDlgItemString(d, id).Trim();
    // Nine digits at most keep the result at or below 999999999, which fits a DWORD, so the
    // conversion below cannot overflow. Leading zeros count towards the nine. On a refusal *value
    // stays untouched, and callers preset it for that reason.
    if (text.IsEmpty() || text.GetLength() > 9)
        return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    *value = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
    return true;
}

DWORD HtmlPageExchangeNumber(HWND d, int id)
{
    // An unreadable box yields 0, since ReadNumber leaves the preset alone: "12a" and an empty box
    // both give 0. Taking values therefore cannot fail, and a box where 0 is not acceptable has to
    // be checked in phase 3 beforehand.
    DWORD value = 0;
    ReadNumber(d, id, &value);
    return value;
}

LONG OptionalNumber(HWND d, int checkId, int editId)
{
    // An unchecked option is stored as -1. That cannot collide with a typed number, because
    // ReadNumber accepts digits and nothing else; a checked box with unreadable text gives 0.
    return Checked(d, checkId) ? static_cast<LONG>(HtmlPageExchangeNumber(d, editId)) : -1;
}

void SetOptionalNumber(HWND d, int checkId, int editId, LONG value)
{
    // Counterpart of OptionalNumber: -1 unchecks the option, shows 0 and greys the box, while 0 is
    // a real value that leaves the option checked.
    Check(d, checkId, value != -1);
    SetNumber(d, editId, value == -1 ? 0 : static_cast<DWORD>(value));
    Enable(d, editId, value != -1);
}

// The range governs the arrows. A number typed into the box is not bound by it, so the limits
// given here do not replace the checks of phase 3.
void SpinRange(HWND d, int spinId, int low, int high)
{
    ::SendMessage(Item(d, spinId), UDM_SETRANGE32, static_cast<WPARAM>(low), high);
}

void FillCombo(HWND d, int id, const char* const* entries, size_t count)
{
    // Emptying the list first lets phase 0 run again without doubling the entries. It also drops
    // the selection and the edit text, so callers select or set the text afterwards. They treat
    // the combo's index as the array's index, which holds as long as the combo does not sort.
    HWND combo = Item(d, id);
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < count; ++i)
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i]));
}

// The count is deduced from the array itself, so a list can grow without a separate number to keep
// in step.
template <size_t N> void FillCombo(HWND d, int id, const char* const (&entries)[N])
{
    FillCombo(d, id, entries, N);
}

void SelectIndex(HWND d, int id, DWORD index)
{
    ::SendMessage(Item(d, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

DWORD SelectedIndex(HWND d, int id, DWORD otherwise)
{
    // With nothing selected the message returns CB_ERR, and the caller's own value is used
    // instead; most pages pass the present setting, which then survives unchanged.
    const LRESULT index = ::SendMessage(Item(d, id), CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? otherwise : static_cast<DWORD>(index);
}

void LoadHistory(HWND d, int id, LPCTSTR value, LPCTSTR text)
{
    // The history is loaded before the text is set, so the box ends up showing the current setting
    // whatever filling the list did to it.
    LoadComboHistory(Item(d, id), kSection, value, TRUE);
    SetText(d, id, text);
}

CString TakeHistory(HWND d, int id, LPCTSTR value)
{
    // Taking a value also saves the box's history under the name LoadHistory reads. The returned
    // text is cut to 260 characters but not trimmed; the output page trims it itself.
    SaveComboHistory(Item(d, id), kSection, value);
    return Text(d, id);
}

// Phase 3's answer for a wrong value: the control to focus and the message to show.
BOOL Refuse(LPARAM a1, LPARAM a2, HWND control, LPCTSTR message)
{
    // In phase 3, a1 is the address of an HWND and a2 the address of a CString; either may be 0
    // when the caller does not want that answer.
    if (a1)
        *reinterpret_cast<HWND*>(a1) = control;
    // A null message empties the caller's string. It is used where creating a folder failed, so
    // that the control is named without a text from here.
    if (a2)
        *reinterpret_cast<CString*>(a2) = message ? message : "";
    // The constant FALSE lets a check end with "return Refuse(...)", which ExchangePage turns into
    // E_FAIL.
    return FALSE;
}

// Phase 3: a number box that must hold a number above 0.
bool PositiveOrRefuse(HWND d, int id, LPARAM a1, LPARAM a2)
{
    // An empty box, one with letters and one holding 0 all get the same message. The caller just
    // stops on false, because the control and message have already been filled in.
    DWORD value = 0;
    if (ReadNumber(d, id, &value) && value > 0)
        return true;
    Refuse(a1, a2, Item(d, id), kZeroMessage);
    return false;
}

bool IsClick(LPARAM a1, int id)
{
    // In phase 2, a1 carries the wParam of WM_COMMAND: the control's id in the low word and the
    // notification in the high word. In phase 3 the same parameter is a pointer, so this test
    // belongs to phase 2.
    return LOWORD(a1) == id && HIWORD(a1) == BN_CLICKED;
}

// The file chooser of a browse button; the chosen path goes into the box.
void BrowseFile(HWND d, int boxId, LPCTSTR filter)
{
    // The chooser opens on the path now in the box and accepts existing files. Cancelling leaves
    // the box as it was; the setting itself changes later, when phase 1 reads the box.
    CFileDialog chooser(TRUE, nullptr, GetDlgItemString(d, boxId),
        OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, filter, CWnd::FromHandle(d));
    if (chooser.DoModal() == IDOK)
        SetText(d, boxId, chooser.GetPathName());
}

// The colour held by a colour button's hidden number box; kHtmlNoColor while unchecked.
COLORREF HiddenColor(HWND d, int checkId, int numberId)
{
    // The check box decides first, so a number left in the hidden box after unchecking has no
    // effect. The number is a COLORREF in decimal: 255 is pure red and 16711680 pure blue, as red
    // sits in the lowest byte.
    if (!Checked(d, checkId))
        return kHtmlNoColor;
    return static_cast<COLORREF>(std::strtoul(GetDlgItemString(d, numberId), nullptr, 10));
}

void SetHiddenColor(HWND d, int checkId, int buttonId, int numberId, COLORREF color)
{
    // Without a colour the hidden box gets 0, so checking the option later starts from black.
    // kHtmlNoColor itself is never written into the box, since HiddenColor derives it from the
    // check box.
    Check(d, checkId, color != kHtmlNoColor);
    CString text;
    text.Format("%lu", static_cast<unsigned long>(color == kHtmlNoColor ? 0 : color));
    SetText(d, numberId, text);
    Enable(d, buttonId, color != kHtmlNoColor);
    ::InvalidateRect(Item(d, buttonId), nullptr, TRUE);
}

} // namespace

// ---- the field menu of the caption boxes -------------------------------------------------------

void CHtmlGenerator::ShowCaptionFieldMenu(HWND edit) const
{
    // The menu is a convenience, so a failure to get the engine ends quietly. This return comes
    // before the value list is filled, which is why nothing has to be released here.
    ComPtr<ITextTemplate> engine;
    if (FAILED(CreateTextTemplateEngine(engine.GetAddressOf())) || !engine)
        return;
    // Both the bag and the document in it may be absent; the menu is then still shown, with an
    // empty album name.
    auto* document = m_bag ? static_cast<CCorvaDoc*>(m_bag->GetPointer(kBagDocument)) : nullptr;
    TemplateValueList values;
    AddSpecialTemplateFields(values, kTemplateAlbumName, FALSE, TRUE);
    // A source that is not an album also gives an empty name, so its title is not offered as an
    // album's.
    SetTemplateValue(values, kTemplateAlbumName,
        document && document->IsAlbum() ? (LPCTSTR)document->GetTitle() : "");
    POINT at {};
    ::GetCursorPos(&at);
    // The fields a caption expands: the picture file's, and the album's name.
    CStringArray fields;
    fields.Add("Name");
    fields.Add(LoadResString(60019));
    fields.Add("Folder name");
    // The menu opens at the mouse position, receives the field names and values prepared above,
    // and works on the given edit box. The values must stay alive until this call returns; they
    // are freed right after it.
    engine->ShowFieldMenu(edit, at.x, at.y, &fields, FALSE, &values);
    FreeTemplateValues(values);
}

BOOL CHtmlGenerator::SourceDocumentIsAlbum() const
{
    return SourceIsAlbum();
}

// ---- 518: the kind -----------------------------------------------------------------------------

BOOL CHtmlGenerator::ExchangeType(HWND d, int phase)
{
    // Kinds 1 to 3 map to the radio buttons 1627 to 1629, so kind 2 checks 1628. Any other kind
    // passes 0, which matches no button and leaves all three clear.
    if (phase == 0) {
        ::CheckRadioButton(d, 1627, 1629,
            Settings.Kind >= 1 && Settings.Kind <= 3 ? static_cast<int>(1626 + Settings.Kind) : 0);
        return TRUE;
    }
    if (phase == 1) {
        // If no button is checked the loop ends without an assignment and the earlier kind stays.
        // Other pages read Settings.Kind rather than these buttons, so phase 1 has to run here
        // before they reflect a new choice.
        for (int id = 1627; id <= 1629; ++id)
            if (Checked(d, id)) {
                Settings.Kind = static_cast<DWORD>(id - 1626);
                break;
            }
        return TRUE;
    }
    // Any choice passes the check. Phase 2 yields FALSE because no command here needs a reaction.
    return phase == 3;
}

// ---- 522: the output folders -------------------------------------------------------------------

void CHtmlGenerator::EnableOutput(HWND d)
{
    // The state is derived afresh from the radio button and from the stored kind, so this can be
    // called after any change. The controls for an own folder and 1645 exclude each other.
    const bool own = Checked(d, 1635);
    for (int id : { 1632, 1639, 1643, 1633 })
        Enable(d, id, own);
    Enable(d, 1645, !own);
    // Kind 3 takes no thumbnail folder, which greys this control and the box 1637 whatever folder
    // choice is made.
    Enable(d, 1644, Settings.Kind != 3);
    Enable(d, 1637, Settings.Kind != 3);
}

BOOL CHtmlGenerator::ExchangeOutput(HWND d, int phase, LPARAM a1, LPARAM a2)
{
    switch (phase) {
    case 0: {
        LoadHistory(d, 1632, "OutputBase", Settings.OutputBase);
        LoadHistory(d, 1633, "OutputImages", Settings.OutputImages);
        LoadHistory(d, 1637, "OutputThumbs", Settings.OutputThumbs);
        // An album forces the choice of an own folder, even if the stored setting says otherwise;
        // the radio button for the source folder is greyed to match.
        const bool album = SourceIsAlbum();
        // An album has no folder of its own for the pages.
        Enable(d, 1636, !album);
        ::CheckRadioButton(d, 1635, 1636, Settings.OutputToFolder || album ? 1635 : 1636);
        ::CheckRadioButton(d, 2094, 2096,
            2094 + static_cast<int>(Settings.OverwriteMode <= 2 ? Settings.OverwriteMode : 0));
        // This must follow the radio buttons, because EnableOutput reads them.
        EnableOutput(d);
        return TRUE;
    }
    case 1:
        Settings.OutputToFolder = Checked(d, 1635);
        // Choosing the source folder clears both paths, so a base folder left in a greyed box does
        // not linger in the settings.
        if (Settings.OutputToFolder) {
            Settings.OutputBase = TakeHistory(d, 1632, "OutputBase").Trim();
            Settings.OutputImages = TakeHistory(d, 1633, "OutputImages").Trim();
        } else {
            Settings.OutputBase.Empty();
            Settings.OutputImages.Empty();
        }
        // For kind 3 the box is greyed and the stored thumbnail folder is kept, ready for a return
        // to another kind.
        if (Settings.Kind != 3)
            Settings.OutputThumbs = TakeHistory(d, 1637, "OutputThumbs").Trim();
        for (int id = 2094; id <= 2096; ++id)
            if (Checked(d, id))
                Settings.OverwriteMode = static_cast<DWORD>(id - 2094);
        return TRUE;
    case 2:
        if (IsClick(a1, 1635) || IsClick(a1, 1636)) {
            EnableOutput(d);
            return TRUE;
        }
        // An empty path means that no folder was chosen, and the text in the box is then left
        // alone.
        if (IsClick(a1, 1639)) {
            const CString folder = BrowseForFolderPath(d, "Select the output folder");
            if (!folder.IsEmpty())
                SetText(d, 1632, folder);
            return TRUE;
        }
        return FALSE;
    case 3: {
        // The check reads the boxes, not the stored paths, so it can run before phase 1. The kind
        // is the exception: it comes from Settings.
        const CString thumbs = Text(d, 1637).Trim();
        if (Checked(d, 1635)) {
            const CString base = Text(d, 1632).Trim();
            if (base.IsEmpty())
                return Refuse(a1, a2, Item(d, 1632), kFolderMessage);
            // Checking has a side effect: the folders are created through CreateFolderPath. The
            // base comes first because the images and thumbnail folders are combined with it, and
            // the first failure names its own box.
            if (!CreateFolderPath(d, base, TRUE, TRUE))
                return Refuse(a1, a2, Item(d, 1632), nullptr);
            const CString images = Text(d, 1633).Trim();
            // An empty subfolder name is allowed and skips this step; the same holds for the
            // thumbnails below.
            if (!images.IsEmpty() && !CreateFolderPath(d, CombinePath(base, images), TRUE, TRUE))
                return Refuse(a1, a2, Item(d, 1633), nullptr);
            if (Settings.Kind != 3 && !thumbs.IsEmpty()
                && !CreateFolderPath(d, CombinePath(base, thumbs), TRUE, TRUE))
                return Refuse(a1, a2, Item(d, 1637), nullptr);
        } else if ((Settings.Kind == 1 || Settings.Kind == 2) && !thumbs.IsEmpty()) {
            // With output beside the source, the thumbnail folder is placed under the source
            // folder. If that folder is unknown there is nothing to combine with, and the page is
            // accepted without creating anything.
            const CString source = SourceFolder();
            if (!source.IsEmpty() && !CreateFolderPath(d, CombinePath(source, thumbs), TRUE, TRUE))
                return Refuse(a1, a2, Item(d, 1637), nullptr);
        }
        return TRUE;
    }
    }
    return FALSE;
}

// ---- 523: base properties ----------------------------------------------------------------------

BOOL CHtmlGenerator::ExchangeBase(HWND d, int phase)
{
    // The orders of these lists matter: the index is stored for the alignment and the bar, while
    // for the extension the entry's text is stored.
    static const char* const extensions[] = { "htm", "html" };
    static const char* const alignments[] = { "Default", "Left", "Center", "Right" };
    static const char* const bars[] = { "None", "Top", "Bottom" };
    if (phase == 0) {
        SetText(d, 1656, Settings.PagePrefix);
        FillCombo(d, 1657, extensions);
        // Starting at -1 searches the whole list, and the comparison ignores case, so "HTML" finds
        // "html". An extension outside the list selects the first entry, "htm".
        const LRESULT at = ::SendMessage(Item(d, 1657), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
            reinterpret_cast<LPARAM>((LPCTSTR)Settings.PageExtension));
        SelectIndex(d, 1657, at == CB_ERR ? 0 : static_cast<DWORD>(at));
        FillCombo(d, 1651, alignments);
        SelectIndex(d, 1651, Settings.Alignment <= 3 ? Settings.Alignment : 0);
        FillCombo(d, 1658, bars);
        SelectIndex(d, 1658, Settings.NavigationBar <= 2 ? Settings.NavigationBar : 0);
        SetText(d, 1652, Settings.Title);
        SetText(d, 1653, Settings.HeaderText);
        SetText(d, 1654, Settings.CommentText);
        SetText(d, 1655, Settings.FooterText);
        HWND encodings = Item(d, 2118);
        ::SendMessage(encodings, CB_RESETCONTENT, 0, 0);
        // Entry 0, "<Default>", is the answer for an empty charset and for one that matches no
        // entry. The loop skips it when comparing, so it can be chosen just by default.
        DWORD chosen = 0;
        for (DWORD i = 0; i < std::size(kEncodings); ++i) {
            ::SendMessage(encodings, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kEncodings[i][0]));
            if (i && !Settings.Charset.IsEmpty()
                && Settings.Charset.CompareNoCase(kEncodings[i][1]) == 0)
                chosen = i;
        }
        SelectIndex(d, 2118, chosen);
        // Control ids are reused between dialogs: 1659 is the browser option here, the home and
        // end links on the advanced page, and a frame border, a resize option or the slide delay
        // elsewhere. An id has a meaning only together with its dialog.
        Check(d, 1659, Settings.LaunchBrowser);
        return TRUE;
    }
    if (phase == 1) {
        Settings.PagePrefix = Text(d, 1656);
        // No selection counts as index 0, and the remainder keeps the index inside the two-entry
        // array.
        Settings.PageExtension = extensions[SelectedIndex(d, 1657, 0) % 2];
        // Passing the present value as the fallback keeps the setting when the combo has no
        // selection.
        Settings.Alignment = SelectedIndex(d, 1651, Settings.Alignment);
        Settings.NavigationBar = SelectedIndex(d, 1658, Settings.NavigationBar);
        Settings.Title = Text(d, 1652, kHtmlTextLimit);
        Settings.HeaderText = Text(d, 1653, kHtmlTextLimit);
        Settings.CommentText = Text(d, 1654, kHtmlTextLimit);
        Settings.FooterText = Text(d, 1655, kHtmlTextLimit);
        const DWORD encoding = SelectedIndex(d, 2118, 0);
        // Index 0 stores an empty charset. The bound guards the table against an index beyond its
        // end.
        Settings.Charset = encoding < std::size(kEncodings) ? kEncodings[encoding][1] : "";
        Settings.LaunchBrowser = Checked(d, 1659);
        return TRUE;
    }
    return phase == 3;
}

// ---- 524: advanced HTML parameters -------------------------------------------------------------

BOOL CHtmlGenerator::ExchangeAdvanced(HWND d, int phase, LPARAM a1)
{
    // The index equals the font size, with 0 for the default: size 3 is the entry "3" at index 3.
    static const char* const sizes[] = { "Default", "1", "2", "3", "4", "5", "6", "7" };
    // One row ties a box to its browse button, history name and setting, and phases 0 to 2 all
    // walk the same rows. A further file box therefore needs just a row. The field is a member
    // pointer, so reading and writing go through Settings.*h.field.
    struct History {
        int box, browse;
        const char* value;
        CString HtmlGeneratorSettings::*field;
        const char* filter;
    };
    // box, browse button, history value, field, chooser filter
    const History histories[] = {
        { 1662, 1666, "HomeImage", &HtmlGeneratorSettings::HomeImage, kImageFilter },
        { 1663, 1667, "PrevImage", &HtmlGeneratorSettings::PrevImage, kImageFilter },
        { 1664, 1668, "NextImage", &HtmlGeneratorSettings::NextImage, kImageFilter },
        { 1665, 1669, "EndImage", &HtmlGeneratorSettings::EndImage, kImageFilter },
        { 1671, 1672, "BkImage", &HtmlGeneratorSettings::BkImage, kImageFilter },
        { 1678, 1679, "HeaderFile", &HtmlGeneratorSettings::HeaderFile, kTextFilter },
        { 1680, 1681, "FooterFile", &HtmlGeneratorSettings::FooterFile, kTextFilter },
    };
    switch (phase) {
    case 0:
        Check(d, 1659, Settings.HomeEndLinks);
        Check(d, 1661, Settings.PageNumbering);
        for (const History& h : histories)
            LoadHistory(d, h.box, h.value, Settings.*h.field);
        SetHiddenColor(d, 1674, 1675, 1682, Settings.BackgroundColor);
        Check(d, 1673, Settings.FixedBackground);
        // The list is filled before the face is set, since emptying the combo would wipe the text.
        // Setting text instead of an index allows a face that is not in the list.
        FillCombo(d, 1676, kFontFaces);
        SetText(d, 1676, Settings.FontFace);
        FillCombo(d, 1677, sizes);
        SelectIndex(d, 1677, Settings.FontSize <= 7 ? Settings.FontSize : 0);
        SetHiddenColor(d, 1683, 1684, 1685, Settings.FontColor);
        return TRUE;
    case 1:
        Settings.HomeEndLinks = Checked(d, 1659);
        Settings.PageNumbering = Checked(d, 1661);
        for (const History& h : histories)
            Settings.*h.field = TakeHistory(d, h.box, h.value);
        // The check box and the hidden number together form the value; an unchecked colour is
        // stored as kHtmlNoColor.
        Settings.BackgroundColor = HiddenColor(d, 1674, 1682);
        Settings.FixedBackground = Checked(d, 1673);
        Settings.FontFace = Text(d, 1676, kHtmlTextLimit);
        Settings.FontSize = SelectedIndex(d, 1677, 0);
        Settings.FontColor = HiddenColor(d, 1683, 1685);
        return TRUE;
    case 2:
        for (const History& h : histories)
            if (IsClick(a1, h.browse)) {
                BrowseFile(d, h.box, h.filter);
                return TRUE;
            }
        if (IsClick(a1, 1674) || IsClick(a1, 1683)) {
            // Both pairs are refreshed whichever box was clicked. That costs little and needs no
            // case for each id.
            for (auto [check, button] : { std::pair { 1674, 1675 }, std::pair { 1683, 1684 } }) {
                Enable(d, button, Checked(d, check));
                ::InvalidateRect(Item(d, button), nullptr, TRUE);
            }
            return TRUE;
        }
        if (IsClick(a1, 1675) || IsClick(a1, 1684)) {
            // Each colour button keeps its number in a hidden box of its own: 1675 uses 1682 and
            // 1684 uses 1685.
            const int number = LOWORD(a1) == 1675 ? 1682 : 1685;
            COLORREF color
                = static_cast<COLORREF>(std::strtoul(GetDlgItemString(d, number), nullptr, 10));
            // The dialog starts from the colour in the hidden box and the box is rewritten only on
            // acceptance. The settings stay untouched until phase 1 reads it.
            if (PickColor(d, &color)) {
                CString text;
                text.Format("%lu", static_cast<unsigned long>(color));
                SetText(d, number, text);
                ::InvalidateRect(Item(d, LOWORD(a1)), nullptr, TRUE);
            }
            return TRUE;
        }
        return FALSE;
    case 3:
        return TRUE;
    }
    return FALSE;
}

// ---- 526: Table kind ---------------------------------------------------------------------------

BOOL CHtmlGenerator::ExchangeTable(HWND d, int phase, LPARAM a1, LPARAM a2)
{
    // ExchangeSlideshowAdvanced edits this same TableFormat, so border, padding and spacing set
    // for one kind also show up for the other.
    HtmlTableFormat& f = Settings.TableFormat;
    switch (phase) {
    case 0:
        for (int spin : { 1688, 1690, 1692, 1694, 1696, 1686 })
            SpinRange(d, spin, 0, 999);
        SetNumber(d, 1687, Settings.Rows);
        SetNumber(d, 1689, Settings.Columns);
        SetNumber(d, 1691, static_cast<DWORD>(f.TableBorder));
        // Padding and spacing can be left unset (-1), unlike the borders, for which 0 is the
        // lowest value.
        SetOptionalNumber(d, 1697, 1693, f.CellPadding);
        SetOptionalNumber(d, 1698, 1695, f.CellSpacing);
        SetText(d, 2594, Settings.ThumbnailText);
        SetNumber(d, 1685, static_cast<DWORD>(f.ImageBorder));
        Check(d, 1659, Settings.LinkToImages);
        return TRUE;
    case 1:
        // Rows and columns would become 0 from unreadable text; the check in phase 3 is what keeps
        // that out.
        Settings.Rows = HtmlPageExchangeNumber(d, 1687);
        Settings.Columns = HtmlPageExchangeNumber(d, 1689);
        f.TableBorder = static_cast<LONG>(HtmlPageExchangeNumber(d, 1691));
        f.CellPadding = OptionalNumber(d, 1697, 1693);
        f.CellSpacing = OptionalNumber(d, 1698, 1695);
        Settings.ThumbnailText = Text(d, 2594, kHtmlTextLimit);
        f.ImageBorder = static_cast<LONG>(HtmlPageExchangeNumber(d, 1685));
        Settings.LinkToImages = Checked(d, 1659);
        return TRUE;
    case 2:
        // The state of both number boxes is derived from their check boxes, so one branch serves
        // either click.
        if (IsClick(a1, 1697) || IsClick(a1, 1698)) {
            Enable(d, 1693, Checked(d, 1697));
            Enable(d, 1695, Checked(d, 1698));
            return TRUE;
        }
        if (IsClick(a1, 1699)) {
            ShowCaptionFieldMenu(Item(d, 2594));
            return TRUE;
        }
        return FALSE;
    case 3:
        // The && stops at the first wrong box, so a1 and a2 name the rows even if the columns are
        // wrong too. The other number boxes are not checked and read as 0 when empty.
        return PositiveOrRefuse(d, 1687, a1, a2) && PositiveOrRefuse(d, 1689, a1, a2);
    }
    return FALSE;
}

// ---- 527: Frame kind ---------------------------------------------------------------------------

void CHtmlGenerator::EnableImagePages(HWND d)
{
    // The box 2091 is the reverse of ImagesDirect: checked means that images get pages of their
    // own, and the controls for those pages are usable only then.
    const bool pages = Checked(d, 2091);
    for (int id : { 2597, 2596, 1709, 2092, 1708, 1718 })
        Enable(d, id, pages);
}

BOOL CHtmlGenerator::ExchangeFrames(HWND d, int phase, LPARAM a1, LPARAM a2)
{
    static const char* const layouts[] = { "Left", "Top", "Right", "Bottom" };
    switch (phase) {
    case 0:
        SpinRange(d, 1706, 1, 999);
        SpinRange(d, 1704, 1, 999);
        SpinRange(d, 1702, 0, 999);
        FillCombo(d, 1700, layouts);
        SelectIndex(d, 1700, Settings.FrameLayout <= 3 ? Settings.FrameLayout : 0);
        SetNumber(d, 1705, Settings.ThumbsPerPage);
        // ThumbsFrameSize packs two values: the number in the low word and the choice between 1715
        // and 1716 in the high word. For example 0x10096 shows 150 with 1716 checked.
        SetNumber(d, 1703, LOWORD(Settings.ThumbsFrameSize));
        ::CheckRadioButton(d, 1715, 1716, HIWORD(Settings.ThumbsFrameSize) ? 1716 : 1715);
        SetNumber(d, 1701, Settings.FrameSpacing);
        Check(d, 1659, Settings.FrameBorder);
        SetText(d, 2595, Settings.ThumbnailText);
        SetText(d, 1707, Settings.ThumbsFrame.PagePrefix);
        Check(d, 2091, !Settings.ImagesDirect);
        SetText(d, 2596, Settings.ImageText);
        SetText(d, 1708, Settings.ImageFrame.PagePrefix);
        // Must come after 2091 has been set above, because the enabling is read from that box.
        EnableImagePages(d);
        return TRUE;
    case 1:
        Settings.FrameLayout = SelectedIndex(d, 1700, Settings.FrameLayout);
        Settings.ThumbsPerPage = HtmlPageExchangeNumber(d, 1705);
        // The mask keeps a large number from spilling into the high word, where it would alter the
        // radio choice. 150 with 1716 checked is stored as 0x96 | 0x10000 = 0x10096.
        Settings.ThumbsFrameSize
            = (HtmlPageExchangeNumber(d, 1703) & 0xFFFF) | (Checked(d, 1716) ? 0x10000 : 0);
        Settings.FrameSpacing = HtmlPageExchangeNumber(d, 1701);
        Settings.FrameBorder = Checked(d, 1659);
        Settings.ThumbnailText = Text(d, 2595, kHtmlTextLimit);
        Settings.ThumbsFrame.PagePrefix = Text(d, 1707);
        Settings.ImagesDirect = !Checked(d, 2091);
        Settings.ImageText = Text(d, 2596, kHtmlTextLimit);
        Settings.ImageFrame.PagePrefix = Text(d, 1708);
        return TRUE;
    case 2:
        if (IsClick(a1, 2091)) {
            EnableImagePages(d);
            return TRUE;
        }
        if (IsClick(a1, 1699) || IsClick(a1, 1709)) {
            // The two field buttons share this branch: 1699 serves the thumbnail caption 2595, and
            // 1709 the image caption 2596.
            ShowCaptionFieldMenu(Item(d, LOWORD(a1) == 1699 ? 2595 : 2596));
            return TRUE;
        }
        return FALSE;
    case 3:
        if (!PositiveOrRefuse(d, 1705, a1, a2))
            return FALSE;
        // A prefix of blanks alone counts as empty, as the text is trimmed before the test. The
        // first empty box in this order is the one reported.
        for (int id : { 1707, 1708 })
            if (Text(d, id).Trim().IsEmpty())
                return Refuse(a1, a2, Item(d, id), kPrefixMessage);
        return TRUE;
    }
    return FALSE;
}

// ---- 529: settings of one frame ----------------------------------------------------------------

BOOL CHtmlGenerator::ExchangeFrameSettings(HWND d, int phase, LPARAM a1)
{
    // One dialog serves both frames, so phases 0 and 1 must be called with the same selector in
    // a1; otherwise the values of one frame would be written into the other.
    static const char* const scrolling[] = { "Auto", "Yes", "No" };
    // The selector: 1 the thumbnails frame, 0 the image frame.
    HtmlFrameSettings& frame = a1 ? Settings.ThumbsFrame : Settings.ImageFrame;
    switch (phase) {
    case 0:
        for (int spin : { 1725, 1727, 1731, 1729, 1733, 1735 })
            SpinRange(d, spin, 0, 999);
        FillCombo(d, 1723, scrolling);
        SelectIndex(d, 1723, frame.Scrolling <= 2 ? frame.Scrolling : 0);
        Check(d, 1659, frame.NoResize);
        SetNumber(d, 1724, frame.MarginWidth);
        SetNumber(d, 1726, frame.MarginHeight);
        SetNumber(d, 1730, static_cast<DWORD>(frame.TableFormat.TableBorder));
        SetOptionalNumber(d, 1736, 1728, frame.TableFormat.CellPadding);
        SetOptionalNumber(d, 1737, 1732, frame.TableFormat.CellSpacing);
        SetNumber(d, 1734, static_cast<DWORD>(frame.TableFormat.ImageBorder));
        return TRUE;
    case 1:
        frame.Scrolling = SelectedIndex(d, 1723, frame.Scrolling);
        frame.NoResize = Checked(d, 1659);
        frame.MarginWidth = HtmlPageExchangeNumber(d, 1724);
        frame.MarginHeight = HtmlPageExchangeNumber(d, 1726);
        frame.TableFormat.TableBorder = static_cast<LONG>(HtmlPageExchangeNumber(d, 1730));
        frame.TableFormat.CellPadding = OptionalNumber(d, 1736, 1728);
        frame.TableFormat.CellSpacing = OptionalNumber(d, 1737, 1732);
        frame.TableFormat.ImageBorder = static_cast<LONG>(HtmlPageExchangeNumber(d, 1734));
        return TRUE;
    case 2:
        // Here a1 is the command and no longer the frame selector, so the reference chosen above
        // is meaningless in this phase and must not be used.
        if (IsClick(a1, 1736) || IsClick(a1, 1737)) {
            Enable(d, 1728, Checked(d, 1736));
            Enable(d, 1732, Checked(d, 1737));
            return TRUE;
        }
        return FALSE;
    case 3:
        return TRUE;
    }
    return FALSE;
}

// ---- 532: Slideshow kind -----------------------------------------------------------------------

void CHtmlGenerator::EnableSlideshow(HWND d, bool refillReveal)
{
    // All states are worked out from the controls, not from Settings, so unsaved clicks count. The
    // calling phase must therefore have set the controls first.
    const bool dhtml = Checked(d, 1774);
    const bool delay = Checked(d, 1659);
    Enable(d, 1773, delay);
    Enable(d, 1756, Checked(d, 1755));
    Enable(d, 1759, Checked(d, 1758));
    Enable(d, 1761, dhtml);
    const DWORD transition = SelectedIndex(d, 1761, 0);
    HWND reveal = Item(d, 1762);
    // Index 2 is "Reveal", the one transition with a list of patterns; for the others the list is
    // emptied and greyed.
    if (transition != 2) {
        ::SendMessage(reveal, CB_RESETCONTENT, 0, 0);
        Enable(d, 1762, false);
    } else {
        // A click on some check box passes false, and a filled list is then left alone, so the
        // pattern the user has just picked is not reset. An empty list is filled in either case.
        if (refillReveal || ::SendMessage(reveal, CB_GETCOUNT, 0, 0) == 0) {
            FillCombo(d, 1762, kRevealTransitions);
            // The selection comes from the stored setting; a value beyond the list falls back to
            // 23, "Random".
            SelectIndex(d, 1762, Settings.RevealTransition <= 23 ? Settings.RevealTransition : 23);
        }
        Enable(d, 1762, dhtml);
    }
    Enable(d, 1763, dhtml && transition != 0);
    // Pausing needs both the scripted show and a running delay, so switching either off greys the
    // pause option. Its images additionally need the option itself to be checked.
    const bool pause = dhtml && delay;
    Enable(d, 1765, pause);
    const bool pauseImages = pause && Checked(d, 1765);
    for (int id : { 1766, 1767, 1768, 1769 })
        Enable(d, id, pauseImages);
    for (int id : { 1770, 1771 })
        Enable(d, id, dhtml);
}

BOOL CHtmlGenerator::ExchangeSlideshow(HWND d, int phase, LPARAM a1, LPARAM a2)
{
    // The index is stored as the transition, and the code compares it with 1 and 2, so the order
    // must stay.
    static const char* const transitions[] = { "No", "Blend", "Reveal" };
    switch (phase) {
    case 0:
        SpinRange(d, 1775, 1, 999);
        SpinRange(d, 1757, 1, 9999);
        SpinRange(d, 1760, 1, 9999);
        SpinRange(d, 1764, 1, 9999);
        // A delay of 0 means that the option is off; the forced width and height below follow the
        // same rule. No separate flag is stored for them.
        Check(d, 1659, Settings.SlideDelay != 0);
        SetNumber(d, 1773, Settings.SlideDelay);
        Check(d, 1753, Settings.Loop);
        Check(d, 1755, Settings.ForceWidth != 0);
        SetNumber(d, 1756, Settings.ForceWidth);
        Check(d, 1758, Settings.ForceHeight != 0);
        SetNumber(d, 1759, Settings.ForceHeight);
        Check(d, 1774, Settings.UseDhtml);
        FillCombo(d, 1761, transitions);
        SelectIndex(d, 1761, Settings.Transition <= 2 ? Settings.Transition : 0);
        SetNumber(d, 1763, Settings.TransitionDuration);
        Check(d, 1765, Settings.PauseButton);
        LoadHistory(d, 1766, "PauseImage", Settings.PauseImage);
        LoadHistory(d, 1768, "ResumeImage", Settings.ResumeImage);
        LoadHistory(d, 1770, "BkMusic", Settings.BkMusic);
        // Comes last because it reads the controls set above; true makes it fill the reveal list
        // from the settings as well.
        EnableSlideshow(d, true);
        return TRUE;
    case 1: {
        // Unchecking writes 0, which phase 0 shows as off again. The number left in the greyed box
        // is dropped.
        Settings.SlideDelay = Checked(d, 1659) ? HtmlPageExchangeNumber(d, 1773) : 0;
        Settings.Loop = Checked(d, 1753);
        Settings.ForceWidth = Checked(d, 1755) ? HtmlPageExchangeNumber(d, 1756) : 0;
        Settings.ForceHeight = Checked(d, 1758) ? HtmlPageExchangeNumber(d, 1759) : 0;
        Settings.UseDhtml = Checked(d, 1774);
        Settings.Transition = SelectedIndex(d, 1761, Settings.Transition);
        // The reveal list is empty for the other transitions, so the stored pattern is kept for a
        // later return to "Reveal". The duration below is kept likewise when the transition is
        // "No".
        if (Settings.Transition == 2)
            Settings.RevealTransition = SelectedIndex(d, 1762, Settings.RevealTransition);
        if (Settings.Transition == 1 || Settings.Transition == 2)
            Settings.TransitionDuration = HtmlPageExchangeNumber(d, 1763);
        Settings.PauseButton = Checked(d, 1765);
        Settings.PauseImage = TakeHistory(d, 1766, "PauseImage");
        Settings.ResumeImage = TakeHistory(d, 1768, "ResumeImage");
        Settings.BkMusic = TakeHistory(d, 1770, "BkMusic");
        return TRUE;
    }
    case 2:
        for (int id : { 1659, 1755, 1758, 1765, 1774 })
            if (IsClick(a1, id)) {
                EnableSlideshow(d, false);
                return TRUE;
            }
        // CBN_SELCHANGE arrives after the combo has taken the new selection, so EnableSlideshow
        // can read it straight away. With true, the reveal list starts again from the stored
        // pattern.
        if (LOWORD(a1) == 1761 && HIWORD(a1) == CBN_SELCHANGE) {
            EnableSlideshow(d, true);
            return TRUE;
        }
        if (IsClick(a1, 1767) || IsClick(a1, 1769)) {
            BrowseFile(d, LOWORD(a1) == 1767 ? 1766 : 1768, kImageFilter);
            return TRUE;
        }
        if (IsClick(a1, 1771)) {
            BrowseFile(d, 1770, kMusicFilter);
            return TRUE;
        }
        return FALSE;
    case 3:
        // A number is demanded only for a checked option. Accepting 0 would silently switch the
        // option off, since 0 is how "off" is stored.
        if (Checked(d, 1659) && !PositiveOrRefuse(d, 1773, a1, a2))
            return FALSE;
        if (Checked(d, 1755) && !PositiveOrRefuse(d, 1756, a1, a2))
            return FALSE;
        if (Checked(d, 1758) && !PositiveOrRefuse(d, 1759, a1, a2))
            return FALSE;
        return TRUE;
    }
    return FALSE;
}

// ---- 541: advanced slideshow properties --------------------------------------------------------

BOOL CHtmlGenerator::ExchangeSlideshowAdvanced(HWND d, int phase, LPARAM a1)
{
    // This is the TableFormat of the table page under other control ids, so a change here is seen
    // there too.
    HtmlTableFormat& f = Settings.TableFormat;
    switch (phase) {
    case 0:
        for (int spin : { 1813, 1814, 1815, 1817 })
            SpinRange(d, spin, 0, 999);
        SetNumber(d, 1808, static_cast<DWORD>(f.TableBorder));
        SetOptionalNumber(d, 1809, 1811, f.CellPadding);
        SetOptionalNumber(d, 1810, 1812, f.CellSpacing);
        // The caption box has the same id as on the table page but holds ImageText here, whereas
        // there it holds ThumbnailText.
        SetText(d, 2594, Settings.ImageText);
        SetNumber(d, 1816, static_cast<DWORD>(f.ImageBorder));
        return TRUE;
    case 1:
        f.TableBorder = static_cast<LONG>(HtmlPageExchangeNumber(d, 1808));
        f.CellPadding = OptionalNumber(d, 1809, 1811);
        f.CellSpacing = OptionalNumber(d, 1810, 1812);
        Settings.ImageText = Text(d, 2594, kHtmlTextLimit);
        f.ImageBorder = static_cast<LONG>(HtmlPageExchangeNumber(d, 1816));
        return TRUE;
    case 2:
        // As on the table page, either click refreshes both boxes from their check boxes.
        if (IsClick(a1, 1809) || IsClick(a1, 1810)) {
            Enable(d, 1811, Checked(d, 1809));
            Enable(d, 1812, Checked(d, 1810));
            return TRUE;
        }
        if (IsClick(a1, 1699)) {
            ShowCaptionFieldMenu(Item(d, 2594));
            return TRUE;
        }
        return FALSE;
    case 3:
        return TRUE;
    }
    return FALSE;
}

// ---- the dispatcher ----------------------------------------------------------------------------

HRESULT CHtmlGenerator::ExchangePage(HWND dialog, UINT id, int phase, LPARAM a1, LPARAM a2)
{
    // The meaning of a1 and a2 depends on the phase: the command in phase 2, the addresses for the
    // answer in phase 3, and for the frame settings the selector in phases 0 and 1. The parameters
    // are passed on unchecked, so the caller must match them to the phase.
    if (!dialog)
        return E_INVALIDARG;
    BOOL handled = FALSE;
    switch (id) {
    case IDD_HTML_TYPE:
        handled = ExchangeType(dialog, phase);
        break;
    case IDD_HTML_OUTPUT:
        handled = ExchangeOutput(dialog, phase, a1, a2);
        break;
    case IDD_HTML_BASE:
        handled = ExchangeBase(dialog, phase);
        break;
    case IDD_HTML_ADVANCED:
        handled = ExchangeAdvanced(dialog, phase, a1);
        break;
    case IDD_HTML_TABLE:
        handled = ExchangeTable(dialog, phase, a1, a2);
        break;
    case IDD_HTML_FRAMES:
        handled = ExchangeFrames(dialog, phase, a1, a2);
        break;
    case IDD_HTML_FRAME_SETTINGS:
        handled = ExchangeFrameSettings(dialog, phase, a1);
        break;
    case IDD_HTML_SLIDESHOW:
        handled = ExchangeSlideshow(dialog, phase, a1, a2);
        break;
    case IDD_HTML_SLIDESHOW_ADVANCED:
        handled = ExchangeSlideshowAdvanced(dialog, phase, a1);
        break;
    default:
        // An id without a handler gives the same code as a page that answers FALSE.
        return E_FAIL;
    }
    // E_FAIL thus covers a command that no page reacts to in phase 2 as well as a refused value in
    // phase 3. In phase 3 the caller learns the control and message through a1 and a2, not through
    // the result.
    return handled ? S_OK : E_FAIL;
}
