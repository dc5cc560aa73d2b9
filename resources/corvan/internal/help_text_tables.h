// resources/corvan/internal/help_text_tables.h
//
// The rows behind help_texts.cpp's lookups, one table per area of the product (each in a
// help_texts_<area>.cpp or <area>_help_texts.cpp of its own) so that a dialog's texts are
// found beside its neighbours'. A row names a control that carries no context id by its
// dialog's template and control id. No key is in two tables, so the order in which they are
// searched is free.
#pragma once

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <cstddef>

// The search window's criteria pages (attributes, text data, looks like, categories).
const char* FindSearchPageHelpText(const DLGTEMPLATE* dialogTemplate, int controlId);
// The pages of an item's Properties sheet and of the Exif editor.
const char* FindPictureDialogHelpText(const DLGTEMPLATE* dialogTemplate, int controlId);

namespace help_texts {

// A dialog's template by its table and id.
using TemplateFinder = const DLGTEMPLATE* (*)(UINT id);

struct ControlText {
    TemplateFinder find;
    UINT templateId;
    int control;
    const char* text;
};

struct HelpText {
    DWORD id;
    const char* text;
};

struct ControlTextTable {
    const ControlText* rows;
    size_t count;
};

// The slideshow's settings, its creator's pages and one item's settings.
ControlTextTable SlideshowControlTexts();
// Batch runs, saving a picture, contact sheets, HTML galleries and printing.
ControlTextTable OutputControlTexts();

// The controls the print dialogs share (print setup, pictures, thumbnails, photos): control
// id, text, for any of the templates kPrintTemplates lists.
struct PrintTextTable {
    const UINT* templates;
    size_t templateCount;
    const HelpText* rows;
    size_t count;
};
PrintTextTable PrintControlTexts();

} // namespace help_texts
