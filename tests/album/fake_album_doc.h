// tests/album/fake_album_doc.h
//
// A small album document for the maintenance engines' tests: it keeps an album file's
// items, categories, custom fields, settings and slideshow profile in memory over a shared
// CAlbumStorage, the way the album document does, and records the hints and broadcasts it
// was sent. Items are keyed by their path as it stands.
#pragma once

#include "album/album_storage.h"
#include "album/maintenance/album_maintenance_doc.h"
#include "core/path_functions.h"
#include "tests/album/test_thumbnail.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace album_test {

// Slideshow settings of a plain form for the tests: the texture path on the first line, then
// one music entry a line. Playlists (".m3u") list one file a line.
class FakeSlideShowMedia : public ISlideShowMedia {
public:
    // Every line, the last one included, gets its own newline, so {"a.jpg", "b.mp3"} becomes the
    // bytes "a.jpg\nb.mp3\n". Lines() depends on that closing newline to read the last entry back.
    static CStoredBlob Profile(const std::vector<std::string>& lines)
    {
        CStoredBlob blob;
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        blob.bytes.assign(text.begin(), text.end());
        return blob;
    }
    // The reverse of Profile(). A line counts when its newline is met, so an empty line comes back
    // as an empty string, while an empty blob gives no lines at all. The getters and setters below
    // tell those two cases apart.
    static std::vector<std::string> Lines(const CStoredBlob& blob)
    {
        std::vector<std::string> lines;
        std::string line;
        for (BYTE b : blob.bytes) {
            if (b == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(b);
            }
        }
        return lines;
    }
    BOOL GetTexture(const CStoredBlob& profile, CString& path) override
    {
        const auto lines = Lines(profile);
        // A blob without lines and a blank first line both mean that no texture is set; path is
        // then left as the caller had it.
        if (lines.empty() || lines[0].empty())
            return FALSE;
        path = lines[0].c_str();
        return TRUE;
    }
    BOOL SetTexture(CStoredBlob& profile, LPCTSTR path) override
    {
        auto lines = Lines(profile);
        if (lines.empty())
            lines.emplace_back();
        lines[0] = path;
        profile = Profile(lines);
        return TRUE;
    }
    BOOL GetMusicList(const CStoredBlob& profile, CStringArray& files) override
    {
        const auto lines = Lines(profile);
        for (size_t i = 1; i < lines.size(); ++i)
            files.Add(lines[i].c_str());
        return !lines.empty();
    }
    BOOL SetMusicList(CStoredBlob& profile, const CStringArray& files) override
    {
        auto lines = Lines(profile);
        lines.resize(1);
        for (const CString& f : files)
            lines.emplace_back(f);
        profile = Profile(lines);
        return TRUE;
    }
    BOOL IsPlaylist(LPCTSTR path) override { return GetFileExtension(path) == ".m3u"; }
    BOOL ReadPlaylist(LPCTSTR path, CStringArray& files) override
    {
        FILE* f = std::fopen(path, "rb");
        if (!f)
            return FALSE;
        char line[1024];
        while (std::fgets(line, sizeof line, f)) {
            std::string s = line;
            // The file is opened in binary mode, so a CRLF ending arrives whole; both characters
            // are stripped, or the '\r' would stay part of the path. A blank line is still added,
            // as an empty entry.
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
                s.pop_back();
            files.Add(s.c_str());
        }
        std::fclose(f);
        return TRUE;
    }
    BOOL WritePlaylist(LPCTSTR path, const CStringArray& files) override
    {
        FILE* f = std::fopen(path, "wb");
        if (!f)
            return FALSE;
        for (const CString& file : files)
            std::fprintf(f, "%s\n", LPCTSTR(file));
        std::fclose(f);
        return TRUE;
    }
};

// A new, empty album file in the test's home folder.
inline std::string NewAlbumPath(const char* name = "album.kda")
{
    const std::string path = glimmora::test::HomePath(name);
    // EXPECT_TRUE only records a failure, so the path is returned even if the file could not be
    // made.
    EXPECT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
    return path;
}

// Items are owned by m_items under their path, while m_order holds the same paths in album order.
// Adding or renaming an item must change both, since listing the items and saving their order walk
// m_order and look each path up in m_items.
class FakeAlbumDoc : public IAlbumMaintenanceDoc, public IItemCreator {
public:
    explicit FakeAlbumDoc(const std::string& path)
        : m_path(path.c_str())
    {
        m_settings.sync = std::make_unique<SyncSettings>();
        m_storage = new CAlbumStorage;
        // When the open fails m_storage becomes null, Load() is skipped and IsOpen() answers
        // FALSE. The loading and storing methods use m_storage without testing it, so they need an
        // opened document.
        if (!m_storage->Open(m_path, TRUE, FALSE, FALSE)) {
            CString ignored;
            m_storage->AddRef(); // CAlbumStorage's own count: it ends through its Release
            m_storage->Release(ignored);
            m_storage = nullptr;
            return;
        }
        Load();
    }
    ~FakeAlbumDoc()
    {
        // Members are destroyed after this body has run, which would be after the storage's
        // release, so the items' references are dropped here by hand.
        m_items.clear(); // before the storage
        CString ignored;
        if (m_storage)
            m_storage->Release(ignored);
    }

