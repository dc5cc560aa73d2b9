// album/keyword_item_index_reading.cpp
//
// The keyword-to-items index read from its stream, with the form's checks: a stored index
// opened for a query and read only as far as the query needs, read whole before it takes a
// note, and the older forms (version 1 whole, the version 2 stream without notes).
#include "album/keyword_item_index.h"

#include "album/internal/keyword_item_index_form.h"
#include "platform/win32/kernel/byte_order.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace keyword_items_form;

// Both forms end up whole in memory: version 1 goes to LoadVersion1, later versions through Open
// over the caller's buffer and then ReadWhole. Because ReadWhole gives up the source, out no
// longer needs data once this returns. The stamp means something only when the result is TRUE.
BOOL CKeywordItemIndex::Load(
    const BYTE* data, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out)
{
    out.Clear();
    if (!data)
        return FALSE;
    if (size >= 8 && std::memcmp(data, kKeywordItemsMagic, 4) == 0
        && byte_order::LoadLE32(data + 4) == kKeywordItemsVersion1)
        return LoadVersion1(data, size, stamp, out);
    auto source = [data, size](size_t offset, size_t n, BYTE* to) {
        // The offset is tested first so that size - offset cannot wrap below zero; comparing
        // offset + n with size could overflow instead.
        if (offset > size || n > size - offset)
            return FALSE;
        std::memcpy(to, data + offset, n);
        return TRUE;
    };
    if (!Open(source, size, stamp, out))
        return FALSE;
    // Open leaves the posting lists and the paths unchecked, so damage there shows only now. Clear
    // also resets the Damaged mark, so a failed Load leaves out simply empty.
    if (!out.ReadWhole()) {
        out.Clear();
        return FALSE;
    }
    return TRUE;
}

