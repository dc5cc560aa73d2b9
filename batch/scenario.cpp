// batch/scenario.cpp
//
// The scenario's lists and its stream form. Ids and counts are written straight into the
// stream; each step writes its own block through an archive of its own, which gives back
// what it read ahead, so the next id follows the step's block directly.
#include "batch/scenario.h"

#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "core/compound_file.h"
#include "platform/ole/com_ptr.h"

#include <algorithm>
#include <map>

namespace {

// Holds the steps of a scenario in four lists of plain pointers, while m_held owns the references,
// and turns those lists into a stream and back. Writing puts out the execution lists with each
// step's own block, then the page order as bare ids. Reading creates the steps in the same
// sequence and afterwards matches the page-order ids to the objects it made. The functions at the
// end build the acquisition scenarios by adding steps one after another.
bool WriteDword(IStream* stream, DWORD value)
{
    // The lowest byte goes first whatever the machine's own byte order: 0x10009 is stored as 09 00
    // 01 00.
    BYTE bytes[4] = { BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24) };
    return WriteStorageStream(stream, bytes, 4) == 4;
}

bool ReadDword(IStream* stream, DWORD* value)
{
    BYTE bytes[4];
    // A short read leaves *value as it was.
    if (ReadStorageStream(stream, bytes, 4) != 4)
        return false;
    *value = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
    return true;
}

LPCTSTR ProfileStreamName(LPCTSTR profile)
{
    return profile && *profile ? profile : "Default";
}

} // namespace

void CScenario::AddToEveryImage(IScenarioFunction* f)
{
    Hold(f);
    m_lists[kEveryImage].push_back(f);
    m_lists[kOrdered].push_back(f);
}

void CScenario::AddToAllImages(IScenarioFunction* f)
{
    Hold(f);
    m_lists[kAllImages].push_back(f);
    m_lists[kOrdered].push_back(f);
}

void CScenario::AddToResults(IScenarioFunction* f)
{
    Hold(f);
    m_lists[kResults].push_back(f);
    m_lists[kOrdered].push_back(f);
}

void CScenario::InsertIntoEveryImage(int index, IScenarioFunction* f)
{
    Hold(f);
    // The same index is applied to both lists, each clamped to its own length. With two steps in
    // list 1 and five in the page order, index 4 appends to the first and lands before the last
    // page in the second; a negative index means the front.
    auto clampInsert = [&](std::vector<IScenarioFunction*>& list) {
        const size_t at = index < 0 ? 0 : std::min<size_t>(index, list.size());
        list.insert(list.begin() + at, f);
    };
    clampInsert(m_lists[kEveryImage]);
    clampInsert(m_lists[kOrdered]);
}

void CScenario::Clear(BOOL releaseGeneral)
{
    ComPtr<IScenarioFunction> kept;
    if (!releaseGeneral)
        for (IScenarioFunction* f : m_lists[kEveryImage])
            if (f && f->GetId() == kFuncGeneral) {
                // This takes a reference of its own, so the step survives the clearing of m_held
                // below.
                kept = ComPtr<IScenarioFunction>(f);
                break;
            }
    for (auto& list : m_lists)
        list.clear();
    m_held.clear();
    if (kept) {
        // The page order stays empty here, even when a General step is kept.
        m_lists[kEveryImage].push_back(kept.Get());
        m_held.push_back(std::move(kept));
    }
    for (int& cursor : m_cursor)
        cursor = -1;
}

IScenarioFunction* CScenario::Next(int list)
{
    const int size = static_cast<int>(m_lists[list].size());
    // The cursor stops at the list's size, so further calls keep returning null until a reset.
    // With two steps it runs -1, 0, 1, 2 and stays at 2.
    if (m_cursor[list] < size)
        ++m_cursor[list];
    return m_cursor[list] < size ? m_lists[list][m_cursor[list]] : nullptr;
}

void CScenario::ResetCursors()
{
    // The page-order cursor is left where it is; ResetOrdered moves that one.
    m_cursor[kEveryImage] = m_cursor[kAllImages] = m_cursor[kResults] = -1;
}

void CScenario::Prepare(CParamBag* bag)
{
    // The page order is left out because it names the same steps again, and they would be prepared
    // twice. EndRun walks the lists in the same way.
    for (int list = kEveryImage; list <= kResults; ++list)
        for (IScenarioFunction* f : m_lists[list])
            f->Prepare(bag, nullptr);
}

