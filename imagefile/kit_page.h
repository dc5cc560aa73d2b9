// imagefile/kit_page.h
//
// The page a thread's kit calls read. The kit takes the page per call, so each thread keeps
// its own, and the load options every kit call of this layer passes carry it.
#pragma once

#include "platform/imaging/kit.h"

// 1-based; 0 counts as the first page. Every function that changes it for a call sets it back
// afterwards, also on failure: KitPageScope does so.
int GetKitPage();
void SetKitPage(int page);

class KitPageScope {
public:
    explicit KitPageScope(int page)
        : m_saved(GetKitPage())
    {
        SetKitPage(page);
    }
    ~KitPageScope() { SetKitPage(m_saved); }
    KitPageScope(const KitPageScope&) = delete;
    KitPageScope& operator=(const KitPageScope&) = delete;

private:
    int m_saved;
};

// The kit's load options for the calling thread's page.
KitLoadOptions CurrentKitLoadOptions();
