// slideshow/model/effect_set.cpp
//
// Effect keys and their text, the effect record and parameter map stored forms, the deck
// that deals the next effect, and the effect-table helpers of effect_set.h.
#include "slideshow/model/effect_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace slideshow_forms;

// --- keys ------------------------------------------------------------------------------------

EffectKey EffectKey::Kit(LONG code)
{
    EffectKey key;
    key.kind = kEffectKindKit;
    key.setting.SetCode(code);
    return key;
}

BOOL SameEffect(const EffectKey& a, const EffectKey& b)
{
    // The flag is compared before the value because the same data bytes hold either a code or a
    // CLSID.
    if (a.kind != b.kind || a.setting.numeric != b.setting.numeric)
        return FALSE;
    if (a.IsNumeric())
        return a.GetCode() == b.GetCode();
    return std::memcmp(a.setting.data, b.setting.data, sizeof a.setting.data) == 0;
}

std::string EffectKeyText(const EffectKey& key)
{
    // Kind 1 with code 1000 gives "1;1;1000". The parameter map uses this text as its index, so a
    // change of format changes both lookup and the order of the entries.
    char text[96];
    if (key.IsNumeric()) {
        std::snprintf(text, sizeof text, "%lu;1;%ld", static_cast<unsigned long>(key.kind),
            static_cast<long>(key.GetCode()));
    } else {
        char clsid[40] = {};
        StringFromGUID2(key.setting.GetClsid(), clsid, static_cast<int>(sizeof clsid));
        std::snprintf(text, sizeof text, "%lu;0;%s", static_cast<unsigned long>(key.kind), clsid);
    }
    return text;
}

BOOL ParseEffectKeyText(const std::string& text, EffectKey& key)
{
    const size_t first = text.find(';');
    // A missing first separator carries over into second, so one test covers both. In "1;1;1000"
    // they are found at 1 and 3; a further semicolon would stay in the value and fail its
    // conversion.
    const size_t second = first == std::string::npos ? first : text.find(';', first + 1);
    if (second == std::string::npos)
        return FALSE;
    const std::string kind = text.substr(0, first);
    const std::string numeric = text.substr(first + 1, second - first - 1);
    const std::string value = text.substr(second + 1);
    // Empty parts are refused here because strtoul and strtol would take them as 0 with nothing
    // left over, which passes the end tests below.
    if (kind.empty() || numeric.empty() || value.empty())
        return FALSE;
    EffectKey parsed;
    char* end = nullptr;
    parsed.kind = static_cast<DWORD>(std::strtoul(kind.c_str(), &end, 10));
    if (*end)
        return FALSE;
    const unsigned long flag = std::strtoul(numeric.c_str(), &end, 10);
    if (*end)
        return FALSE;
    if (flag != 0) {
        const long code = std::strtol(value.c_str(), &end, 10);
        if (*end)
            return FALSE;
        parsed.setting.SetCode(static_cast<LONG>(code));
    } else {
        CLSID clsid;
        if (FAILED(CLSIDFromString(value.c_str(), &clsid)))
            return FALSE;
        parsed.setting.SetClsid(clsid);
    }
    // Assigned only after every part has been accepted, so the caller's key is untouched on
    // failure.
    key = parsed;
    return TRUE;
}

// --- parameter map ---------------------------------------------------------------------------

namespace {

// The plug-in's saved properties as bytes; empty when the stream cannot be read.
std::vector<BYTE> StreamBytes(IStream* stream)
{
    std::vector<BYTE> bytes;
    if (!stream)
        return bytes;
    STATSTG stat {};
    // The size limit keeps the later cast to ULONG from losing bits.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > 0x7FFFFFFF)
        return bytes;
    LARGE_INTEGER zero {};
    ULARGE_INTEGER was {};
    // A move by zero only asks for the current position. It is put back at the end, because copied
    // parameters share the stream and another holder may be using it.
    if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &was)))
        return bytes;
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    // A short read discards everything, so a partial property set is never passed on as a whole
    // one.
    if (!bytes.empty()
        && (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read))
            || read != bytes.size()))
        bytes.clear();
    LARGE_INTEGER back {};
    back.QuadPart = static_cast<LONGLONG>(was.QuadPart);
    stream->Seek(back, STREAM_SEEK_SET, nullptr);
    return bytes;
}

