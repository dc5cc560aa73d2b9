// album/mosaic_find.h
//
// "&New Search..." and "&Current Search..." of the mosaic documents: the search dialog over the
// document's own items. The dialog and the criteria record belong to the search layer above,
// which installs the handler when the library starts; without it, or in a window without
// thumbnails to search, the two commands are greyed.
#pragma once

#include "platform/win32/kernel/kernel.h"

class CMosaicDoc;

inline constexpr UINT ID_FIND_NEW = 37108;
inline constexpr UINT ID_FIND_CURRENT = 32835;

// current: start from the document's criteria (else from fresh ones).
using MosaicFindHandler = void (*)(CMosaicDoc& doc, BOOL current);
void SetMosaicFindHandler(MosaicFindHandler handler);
MosaicFindHandler GetMosaicFindHandler();
