// print/print_services.cpp
//
// Registers the contact sheet step with the scenario functions when libCorvan.so starts: the
// core cannot name this layer, so the loader is added to the core's settings loaders when the
// library is loaded.
#include "print/print_services.h"

#include "core/start_entry.h"
#include "print/contact_sheet_function.h"

void LoadPrintSettings()
{
    RegisterContactSheetFunction();
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadPrintSettings), true);

} // namespace
