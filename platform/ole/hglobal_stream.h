// platform/ole/hglobal_stream.h
//
// A memory stream over a movable global memory block: the stream's bytes are the block's,
// a write past the end grows the block, and GetHGlobalFromStream hands the block out (for
// the clipboard, or to read what a component wrote). Clones share the block and keep their
// own position; with fDeleteOnRelease the block is freed when the last of them is released.
#pragma once

#include "platform/ole/stream.h"
#include "platform/win32/kernel/kernel.h"

// hGlobal NULL: a new empty block is allocated. Otherwise the stream starts at position 0
// with the block's whole size (GlobalSize) as its content. Streams hold at most 2 GiB.
HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm);

// The block under a stream made by CreateStreamOnHGlobal; E_INVALIDARG for any other stream.
HRESULT GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal);