// A memory stream that owns a copy of the bytes; none when memory cannot be had.
ComPtr<IStream> StreamOnBytes(const std::vector<BYTE>& bytes)
{
    // CreateStreamOnHGlobal needs a movable block. Until it succeeds the block belongs to this
    // function, which frees it on each failure; afterwards the stream frees it, as the TRUE
    // argument asks.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return nullptr;
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(block);
    } else {
        GlobalFree(block);
        return nullptr;
    }
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, stream.GetAddressOf()))) {
        GlobalFree(block);
        return nullptr;
    }
    return stream;
}

// Reads up to length bytes in pieces, so that a length larger than the data never becomes
// one large allocation. FALSE when fewer arrive.
BOOL ReadBounded(CArchive& ar, DWORD length, std::vector<BYTE>& out)
{
    out.clear();
    BYTE piece[4096];
    while (out.size() < length) {
        // A length of 10000 is read as 4096, 4096 and 1808 bytes. The vector grows only by what
        // has arrived, and on a short read it keeps those bytes.
        const UINT want = static_cast<UINT>(std::min<size_t>(sizeof piece, length - out.size()));
        const UINT got = ar.Read(piece, want);
        out.insert(out.end(), piece, piece + got);
        if (got < want)
            return FALSE;
    }
    return TRUE;
}

std::unique_ptr<EffectParams> CopyParams(const EffectParams& params)
{
    // The copy has its own checked, direction and order values but holds another reference to the
    // same stream.
    return std::make_unique<EffectParams>(params);
}

} // namespace

EffectParamMap& EffectParamMap::operator=(const EffectParamMap& other)
{
    if (this == &other)
        return *this;
    // Built aside and moved in at the end, so an allocation that throws midway leaves the old
    // contents in place.
    std::map<std::string, Entry> copy;
    for (const auto& [text, entry] : other.m_entries)
        copy[text] = Entry { entry.key, entry.params ? CopyParams(*entry.params) : nullptr };
    m_entries = std::move(copy);
    return *this;
}

EffectParams* EffectParamMap::Lookup(const EffectKey& key) const
{
    const auto it = m_entries.find(EffectKeyText(key));
    // Null means either no entry or an entry without parameters. The map keeps ownership: the
    // pointer dies when the key is set again or the map is cleared, loaded or assigned.
    return it == m_entries.end() ? nullptr : it->second.params.get();
}

void EffectParamMap::Set(const EffectKey& key, std::unique_ptr<EffectParams> params)
{
    m_entries[EffectKeyText(key)] = Entry { key, std::move(params) };
}