// Checks run from the outside in: header hash, sizes against the stream's length, then the words,
// the tail and any notes, each hashed before it is parsed. Everything is gathered in a local
// Stored and handed to out at the very end, so each early return leaves out as Clear left it.
BOOL CKeywordItemIndex::Open(
    KeywordItemsSource source, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out)
{
    out.Clear();
    BYTE head[kKeywordItemsHeader];
    // A version 1 stream may be shorter than the 64-byte header, so no more is asked for than
    // there is. The eight bytes required next cover the magic and the version.
    const size_t first = std::min(size, kKeywordItemsHeader);
    if (!source || size < 8 || !source(0, first, head)
        || std::memcmp(head, kKeywordItemsMagic, 4) != 0)
        return FALSE;
    const DWORD version = byte_order::LoadLE32(head + 4);
    if (version == kKeywordItemsVersion1) {
        // The old form has one hash over everything: it is read whole or not at all.
        if (size > 0xFFFFFFFFu)
            return FALSE;
        std::vector<BYTE> bytes(size);
        return source(0, size, bytes.data()) && LoadVersion1(bytes.data(), size, stamp, out);
    }
    // The order matters: size is compared with the full header before the hash is taken, because
    // head is only partly filled when the stream is shorter.
    if ((version != kKeywordItemsVersion && version != kKeywordItemsVersionNotes)
        || size < kKeywordItemsHeader
        || KeywordItemsHash(head, kKeywordItemsHeaderHashed)
            != byte_order::LoadLE64(head + kKeywordItemsHeaderHashed))
        return FALSE;
    auto stored = std::make_unique<Stored>();
    stored->source = std::move(source);
    const std::uint64_t wordsSize = byte_order::LoadLE32(head + 16);
    const std::uint64_t postingsSize = byte_order::LoadLE32(head + 20);
    const std::uint64_t tailSize = byte_order::LoadLE32(head + 24);
    const std::uint64_t pathsSize = byte_order::LoadLE32(head + 28);
    const std::uint64_t wordsHash = byte_order::LoadLE64(head + 32);
    const std::uint64_t tailHash = byte_order::LoadLE64(head + 40);
    stored->pathsHash = byte_order::LoadLE64(head + 48);
    // The four sizes were widened to 64 bits, so their sum cannot overflow even when each is near
    // the DWORD limit.
    const std::uint64_t baseEnd
        = kKeywordItemsHeader + wordsSize + postingsSize + tailSize + pathsSize;
    // Version 3: the notes and their trailer after the base.
    std::uint64_t notesSize = 0, notesHash = 0;
    if (version == kKeywordItemsVersionNotes) {
        BYTE trailer[kKeywordItemsTrailer];
        // The trailer is found from the end of the stream, as the size of the notes is not known
        // until it is read. The size it gives must then fill the space between base and trailer
        // exactly.
        if (size < baseEnd + kKeywordItemsTrailer
            || !stored->source(size - kKeywordItemsTrailer, kKeywordItemsTrailer, trailer)
            || std::memcmp(trailer, kKeywordItemsNotesMagic, 4) != 0)
            return FALSE;
        notesSize = byte_order::LoadLE32(trailer + 4);
        notesHash = byte_order::LoadLE64(trailer + 8);
        if (baseEnd + notesSize + kKeywordItemsTrailer != size)
            return FALSE;
    } else if (baseEnd != size) {
        return FALSE;
    }
    // The casts to size_t lose nothing: the base has just been shown to fit within size, so each
    // of its parts does too.
    stored->postingsAt = kKeywordItemsHeader + static_cast<size_t>(wordsSize);
    stored->postingsSize = static_cast<size_t>(postingsSize);
    const size_t tailAt = stored->postingsAt + stored->postingsSize;
    stored->pathsAt = tailAt + static_cast<size_t>(tailSize);
    stored->pathsSize = static_cast<size_t>(pathsSize);

    // The words, each with where its list lies.
    std::vector<BYTE> bytes;
    if (!stored->Read(kKeywordItemsHeader, static_cast<size_t>(wordsSize), bytes)
        || KeywordItemsHash(bytes.data(), bytes.size()) != wordsHash)
        return FALSE;
    KeywordItemsReader words(bytes.data(), bytes.size());
    std::uint64_t count = 0;
    // A word takes seven bytes at least: its length, a byte, its list's size and hash.
    if (!words.Varint(count) || count > words.Left() / 7)
        return FALSE;
    // The count was held against the bytes left before this, so a false count cannot ask for a
    // huge allocation.
    stored->words.reserve(count);
    stored->listAt.reserve(count + 1);
    stored->listHash.reserve(count);
    std::uint64_t at = 0;
    for (std::uint64_t w = 0; w < count; ++w) {
        std::uint64_t length = 0, listSize = 0, hash = 0;
        std::string word;
        // Words must rise strictly, which rules out duplicates and lets StoredItemsToRead use a
        // binary search. Since at never passes postingsSize, postingsSize - at cannot wrap. The
        // hash kept for each list is what lets a single list be checked later without reading the
        // others.
        if (!words.Varint(length) || length > words.Left() || !words.Bytes(word, length)
            || !IsKeptWord(word) || (w > 0 && !(stored->words.back() < word))
            || !words.Varint(listSize) || listSize == 0 || listSize > postingsSize - at
            || !words.Fixed(hash, 4))
            return FALSE;
        stored->words.push_back(std::move(word));
        stored->listAt.push_back(static_cast<size_t>(at));
        stored->listHash.push_back(static_cast<DWORD>(hash));
        at += listSize;
    }
    // One more offset closes the last list, so that list w always runs from listAt[w] to listAt[w
    // + 1]. Lists of 3 and 5 bytes give 0, 3, 8.
    stored->listAt.push_back(static_cast<size_t>(at));
    // The lists must fill the postings exactly; a byte over on either side means the words and the
    // postings do not belong together.
    if (words.Left() != 0 || at != postingsSize)
        return FALSE;

    // The tail: the known ids, those without a record, and the records of shared paths.
    if (!stored->Read(tailAt, static_cast<size_t>(tailSize), bytes)
        || KeywordItemsHash(bytes.data(), bytes.size()) != tailHash)
        return FALSE;
    KeywordItemsReader tail(bytes.data(), bytes.size());
    // Each run takes two bytes at least, one for its gap and one for its length.
    if (!tail.Varint(count) || count > tail.Left() / 2)
        return FALSE;
    stored->runs.reserve(count);
    // end is the last id of the run before, not the one after it, and starts at 0. With gaps never
    // 0, id 0 can therefore never be known.
    std::uint64_t end = 0, known = 0;
    for (std::uint64_t r = 0; r < count; ++r) {
        std::uint64_t gap = 0, length = 0;
        // Both limits keep the last id of the run within a DWORD: first the gap against what is
        // left above end, then the length against what is left from the run's first id on.
        if (!tail.Varint(gap) || !tail.Varint(length) || gap == 0 || length == 0
            || gap > 0xFFFFFFFFu - end || length > 0xFFFFFFFFu - (end + gap) + 1)
            return FALSE;
        const std::uint64_t first = end + gap;
        // Runs include both ends. Gap 1 and length 3 give ids 1 to 3; a following gap 2 and length
        // 1 give id 5 alone, with id 4 left unknown.
        end = first + length - 1;
        known += length;
        stored->runs.emplace_back(static_cast<DWORD>(first), static_cast<DWORD>(end));
    }
    // A count above the number of known ids is refused, so the subtraction that gives present
    // below cannot wrap.
    if (!tail.Varint(count) || count > tail.Left() || count > known)
        return FALSE;
    stored->absent.reserve(count);
    std::uint64_t id = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t step = 0;
        // Only a known id can be listed as having no record. As the steps are never 0, no id is
        // counted twice, and present is exact.
        if (!tail.Varint(step) || step == 0 || step > 0xFFFFFFFFu - id
            || !stored->Known(static_cast<DWORD>(id + step)))
            return FALSE;
        id += step;
        stored->absent.push_back(static_cast<DWORD>(id));
    }
    stored->present = static_cast<size_t>(known - count);
    // A pair takes five bytes at least: one for the step and four for the hash.
    if (!tail.Varint(count) || count > tail.Left() / 5)
        return FALSE;
    stored->shared.reserve(count);
    id = 0;
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t step = 0, hash = 0;
        if (!tail.Varint(step) || step == 0 || step > 0xFFFFFFFFu - id || !tail.Fixed(hash, 4)
            || !stored->Present(static_cast<DWORD>(id + step)))
            return FALSE;
        id += step;
        stored->shared.emplace_back(static_cast<DWORD>(id), static_cast<DWORD>(hash));
    }
    // The paths hold four bytes for each id with a record and nothing else. ReadWhole counts on
    // this when it loads hashes by place without further bounds checks.
    if (tail.Left() != 0 || pathsSize != static_cast<std::uint64_t>(stored->present) * 4)
        return FALSE;
    if (version == kKeywordItemsVersionNotes) {
        if (!stored->Read(static_cast<size_t>(baseEnd), static_cast<size_t>(notesSize), bytes)
            || KeywordItemsHash(bytes.data(), bytes.size()) != notesHash
            || !stored->ReadNotes(bytes.data(), bytes.size()))
            return FALSE;
    } else {
        // Queries walk queryRuns and queryShared, while runs and shared stay as the base has them,
        // because ReadWhole needs the base's own ids to line up with its paths. Without notes the
        // two views are the same.
        stored->queryRuns = stored->runs;
        stored->queryShared = stored->shared;
    }
    stamp = byte_order::LoadLE64(head + 8);
    // The posting lists and the paths are left out of this count, as nothing has read them yet.
    out.m_bytesRead = kKeywordItemsHeader + static_cast<size_t>(wordsSize + tailSize)
        + (version == kKeywordItemsVersionNotes
                ? static_cast<size_t>(notesSize) + kKeywordItemsTrailer
                : 0);
    out.m_inStream = std::make_unique<InStream>();
    out.m_inStream->header.assign(head, head + kKeywordItemsHeader);
    out.m_inStream->notesAt = static_cast<size_t>(baseEnd);
    out.m_inStream->size = size;
    // The next notes replace the ones now in the stream, so the ids already noted there must count
    // as changed again or their notes would be lost.
    for (const Stored::Note& note : stored->notes)
        out.m_changed.push_back(note.id);
    out.m_stored = std::move(stored);
    return TRUE;
}

