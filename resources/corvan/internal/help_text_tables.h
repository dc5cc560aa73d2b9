// resources/corvan/internal/help_text_tables.h
//
// The tables of pop-up texts kept apart from help_texts.cpp, each for a family of dialogs that
// come and go together; FindControlHelpText asks them after its own.
#pragma once

#include "platform/win32/user/user.h"

// The search window's criteria pages (attributes, text data, looks like, categories).
const char* FindSearchPageHelpText(const DLGTEMPLATE* dialogTemplate, int controlId);
// The pages of an item's Properties sheet and of the Exif editor.
const char* FindPictureDialogHelpText(const DLGTEMPLATE* dialogTemplate, int controlId);
