// print/contact_sheet_render.h
//
// Drawing contact sheet pages: RenderContactSheetPage turns one page's cells and a layout into
// a page bitmap (background, header, folder heading, footer, and a grid of pictures with their
// frames, bevels and captions); without cells it draws the settings pages' preview, a grey
// box per picture. CountContactSheetPages tells how many pages a set of work items fills, and
// BuildImageMap writes a page's HTML image map linking every picture to its file.
#pragma once

#include "batch/scenario_function.h"
#include "core/text_template.h"
#include "print/contact_sheet_layout.h"

#include <vector>

class CBatchItem;
class CCorvaDoc;
class CParamBag;

// One cell of a page: the work item and the page of its file shown there.
struct ContactSheetCell {
    CBatchItem* item = nullptr;
    int page = 0;
};
using ContactSheetCellList = std::vector<ContactSheetCell>;
using ContactSheetRectList = std::vector<RECT>;

// The page's pixels go into *page (a fresh record the caller frees; 24 bits a pixel).
// cells null: a preview. values: the page-level template values; the per-cell ones are set
// here. rects and links, when given, get each drawn picture's rectangle and the full path of
// its file. S_OK; E_FAIL when the run was stopped (*outcome 3000) or the page cannot be made
// (a missing page, layout or values, or a page size the device cannot hold: E_INVALIDARG).
HRESULT RenderContactSheetPage(KitBitmap* page, const ContactSheetCellList* cells, int firstIndex,
    ContactSheetLayout* layout, CCorvaDoc* document, TemplateValueList* values,
    ContactSheetRectList* rects, CStringArray* links, ProgressCallback callback,
    ProgressContext* context, DWORD reserved, int* outcome, CParamBag* bag);

// The cells an item takes: its page count (at least 1) with expandPages, else 1.
int ContactSheetCellsOf(const CBatchItem* item, const ContactSheetLayout& layout);
// The folder an item is grouped under (its page-0 current file's folder).
CString ContactSheetFolderOf(const CBatchItem* item);
int CountContactSheetPages(const CPtrArray* items, const ContactSheetLayout* layout);

// The href of a picture in a map written into mapFolder: the picture's path relative to that
// folder ("../Photos/a.jpg"), escaped as a URL.
CString MakeImageMapLink(LPCTSTR mapFolder, LPCTSTR picture);

// Appends the map to *out; FALSE, nothing appended, for a missing argument. With mapFolder
// the links are the pictures' paths and each href leads from that folder to its picture;
// without it the links are written as they are.
BOOL BuildImageMap(LPCTSTR imageName, const CStringArray* links, const ContactSheetRectList* rects,
    CString* out, LPCTSTR mapFolder = nullptr);

// Cell width and height of the layout's grid in a content rectangle (0 where there is no
// room).
SIZE ComputeCellSize(const RECT& content, const ContactSheetLayout& layout);