// Works in three steps: the rising list of matching ids for each query word, these merged into one
// list, then a walk over ids that sets the flags. A FALSE result comes before any flag is set, so
// read then holds only zeros and is no answer.
BOOL CKeywordItemIndex::StoredItemsToRead(
    const CDWordArray& ids, const KeywordItemsQuery& query, std::vector<BYTE>& read, BOOL& allKnown)
{
    const Stored& stored = *m_stored;
    const INT_PTR n = ids.GetSize();
    read.assign(static_cast<size_t>(n), 0);
    allKnown = TRUE;
    // The records each query word can match: the union of its words' lists, each list read
    // once however many query words it serves.
    const size_t queryWords = static_cast<size_t>(query.words.GetSize());
    std::unordered_map<size_t, std::vector<DWORD>> lists;
    std::vector<std::vector<DWORD>> perWord(queryWords);
    for (size_t q = 0; q < queryWords; ++q) {
        // The stored words hold no a-z, so the query word is upper-cased the same way even for a
        // case-sensitive search. This can only widen the matches, and the search tests each record
        // it reads.
        std::string wanted = query.words[static_cast<INT_PTR>(q)].GetString();
        for (char& c : wanted)
            c = KeywordAsciiUpper(c);
        std::vector<size_t> hits;
        if (query.wholeWords) {
            // A whole word equals at most one stored word, so the sorted order finds it at once. A
            // part of a word can lie anywhere in one, so the other branch must look through them
            // all: SUN is in both SUN and SUNSET.
            const auto at = std::lower_bound(stored.words.begin(), stored.words.end(), wanted);
            if (at != stored.words.end() && *at == wanted)
                hits.push_back(static_cast<size_t>(at - stored.words.begin()));
        } else {
            for (size_t w = 0; w < stored.words.size(); ++w)
                if (stored.words[w].find(wanted) != std::string::npos)
                    hits.push_back(w);
        }
        std::vector<DWORD>& records = perWord[q];
        for (size_t w : hits) {
            // The lists are kept by word index because two query words can hit the same stored
            // word, as SUN and SET both hit SUNSET.
            auto found = lists.find(w);
            if (found == lists.end()) {
                std::vector<DWORD> list;
                if (!stored.ReadList(w, list, m_bytesRead))
                    return FALSE;
                found = lists.emplace(w, std::move(list)).first;
            }
            records.insert(records.end(), found->second.begin(), found->second.end());
        }
        // A noted record is what its note says, whatever the base's lists say of it.
        if (!stored.notes.empty()) {
            // Noted ids are taken out first and put back only if the note's own words match.
            // Otherwise a record that has lost a keyword would still be found through the base's
            // old list.
            records.erase(std::remove_if(records.begin(), records.end(),
                              [&](DWORD id) { return stored.NoteOf(id) != nullptr; }),
                records.end());
            for (const Stored::Note& note : stored.notes)
                if (note.kind == Stored::kNoteRecord
                    && std::any_of(note.words.begin(), note.words.end(), [&](const std::string& w) {
                           return query.wholeWords ? w == wanted
                                                   : w.find(wanted) != std::string::npos;
                       }))
                    records.push_back(note.id);
        }
        // The merging below needs rising ids without repeats. A single list is already in that
        // order; several lists joined, or notes added at the end, are not.
        if (hits.size() > 1 || !stored.notes.empty()) {
            std::sort(records.begin(), records.end());
            records.erase(std::unique(records.begin(), records.end()), records.end());
        }
    }
    std::vector<DWORD> matches;
    for (size_t q = 0; q < queryWords; ++q) {
        if (q == 0) {
            matches = perWord[0];
            continue;
        }
        std::vector<DWORD> merged;
        // With {2, 5, 9} and {5, 7, 9}, asking for all words leaves {5, 9}, while one being enough
        // gives {2, 5, 7, 9}.
        if (query.allWords)
            std::set_intersection(matches.begin(), matches.end(), perWord[q].begin(),
                perWord[q].end(), std::back_inserter(merged));
        else
            std::set_union(matches.begin(), matches.end(), perWord[q].begin(), perWord[q].end(),
                std::back_inserter(merged));
        matches.swap(merged);
    }
    // The item list mostly holds its ids in rising order: the runs, the matches and the records
    // of shared paths are walked beside it (SeekFrom), most ids a compare or two each instead
    // of a search of each table. Kept in locals: the flags written could be any of them.
    using IdPair = std::pair<DWORD, DWORD>;
    const DWORD* list = ids.GetData();
    BYTE* out = read.data();
    const IdPair* runs = stored.queryRuns.data();
    const size_t runCount = stored.queryRuns.size();
    const IdPair* shared = stored.queryShared.data();
    const size_t sharedCount = stored.queryShared.size();
    const DWORD* matched = matches.data();
    const size_t matchCount = matches.size();
    // Holds the path hashes of matches that stand in the item list only; a matching record outside
    // the list brings nothing in.
    std::vector<DWORD> matchedPaths;
    // The places of listed records that share their paths and cannot match themselves, with
    // their path hashes: only they can be brought in by a match of the same path.
    std::vector<std::pair<size_t, DWORD>> sharing;
    size_t run = 0, match = 0, share = 0;
    // Ids above quiet and below quietEnd are known, match nothing and share no path: passed
    // with a compare each (the next match lies about a hundred ids ahead in a large album).
    std::uint64_t quiet = 0, quietEnd = 0;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const DWORD id = list[i];
        // For example, in a run 1 to 1000 with the next match at 100 and the next shared record at
        // 250, id 5 sets quiet to 4 and quietEnd to 100. Ids 5 to 99 then pass here, and 100 is
        // looked at in full.
        if (id > quiet && id < quietEnd)
            continue;
        // No run can hold id 0. It is passed over before the lookup, so it is neither marked for
        // reading nor counted as unknown.
        if (id == 0)
            continue;
        run = SeekFrom(runs, runCount, run, [id](const IdPair& r) { return r.second < id; });
        // The run found is the first that ends at or after id. If it starts beyond id, the id lies
        // in a gap between runs, so the record is unknown and must be read.
        if (run == runCount || runs[run].first > id) {
            out[i] = 1;
            allKnown = FALSE;
            quiet = quietEnd = 0;
            continue;
        }
        share
            = SeekFrom(shared, sharedCount, share, [id](const IdPair& s) { return s.first < id; });
        const bool isShared = share < sharedCount && shared[share].first == id;
        match = SeekFrom(matched, matchCount, match, [id](DWORD m) { return m < id; });
        const bool isMatch = match < matchCount && matched[match] == id;
        // A match is read in any case and only leaves its path hash behind. A shared record that
        // does not match cannot be settled yet, since the match on its path may come later in the
        // list.
        if (isMatch) {
            out[i] = 1;
            if (isShared)
                matchedPaths.push_back(shared[share].second);
        } else if (isShared) {
            sharing.emplace_back(i, shared[share].second);
        }
        // From this id (or the one after it) up to the end of its run, the next match and
        // the next shared record.
        quiet = isMatch || isShared ? id : std::uint64_t { id } - 1;
        // Computed in 64 bits, as a run may end at 0xFFFFFFFF and one past it would wrap to 0 in a
        // DWORD. A match or shared id stays outside the quiet range, so a repeat of it in the list
        // is handled in full again.
        quietEnd = std::uint64_t { runs[run].second } + 1;
        // match still points at the current id when that id is a match, so the next one is a place
        // further on; otherwise it already points at the next. The shared records below work the
        // same way.
        if (match + (isMatch ? 1 : 0) < matchCount)
            quietEnd = std::min<std::uint64_t>(quietEnd, matched[match + (isMatch ? 1 : 0)]);
        if (share + (isShared ? 1 : 0) < sharedCount)
            quietEnd = std::min<std::uint64_t>(quietEnd, shared[share + (isShared ? 1 : 0)].first);
    }
    // A record whose path hash no other record has shares its path with none: only the
    // listed ones can bring another item in.
    if (matchedPaths.empty())
        return TRUE;
    std::sort(matchedPaths.begin(), matchedPaths.end());
    // If ids 7 and 12 have the same path hash and only 12 matches, 7 is marked here even when it
    // stands before 12. Two different paths with an equal hash cost only a needless read.
    for (const auto& [place, hash] : sharing)
        if (std::binary_search(matchedPaths.begin(), matchedPaths.end(), hash))
            out[place] = 1;
    return TRUE;
}