void CScenario::EndRun(CParamBag* bag)
{
    for (int list = kEveryImage; list <= kResults; ++list)
        for (IScenarioFunction* f : m_lists[list])
            f->EndRun(bag);
}

void CScenario::Write(IStorage* storage, LPCTSTR profile)
{
    auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(storage, ProfileStreamName(profile)));
    if (stream)
        WriteToStream(stream.Get());
}

// Stops at the first failed write and returns FALSE; what was written up to then stays in the
// stream.
BOOL CScenario::WriteToStream(IStream* stream)
{
    if (!stream || !WriteDword(stream, kScenarioVersion))
        return FALSE;
    for (int list = kEveryImage; list <= kResults; ++list) {
        if (!WriteDword(stream, static_cast<DWORD>(m_lists[list].size())))
            return FALSE;
        // The id has to come before the block, since the reader needs it to create the object
        // whose Load understands that block.
        for (IScenarioFunction* f : m_lists[list])
            if (!WriteDword(stream, f->GetId()) || FAILED(f->Save(stream)))
                return FALSE;
    }
    // The wizard shows the General page first: a page order that does not begin with it gets
    // a General step of its own in front (it belongs to no execution list).
    auto& ordered = m_lists[kOrdered];
    if (!ordered.empty() && ordered.front()->GetId() != kFuncGeneral) {
        // The new step joins this scenario's own page order and not just the stream, so a second
        // write finds General in front and adds no other.
        IScenarioFunction* general = nullptr;
        if (SUCCEEDED(CreateScenarioFunction(&general, kFuncGeneral)) && general) {
            Hold(general);
            ordered.insert(ordered.begin(), general);
        }
    }
    const DWORD count = static_cast<DWORD>(ordered.size());
    // The count takes two bytes when it is below 0xFFFF, so 5 becomes 05 00. Otherwise FF FF is
    // written as a marker and the full count follows in four bytes; 65535 itself needs the long
    // form.
    BYTE head[6];
    DWORD headSize = 2;
    if (count < 0xFFFF) {
        head[0] = BYTE(count);
        head[1] = BYTE(count >> 8);
    } else {
        head[0] = head[1] = 0xFF;
        head[2] = BYTE(count), head[3] = BYTE(count >> 8), head[4] = BYTE(count >> 16),
        head[5] = BYTE(count >> 24);
        headSize = 6;
    }
    if (WriteStorageStream(stream, head, headSize) != headSize)
        return FALSE;
    for (IScenarioFunction* f : ordered)
        if (!WriteDword(stream, f->GetId()))
            return FALSE;
    return TRUE;
}

BOOL CScenario::Read(IStorage* storage, LPCTSTR profile)
{
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStream(storage, ProfileStreamName(profile)));
    if (!stream)
        return FALSE;
    return ReadFromStream(stream.Get());
}

