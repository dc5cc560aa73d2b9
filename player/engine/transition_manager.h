// player/engine/transition_manager.h
//
// Which transition a show plays next. The manager goes through the show's own list, all the
// transitions the catalogue has, or always the chosen one, in list or random order, skipping
// entries that could not be made; the show's settings record (TransitionSettings) says which.
// Beside it, the reading of the lists a show package stores. The transitions themselves, and
// their catalogue, are shared with the main library's slideshows (show/transitions.h).
// Used on the thread of the show player's view.
#pragma once

#include "player/engine/show_settings.h"

#include "show/transitions.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

#include <random>
#include <vector>

// TransitionSettings::words[0] bits and words[1] values.
enum : DWORD {
    kTransitionsUseAll = 1u << 0, // all the catalogue's transitions instead of the show's list
    kTransitionsOverride = 1u << 1, // the record's direction and speed replace the entry's
};
enum : DWORD { kOrderList = 0, kOrderRandom = 1, kOrderChosen = 2 };

// The chosen transition of a settings record, and back.
TransitionEntry ChosenTransition(const TransitionSettings& settings);
void SetChosenTransition(TransitionSettings& settings, const TransitionEntry& entry);

// One stored transition (S_TRANSITIONS entries and a slide's F_TRANSITION), read from
// [p, end) and p moved past it: kind (0: a 16-byte class id follows; else one word, and the
// entry's kind becomes 1), the order key, steps (1..255 give speed 256 / steps), one unused
// word, the direction, and a parameters flag (non-zero: a property set follows, read and
// dropped). FALSE for bytes that end early or hold no property set where one is flagged.
BOOL ReadTransitionEntry(const BYTE*& p, const BYTE* end, TransitionEntry& entry, DWORD& key);

// The show's transition list (S_TRANSITIONS): the order it asks for (random for mode 0) and
// its transforms in ascending key order (a key taken already becomes one above the largest).
// FALSE, with nothing filled, for a list that is damaged or claims more entries than it holds.
BOOL ReadShowTransitions(
    const std::vector<BYTE>& bytes, DWORD& order, std::vector<TransitionEntry>& entries);

class CTransitionManager {
public:
    CTransitionManager();

    void SetSettings(const TransitionSettings& settings);
    const TransitionSettings& GetSettings() const { return m_settings; }
    // One entry of the show's own list, in order.
    void AddEffect(const TransitionEntry& entry);
    // advance FALSE plays entry as it is; TRUE chooses by the settings (updating entry to what
    // is played). FALSE when nothing can be played; a list entry that cannot be made is
    // marked failed and skipped from then on. The transition handed out last is handed out
    // again for the next one of its class id while nobody else holds it: a change then takes
    // up its surfaces (and an installed one's plug-in instance) instead of making them anew.
    BOOL GetTransition(BOOL advance, TransitionEntry& entry, ITransition** transition);
    void ResetPosition();
    // Empties the show's list and lets the last transition go (closing a show).
    void Clear();
    size_t GetCount() const { return m_entries.size(); }

private:
    struct Slot {
        TransitionEntry entry;
        bool failed = false;
    };
    void BuildRandomOrder();
    BOOL Advance();
    bool AllFailed() const;

    bool m_random = false;
    LONG m_current = -1; // index into m_entries, -1 none yet
    LONG m_position = -1; // index into m_order, -1 none
    std::vector<Slot> m_entries;
    std::vector<LONG> m_order; // a permutation of the usable entries
    std::vector<TransitionEntry> m_saved; // the show's list while all transitions are used
    TransitionSettings m_settings;
    std::mt19937 m_generator; // seeded once per manager
    ComPtr<ITransition> m_made; // the last transition handed out, for the next of its class
    CLSID m_madeClsid {};
};
