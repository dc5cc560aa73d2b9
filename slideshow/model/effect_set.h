// slideshow/model/effect_set.h
//
// Effect selections: which effects of the imaging kit's painter (or installed transition
// plug-ins) the user checked, the parameters of each, and the effect in use now, with the
// deck from which the next one is dealt. A profile holds two of them (the image effect and
// the transition fill's effect); the per-effect defaults live in the effect tables of
// effect_files.h.
//
// Stored forms (little-endian):
//   effect record, 48 bytes: version 0x10009, kind, numeric flag, 16 bytes code (first
//     DWORD, then zeros) or CLSID, grain, delay, passes, wand width, wand colour. Records of
//     versions below 0x10008 are 18 bytes: version, WORDs code, grain, delay, passes, wand
//     width (code 0xFFFF is -1), DWORD wand colour; they are always kit effects.
//   parameter map, settings blocks of 0x10008 on: DWORD count, then per entry DWORD kind,
//     20-byte TransitionSetting, DWORD 0x10009, DWORD checked, DWORD direction, DWORD L and L
//     bytes of the plug-in's saved properties. Older blocks: DWORD count, then {code,
//     checked} of kit effects.
#pragma once

#include "slideshow/model/random_choice.h"
#include "slideshow/model/stored_forms.h"

#include "show/transition_setting.h"

#include "platform/ole/ole.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class IEffectPainter;

inline constexpr LONG kEffectNormal = 1000; // "Normal (none)"
inline constexpr LONG kEffectRandom = -1;
inline constexpr COLORREF kEffectWandRed = 0x0000FF;

struct EffectKey {
    DWORD kind = kEffectKindKit; // 1 kit effect, 2 plug-in transform
    TransitionSetting setting;
    DWORD orderKey = 0; // sort position of plug-in transforms; not stored

    static EffectKey Kit(LONG code);
    BOOL IsNumeric() const { return setting.numeric != 0; }
    LONG GetCode() const { return setting.GetCode(); }
};

// Same kind and flag, and the same code (numeric keys) or CLSID bytes.
BOOL SameEffect(const EffectKey& a, const EffectKey& b);

// "kind;numeric;code" or "kind;numeric;{CLSID}", numbers in decimal.
std::string EffectKeyText(const EffectKey& key);
// FALSE for text that is not of that shape.
BOOL ParseEffectKeyText(const std::string& text, EffectKey& key);

// One row of an effect table.
struct EffectEntry {
    EffectKey key;
    DWORD grain = 1;
    DWORD delay = 0;
    DWORD wandWidth = 0;
    DWORD passes = 1;
    COLORREF wandColor = kEffectWandRed;
    DWORD reserved[3] = {};
};

// Deletes its entries when emptied or destroyed.
template <class T> class COwnedPtrArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_items.size()); }
    T* GetAt(INT_PTR i) const { return m_items[static_cast<size_t>(i)].get(); }
    void Add(std::unique_ptr<T> item) { m_items.push_back(std::move(item)); }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

using EffectTable = COwnedPtrArray<EffectEntry>;

struct EffectParams {
    DWORD checked = 0;
    ComPtr<IStream> stream; // a plug-in's saved properties; none for kit effects
    DWORD direction = 0; // 0 forward, 1 backward, 2 random
    DWORD order = 0; // the orderKey of its key
};

// Every effect the user has touched, by key text.
class EffectParamMap {
public:
    struct Entry {
        EffectKey key;
        std::unique_ptr<EffectParams> params;
    };

    EffectParamMap() = default;
    EffectParamMap(const EffectParamMap& other) { *this = other; }
    // Deep copy; streams are shared, not duplicated.
    EffectParamMap& operator=(const EffectParamMap& other);

    EffectParams* Lookup(const EffectKey& key) const;
    // Replaces (and deletes) what the key held.
    void Set(const EffectKey& key, std::unique_ptr<EffectParams> params);
    void RemoveAll() { m_entries.clear(); }
    size_t GetCount() const { return m_entries.size(); }
    const std::map<std::string, Entry>& Entries() const { return m_entries; }

    void Store(CArchive& ar) const; // always the new form
    // Replaces the contents; the form of a settings block of the given version.
    void Load(CArchive& ar, DWORD blockVersion);

private:
    std::map<std::string, Entry> m_entries;
};

class CEffectSet {
public:
    CEffectSet(DWORD kind = kEffectKindKit, DWORD numeric = 1, LONG code = kEffectNormal,
        DWORD grain = 1, DWORD delay = 0, DWORD wandWidth = 0, COLORREF wandColor = kEffectWandRed,
        DWORD passes = 1);
    CEffectSet(const CEffectSet& other) { *this = other; }
    // Copies the key, the five parameters, the cycle order, the parameter map, the item flags,
    // the shared transform and a copy of the current parameters; not the deck.
    CEffectSet& operator=(const CEffectSet& other);

    // The 48-byte record (18 bytes for old versions on reading).
    void Serialize(CArchive& ar);
    // Only the parameter map was written in older versions; tests and seeds write them.
    void StoreRecord(CArchive& ar, DWORD version) const;

    // Deals the next effect from the deck (refilled from the checked effects when empty),
    // then takes its parameters from the table when it has an entry.
    void NextEffect(const EffectTable* table, const RandomSource& random = nullptr);

    // Paints the current effect from the old picture to the new one (source: the new
    // bitmap's size) into dest through the painter: the kit painter's last result (1 =
    // completed) for kit effects; 1, 0 when status stopped it, or -1 when a step failed for
    // plug-in transforms; 0 for an empty size or another kind. (effect_paint.cpp)
    int Paint(IEffectPainter& painter, SIZE source, const RECT& dest,
        const std::function<int()>& status, const RandomSource& random = nullptr) const;

    BOOL IsEffectChecked(const EffectKey& key) const;
    EffectParams* LookupEffectParams(const EffectKey& key) const;
    void SetEffectParams(const EffectKey& key, const EffectParams& params, DWORD checked);
    EffectParams* GetCurrentParams() const { return currentParams.get(); }
    void SetCurrentParams(const EffectParams* params);
    DWORD GetDirection() const;
    void SetDirection(DWORD direction);
    BOOL IsCurrentChecked() const { return IsEffectChecked(key); }

    BOOL HasGrainAndDelay() const;
    BOOL HasWand() const;
    BOOL HasPasses() const;

    EffectKey key; // the effect in use now
    DWORD grain;
    DWORD delay;
    DWORD wandWidth;
    DWORD passes;
    COLORREF wandColor;
    DWORD reserved[3] = {};
    std::vector<EffectKey> deck; // run-time: effects not yet used this round
    EffectParamMap paramMap;
    std::unique_ptr<EffectParams> currentParams;
    BOOL deckExhausted = FALSE; // run-time
    BOOL itemEnabled = TRUE;
    BOOL itemUseOwn = FALSE;
    DWORD cycleOrder = 0; // 0 random, 1 cycle
    ComPtr<IUnknown> dxTransform; // run-time: the plug-in transform of the current effect
};

// Copies grain, delay, wand width, passes and wand colour of the table entry with the set's
// key into the set; FALSE (set unchanged) when there is none.
BOOL ApplyEffectEntry(const EffectTable& table, CEffectSet& set);
// Updates the five values of the matching entry, or appends a copy with zero reserved words.
void StoreEffectEntry(EffectTable& table, const EffectEntry& entry);