// Turns the stored form, which lists records by word, into entries that list words by record. Any
// part that fails its check drops the whole index, because a partly filled one would give wrong
// answers.
BOOL CKeywordItemIndex::ReadWhole()
{
    if (!m_stored)
        return TRUE;
    // Moving the stored index into a local clears m_stored on every way out and lets go of the
    // source at the end, even after a failure.
    const std::unique_ptr<Stored> stored = std::move(m_stored);
    std::vector<BYTE> postings, paths;
    // Only the paths are held against a hash of their own here. The postings have none as a whole:
    // ParseList below gets each list's hash instead.
    if (!stored->Read(stored->postingsAt, stored->postingsSize, postings)
        || !stored->Read(stored->pathsAt, stored->pathsSize, paths)
        || KeywordItemsHash(paths.data(), paths.size()) != stored->pathsHash) {
        DropStored(TRUE);
        return FALSE;
    }
    m_bytesRead += postings.size() + paths.size();
    // Every known id in order, and which word each record uses, by the records' places.
    std::vector<DWORD> presentIds;
    presentIds.reserve(stored->present);
    std::vector<Entry> base;
    base.reserve(stored->present + stored->absent.size());
    for (const auto& [first, last] : stored->runs) {
        // The counter is 64 bits wide because a run may end at 0xFFFFFFFF, where a DWORD would
        // wrap and the loop would never end.
        for (std::uint64_t id = first; id <= last; ++id) {
            const DWORD d = static_cast<DWORD>(id);
            if (std::binary_search(stored->absent.begin(), stored->absent.end(), d)) {
                base.push_back({ d, 0, 0, kNoRecord });
            } else {
                // The paths skip ids without a record, so the number of present ids so far is the
                // place of the next hash. With ids 1 to 3 known and 2 absent, the hash of 3 is the
                // second one, at byte 4.
                base.push_back(
                    { d, byte_order::LoadLE32(paths.data() + 4 * presentIds.size()), 0, 0 });
                presentIds.push_back(d);
            }
        }
    }
    std::vector<DWORD> counts(presentIds.size(), 0);
    std::vector<std::pair<DWORD, DWORD>> uses; // record place, word
    std::vector<DWORD> list;
    for (size_t w = 0; w < stored->words.size(); ++w) {
        const size_t at = stored->listAt[w];
        if (!stored->ParseList(
                postings.data() + at, stored->listAt[w + 1] - at, stored->listHash[w], list)) {
            DropStored(TRUE);
            return FALSE;
        }
        for (DWORD id : list) {
            // The place is right only for an id that is in presentIds, so a list that ParseList
            // accepts must name no other id.
            const DWORD place = static_cast<DWORD>(
                std::lower_bound(presentIds.begin(), presentIds.end(), id) - presentIds.begin());
            ++counts[place];
            uses.emplace_back(place, static_cast<DWORD>(w));
        }
    }
    // The listed records of shared paths must be exactly those the paths say.
    std::vector<DWORD> hashes(presentIds.size());
    for (size_t k = 0; k < presentIds.size(); ++k)
        hashes[k] = byte_order::LoadLE32(paths.data() + 4 * k);
    const std::vector<DWORD> repeated = RepeatedValues(hashes);
    std::vector<std::pair<DWORD, DWORD>> shared;
    if (!repeated.empty())
        for (size_t k = 0; k < presentIds.size(); ++k)
            if (std::binary_search(repeated.begin(), repeated.end(), hashes[k]))
                shared.emplace_back(presentIds[k], hashes[k]);
    // Queries on the opened index go by the tail's list alone. Had it left out a record, an item
    // sharing its path with a match would have been missed, so a difference counts as damage.
    if (shared != stored->shared) {
        DropStored(TRUE);
        return FALSE;
    }
    // firsts is the running sum of the counts: 2, 0 and 3 words give 0, 2, 2, 5, so record k owns
    // refs from firsts[k] up to firsts[k + 1].
    std::vector<DWORD> firsts(presentIds.size() + 1, 0);
    for (size_t k = 0; k < presentIds.size(); ++k)
        firsts[k + 1] = firsts[k] + counts[k];
    std::vector<DWORD> refs(uses.size());
    std::vector<DWORD> next(firsts.begin(), firsts.end() - 1);
    // next[place] is the next free slot in that record's run. uses was filled word by word, so the
    // word ids within each run come out rising.
    for (const auto& [place, word] : uses)
        refs[next[place]++] = word;
    size_t place = 0;
    // base also holds entries without a record, which have no place in counts. place moves on only
    // past the others, which stand in the same order as in presentIds.
    for (Entry& e : base) {
        if (e.count == kNoRecord)
            continue;
        e.first = firsts[place];
        e.count = counts[place];
        ++place;
    }
    m_words = stored->words;
    // A word's id is its place in the stored order, the same number that was put into refs above.
    for (size_t w = 0; w < m_words.size(); ++w)
        m_wordIds.emplace(m_words[w], static_cast<DWORD>(w));
    m_refs.swap(refs);
    m_base.swap(base);
    if (stored->notes.empty())
        return TRUE;
    // The notes replace what the base said of their ids; the records of shared paths they list
    // must then be exactly those the paths say.
    for (const Stored::Note& note : stored->notes) {
        const DWORD count = note.kind == Stored::kNoteRecord ? static_cast<DWORD>(note.words.size())
            : note.kind == Stored::kNoteNoRecord             ? kNoRecord
                                                             : kUnknown;
        // The notes go through the log like any later note, so Settle lets them win over the base
        // entries just set.
        Append(note.id, note.pathHash, note.words, count);
    }
    Settle();
    if (SharedPaths() != stored->queryShared) {
        DropStored(TRUE);
        return FALSE;
    }
    return TRUE;
}

