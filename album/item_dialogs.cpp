// album/item_dialogs.cpp
//
// The installed item dialogs, one record under one lock: the layers install theirs on the
// loading thread while window threads may already ask.
#include "album/item_dialogs.h"

#include <mutex>

namespace {

std::mutex g_lock;
ItemDialogHooks g_hooks; // guarded by g_lock

template <class T> void Take(T& slot, T value)
{
    if (value)
        slot = value;
}

} // namespace

void InstallItemDialogHooks(const ItemDialogHooks* hooks)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!hooks) {
        g_hooks = ItemDialogHooks {};
        return;
    }
    Take(g_hooks.showItemProperties, hooks->showItemProperties);
    Take(g_hooks.transformJpegFile, hooks->transformJpegFile);
    Take(g_hooks.checkJpegTransform, hooks->checkJpegTransform);
    Take(g_hooks.editExifFields, hooks->editExifFields);
    Take(g_hooks.showFileAttributes, hooks->showFileAttributes);
    Take(g_hooks.saveItemAs, hooks->saveItemAs);
}

ItemDialogHooks GetItemDialogHooks()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_hooks;
}
