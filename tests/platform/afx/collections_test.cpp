// tests/platform/afx/collections_test.cpp
//
// Collections: map iteration order against hand-computed buckets (the order is part of stored
// files), the stored form of a map, array index checks and clamping, and list positions.
#include "platform/afx/archive.h"
#include "platform/afx/collections.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

template <class Map, class K, class V> std::vector<K> KeysInMapOrder(const Map& map)
{
    std::vector<K> keys;
    K k;
    V v;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, k, v);
        keys.push_back(k);
    }
    return keys;
}

} // namespace

TEST(CMap, StringKeysIterateInBucketOrderNewestFirst)
{
    // Buckets of 17 for h = h * 33 + (signed char)c, worked out by hand:
    //   "a" 97 -> 12, "b" 98 -> 13, "r" 114 -> 12, "ab" 3299 -> 1,
    //   "Keywords" 3102457464 -> 15, "\xC3\xA9" (bytes as signed: -61, -87) 4294965196 -> 9
    //   (read as unsigned bytes it would land in bucket 8).
    CMapStringToString map;
    for (const char* k : { "a", "b", "r", "\xC3\xA9", "ab", "Keywords" })
        map.SetAt(k, CString("v-") + k);
    const auto keys = KeysInMapOrder<CMapStringToString, CString, CString>(map);
    const std::vector<CString> want = { "ab", "\xC3\xA9", "r", "a", "b", "Keywords" };
    EXPECT_EQ(keys, want);

    // A new value keeps the entry's place; remove and re-add puts it first in its bucket.
    map.SetAt("r", "changed");
    EXPECT_EQ((KeysInMapOrder<CMapStringToString, CString, CString>(map)), want);
    EXPECT_TRUE(map.RemoveKey("a"));
    EXPECT_FALSE(map.RemoveKey("a"));
    map.SetAt("a", "again");
    const std::vector<CString> after = { "ab", "\xC3\xA9", "a", "r", "b", "Keywords" };
    EXPECT_EQ((KeysInMapOrder<CMapStringToString, CString, CString>(map)), after);
    CString v;
    EXPECT_TRUE(map.Lookup("r", v));
    EXPECT_EQ(v, "changed");
    EXPECT_FALSE(map.Lookup("zz", v));
    EXPECT_EQ(map.GetCount(), 6);
}

