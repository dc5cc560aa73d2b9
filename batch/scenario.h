// batch/scenario.h
//
// CScenario: a named batch scenario. Three execution lists of steps ("For every image",
// "For all images", "For results") own one reference each; a fourth list, the page order of
// the wizard, refers to the same objects and owns nothing. Builders keep the General step
// (16011) in list 1 and first in the page order.
//
// A profile of a scenario is one stream: version 0x10009, for lists 1 to 3 a count and per
// step its id followed by the step's own block, then the page order as a counted array of ids.
#pragma once

#include "batch/scenario_function.h"
#include "platform/afx/cstring.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/storage.h"

#include <vector>

class CParamBag;
class ItemInitialValues;

class CScenario {
public:
    enum List { kEveryImage = 0, kAllImages = 1, kResults = 2, kOrdered = 3 };

    CScenario() = default;
    CScenario(const CScenario&) = delete;
    CScenario& operator=(const CScenario&) = delete;

    // Append to list 1, 2 or 3 and to the end of the page order; the reference is taken over.
    void AddToEveryImage(IScenarioFunction* f);
    void AddToAllImages(IScenarioFunction* f);
    void AddToResults(IScenarioFunction* f);
    void InsertIntoEveryImage(int index, IScenarioFunction* f);
    // Releases every step; with releaseGeneral FALSE a General step stays alone in list 1.
    void Clear(BOOL releaseGeneral);

    // Cursors: Next* advances and returns the element or null; Reset* goes back before the first.
    IScenarioFunction* NextOrdered() { return Next(kOrdered); }
    IScenarioFunction* NextEveryImage() { return Next(kEveryImage); }
    IScenarioFunction* NextAllImages() { return Next(kAllImages); }
    IScenarioFunction* NextResults() { return Next(kResults); }
    void ResetOrdered() { m_cursor[kOrdered] = -1; }
    void ResetEveryImage() { m_cursor[kEveryImage] = -1; }
    void ResetAllImages() { m_cursor[kAllImages] = -1; }
    void ResetResults() { m_cursor[kResults] = -1; }
    void ResetCursors();
    BOOL HasAllImages() const { return !m_lists[kAllImages].empty(); }

    // Read-only view of a list (the processor walks them without the shared cursors).
    const std::vector<IScenarioFunction*>& GetList(List list) const { return m_lists[list]; }

    void Prepare(CParamBag* bag);
    void EndRun(CParamBag* bag);

    void SetName(LPCTSTR name) { m_name = name; }
    const CString& GetName() const { return m_name; }
    void SetProfile(LPCTSTR profile) { m_profile = profile; }
    const CString& GetProfile() const { return m_profile; }

    // The profile's stream ("Default" for null or empty) of the storage.
    void Write(IStorage* storage, LPCTSTR profile);
    BOOL Read(IStorage* storage, LPCTSTR profile);
    // The same forms on a stream positioned where the profile begins.
    BOOL WriteToStream(IStream* stream);
    BOOL ReadFromStream(IStream* stream);

    // Settings of source's steps into this scenario's steps of the same id and list (the
    // first step of each id takes them; the last source step of that id wins).
    void CopySettingsFrom(CScenario* source);

    // Ids the reader met but could not create, in the order met (the reader stops there:
    // the stream carries no length for a step's block, so nothing after it can be trusted).
    const std::vector<DWORD>& GetUnknownIds() const { return m_unknownIds; }

private:
    IScenarioFunction* Next(int list);
    // Takes over the caller's reference to f.
    void Hold(IScenarioFunction* f) { m_held.push_back(ComPtr<IScenarioFunction>::Adopt(f)); }

    int m_cursor[4] = { -1, -1, -1, -1 };
    std::vector<IScenarioFunction*> m_lists[4]; // views of the steps m_held owns
    CString m_name;
    CString m_profile;
    std::vector<DWORD> m_unknownIds;
    // One reference per step: those of lists 1 to 3 and the General steps that only the page
    // order names.
    std::vector<ComPtr<IScenarioFunction>> m_held;
};

// "Acquire scenario" and "Wia Get Scenario": their steps in list 1 (the acquisition wizards).
// initialValues (an album's values for its new items, or null) is what the destination
// step's "Set values..." edits; it stays the caller's and must outlive the scenario's runs.
CScenario* CreateAcquireScenario(ItemInitialValues* initialValues);
CScenario* CreateWiaGetScenario(ItemInitialValues* initialValues);
