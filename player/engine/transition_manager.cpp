// player/engine/transition_manager.cpp
//
// The manager that picks a show's next transition, and the reading of the transition lists a
// show package stores. A list entry that cannot be made is marked and skipped for the rest of
// the show, so a show whose plug-in was removed still changes its slides.
#include "player/engine/transition_manager.h"

#include "property_set/property_set.h"

#include <algorithm>
#include <cstring>
#include <map>

// Picks the next transition by order mode (the chosen one, the list in sequence, or the list
// shuffled), creates it through CTransitionCatalog and hands the caller a reference along with the
// entry played. SetSettings and AddEffect shape the list that GetTransition walks. Changing that
// list resets the walk, since m_current and m_order hold indexes into m_entries. Separately,
// ReadShowTransitions turns stored bytes into an order and entries. The chosen entry lives inside
// the settings words from index 2 on.
TransitionEntry ChosenTransition(const TransitionSettings& settings)
{
    TransitionEntry entry;
    std::memcpy(&entry, &settings.words[2], sizeof entry);
    return entry;
}

void SetChosenTransition(TransitionSettings& settings, const TransitionEntry& entry)
{
    std::memcpy(&settings.words[2], &entry, sizeof entry);
}

CTransitionManager::CTransitionManager()
    : m_generator(std::random_device {}())
{
    // The chosen entry starts at words[2] and ends with its speed, so the final 32 is the default
    // speed.
    m_settings = TransitionSettings { { 2, 0, 0, 0, 0, 0, 0, 0, 32 } };
}

void CTransitionManager::ResetPosition()
{
    m_current = -1;
    m_position = -1;
    m_order.clear();
}

void CTransitionManager::Clear()
{
    ResetPosition();
    m_entries.clear();
    m_saved.clear();
    m_made = nullptr;
}

void CTransitionManager::SetSettings(const TransitionSettings& settings)
{
    // Read before m_settings is overwritten, because only a change of the use-all flag swaps the
    // lists below.
    const bool usedAll = (m_settings.words[0] & kTransitionsUseAll) != 0;
    m_settings = settings;
    m_settings.words[0] |= kTransitionsOverride;
    const bool random = m_settings.words[1] == kOrderRandom;
    if (random != m_random)
        ResetPosition();
    m_random = random;
    const bool useAll = (m_settings.words[0] & kTransitionsUseAll) != 0;
    if (!usedAll && useAll) {
        // The list in use is set aside and replaced by the catalog's entries of kind 0, which take
        // the chosen direction and speed. Turning the flag off puts it back; failed marks are not
        // saved, so restored entries are tried again.
        m_saved.clear();
        for (const Slot& slot : m_entries)
            m_saved.push_back(slot.entry);
        ResetPosition();
        m_entries.clear();
        const TransitionEntry chosen = ChosenTransition(m_settings);
        std::vector<TransitionInfo> list;
        CTransitionCatalog::Enumerate(list);
        for (const TransitionInfo& info : list)
            if (info.kind == 0)
                m_entries.push_back(
                    Slot { TransitionEntry { 0, info.clsid, chosen.direction, chosen.speed } });
    } else if (usedAll && !useAll) {
        ResetPosition();
        m_entries.clear();
        for (const TransitionEntry& entry : m_saved)
            m_entries.push_back(Slot { entry });
        m_saved.clear();
    }
}

void CTransitionManager::AddEffect(const TransitionEntry& entry)
{
    // While the use-all flag is set, the entry waits in the saved list and joins the walk once the
    // flag is turned off.
    if (m_settings.words[0] & kTransitionsUseAll) {
        m_saved.push_back(entry);
        return;
    }
    ResetPosition();
    m_entries.push_back(Slot { entry });
}

bool CTransitionManager::AllFailed() const
{
    return std::all_of(m_entries.begin(), m_entries.end(), [](const Slot& s) { return s.failed; });
}

void CTransitionManager::BuildRandomOrder()
{
    m_order.clear();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].failed)
            m_order.push_back(static_cast<LONG>(i));
    // An even shuffle: every order equally likely (a single-cycle shuffle would never leave
    // an entry in its place, and two entries would always swap).
    std::shuffle(m_order.begin(), m_order.end(), m_generator);
    m_position = 0;
}

BOOL CTransitionManager::Advance()
{
    if (!m_random) {
        m_current = (m_current + 1) % static_cast<LONG>(m_entries.size());
        return TRUE;
    }
    // A used-up order is shuffled anew, which sets m_position back to 0: with three entries,
    // positions 0, 1 and 2 are used before the next shuffle.
    if (++m_position >= static_cast<LONG>(m_order.size())) {
        BuildRandomOrder();
        if (m_order.empty())
            return FALSE;
    }
    m_current = m_order[m_position];
    return TRUE;
}