void EffectParamMap::Store(CArchive& ar) const
{
    ar << static_cast<DWORD>(m_entries.size());
    for (const auto& [text, entry] : m_entries) {
        ar << entry.key.kind;
        entry.key.setting.Store(ar);
        // An entry without parameters is written with the defaults, unchecked and forward, so that
        // the number of entries still matches the count written first.
        const EffectParams empty;
        const EffectParams& params = entry.params ? *entry.params : empty;
        // Fetched before the header fields because the length precedes the bytes. A stream that
        // cannot be read gives length 0, and the entry loads again without properties.
        const std::vector<BYTE> bytes = StreamBytes(params.stream.Get());
        ar << kSlideshowRecordVersion << params.checked << params.direction
           << static_cast<DWORD>(bytes.size());
        if (!bytes.empty())
            ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
}

void EffectParamMap::Load(CArchive& ar, DWORD blockVersion)
{
    m_entries.clear();
    const DWORD count = ReadDword(ar);
    for (DWORD i = 0; i < count; ++i) {
        EffectKey key;
        auto params = std::make_unique<EffectParams>();
        if (blockVersion >= 0x10008) {
            key.kind = ReadDword(ar);
            key.setting.Load(ar);
            ReadDword(ar); // the record's own version
            params->checked = ReadDword(ar);
            params->direction = ReadDword(ar);
            const DWORD length = ReadDword(ar);
            std::vector<BYTE> bytes;
            // The bytes must be consumed even if no stream can be made from them, or the next
            // entry would start in the wrong place. Incomplete data leaves the entry in the map
            // without a stream.
            const BOOL complete = ReadBounded(ar, length, bytes);
            if (complete && length > 0)
                params->stream = StreamOnBytes(bytes);
        } else {
            key = EffectKey::Kit(ReadLong(ar));
            params->checked = ReadDword(ar);
        }
        // When a key occurs twice in the data, the later entry replaces the earlier one. The order
        // value is not stored and is 0 after loading.
        Set(key, std::move(params));
    }
}

// --- the set ---------------------------------------------------------------------------------

CEffectSet::CEffectSet(DWORD kind, DWORD numeric, LONG code, DWORD grain_, DWORD delay_,
    DWORD wandWidth_, COLORREF wandColor_, DWORD passes_)
    : grain(grain_)
    , delay(delay_)
    , wandWidth(wandWidth_)
    , passes(passes_)
    , wandColor(wandColor_)
{
    key.kind = kind;
    key.setting.SetCode(code);
    // Set after SetCode so that the caller's flag has the last word; any nonzero value becomes 1,
    // which keeps SameEffect's comparison of flags exact.
    key.setting.numeric = numeric ? 1 : 0;
}

CEffectSet& CEffectSet::operator=(const CEffectSet& other)
{
    if (this == &other)
        return *this;
    key = other.key;
    grain = other.grain;
    delay = other.delay;
    wandWidth = other.wandWidth;
    passes = other.passes;
    wandColor = other.wandColor;
    cycleOrder = other.cycleOrder;
    paramMap = other.paramMap;
    itemEnabled = other.itemEnabled;
    itemUseOwn = other.itemUseOwn;
    dxTransform = other.dxTransform;
    // A separate copy, so SetDirection on one set does not change the other.
    currentParams = other.currentParams ? CopyParams(*other.currentParams) : nullptr;
    return *this;
}

void CEffectSet::StoreRecord(CArchive& ar, DWORD version) const
{
    ar << version;
    if (version < 0x10008) {
        // The old form keeps only the low 16 bits of these values; the code -1 becomes 0xFFFF,
        // which Serialize turns back into kEffectRandom.
        ar << static_cast<WORD>(key.GetCode()) << static_cast<WORD>(grain)
           << static_cast<WORD>(delay) << static_cast<WORD>(passes) << static_cast<WORD>(wandWidth)
           << static_cast<DWORD>(wandColor);
        return;
    }
    ar << key.kind;
    key.setting.Store(ar);
    ar << grain << delay << passes << wandWidth << static_cast<DWORD>(wandColor);
}

void CEffectSet::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        StoreRecord(ar, kSlideshowRecordVersion);
        return;
    }
    const DWORD version = ReadDword(ar);
    if (version < 0x10008) {
        const WORD code = ReadWord(ar);
        const WORD g = ReadWord(ar);
        const WORD d = ReadWord(ar);
        const WORD p = ReadWord(ar);
        const WORD w = ReadWord(ar);
        const DWORD colour = ReadDword(ar);
        // Without this test a stored -1 would come back as 65535, since the WORD is widened
        // without its sign.
        key = EffectKey::Kit(code == 0xFFFF ? kEffectRandom : static_cast<LONG>(code));
        grain = g;
        delay = d;
        passes = p;
        wandWidth = w;
        wandColor = colour;
        return;
    }
    EffectKey read;
    read.kind = ReadDword(ar);
    read.setting.Load(ar);
    key = read;
    grain = ReadDword(ar);
    delay = ReadDword(ar);
    passes = ReadDword(ar);
    wandWidth = ReadDword(ar);
    wandColor = ReadDword(ar);
}

void CEffectSet::NextEffect(const EffectTable* table, const RandomSource& random)
{
    // Once a refill has found nothing checked, later calls answer Normal without searching the map
    // again, for as long as the flag is set.
    if (deckExhausted) {
        key = EffectKey::Kit(kEffectNormal);
        return;
    }
    if (deck.empty()) {
        for (const auto& [text, entry] : paramMap.Entries()) {
            if (!entry.params || entry.params->checked != 1)
                continue;
            EffectKey k = entry.key;
            // The sort position lives in the parameters, so it is copied into the dealt key for
            // the comparison below.
            k.orderKey = entry.params->order;
            deck.push_back(k);
        }
        // Numeric keys come first by rising code, then plug-ins by orderKey. Equal plug-in
        // positions keep the map's text order because the sort is stable.
        std::stable_sort(
            deck.begin(), deck.end(), [](const EffectKey& a, const EffectKey& b) -> bool {
                if (a.IsNumeric() != b.IsNumeric())
                    return a.IsNumeric() != 0;
                if (a.IsNumeric())
                    return a.GetCode() < b.GetCode();
                return a.orderKey < b.orderKey;
            });
    }
    if (deck.empty()) {
        key = EffectKey::Kit(kEffectNormal);
        deckExhausted = TRUE;
        return;
    }
    const int n = static_cast<int>(deck.size());
    // Cycling takes the front of the sorted deck: with 2001, 1001 and one plug-in checked it deals
    // 1001, 2001, the plug-in, then refills. Otherwise the pick is random, but a dealt effect is
    // removed, so none repeats within a round.
    const int index = (n == 1 || cycleOrder == 1) ? 0 : PickRandomIndex(n, random);
    key = deck[static_cast<size_t>(index)];
    deck.erase(deck.begin() + index);
    // Must follow the assignment of key, which the search matches on. Without an entry, the timing
    // and wand of the previous effect stay in force.
    if (table)
        ApplyEffectEntry(*table, *this);
    const EffectParams* params = paramMap.Lookup(key);
    // The current parameters are a copy, so changing the direction in use leaves the map's entry
    // alone. GetDirection relies on them and falls back to forward when there are none.
    currentParams = params ? CopyParams(*params) : std::make_unique<EffectParams>();
}

