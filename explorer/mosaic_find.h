// explorer/mosaic_find.h
//
// The mosaic documents' Find commands as this layer runs them (installed with the library's
// start): the Search dialog on the document's criteria and, after "OK", the search of the
// document's items, whose result the thumbnails then show alone.
#pragma once

#include "platform/win32/kernel/kernel.h"

class CMosaicDoc;

void RunMosaicFind(CMosaicDoc& doc, BOOL current);