// Reads into a local index and moves it to out only when all of the payload has been accepted, so
// a failure midway leaves out empty.
BOOL CKeywordItemIndex::LoadVersion1(
    const BYTE* data, size_t size, std::uint64_t& stamp, CKeywordItemIndex& out)
{
    out.Clear();
    if (!data || size < kKeywordItemsHeader1 || std::memcmp(data, kKeywordItemsMagic, 4) != 0)
        return FALSE;
    KeywordItemsReader header(data + 4, kKeywordItemsHeader1 - 4);
    std::uint64_t version = 0, payloadSize = 0, hash = 0;
    if (!header.Fixed(version, 4) || !header.Fixed(stamp, 8) || !header.Fixed(payloadSize, 4)
        || !header.Fixed(hash, 8))
        return FALSE;
    const BYTE* payload = data + kKeywordItemsHeader1;
    // The size must match to the byte before the hash is taken, which keeps the hash and the
    // reader within the buffer.
    if (version != kKeywordItemsVersion1 || payloadSize != size - kKeywordItemsHeader1
        || KeywordItemsHash(payload, payloadSize) != hash)
        return FALSE;
    KeywordItemsReader in(payload, payloadSize);
    CKeywordItemIndex index;
    std::uint64_t words = 0;
    // Each word takes two bytes at least, each record one: counts beyond the bytes are lies.
    if (!in.Varint(words) || words > in.Left() / 2)
        return FALSE;
    index.m_words.reserve(words);
    for (std::uint64_t w = 0; w < words; ++w) {
        std::uint64_t length = 0;
        std::string word;
        // The words need not be in order in this form, only distinct. A word's id is its place in
        // the stream, which the records below refer to, so a repeated word is refused instead of
        // merged.
        if (!in.Varint(length) || length > in.Left() || !in.Bytes(word, length) || !IsKeptWord(word)
            || !index.m_wordIds.emplace(word, static_cast<DWORD>(w)).second)
            return FALSE;
        index.m_words.push_back(word);
    }
    std::uint64_t records = 0;
    if (!in.Varint(records) || records > in.Left())
        return FALSE;
    index.m_base.reserve(records);
    std::uint64_t id = 0;
    for (std::uint64_t r = 0; r < records; ++r) {
        std::uint64_t step = 0, count = 0, pathHash = 0;
        // A step of 0 would repeat an id. Strictly rising ids give m_base the order it must have,
        // sorted with one entry an id, without a sort afterwards.
        if (!in.Varint(step) || step == 0 || step > 0xFFFFFFFFu - id || !in.Varint(count))
            return FALSE;
        id += step;
        if (count == 0) {
            index.m_base.push_back({ static_cast<DWORD>(id), 0, 0, kNoRecord });
            continue;
        }
        // The count is stored one higher to leave 0 for an absent record: 1 is a record without
        // words, and 3 is a record with two.
        --count;
        // Each word index takes a byte at least, so a count above the bytes left cannot be true.
        if (count > in.Left() || !in.Fixed(pathHash, 4))
            return FALSE;
        const DWORD first = static_cast<DWORD>(index.m_refs.size());
        for (std::uint64_t k = 0; k < count; ++k) {
            std::uint64_t word = 0;
            if (!in.Varint(word) || word >= words)
                return FALSE;
            index.m_refs.push_back(static_cast<DWORD>(word));
        }
        index.m_base.push_back({ static_cast<DWORD>(id), static_cast<DWORD>(pathHash), first,
            static_cast<DWORD>(count) });
    }
    if (in.Left() != 0)
        return FALSE;
    out = std::move(index);
    // Set after the move, which would otherwise overwrite them with the local index's values. No
    // InStream is made, so StoreChanges has nothing to build on and the next writer stores the
    // index whole.
    out.m_oldForm = TRUE;
    out.m_bytesRead = size;
    return TRUE;
}
