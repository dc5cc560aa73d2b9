// print/html/html_generator.h
//
// CHtmlGenerator: the HTML gallery generator. It owns the gallery settings, writes every
// piece of a page into a text buffer (the page writer), and during a batch run copies the
// images and decorative files into the output folders and writes the pages of one of three
// kinds: Table (pages of thumbnail tables), Frame (a frameset with a thumbnails frame and an
// image frame) and Slideshow (one page per image, or one scripted page).
//
// Every text that comes from albums, file names or the settings is escaped for where it
// goes (element content, attribute, script string), and every link is relative to the pages,
// which all lie in the output folder. Pages are written whole through a temporary file that
// replaces an older page only once it is complete.
#pragma once

#include "batch/scenario_function.h"
#include "platform/afx/collections.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/counted.h"
#include "print/html/html_settings.h"

#include <atomic>

class CBatchItem;
class CParamBag;

// "<" ">" "&" and '"' as entities.
CString HtmlEscape(LPCTSTR text);

class CHtmlGenerator final : public CCounted<CHtmlGenerator> {
public:
    HtmlGeneratorSettings Settings;

    HRESULT GetKind(DWORD* kind);
    HRESULT SetParamBag(CParamBag* bag);
    HRESULT GetThumbnailFolder(CString* folder);
    HRESULT GetThumbnailSuffix(CString* suffix);
    HRESULT GetOverwriteMode(DWORD* mode);
    HRESULT CheckOutputFolders(HWND owner, DWORD* page, DWORD* control, CString* message);
    // What the settings pages and dialogs do with the settings, by dialog id: phase 0 fills
    // the controls, 1 takes their values, 2 reacts to the command a1 (its WPARAM), 3 checks
    // the values (a1 an HWND* for the control to focus, a2 a CString* for the message). For
    // the frame settings dialog a1 of phases 0 and 1 selects the frame (1 the thumbnails
    // frame). S_OK when the page handled the phase, else E_FAIL; E_INVALIDARG without window.
    HRESULT ExchangePage(HWND dialog, UINT id, int phase, LPARAM a1, LPARAM a2);
    // The insert-field menu of a caption box, at the mouse.
    void ShowCaptionFieldMenu(HWND edit) const;
    BOOL SourceDocumentIsAlbum() const;
    HRESULT Load(IStream* stream) { return LoadHtmlSettings(Settings, stream); }
    HRESULT Save(IStream* stream) { return SaveHtmlSettings(Settings, stream); }
    HRESULT BeginRun(ProgressCallback callback, ProgressContext* context, CString* message,
        int* outcome, CStringArray* createdFiles);
    HRESULT EndRun();
    HRESULT Generate(CPtrArray* items);
    // Before a run: the caption templates no longer than the pages take and every item's
    // captions, expanded once, no longer than kHtmlCaptionLimit; else E_INVALIDARG with the
    // log line that says which.
    HRESULT CheckCaptions(CPtrArray* items, CString* error) const;

    BOOL GetSignature() const { return m_signature; }
    void SetSignature(BOOL on) { m_signature = on; }
    // The page that a successful Generate made first (what the browser opens).
    const CString& GetStartPage() const { return m_startPage; }

    // --- the page writer: each appends to page ------------------------------------------------
    void WriteHtmlStart(CString& page);
    void WriteHead(LPCTSTR extra, CString& page);
    void WriteRefresh(DWORD seconds, LPCTSTR url, CString& page);
    void WriteBodyStart(LPCTSTR onload, CString& page);
    void WriteHeadings(CString& page);
    void WriteEndTexts(CString& page);
    void AppendIncludeFile(LPCTSTR path, CString& page);
    void WriteNavigationBar(int index, int count, CString& page);
    void WriteTableStart(const HtmlTableFormat& format, CString& page);
    void WriteRowStart(CString& page);
    void WriteRowEnd(CString& page);
    void WriteCellStart(DWORD width, DWORD height, CString& page);
    void WriteCellEnd(CString& page);
    void WriteImage(LPCTSTR imageUrl, LPCTSTR linkUrl, LPCTSTR target, DWORD boxWidth,
        DWORD boxHeight, LPCTSTR id, LONG border, LONG pictureWidth, LONG pictureHeight,
        CString& page);
    void WriteCaption(
        BOOL scriptString, LPCTSTR caption, LPCTSTR linkUrl, LPCTSTR target, CString& page);
    void WriteLabelAnchor(LPCTSTR id, CString& page);
    void WriteTableEnd(BOOL footer, CString& page);
    void WriteHtmlEnd(BOOL frameset, CString& page);
    void WriteFrameset(CString& page);
    void WriteInitialImagePage(CString& page);
    void WriteImagePage(LPCTSTR imageUrl, LPCTSTR caption, CString& page);
    // FALSE when the run was cancelled while the list of images was written.
    BOOL WriteSlideshowScript(CString& page);

