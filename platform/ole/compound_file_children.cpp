// platform/ole/compound_file_children.cpp
//
// A storage's children made from the directory of the file as they are first asked for (one
// by name, or all at once), and the handover of that directory's tables to commits in place:
// Settle makes the rest of the tree and gives the file its layout, SettleChanged lends the
// layout to the last commit of a tree without making it, Unsettle takes it back.
#include "platform/ole/internal/compound_file_directory.h"

#include "platform/ole/storage.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <memory>
#include <new>

namespace glimmora::cfb {

bool Entry::FindOwn(const std::u16string& key, std::shared_ptr<Entry>& child)
{
    auto it = m_children.find(key);
    if (it != m_children.end()) {
        child = it->second;
        return true;
    }
    if (!m_unread || !m_unread->Live() || m_takenOut.count(key))
        return false;
    GLIMMORA_ASSERT(diskGen == m_unread->generation);
    const std::uint32_t id = m_unread->Lookup(diskId, key);
    if (id == kNoStream)
        return false;
    child = m_unread->Make(id, m_unread, diskId);
    m_children.emplace(key, child);
    ++m_madeFromFile;
    return true;
}

std::size_t Entry::ChildCount()
{
    if (!m_unread || !m_unread->Live())
        return children().size();
    // The file's children not made yet are those of its index (the first of each name)
    // neither made one at a time nor taken out after that.
    return m_children.size() + (m_unread->IndexOf(diskId).size() - m_madeFromFile);
}

void Entry::TakeOut(const std::u16string& key)
{
    auto it = m_children.find(key);
    GLIMMORA_ASSERT(it != m_children.end());
    if (m_unread)
        m_takenOut.insert(it->first);
    m_children.erase(it);
}

void Entry::ReadChildren()
{
    std::shared_ptr<Directory> dir = m_unread;
    if (dir->Live()) {
        GLIMMORA_ASSERT(diskGen == dir->generation);
        // In the order of their ids, so that their entries are read from the file in order.
        std::vector<std::uint32_t> ids;
        const std::vector<Directory::Key>& index = dir->IndexOf(diskId);
        ids.reserve(index.size());
        for (const Directory::Key& k : index)
            ids.push_back(k.id);
        std::sort(ids.begin(), ids.end());
        char16_t name[32];
        for (std::uint32_t id : ids) {
            std::u16string key(name, dir->FoldedName(id, name));
            if (m_children.find(key) == m_children.end() && !m_takenOut.count(key))
                m_children.emplace(std::move(key), dir->Make(id, dir, diskId));
        }
    } else {
        // Settle made every child of the tree it was given before it took the tables; no
        // other tree can still be reading from them.
        GLIMMORA_ASSERT(false);
    }
    m_unread.reset();
    m_takenOut.clear();
    m_madeFromFile = 0;
}

HRESULT Settle(Entry& root, FileImage& image)
{
    // Every tree with children still to make reads from the directory its Load left here
    // (a copy elsewhere is made whole first): without one, root has none, and the walk
    // below, which costs what the tree holds, is not needed on every commit.
    if (!image.unread)
        return S_OK;
    try {
        std::vector<Entry*> storages { &root };
        while (!storages.empty()) {
            Entry* e = storages.back();
            storages.pop_back();
            for (auto& [key, c] : e->children())
                if (c && c->type == STGTY_STORAGE)
                    storages.push_back(c.get());
        }
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    {
        Directory& dir = *image.unread;
        if (dir.layout) {
            // The directory as opening checked it: nothing has written the file since (a
            // commit in place is what comes next, and only after this).
            ByteBuffer bytes;
            try {
                if (!dir.whole.empty()) {
                    bytes = std::move(dir.whole);
                } else {
                    const HRESULT hr = dir.ReadAll(bytes);
                    if (FAILED(hr))
                        return hr;
                }
            } catch (const std::bad_alloc&) {
                return STG_E_INSUFFICIENTMEMORY;
            }
            dir.layout->fat = std::move(dir.fat);
            dir.layout->miniFat = std::move(dir.miniFat);
            dir.layout->dir = std::move(bytes);
            dir.layout->dirChain = std::move(dir.dirChain);
            image.layout = std::move(dir.layout);
        }
        dir.Retire();
        dir.fat = SectorTable();
        dir.miniFat = SectorTable();
        dir.dirChain = std::vector<std::uint32_t>();
        dir.links = decltype(dir.links)();
        dir.types = ByteBuffer();
        dir.hashes = decltype(dir.hashes)();
        dir.whole = ByteBuffer();
        image.unread.reset();
    }
    return S_OK;
}

bool SettleChanged(FileImage& image)
{
    if (!image.unread || !image.unread->Live() || !image.unread->layout)
        return false;
    Directory& dir = *image.unread;
    try {
        // The planner for changes makes none of the children it passes over: what changed
        // was made as it was reached (the storages above it too), the rest stays in the file.
        if (!dir.whole.empty()) {
            dir.layout->dir = dir.whole; // kept, for the rest of the tree if the commit is not done
            dir.layout->dirChain = std::move(dir.dirChain);
        } else {
            // The commit reads the few entries it changes or passes from the file again (the
            // directory keeps its chain to read them by).
            dir.layout->dirSource = &dir;
            dir.layout->dirChain = dir.dirChain;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    dir.layout->fat = std::move(dir.fat);
    dir.layout->miniFat = std::move(dir.miniFat);
    image.layout = std::move(dir.layout);
    return true;
}

bool DirectoryEntryUsed(const Directory& directory, std::uint32_t id)
{
    const BYTE type = directory.types[id];
    return type == Directory::kBadName ? directory.Record(id)[66] != 0 : type != 0;
}

void Unsettle(FileImage& image)
{
    Directory& dir = *image.unread;
    Layout& layout = *image.layout;
    dir.fat = std::move(layout.fat);
    dir.miniFat = std::move(layout.miniFat);
    dir.dirChain = std::move(layout.dirChain);
    layout.dir = ByteBuffer();
    layout.dirSource = nullptr;
    dir.layout = std::move(image.layout);
}

} // namespace glimmora::cfb