BOOL CEffectSet::IsEffectChecked(const EffectKey& k) const
{
    const EffectParams* params = paramMap.Lookup(k);
    // An effect without an entry counts as checked in this query only; NextEffect deals solely
    // from entries in the map.
    return params ? params->checked : 1;
}

EffectParams* CEffectSet::LookupEffectParams(const EffectKey& k) const
{
    return paramMap.Lookup(k);
}

void CEffectSet::SetEffectParams(const EffectKey& k, const EffectParams& params, DWORD checked)
{
    // Copied before Set deletes the old entry, so params may point into that very entry. The
    // checked argument overrides the value in params.
    auto copy = CopyParams(params);
    copy->checked = checked;
    paramMap.Set(k, std::move(copy));
}

void CEffectSet::SetCurrentParams(const EffectParams* params)
{
    currentParams = params ? CopyParams(*params) : nullptr;
}

DWORD CEffectSet::GetDirection() const
{
    return currentParams ? currentParams->direction : 0;
}

void CEffectSet::SetDirection(DWORD direction)
{
    if (!currentParams)
        currentParams = std::make_unique<EffectParams>();
    currentParams->direction = direction;
}

BOOL CEffectSet::HasGrainAndDelay() const
{
    return key.kind == kEffectKindKit && key.GetCode() != kEffectNormal
        && key.GetCode() != kEffectRandom;
}

BOOL CEffectSet::HasWand() const
{
    return key.kind == kEffectKindKit && key.GetCode() >= 2000 && key.GetCode() <= 2003;
}

BOOL CEffectSet::HasPasses() const
{
    if (key.kind != kEffectKindKit)
        return FALSE;
    const LONG code = key.GetCode();
    const auto in = [code](LONG lo, LONG hi) { return code >= lo && code <= hi; };
    // These ranges include both ends. Code 5003 therefore has grain and delay but no passes, while
    // 2000 has passes, grain, delay and a wand.
    return !(code == kEffectNormal || code == kEffectRandom || in(5000, 5007) || in(8000, 8003)
        || in(9000, 9001) || in(10000, 10003));
}

BOOL ApplyEffectEntry(const EffectTable& table, CEffectSet& set)
{
    for (INT_PTR i = 0; i < table.GetSize(); ++i) {
        const EffectEntry* entry = table.GetAt(i);
        // The first matching row wins, so a later duplicate has no effect.
        if (!SameEffect(entry->key, set.key))
            continue;
        set.grain = entry->grain;
        set.delay = entry->delay;
        set.wandWidth = entry->wandWidth;
        set.passes = entry->passes;
        set.wandColor = entry->wandColor;
        return TRUE;
    }
    return FALSE;
}

void StoreEffectEntry(EffectTable& table, const EffectEntry& entry)
{
    for (INT_PTR i = 0; i < table.GetSize(); ++i) {
        EffectEntry* row = table.GetAt(i);
        if (!SameEffect(row->key, entry.key))
            continue;
        // The row keeps its position, key and reserved words; only the five values change.
        row->grain = entry.grain;
        row->delay = entry.delay;
        row->wandWidth = entry.wandWidth;
        row->passes = entry.passes;
        row->wandColor = entry.wandColor;
        return;
    }
    auto copy = std::make_unique<EffectEntry>(entry);
    std::memset(copy->reserved, 0, sizeof copy->reserved);
    table.Add(std::move(copy));
}
