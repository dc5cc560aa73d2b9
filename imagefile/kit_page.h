// imagefile/kit_page.h
//
// The page a thread's kit calls read, and the load resolutions of its drawings and Photo CD
// files. The kit takes them per call, so each thread keeps its own, and the load options
// every kit call of this layer passes carry them.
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

// The Windows metafile resolution (dots per inch, 0: the kit's default) and the Photo CD
// size (the kit's number of a stored size, KitLoadOptions::PcdResolution; 0: the base size)
// of the calling thread's kit calls. The loader sets them for one load and back after it.
struct KitLoadResolutions {
    LONG wmfDpi = 0;
    int pcdResolution = 0;
    int fpxResolution = 0; // KitLoadOptions::FpxResolution; 0: the largest
};
KitLoadResolutions GetKitLoadResolutions();
void SetKitLoadResolutions(const KitLoadResolutions& resolutions);

class KitLoadResolutionScope {
public:
    KitLoadResolutionScope()
        : m_saved(GetKitLoadResolutions())
    {
    }
    ~KitLoadResolutionScope() { SetKitLoadResolutions(m_saved); }
    KitLoadResolutionScope(const KitLoadResolutionScope&) = delete;
    KitLoadResolutionScope& operator=(const KitLoadResolutionScope&) = delete;

private:
    KitLoadResolutions m_saved;
};

// The kit's load options for the calling thread's page and load resolutions.
KitLoadOptions CurrentKitLoadOptions();
