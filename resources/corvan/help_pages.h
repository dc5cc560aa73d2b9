// resources/corvan/help_pages.h
//
// Which help page answers a request for help. The pages are HTML files of the help folder,
// one a kind of window or family of dialogs (albums, the grid, the image window, search,
// batch scenarios ...); the tables here give the page of each help topic the windows and
// dialogs ask for, and the page of each dialog template of the library, which answers for a
// dialog that names no topic of its own (a topic of 0x20000 + the template's id names the
// template too). The build copies the pages beside the programs.
#pragma once

#include "platform/win32/user/user.h"

#include <cstddef>

// The page of the contents, which also answers a topic that has no page of its own.
inline constexpr const char* kHelpContentsPage = "index.htm";

// The page of a help topic; null when the tables name none.
const char* HelpPageForTopic(DWORD topic);
// The page of the family a dialog template of the library belongs to; null for a template
// that is not the library's.
const char* HelpPageForTemplate(UINT templateId);
const char* HelpPageForTemplate(LPCDLGTEMPLATE dialogTemplate);

// Every dialog template of the library with its id and page, in no particular order.
using HelpTemplateVisitor
    = void (*)(UINT id, LPCDLGTEMPLATE dialogTemplate, const char* page, void* context);
void ForEachLibraryDialog(HelpTemplateVisitor visit, void* context);

// Every page the tables name, the contents among them; *count takes their number.
const char* const* ListHelpPages(size_t* count);