TEST(CMap, IntegerAndPointerKeysHashByShiftingFour)
{
    CMapWordToPtr words; // (key >> 4) % 17: 0x10 -> 1, 0x20 -> 2, 0x110 -> 0, 0x11F -> 0
    for (WORD k : { 0x10, 0x20, 0x110, 0x11F })
        words.SetAt(k, nullptr);
    const std::vector<WORD> wantWords = { 0x11F, 0x110, 0x10, 0x20 };
    EXPECT_EQ((KeysInMapOrder<CMapWordToPtr, WORD, void*>(words)), wantWords);

    CMap<DWORD, DWORD, CString, LPCTSTR> ids; // the same rule for a DWORD key
    for (DWORD k : { 0x10u, 0x20u, 0x110u, 0x11Fu })
        ids[k] = "x";
    const std::vector<DWORD> wantIds = { 0x11F, 0x110, 0x10, 0x20 };
    EXPECT_EQ((KeysInMapOrder<CMap<DWORD, DWORD, CString, LPCTSTR>, DWORD, CString>(ids)), wantIds);

    CMapPtrToPtr ptrs;
    ptrs.InitHashTable(10); // (key >> 4) % 10: 0x30 -> 3, 0xA0 -> 0, 0x150 -> 1
    for (UINT_PTR k : { 0x30, 0xA0, 0x150 })
        ptrs[reinterpret_cast<void*>(k)] = reinterpret_cast<void*>(k + 1);
    const std::vector<void*> wantPtrs = { reinterpret_cast<void*>(0xA0),
        reinterpret_cast<void*>(0x150), reinterpret_cast<void*>(0x30) };
    EXPECT_EQ((KeysInMapOrder<CMapPtrToPtr, void*, void*>(ptrs)), wantPtrs);
    void* value = nullptr;
    EXPECT_TRUE(ptrs.Lookup(reinterpret_cast<void*>(0x150), value));
    EXPECT_EQ(value, reinterpret_cast<void*>(0x151));

    // Removing the entry just returned while iterating is allowed.
    POSITION pos = ptrs.GetStartPosition();
    void *k, *v;
    int seen = 0;
    while (pos) {
        ptrs.GetNextAssoc(pos, k, v);
        ptrs.RemoveKey(k);
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(ptrs.IsEmpty());
    EXPECT_EQ(ptrs.GetStartPosition(), nullptr);
}

TEST(CMap, EntriesReadInPlaceComeInMapOrder)
{
    CMapStringToString map;
    EXPECT_EQ(map.PGetFirstAssoc(), nullptr);
    for (const char* k : { "a", "b", "r", "\xC3\xA9", "ab", "Keywords" })
        map.SetAt(k, CString("v-") + k);
    map.InitHashTable(5); // a second table, so that the walk crosses empty and shared buckets
    std::vector<CString> walked;
    for (auto* entry = map.PGetFirstAssoc(); entry; entry = map.PGetNextAssoc(entry)) {
        EXPECT_EQ(entry->value, CString("v-") + entry->key);
        walked.push_back(entry->key);
        entry->value = "changed"; // the value itself, not a copy
    }
    EXPECT_EQ(walked, (KeysInMapOrder<CMapStringToString, CString, CString>(map)));
    EXPECT_EQ(walked.size(), 6u);
    const CMapStringToString& constant = map;
    for (const auto* entry = constant.PGetFirstAssoc(); entry;
         entry = constant.PGetNextAssoc(entry))
        EXPECT_EQ(entry->value, "changed") << entry->key;
}

// A walk with entries asked for ahead takes every entry once, in the order PGetNextAssoc gives,
// is shown each entry ahead before the entry itself, and goes on when the entry it is given is
// removed; small tables and large ones, empty buckets and shared ones.
TEST(CMap, EveryPairWalkKeepsMapOrderAndSurvivesRemovingTheEntryGiven)
{
    for (const auto& [count, buckets] :
        { std::pair { 0, 17u }, { 6, 5u }, { 40, 97u }, { 3000, 997u } }) {
        SCOPED_TRACE(count);
        CMapStringToString map;
        map.InitHashTable(buckets);
        for (int i = 0; i < count; ++i)
            map.SetAt(CString("k") + std::to_string(i).c_str(), "v");
        const std::vector<CString> order
            = KeysInMapOrder<CMapStringToString, CString, CString>(map);
        std::vector<CString> walked;
        std::set<CString> touched;
        size_t touchedBefore = 0; // entries that had been shown ahead when their turn came
        map.ForEachPair(
            [&](const auto& entry) {
                walked.push_back(entry.key);
                touchedBefore += touched.count(entry.key);
                const CString key = entry.key;
                map.RemoveKey(key); // the walk must not need the entry after this
            },
            [&](const auto& ahead) { touched.insert(ahead.key); });
        EXPECT_EQ(walked, order);
        EXPECT_EQ(map.GetCount(), 0);
        if (count > 40)
            EXPECT_GT(touchedBefore, order.size() / 2);
    }
}

// Emptying a map destroys every entry's key and value once, small maps and large ones alike
// (a large one frees its entries in another order), and leaves a map that takes entries again.
TEST(CMap, RemoveAllDestroysEachEntryOnceAtAnySize)
{
    for (int count : { 0, 1, 40, 4095, 4096, 30000 }) {
        SCOPED_TRACE(count);
        const auto token = std::make_shared<int>(7);
        CMap<CString, LPCTSTR, std::shared_ptr<int>, const std::shared_ptr<int>&> map;
        map.InitHashTable(997);
        for (int i = 0; i < count; ++i)
            map.SetAt(CString("a key long enough to live on the heap ") + std::to_string(i).c_str(),
                token);
        ASSERT_EQ(map.GetCount(), count);
        ASSERT_EQ(token.use_count(), count + 1);
        map.RemoveAll();
        EXPECT_EQ(token.use_count(), 1);
        EXPECT_EQ(map.GetCount(), 0);
        EXPECT_EQ(map.PGetFirstAssoc(), nullptr);
        map.SetAt("again", token);
        std::shared_ptr<int> found;
        EXPECT_TRUE(map.Lookup("again", found));
        EXPECT_EQ(found, token);
    }
}

TEST(CMap, StoredFormListsEntriesInMapOrder)
{
    CMapStringToString map;
    map.SetAt("a", "1");
    map.SetAt("b", "2");
    map.SetAt("r", "3");
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        map.Serialize(ar);
    }
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_EQ(bytes,
        std::string("\x03\x00"
                    "\x01r\x01"
                    "3"
                    "\x01"
                    "a\x01"
                    "1"
                    "\x01"
                    "b\x01"
                    "2",
            14));

    file.SeekToBegin();
    CMapStringToString back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    CString v;
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_TRUE(back.Lookup("r", v));
    EXPECT_EQ(v, "3");
}

