// batch/scenario_structure.h
//
// The check of a scenario's order of steps before it runs: a step that changes the pictures
// needs a later "Save format", a name built by "Construct output filename" needs a step that
// makes it permanent, a step that writes files needs a destination folder, and a scenario
// that would write nothing at all is refused. The editor asks it on Finish; the wizard asks
// it of a stored scenario before it shows its pages, so a scenario stored before it was
// checked never runs to a report of success that wrote nothing.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

class CParamBag;
class CScenario;

struct ScenarioStructure {
    enum Fault {
        kSound, // may run
        kChangedNotSaved, // a step changes the pictures and none saves them after it
        kNameNotPermanent, // a built name that no later step uses
        kNoDestination, // a step writes files and no destination folder is set
        kNothingWritten, // no step writes or changes any file
    };
    Fault fault = kSound;
    CString message; // the error to show, empty while sound
    BOOL fileOperation = FALSE; // "File operations" is among the steps (a warning is due)
};

// Walks the scenario's page order and reads the kind of each step; the bag tells whether a
// destination folder is set (its "DestFolder").
ScenarioStructure AnalyzeScenarioStructure(CScenario* scenario, CParamBag* bag);

// The editor's check: an error is shown (stop icon) and fails; with "File operations" the
// person is warned that attached data do not follow the files and may answer No, which fails.
BOOL CheckScenarioStructure(CScenario* scenario, HWND owner, CParamBag* bag);