    // Reads the whole album from its file again.
    void Load()
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Reloading replaces the item objects. A pointer got earlier from AddItem() or Item() may
        // dangle afterwards unless the test holds its own reference.
        m_items.clear();
        m_order.clear();
        m_storage->LoadSettings(m_settings);
        // Keeps the sync settings non-null even if loading left them empty, as the constructor
        // does for a document that never gets this far.
        if (!m_settings.sync)
            m_settings.sync = std::make_unique<SyncSettings>();
        m_categoryMap.RemoveAll();
        m_categoryNames.RemoveAll();
        m_storage->LoadCategories(m_categoryMap, m_categoryNames);
        m_settings.customFieldNames.RemoveAll();
        m_storage->LoadFieldNames(m_settings.customFieldNames);
        m_storage->LoadSlideshowSettings(m_slideshow);
        CDWordArray ids;
        m_storage->LoadItemIds(ids);
        // The stored id list decides the order, so m_order is rebuilt in the sequence
        // SaveItemOrder() wrote. An id that yields no item is passed over.
        for (DWORD id : ids) {
            if (auto item = ComPtr<CImageItem>::Adopt(m_storage->LoadItem(id, this))) {
                m_storage->LoadThumbnail(item.Get());
                // The path is taken before the item is moved into the map, since the local pointer
                // no longer holds the item afterwards.
                m_order.push_back(item->m_path);
                m_items[std::string(item->m_path)] = std::move(item);
            }
        }
    }

    // Adds a new item with a path and fields, stored at once.
    CImageItem* AddItem(const std::string& path, std::function<void(CImageItem&)> fill = {})
    {
        const auto item = ComPtr<CImageItem>::Adopt(CreateItem());
        item->m_path = path.c_str();
        // Positions count from zero: with two items in the album the new one gets 2.
        item->m_orderPosition = static_cast<DWORD>(m_order.size());
        // The callback runs after the path and position are set and before the item is stored, so
        // its changes reach the file. It must leave m_path alone, because the result is looked up
        // by the path argument.
        if (fill)
            fill(*item);
        EXPECT_TRUE(StoreItem(item.Get()));
        return m_items[path].Get();
    }

    // The new id is one above the highest in use: 1 in an empty map, 5 where 1 and 4 exist. The
    // name should be new, as it is appended to the name list without a search.
    DWORD AddCategory(const char* name)
    {
        DWORD highest = 0;
        for (POSITION pos = m_categoryMap.GetStartPosition(); pos;) {
            CString key;
            void* value = nullptr;
            m_categoryMap.GetNextAssoc(pos, key, value);
            // The map keeps ids in its pointer values. The cast goes through UINT_PTR because a
            // 64-bit pointer cannot be cast directly to a DWORD.
            highest
                = std::max<DWORD>(highest, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(value)));
        }
        m_categoryMap[name] = reinterpret_cast<void*>(static_cast<UINT_PTR>(highest + 1));
        m_categoryNames.Add(name);
        m_storage->SaveCategories(m_categoryMap, m_categoryNames);
        return highest + 1;
    }

    // Returns 0 for an unknown name, which cannot be mistaken for an id from AddCategory(), as
    // those start at 1.
    DWORD CategoryId(const char* name)
    {
        void* value = nullptr;
        return m_categoryMap.Lookup(name, value)
            ? static_cast<DWORD>(reinterpret_cast<UINT_PTR>(value))
            : 0;
    }

    // Returns a borrowed pointer, or null for an unknown path, and takes no lock. FindItem() wraps
    // it with the lock and a reference for the caller.
    CImageItem* Item(const std::string& path)
    {
        auto it = m_items.find(path);
        return it == m_items.end() ? nullptr : it->second.Get();
    }
    size_t ItemCount() const { return m_items.size(); }
    BOOL IsOpen() const { return m_storage != nullptr; }

    // --- IItemCreator -------------------------------------------------------------------------
    CImageItem* CreateItem() const override { return new CAlbumItem; }

    // --- IAlbumMaintenanceDoc -----------------------------------------------------------------
    CAlbumStorage* GetAlbumStorage() override { return m_storage; }
    const CString& GetPathName() const override { return m_path; }
    DocumentSettings& GetDocumentSettings() override { return m_settings; }
    CWindowLayout& GetWindowLayout() override { return m_layout; }
    CMapStringToPtr& GetCategoryMap() override { return m_categoryMap; }
    CStringArray& GetCategoryNames() override { return m_categoryNames; }
    CStoredBlob& GetSlideShowSettings() override { return m_slideshow; }
    ISlideShowMedia* GetSlideShowMedia() override { return m_media; }
    void GetAllItems(CArray<CImageItem*, CImageItem*>& items) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // The walk follows m_order because m_items is sorted by path and would lose the album's
        // order.
        for (const CString& path : m_order) {
            auto it = m_items.find(std::string(path));
            if (it == m_items.end())
                continue;
            items.Add(ComPtr<CImageItem>(it->second).Detach()); // the caller's reference
        }
    }
    CImageItem* FindItem(LPCTSTR path) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return ComPtr<CImageItem>(Item(path)).Detach(); // the caller's reference
    }
    void ResolveItemPath(LPCTSTR storedPath, CString& resolved) override { resolved = storedPath; }
    BOOL StoreItem(CImageItem* item) override
    {
        // The storage comes first, so a failed write leaves the map and the order as they were.
        if (!m_storage->StoreItem(item))
            return FALSE;
        if (item->HasThumbnail())
            m_storage->SaveThumbnail(item, TRUE);
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        const std::string key(item->m_path);
        // Storing a known path again keeps the object and the place it already has; only a new
        // path is appended. The order is saved in both cases.
        if (m_items.count(key) == 0) {
            m_items[key] = ComPtr<CImageItem>(item);
            m_order.push_back(item->m_path);
        }
        SaveItemOrder();
        return TRUE;
    }
    // Writes the record only. After a path change the map and the order need RemapItem() as well.
    BOOL WriteItem(CImageItem* item) override { return m_storage->WriteItem(item, TRUE); }
    void RemapItem(CImageItem* item, LPCTSTR oldPath) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // The item must already carry its new path, as that becomes the key. This extra reference
        // keeps it alive while its old entry is erased.
        ComPtr<CImageItem> moved(item); // the map's reference moves to the new key
        m_items.erase(std::string(oldPath));
        m_items[std::string(item->m_path)] = std::move(moved);
        // The item keeps its place in the order. Without the new path here GetAllItems() and
        // SaveItemOrder() would no longer find it and would leave it out.
        for (CString& p : m_order) {
            if (p == oldPath)
                p = item->m_path;
        }
    }
    // Turns the paths into item ids: if "b" has id 7 and "a" has id 3, the order b, a is saved as
    // 7, 3. A path without an item is skipped.
    BOOL SaveItemOrder() override
    {
        CDWordArray ids;
        for (const CString& path : m_order) {
            if (CImageItem* item = Item(std::string(path)))
                ids.Add(item->m_id);
        }
        return m_storage->SaveItemIds(ids);
    }
    void Notify(CView*, DWORD code, DWORD_PTR) override { hints.push_back(code); }
    void PostBroadcast(DWORD code, LPCTSTR) override { broadcasts.push_back(code); }
    BOOL ScanFolder(LPCTSTR folder, BOOL, LPCTSTR, ItemInitialValues& initialValues) override
    {
        // No folder is read and no item is added; the call is recorded and scanAdds decides the
        // answer.
        scanned.push_back(folder);
        scanBookmarks.push_back(initialValues.flag);
        return scanAdds > 0;
    }
    void ReloadItems() override { ++reloads; }
    BOOL MakeThumbnail(CImageItem* item, DWORD cx, DWORD cy) override
    {
        // Fails until a test sets makeThumbnails. The bitmap is set on the item alone; saving it
        // is left to a later store.
        if (!makeThumbnails)
            return FALSE;
        item->SetThumbnailBitmap(album_test::MakeThumbnailBitmap(cx, cy));
        return TRUE;
    }

    bool HasHint(DWORD code) const
    {
        return std::find(hints.begin(), hints.end(), code) != hints.end();
    }

    // The records below grow in the order of the calls and are not emptied by Load().
    std::vector<DWORD> hints;
    std::vector<DWORD> broadcasts;
    std::vector<CString> scanned;
    std::vector<DWORD> scanBookmarks;
    int scanAdds = 0;
    int reloads = 0;
    bool makeThumbnails = false;
    // Set by the test, which keeps ownership; while it is null the document offers no slideshow
    // media.
    ISlideShowMedia* m_media = nullptr;

private:
    CString m_path;
    CAlbumStorage* m_storage = nullptr;
    DocumentSettings m_settings;
    CWindowLayout m_layout;
    CMapStringToPtr m_categoryMap;
    CStringArray m_categoryNames;
    CStoredBlob m_slideshow;
    // Guards m_items and m_order. Item() and SaveItemOrder() do not take it themselves.
    std::recursive_mutex m_lock;
    std::map<std::string, ComPtr<CImageItem>> m_items;
    std::vector<CString> m_order;
};

} // namespace album_test
