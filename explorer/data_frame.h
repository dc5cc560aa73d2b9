// explorer/data_frame.h
//
// CDataFrame: the frame of the data window (window kind 7). Its panes follow the document's
// layout: the entry form alone, or the form and the picture side by side or one above the
// other; "Customize" steps through the five layouts.
#pragma once

#include "core/album_list.h"
#include "core/frame/base_frame.h"
#include "platform/afx/splitter.h"

#include <memory>

namespace glimmora {
class SoundChannel;
}

class CDataDoc;

inline constexpr UINT kCommandDataNextLayout = 33452;
inline constexpr UINT kCommandDataLayoutFirst = 36203; // to 36207
inline constexpr UINT kCommandDataCloseAll = 32773;
inline constexpr UINT kCommandDataFileAttributes = 36899;
// The record's file: its sound, mail, and copies and links of it (data_item_commands.cpp).
inline constexpr UINT kCommandDataPlaySound = 36420;
inline constexpr UINT kCommandDataSend = 36421;
inline constexpr UINT kCommandDataCopyToFirst = 36300; // the recent folders, then "&Browse..."
inline constexpr UINT kCommandDataCopyToBrowse = 36400;
inline constexpr UINT kCommandDataLinkToFirst = 36000; // the albums of the album list
inline constexpr UINT kCommandDataLinkToLast = 36099;
inline constexpr UINT kCommandDataLinkToParking = 37117;
inline constexpr UINT kCommandDataPrint = 33436; // "&Image...": the record's picture, one a page
BOOL IsDataItemCommand(UINT id);

class CDataFrame : public CBaseFrame {
    DECLARE_DYNCREATE(CDataFrame)
public:
    CDataFrame();
    ~CDataFrame() override;
    DWORD GetWindowKind() const override { return 7; }
    UINT GetResourceId() const override { return 414; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnBroadcast(DWORD code, const BroadcastRecord& record) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    // The entry form's commands reach its pane whichever pane is active (window_commands.cpp).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    // "Customize" steps to the next layout; "Layout&1" to "Layout&5" choose one, the current
    // one checked.
    void OnNextLayout();
    void OnLayout(UINT id);
    void OnUpdateLayout(CCmdUI* pCmdUI);
    // "Close &All": every data window.
    void OnCloseAll();
    // "F&ile Attributes..." of the record's file.
    void OnFileAttributes();
    void OnUpdateFileAttributes(CCmdUI* pCmdUI);
    // "&Play Sound" of the record (a second choice stops it), checked while it plays.
    void OnPlaySound();
    void OnUpdatePlaySound(CCmdUI* pCmdUI);
    LRESULT OnSoundNotice(WPARAM wParam, LPARAM lParam);
    // "Sen&d...": the record's file by mail; a file that is gone is told.
    void OnSend();
    void OnUpdateSend(CCmdUI* pCmdUI);
    // "Copy T&o": the record's file into a recent folder or one the user picks.
    void OnCopyTo(UINT id);
    void OnUpdateCopyTo(CCmdUI* pCmdUI);
    // "&Link To": the record into an album of the album list or the parking window.
    void OnLinkTo(UINT id);
    void OnUpdateLinkTo(CCmdUI* pCmdUI);
    // "&Image...": the record's picture printed one a page with its fields, through the
    // print dialog; not for a record that is itself an album file.
    void OnPrint();
    void OnUpdatePrint(CCmdUI* pCmdUI);
    // The form's unsaved edits are saved or dropped, as the user answers, before the close.
    void OnClose();
    // Another file for this window (lParam: new CString[2] {file, source}, freed here); while
    // a modal popup of the frame is up, the popup comes to the front instead.
    LRESULT OnOpenImage(WPARAM wParam, LPARAM lParam);

    CDataDoc* GetDataDoc();
    // The current item stored, the panes made again for the document's layout, the views
    // refreshed.
    void RebuildPanes();
    // The view of a style among the panes, or null.
    CView* FindPaneView(DWORD viewStyle);

protected:
    BOOL CreatePanes(CCreateContext* pContext);

    void StopSound();

    CSplitterWnd m_wndSplitter;
    std::unique_ptr<glimmora::SoundChannel> m_sound; // the record's sound while it is open
    AlbumCommandMap m_linkCommands; // the albums of the "Link To" popup as it last opened

    DECLARE_MESSAGE_MAP()
};