BOOL CTransitionManager::GetTransition(
    BOOL advance, TransitionEntry& entry, ITransition** transition)
{
    if (!transition)
        return FALSE;
    // Without advance the caller's own entry is played again and the list position stays.
    TransitionEntry played = entry;
    LONG fromList = -1;
    if (advance && m_settings.words[1] == kOrderChosen) {
        played = ChosenTransition(m_settings);
    } else if (advance) {
        if (m_entries.empty() || AllFailed())
            return FALSE;
        if (m_current < 0) {
            if (m_random) {
                BuildRandomOrder();
                if (m_order.empty())
                    return FALSE;
                m_current = m_order[0];
            } else {
                m_current = 0;
            }
        } else if (!Advance()) {
            return FALSE;
        }
        // An entry can fail after the order was shuffled, so the mark is checked here as well.
        // AllFailed was ruled out above, so the walk meets a usable entry.
        while (m_entries[m_current].failed)
            if (!Advance())
                return FALSE;
        played = m_entries[m_current].entry;
        fromList = m_current;
    }
    if (m_settings.words[0] & kTransitionsOverride) {
        const TransitionEntry chosen = ChosenTransition(m_settings);
        played.direction = chosen.direction;
        played.speed = chosen.speed;
    }
    // Taken up again only while the manager alone holds it: a caller may still have the last.
    bool alone = false;
    if (m_made && m_madeClsid == played.clsid) {
        // Release returns the count left once the extra AddRef is undone; 1 means that only m_made
        // holds the object.
        m_made->AddRef();
        alone = m_made->Release() == 1;
    }
    if (alone) {
        *transition = m_made.Get();
        (*transition)->AddRef();
    } else if (FAILED(CTransitionCatalog::CreateTransition(played, transition))) {
        // Only a list entry is marked. This call fails without trying another, and the next
        // advancing call moves past it.
        if (fromList >= 0)
            m_entries[fromList].failed = true;
        return FALSE;
    } else {
        m_made = ComPtr<ITransition>(*transition);
        m_madeClsid = played.clsid;
    }
    entry = played;
    return TRUE;
}

namespace {

bool ReadWord(const BYTE*& p, const BYTE* end, DWORD& word)
{
    // Too few bytes leave p where it was. The word is copied with memcpy because p may be
    // unaligned.
    if (end - p < 4)
        return false;
    std::memcpy(&word, p, 4);
    p += 4;
    return true;
}

// The fewest bytes an entry takes: seven words.
constexpr size_t kMinEntryBytes = 28;

} // namespace

BOOL ReadTransitionEntry(const BYTE*& p, const BYTE* end, TransitionEntry& entry, DWORD& key)
{
    DWORD kind = 0, steps = 0, unused = 0, direction = 0, flag = 0;
    if (!ReadWord(p, end, kind))
        return FALSE;
    // Kind 0 is followed by a 16-byte class id, any other by a single word, so an entry takes 40
    // or 28 bytes before its optional property set.
    if (kind == 0) {
        if (end - p < 16)
            return FALSE;
        std::memcpy(&entry.clsid, p, 16);
        p += 16;
        entry.kind = 0;
    } else {
        if (!ReadWord(p, end, unused))
            return FALSE;
        entry.kind = 1;
    }
    if (!ReadWord(p, end, key) || !ReadWord(p, end, steps) || !ReadWord(p, end, unused)
        || !ReadWord(p, end, direction) || !ReadWord(p, end, flag))
        return FALSE;
    // Speed falls as the step count rises: 8 steps give 32, 255 give 1. Zero or more than 255
    // keeps the speed the entry came with.
    if (steps >= 1 && steps <= 255)
        entry.speed = 256 / steps;
    entry.direction = direction;
    if (flag != 0) {
        ComPtr<IPropertySet> set;
        if (FAILED(CreatePropertySet(set.GetAddressOf())) || !set->LoadFromMemoryAt(&p, end))
            return FALSE;
    }
    return TRUE;
}

BOOL ReadShowTransitions(
    const std::vector<BYTE>& bytes, DWORD& order, std::vector<TransitionEntry>& entries)
{
    const BYTE* p = bytes.data();
    const BYTE* end = p + bytes.size();
    DWORD version = 0, mode = 0, count = 0;
    if (!ReadWord(p, end, version) || !ReadWord(p, end, mode) || !ReadWord(p, end, count))
        return FALSE;
    // Dividing the bytes left avoids the overflow a product with count could have; 100 bytes allow
    // at most 3 entries.
    if (count > static_cast<size_t>(end - p) / kMinEntryBytes)
        return FALSE; // more entries than the bytes could hold
    std::map<DWORD, TransitionEntry> byKey;
    DWORD largest = 0;
    for (DWORD i = 0; i < count; ++i) {
        TransitionEntry entry;
        DWORD key = 0;
        if (!ReadTransitionEntry(p, end, entry, key))
            return FALSE;
        if (entry.kind != 0) {
            largest = std::max(largest, key);
            continue;
        }
        // A key already taken moves behind the largest seen so far, dropped entries included: 3,
        // 7, 3 becomes 3, 7, 8. The map then yields the entries by ascending key, not in stored
        // order.
        if (byKey.count(key))
            key = largest + 1;
        largest = std::max(largest, key);
        byKey[key] = entry;
    }
    // The outputs are written only after every entry was read, so a failed read leaves both as
    // they were.
    order = mode == 0 ? kOrderRandom : kOrderList;
    entries.clear();
    for (const auto& [key, entry] : byKey)
        entries.push_back(entry);
    return TRUE;
}
