// album/maintenance/album_maintenance_doc.h
//
// What the album maintenance engines (keyword index, folder watch and synchronisation, path
// repair, backup, CD package, restore and merge) ask of the album document they work for.
// Each member is named after the album document's own member, so the document implements
// this interface directly; the engines never hold the document beyond one call, except the
// keyword index thread, which the document stops before it goes away.
//
// Items handed out (GetAllItems, FindItem, CreateItem) carry one reference the caller
// releases. The document's own locks guard its item map; the engines take no document lock.
// A run that changes many items (synchronisation, restore, merge, import) is wrapped by the
// caller in the document's batch of item changes.
#pragma once

#include "album/document_settings.h"
#include "album/item_records.h"
#include "album/stored_blob.h"
#include "core/broadcast_codes.h"
#include "core/view_hints.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"

#include <functional>
#include <mutex>

class CAlbumStorage;
class CView;

// The album's slideshow settings are a record of the slideshow subsystem, which sits above
// the album; it installs what the maintenance runs need to see inside them. Without it the
// settings are copied whole and their music and texture files are left alone.
class ISlideShowMedia {
public:
    // The texture image path of a stored profile; FALSE when it names none.
    virtual BOOL GetTexture(const CStoredBlob& profile, CString& path) = 0;
    virtual BOOL SetTexture(CStoredBlob& profile, LPCTSTR path) = 0;
    // The music list: file paths (music files and playlists), in play order.
    virtual BOOL GetMusicList(const CStoredBlob& profile, CStringArray& files) = 0;
    virtual BOOL SetMusicList(CStoredBlob& profile, const CStringArray& files) = 0;
    // Playlists (".m3u", ".pls"): the files they list, as they list them.
    virtual BOOL IsPlaylist(LPCTSTR path) = 0;
    virtual BOOL ReadPlaylist(LPCTSTR path, CStringArray& files) = 0;
    virtual BOOL WritePlaylist(LPCTSTR path, const CStringArray& files) = 0;

protected:
    ~ISlideShowMedia() = default;
};

class IAlbumMaintenanceDoc {
public:
    // The album's shared storage (no reference added), or null without one.
    virtual CAlbumStorage* GetAlbumStorage() = 0;
    // The album file's path (the document's own GetPathName).
    virtual const CString& GetPathName() const = 0;
    virtual DocumentSettings& GetDocumentSettings() = 0;
    virtual CWindowLayout& GetWindowLayout() = 0;
    // Category name -> id, and the names in display order.
    virtual CMapStringToPtr& GetCategoryMap() = 0;
    virtual CStringArray& GetCategoryNames() = 0;
    // The album's slideshow profile, as its SLIDESHOW stream holds it.
    virtual CStoredBlob& GetSlideShowSettings() = 0;
    virtual ISlideShowMedia* GetSlideShowMedia() { return nullptr; }

    // Every item, each with a reference added, in album order.
    virtual void GetAllItems(CArray<CImageItem*, CImageItem*>& items) = 0;
    // Calls f with every item's keywords, each read under the item's lock, in no set order;
    // f must not call back into the document. For a reader of the keywords alone (the
    // keyword index), to whom the album's order and a list of 100,000 references mean
    // nothing.
    virtual void ForEachItemKeywords(const std::function<void(const CString&)>& f)
    {
        CArray<CImageItem*, CImageItem*> items;
        GetAllItems(items);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            const auto item = ComPtr<CImageItem>::Adopt(items[i]); // GetAllItems's reference
            if (!item)
                continue;
            CString text;
            {
                std::lock_guard<std::recursive_mutex> guard(item->m_lock);
                text = item->m_fields.keywords;
            }
            f(text);
        }
    }
    // The item stored under that path (map keys follow the file system's case), or null.
    virtual CImageItem* FindItem(LPCTSTR path) = 0;
    // A new, empty item of the album's kind (the same member answers IItemCreator).
    virtual CImageItem* CreateItem() const = 0;
    // Where the stored path lies now (the album moved to another root, a removable disc).
    virtual void ResolveItemPath(LPCTSTR storedPath, CString& resolved) = 0;
    // Gives a new item its id, writes it and puts it into the item map.
    virtual BOOL StoreItem(CImageItem* item) = 0;
    virtual BOOL WriteItem(CImageItem* item) = 0;
    // The item's path changed: it moves from the map key of oldPath to that of its path.
    virtual void RemapItem(CImageItem* item, LPCTSTR oldPath) = 0;
    // The item's file is found at newPath (it was moved or renamed): the item takes the path,
    // keeps its fields and thumbnail, loses its broken-link mark when the file is there, and
    // is written. The album document also re-announces it to its views.
    virtual void RelinkItem(CImageItem* item, LPCTSTR newPath);
    // Writes the item order ("Dir") from the items' order positions; FALSE when it failed.
    virtual BOOL SaveItemOrder() = 0;
    // A hint to every view but the sender (codes of the mosaic views; the document's own
    // Notify) and a broadcast to the other windows.
    virtual void Notify(CView* sender, DWORD code, DWORD_PTR param) = 0;
    virtual void PostBroadcast(DWORD code, LPCTSTR path) = 0;

    // Synchronisation: one folder scanned for new files (TRUE when it added items), and the
    // stored items reloaded after a scan added some.
    virtual BOOL ScanFolder(
        LPCTSTR folder, BOOL recurse, LPCTSTR filter, ItemInitialValues& initialValues)
        = 0;
    virtual void ReloadItems() = 0;

    // Makes sure the item has a thumbnail bitmap of at most cx x cy (the document's thumbnail
    // worker does the loading); FALSE when it has none afterwards.
    virtual BOOL MakeThumbnail(CImageItem* item, DWORD cx, DWORD cy) = 0;

protected:
    ~IAlbumMaintenanceDoc() = default;
};

// Progress of a long run: the scanning dialog's text and cancel flag. Callers without a
// dialog pass null.
class IMaintenanceProgress {
public:
    virtual void SetText(LPCTSTR text) = 0;
    virtual BOOL IsCancelled() = 0; // also pumps the owner's messages
    // The run is over, or stops to tell the user something: the dialog goes before the
    // message comes, so the message is never hidden behind it.
    virtual void Finish() { }

protected:
    ~IMaintenanceProgress() = default;
};