BOOL CScenario::ReadFromStream(IStream* stream)
{
    // Steps are appended to what the execution lists already hold, so a caller that wants the
    // profile alone must start from an empty scenario.
    if (!stream)
        return FALSE;
    DWORD version = 0;
    bool ok = ReadDword(stream, &version);
    for (int list = kEveryImage; ok && list <= kResults; ++list) {
        DWORD count = 0;
        ok = ReadDword(stream, &count);
        for (DWORD i = 0; ok && i < count; ++i) {
            DWORD id = 0;
            if (!ReadDword(stream, &id)) {
                ok = false;
                break;
            }
            // A zero id uses up one entry of the count, but has no block and makes no step.
            if (id == 0)
                continue;
            ComPtr<IScenarioFunction> f;
            if (FAILED(CreateScenarioFunction(f.GetAddressOf(), id)) || !f) {
                // Nothing tells where the unknown step's block ends: stop reading here.
                m_unknownIds.push_back(id);
                ok = false;
                break;
            }
            // The step that failed is released with f; the steps loaded before it stay in the
            // lists.
            if (FAILED(f->Load(stream))) {
                ok = false;
                break;
            }
            // The plain pointer must be taken first, because the move on the next line empties f.
            m_lists[list].push_back(f.Get());
            m_held.push_back(std::move(f));
        }
    }
    std::vector<DWORD> order;
    if (ok) {
        BYTE head[2];
        DWORD count = 0;
        ok = ReadStorageStream(stream, head, 2) == 2;
        if (ok) {
            count = DWORD(head[0]) | DWORD(head[1]) << 8;
            if (count == 0xFFFF)
                ok = ReadDword(stream, &count);
        }
        // The loop ends at the first short read, so a count larger than the stream can fill does
        // no more than clear ok.
        for (DWORD i = 0; ok && i < count; ++i) {
            DWORD id = 0;
            ok = ReadDword(stream, &id);
            if (ok)
                order.push_back(id);
        }
    }
    // List 1 must contain a General step even after a failed read, so a default one is appended
    // when none was loaded.
    bool hasGeneral = false;
    for (IScenarioFunction* f : m_lists[kEveryImage])
        hasGeneral = hasGeneral || f->GetId() == kFuncGeneral;
    if (!hasGeneral) {
        IScenarioFunction* general = nullptr;
        if (SUCCEEDED(CreateScenarioFunction(&general, kFuncGeneral)) && general) {
            Hold(general);
            m_lists[kEveryImage].push_back(general);
        }
    }
    if (!ok) {
        // A damaged profile still gets a usable page order: every step once, General first.
        order.clear();
        for (int list = kEveryImage; list <= kResults; ++list)
            for (IScenarioFunction* f : m_lists[list])
                order.push_back(f->GetId());
        std::stable_partition(
            order.begin(), order.end(), [](DWORD id) { return id == kFuncGeneral; });
    }
    if (!order.empty() && order.front() != kFuncGeneral)
        order.insert(order.begin(), kFuncGeneral);
    m_lists[kOrdered].clear();
    // The n-th mention of an id in the page order stands for the n-th step with that id, counted
    // through lists 1 to 3. For a second 1490, wanted starts at 2, the first match lowers it to 1
    // and the next to 0, which is the one taken. An id with too few steps is dropped from the
    // order.
    std::map<DWORD, int> seen;
    for (DWORD id : order) {
        int wanted = ++seen[id];
        IScenarioFunction* found = nullptr;
        for (int list = kEveryImage; list <= kResults && !found; ++list)
            for (IScenarioFunction* f : m_lists[list])
                if (f->GetId() == id && --wanted == 0) {
                    found = f;
                    break;
                }
        if (found)
            m_lists[kOrdered].push_back(found);
    }
    // FALSE reports a damaged or cut-off stream, yet the lists and the page order are consistent
    // and can be used.
    return ok ? TRUE : FALSE;
}

void CScenario::CopySettingsFrom(CScenario* source)
{
    if (!source)
        return;
    for (int list = kEveryImage; list <= kResults; ++list) {
        std::map<DWORD, int> seen;
        // f is the loop's own copy of the pointer, so passing its address to CopyTo cannot change
        // the entry in the list.
        for (IScenarioFunction* f : m_lists[list]) {
            if (++seen[f->GetId()] != 1)
                continue;
            for (IScenarioFunction* from : source->m_lists[list])
                if (from->GetId() == f->GetId())
                    from->CopyTo(&f);
        }
    }
}

namespace {

// The returned pointer is borrowed, as the scenario has taken over the reference. It is null when
// the step could not be created, and the scenario then simply lacks it.
IScenarioFunction* AddById(CScenario* s, DWORD id)
{
    IScenarioFunction* f = nullptr;
    if (SUCCEEDED(CreateScenarioFunction(&f, id)) && f)
        s->AddToEveryImage(f);
    return f;
}

// The destination step offers the album's values for its new items.
void AddDestination(CScenario* s, ItemInitialValues* initialValues)
{
    // The cast relies on kFuncDestFolder creating a CDestFolderFunction.
    if (auto* f = static_cast<CDestFolderFunction*>(AddById(s, kFuncDestFolder)))
        f->albumItemDefaults = initialValues;
}

} // namespace

CScenario* CreateAcquireScenario(ItemInitialValues* initialValues)
{
    // The caller owns the scenario and must delete it. The sequence of the calls below sets both
    // the execution order and the page order.
    auto* s = new CScenario;
    s->SetName("Acquire scenario");
    AddById(s, kFuncGeneral);
    AddById(s, kFuncTwainGeneral);
    AddDestination(s, initialValues);
    for (DWORD id : { kFuncOutputName, DWORD(1490), kFuncSaveFormat })
        AddById(s, id);
    return s;
}

CScenario* CreateWiaGetScenario(ItemInitialValues* initialValues)
{
    auto* s = new CScenario;
    s->SetName("Wia Get Scenario");
    AddById(s, kFuncGeneral);
    AddDestination(s, initialValues);
    return s;
}
