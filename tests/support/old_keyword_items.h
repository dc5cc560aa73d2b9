// tests/support/old_keyword_items.h
//
// "KeywordItems" streams in the form albums were written with before the index was laid out
// by word (version 1: the records one after the other, each with its words), made by code so
// that the tests can give the reader of today an album of then. The caller cuts the words and
// hashes the paths as the index does (CKeywordItemIndex::SplitWords and HashPath).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmora::test {

struct OldKeywordRecord {
    uint32_t id = 0;
    bool present = true; // false: the index knows the id has no record
    uint32_t pathHash = 0;
    std::vector<std::string> words; // as the index keeps them (cut, ASCII upper-cased)
};

// The stream for records in rising id order, under stamp.
inline std::vector<uint8_t> OldKeywordItemsStream(
    uint64_t stamp, const std::vector<OldKeywordRecord>& records)
{
    auto varint = [](std::vector<uint8_t>& out, uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<uint8_t>(v));
    };
    auto fixed = [](std::vector<uint8_t>& out, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    std::vector<std::string> words;
    auto wordIndex = [&](const std::string& w) {
        for (size_t i = 0; i < words.size(); ++i)
            if (words[i] == w)
                return i;
        words.push_back(w);
        return words.size() - 1;
    };
    std::vector<uint8_t> body;
    varint(body, records.size());
    uint32_t last = 0;
    for (const OldKeywordRecord& r : records) {
        varint(body, r.id - last);
        last = r.id;
        if (!r.present) {
            varint(body, 0);
            continue;
        }
        varint(body, r.words.size() + 1);
        fixed(body, r.pathHash, 4);
        for (const std::string& w : r.words)
            varint(body, wordIndex(w));
    }
    std::vector<uint8_t> payload;
    varint(payload, words.size());
    for (const std::string& w : words) {
        varint(payload, w.size());
        payload.insert(payload.end(), w.begin(), w.end());
    }
    payload.insert(payload.end(), body.begin(), body.end());
    uint64_t hash = 14695981039346656037ULL;
    for (uint8_t b : payload) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    std::vector<uint8_t> out = { 'K', 'W', 'I', 'X' };
    fixed(out, 1, 4);
    fixed(out, stamp, 8);
    fixed(out, payload.size(), 4);
    fixed(out, hash, 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace glimmora::test
