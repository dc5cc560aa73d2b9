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
    while (!doc->WaitForSearch(0)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    doc->StopSearch();
    doc->FlushResults();
    return doc->GetItemCount();
}

} // namespace bench_search