TEST(CArray, IndexChecksAndClamping)
{
    CStringArray a;
    a.Add("x");
    a.Add("y");
    int thrown = 0;
    for (INT_PTR bad : { INT_PTR(-1), INT_PTR(2), INT_PTR(1000) }) {
        try {
            (void)a.GetAt(bad);
        } catch (CInvalidArgException* e) {
            ++thrown;
            e->Delete();
        }
    }
    EXPECT_EQ(thrown, 3);

    a.InsertAt(4, "z"); // past the end: the gap is filled with empty strings
    ASSERT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[2], "");
    EXPECT_EQ(a[4], "z");
    a.RemoveAt(3, 100); // cut at the end
    EXPECT_EQ(a.GetSize(), 3);
    a.RemoveAt(10); // nothing there
    EXPECT_EQ(a.GetUpperBound(), 2);
    a.InsertAt(0, a[1], 2); // an element of the array itself
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_EQ(a[0], "y");
    EXPECT_EQ(a[1], "y");
    EXPECT_EQ(a.Append(a), 5);
    EXPECT_EQ(a.GetSize(), 10);
    a.SetAtGrow(12, "end");
    EXPECT_EQ(a.GetSize(), 13);

    CDWordArray d;
    d.SetSize(3);
    EXPECT_EQ(d[2], 0u);
    d.ElementAt(1) = 9;
    CDWordArray copy;
    copy.Copy(d);
    EXPECT_EQ(copy.GetData()[1], 9u);
}

TEST(CList, PositionsWalkBothWays)
{
    CPtrList list;
    auto p = [](UINT_PTR v) { return reinterpret_cast<void*>(v); };
    POSITION two = list.AddTail(p(2));
    list.AddHead(p(1));
    list.AddTail(p(4));
    list.InsertAfter(two, p(3));
    list.InsertBefore(list.GetHeadPosition(), p(0));
    ASSERT_EQ(list.GetCount(), 5);

    std::vector<UINT_PTR> forward, backward;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        forward.push_back(reinterpret_cast<UINT_PTR>(list.GetNext(pos)));
    for (POSITION pos = list.GetTailPosition(); pos;)
        backward.push_back(reinterpret_cast<UINT_PTR>(list.GetPrev(pos)));
    EXPECT_EQ(forward, (std::vector<UINT_PTR> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(backward, (std::vector<UINT_PTR> { 4, 3, 2, 1, 0 }));

    EXPECT_EQ(list.Find(p(3)), list.FindIndex(3));
    EXPECT_EQ(list.Find(p(2), list.Find(p(2))), nullptr); // only after the start
    list.RemoveAt(list.Find(p(2)));
    EXPECT_EQ(list.RemoveHead(), p(0));
    EXPECT_EQ(list.RemoveTail(), p(4));
    EXPECT_EQ(list.GetHead(), p(1));
    EXPECT_EQ(list.GetTail(), p(3));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
}
