// bench/explorer/bench_search.h
//
// The search window's search of whole albums as the benchmarks run it: a search document
// started on the criteria, this thread pumping the messages its worker needs (the master
// window lends the albums' storages on it) until the worker ends, and the results taken in.
#pragma once

#include "explorer/search_doc.h"
#include "platform/win32/user/user.h"

namespace bench_search {

// How many items matched; criteria gets the albums to search (m_albumPaths) from the caller.
inline long SearchAlbums(CSearchParams& criteria)
{
    const auto doc = ComPtr<CSearchDoc>::Adopt(new CSearchDoc);
    doc->m_bAutoDelete = FALSE;
    criteria.m_searchAlbums = 1;
    doc->StartSearch(&criteria);
    // Asleep until a message comes or the worker ends, as the window's thread would be: a
    // wait that woke every millisecond to look cost the process a few system calls each time.
    while (HANDLE worker = doc->GetWorkerHandle()) {
        if (MsgWaitForMultipleObjects(1, &worker, FALSE, 1000, QS_ALLINPUT) == WAIT_OBJECT_0)
            break;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    doc->StopSearch();
    doc->FlushResults();
    return doc->GetItemCount();
}

} // namespace bench_search
