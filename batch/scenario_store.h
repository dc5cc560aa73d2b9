// batch/scenario_store.h
//
// Scenarios and their settings profiles in one compound file, "scsave.sav" in the Config
// data folder (or another file of the same layout given by path, for export and import):
// one child storage per scenario, one stream per profile holding the scenario's stream form,
// and the stream "____LastUsedProfile____" naming the profile used last. Every operation
// opens the file exclusively, works and closes it; storage errors end it quietly.
//
// A file that is not a readable compound file is never overwritten: it is renamed aside
// (with a trailing '_') and a fresh store begins, so what the user had can still be rescued.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"

class CScenario;

struct ScenarioListEntry {
    CString name;
    CStringArray profiles;
};

inline constexpr const char* kScenarioStoreName = "scsave.sav";
inline constexpr const char* kLastUsedProfileStream = "____LastUsedProfile____";

CString GetScenarioStorePath();

// The twelve predefined scenarios, each with the profile "Default" (new entries; the caller
// deletes them, as with every list here).
void AddPredefinedScenarios(CPtrArray* list);
// One entry per scenario storage of the file (null path: the default file), with the names
// of all its streams.
void AddSavedScenarios(CPtrArray* list, LPCTSTR path);
// TRUE when the default file holds the scenario with that profile ("Default" for an empty
// one): what a save can be checked by, as the store itself reports no failure.
BOOL IsScenarioProfileStored(LPCTSTR scenario, LPCTSTR profile);
// The profile names of a scenario in the default file, "Default" last when missing.
void ListProfiles(LPCTSTR scenario, CStringArray* profiles);
void SaveScenario(LPCTSTR scenario, LPCTSTR profile, CScenario* s, LPCTSTR path);
BOOL LoadScenario(LPCTSTR scenario, LPCTSTR profile, CScenario* s, LPCTSTR path);
void DeleteScenario(LPCTSTR scenario);
void DeleteProfile(LPCTSTR scenario, LPCTSTR profile);
void SaveLastUsedProfile(CScenario* s, LPCTSTR profile);
void ReadLastUsedProfile(CScenario* s, CString* profile);
void LoadProfile(CScenario* s);
BOOL IsScenarioNameUnused(CPtrArray* list, LPCTSTR name);
void DeleteScenarioListEntries(CPtrArray* list);