    CString MakePageName(int index, BOOL withFolder, LPCTSTR prefix) const;
    CString MakeImageUrl(LPCTSTR fileName) const;
    CString MakeThumbUrl(LPCTSTR fileName) const;
    static CString FormatHtmlColor(COLORREF color);
    // The caption template expanded for an item and escaped.
    CString BuildCaption(CBatchItem* item, LPCTSTR textTemplate) const;

    static HRESULT Create(CHtmlGenerator** out);

private:
    friend class CCounted<CHtmlGenerator>;
    CHtmlGenerator();
    ~CHtmlGenerator();
    enum RunPath { kHome, kPrev, kNext, kEnd, kBackground, kPause, kResume, kMusic, kRunPaths };

    bool OpenFont(int sizeOverride, bool lineBreak, CString& page);
    void WriteAlign(CString& page) const;
    CString NavigationEntry(RunPath which, LPCTSTR word, bool script) const;
    CString SourceFolder() const;
    BOOL ExchangeType(HWND d, int phase);
    BOOL ExchangeOutput(HWND d, int phase, LPARAM a1, LPARAM a2);
    BOOL ExchangeBase(HWND d, int phase);
    BOOL ExchangeAdvanced(HWND d, int phase, LPARAM a1);
    BOOL ExchangeTable(HWND d, int phase, LPARAM a1, LPARAM a2);
    BOOL ExchangeFrames(HWND d, int phase, LPARAM a1, LPARAM a2);
    BOOL ExchangeFrameSettings(HWND d, int phase, LPARAM a1);
    BOOL ExchangeSlideshow(HWND d, int phase, LPARAM a1, LPARAM a2);
    BOOL ExchangeSlideshowAdvanced(HWND d, int phase, LPARAM a1);
    void EnableOutput(HWND d);
    void EnableImagePages(HWND d);
    void EnableSlideshow(HWND d, bool refillReveal);
    BOOL SourceIsAlbum() const;
    void ReportLine(LPCTSTR text, DWORD error, LPCTSTR parameter, BOOL isError);
    // Opens the start page in the desktop's browser, or tells the person why it could not.
    void LaunchBrowser();
    bool ReportProgress(LPCTSTR path); // false: cancelled
    BOOL CopyGalleryFile(
        LPCTSTR source, LPCTSTR target, DWORD mode, CString* newName, CBatchItem* item);
    HRESULT CopyImages();
    HRESULT WritePageFile(LPCTSTR path, const CString& page);
    HRESULT WriteTablePages();
    HRESULT WriteFramePages();
    HRESULT WriteSlidePages();
    HRESULT WriteScriptPage();
    CBatchItem* ItemAt(INT_PTR index) const;
    CString ImageName(CBatchItem* item) const;
    CString ThumbName(CBatchItem* item) const;
    SIZE PictureSize(CBatchItem* item) const;
    SIZE FitPicture(DWORD boxWidth, DWORD boxHeight, LONG width, LONG height) const;

    std::atomic<bool> m_busy { false };
    BOOL m_signature = TRUE;
    ComPtr<CParamBag> m_bag;
    CString m_runPaths[kRunPaths];
    CPtrArray* m_items = nullptr;
    CString* m_message = nullptr;
    int* m_outcome = nullptr;
    CStringArray* m_created = nullptr;
    ProgressCallback m_callback = nullptr;
    ProgressContext* m_context = nullptr;
    CString m_startPage;
};
