// show/dx_properties_dialog.h
//
// The property pages of an installed transition: one dialog with a row per parameter a
// person sets (a check box for a switch, an edit and a slider for a number from 0 to 1, the
// colour button for a colour, two edits for a position, an edit for a text), built from the
// plug-in's own description. The progress parameter is the show's and is not offered.
#pragma once

#include "show/frei0r_plugins.h"

#include "platform/win32/user/user.h"

// Runs the dialog modally over values (one per parameter of plugin); OK writes the edited
// values back, clamped to their ranges. IDOK, IDCANCEL, or -1 when it could not be made.
INT_PTR RunDxPropertiesDialog(
    HWND owner, const Frei0rPlugin& plugin, std::vector<Frei0rValue>& values);
