// batch/wizard_messages.h
//
// The registered messages between a step's settings dialog, the page that hosts it and the
// batch wizard: the wizard buttons a dialog wants, saving the scenario under its profile,
// switching to another profile, and the editor's notice that a step's pages changed. Each is
// registered once per process.
#pragma once

#include "platform/win32/kernel/kernel.h"

// Dialog -> page (0, 0): the buttons need updating. Page -> dialog (0, 0): which buttons?
// The answer is a bit set: 1 Next, 2 Back, 4 Finish; 0 no wish.
UINT GetWizardButtonStatusMessage();
// Dialog -> page -> sheet (0, 0): save the scenario under its name and profile.
UINT GetSaveBatchScenarioMessage();
// Dialog -> page -> sheet (0, profile name): switch the scenario to that profile.
UINT GetLoadBatchScenarioMessage();
// Dialog -> scenario editor page (0, 0): the sender's set of enabled pages may have changed.
UINT GetScenarioFunctionTabStatusMessage();
// Page -> sheet, posted after a change of the wizard buttons: draw the whole sheet again.
UINT GetWizardRepaintMessage();
void PostWizardRepaint(HWND sheet);

inline constexpr DWORD kWizardWantsNext = 1;
inline constexpr DWORD kWizardWantsBack = 2;
inline constexpr DWORD kWizardWantsFinish = 4;
