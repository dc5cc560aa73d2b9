// print/print_services.h
//
// Joins printing to the main library's start: the batch scenarios know the contact sheet step
// once the start has registered it.
#pragma once

// What the start runs with the settings (AddSettingsLoader): registers the step.
void LoadPrintSettings();
