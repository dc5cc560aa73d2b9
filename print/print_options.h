// print/print_options.h
//
// The choices every layout shares: printing to a file, how pictures reach the printer, the
// font and colour of printed texts (heights in points), and the four page margins in twips.
// Stored in the layout's own settings section and checked against the page before printing.
#pragma once

#include "platform/afx/cstring.h"
#include "print/printer_settings.h"

// The font of printed texts with its colour, as the settings keep it: the binary value
// {DWORD length, LOGFONT, colour}.
struct PrintFont {
    LOGFONT font;
    COLORREF color;
    // The binary value {DWORD length, LOGFONT, colour}; E_FAIL (record unchanged) when
    // missing or unreadable.
    static HRESULT Load(PrintFont* spec, LPCTSTR section, LPCTSTR valueName);
    static void Save(const PrintFont* spec, LPCTSTR section, LPCTSTR valueName);
};

// The caption font printed texts start with: Arial, 12 points (the application's default
// caption font).
void InitPrintLogFont(LOGFONT* font);
// The metrics of font made height high (device units) on hdc.
TEXTMETRIC MeasurePrintFont(HDC hdc, const LOGFONT& font, LONG height);
// The line height (tmHeight + tmExternalLeading) in twips of a font whose height is points.
LONG PrintFontLineHeightTwips(const LOGFONT* font);

// The print dialogs' side of the options; margins in inches, in this order.
struct PrintOptionsDialogData {
    BOOL printToFile;
    CString fileName;
    DWORD pictureMethod;
    PrintFont font;
    double marginTop;
    double marginRight;
    double marginLeft;
    double marginBottom;
};

class PrintOptions {
public:
    PrintOptions();
    void Reset();
    int Load(LPCTSTR section);
    int Save(LPCTSTR section) const;
    // The flag; when set and a buffer is given, the file name (at most 259 characters).
    BOOL GetPrintToFile(char* buffer) const;
    // Null switches printing to a file off (the name stays); a name switches it on.
    void SetPrintToFile(LPCTSTR name);
    // The file that a printer writing documents (the PDF printer) writes this job into, as the
    // person chose it; never stored. GetPrintToFile answers it when printing to a file is off.
    void SetDocumentFile(LPCTSTR name);
    void ToDialog(PrintOptionsDialogData* data) const;
    void FromDialog(const PrintOptionsDialogData* data);
    // FALSE with the reason in message when the margins do not suit the page; the page test
    // is left out when skipPageTest is set or there is no page.
    BOOL CheckMargins(CString* message, const PageInfo* page, BOOL skipPageTest) const;

    BOOL m_printToFile;
    CString m_fileName;
    DWORD m_pictureMethod;
    PrintFont m_font;
    LONG m_marginLeft;
    LONG m_marginTop;
    LONG m_marginRight;
    LONG m_marginBottom;
    CString m_documentFile; // this job's output of a document printer; empty: none
};

// Inches from a dialog as twips, rounded half away from zero.
LONG InchesToTwips(double inches);
