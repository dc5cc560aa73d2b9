// tests/core/sorting_test.cpp
//
// The library's quicksort against std::sort over random arrays, the counted small and
// degenerate cases (three elements, all equal), record mode with odd record sizes, the
// context hand-over and the argument checks.
#include "core/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Compares instead of subtracting, since the difference of two distant ints can overflow and give
// the wrong sign. 2 against 5 gives -1, equal values give 0.
int CompareInts(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The pointers lead into the vector's own storage, so it must not grow or go away while they are
// in use. Sorting them reorders the pointers and leaves the values where they are.
std::vector<void*> PointersTo(std::vector<int>& values)
{
    std::vector<void*> pointers;
    for (int& v : values)
        pointers.push_back(&v);
    return pointers;
}

// Reads the values in the order the pointers now have, which turns a sorted pointer array into
// something comparable with a sorted vector.
std::vector<int> ValuesOf(const std::vector<void*>& pointers)
{
    std::vector<int> values;
    for (void* p : pointers)
        values.push_back(*static_cast<int*>(p));
    return values;
}

TEST(Sorting, RandomArraysOfManySizesMatchStdSort)
{
    // A fixed seed gives the same arrays on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    const size_t kSizes[]
        = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 31, 32, 33, 100, 257, 1000, 4099 };
    // Value ranges: few distinct values (many equal runs) up to nearly all distinct.
    const int kRanges[] = { 1, 2, 3, 10, 1000, 1000000 };
    for (size_t size : kSizes) {
        for (int range : kRanges) {
            // The upper bound is inclusive: range 1 yields only zeros, range 3 yields 0, 1 and 2.
            std::uniform_int_distribution<int> pick(0, range - 1);
            std::vector<int> values(size);
            for (int& v : values)
                v = pick(random);
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());

            std::vector<void*> pointers = PointersTo(values);
            ASSERT_TRUE(SortPointerArray(pointers.data(), static_cast<int>(size), CompareInts));
            EXPECT_EQ(ValuesOf(pointers), expected) << "size " << size << " range " << range;

            // The pointer sort left values in its random order, so the record sort starts from the
            // same unsorted input and must reach the same result.
            std::vector<int> records = values;
            ASSERT_TRUE(
                SortFixedArray(records.data(), static_cast<int>(size), sizeof(int), CompareInts));
            EXPECT_EQ(records, expected) << "records, size " << size << " range " << range;
        }
    }
    // Already sorted and reversed input, the classic worst cases of a naive quicksort.
    for (size_t size : { 50u, 1000u }) {
        std::vector<int> ascending(size);
        for (size_t i = 0; i < size; ++i)
            ascending[i] = static_cast<int>(i);
        std::vector<int> descending(ascending.rbegin(), ascending.rend());
        // Both inputs hold the numbers from 0 to size - 1, so both must end up equal to the
        // ascending one. Each is copied before sorting because that one also serves as the
        // expected result.
        for (std::vector<int>* input : { &ascending, &descending }) {
            std::vector<int> records = *input;
            ASSERT_TRUE(
                SortFixedArray(records.data(), static_cast<int>(size), sizeof(int), CompareInts));
            EXPECT_EQ(records, ascending);
        }
    }
}

TEST(Sorting, ThreeElementsInEveryOrderTakeAtMostThreeComparisonsAndSwaps)
{
    // Has to start in ascending order: next_permutation returns false after the last, descending
    // order, so any other start would skip some orders.
    std::array<int, 3> order = { 1, 2, 3 };
    int permutations = 0;
    do {
        std::vector<int> values(order.begin(), order.end());
        std::vector<void*> pointers = PointersTo(values);
        // The sorter class is used directly because it keeps the counts of comparisons and swaps
        // that the limits below need.
        ArraySorter sorter(pointers.data(), pointers.size(), CompareInts);
        ASSERT_TRUE(sorter.Sort());
        EXPECT_EQ(ValuesOf(pointers), (std::vector<int> { 1, 2, 3 }))
            << order[0] << order[1] << order[2];
        EXPECT_LE(sorter.Comparisons(), 3u) << order[0] << order[1] << order[2];
        EXPECT_LE(sorter.Swaps(), 3u) << order[0] << order[1] << order[2];
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    // Three elements have 3 * 2 * 1 = 6 orders; this guards the loop itself against ending early.
    EXPECT_EQ(permutations, 6);
}

// The expected count is 3 + (n - 1) = n + 2, so 10 equal elements take 12 comparisons and 101 take
// 103. A sort that went on to split the equal elements again would exceed it.
TEST(Sorting, AllEqualElementsNeedOnePartitionPass)
{
    for (size_t n : { 4u, 5u, 10u, 101u }) {
        std::vector<int> values(n, 7);
        std::vector<void*> pointers = PointersTo(values);
        ArraySorter sorter(pointers.data(), n, CompareInts);
        ASSERT_TRUE(sorter.Sort());
        // Three for the median, then each other element once against the pivot; nothing is
        // left over for a second pass.
        EXPECT_EQ(sorter.Comparisons(), n + 2) << n;
    }
}

// Filled in by the comparison function through its context. Its int members keep it on an even
// address, which leaves the low bit free for the tag.
struct Counted {
    int calls = 0;
    int wrongContext = 0;
};

int CompareExpectingContext(const void* a, const void* b, DWORD_PTR context)
{
    // The context is the address of a Counted; anything else would crash or miscount.
    auto* counted = reinterpret_cast<Counted*>(context & ~DWORD_PTR(1));
    // The tag must arrive with the address; the mask above has already removed it from the
    // pointer.
    if ((context & 1) == 0)
        ++counted->wrongContext;
    ++counted->calls;
    return CompareInts(a, b);
}

// Compares the addresses, not the values: two elements holding the same number may meet, but one
// element must not be passed as both arguments.
int CompareRefusingSelf(const void* a, const void* b)
{
    EXPECT_NE(a, b) << "an element was compared with itself";
    return CompareInts(a, b);
}

TEST(Sorting, ContextReachesEveryCallAndNoElementMeetsItself)
{
    std::mt19937 random(7);
    std::vector<int> values(500);
    // 500 elements share at most 50 values, so many of them are equal.
    for (int& v : values)
        v = static_cast<int>(random() % 50);
    std::vector<void*> pointers = PointersTo(values);
    Counted counted;
    // Tag the address with its low bit so that a context of 0 or another value is noticed.
    ASSERT_TRUE(SortArrayWithContext(pointers.data(), static_cast<int>(pointers.size()),
        CompareExpectingContext, reinterpret_cast<DWORD_PTR>(&counted) | 1));
    EXPECT_GT(counted.calls, 0);
    EXPECT_EQ(counted.wrongContext, 0);
    EXPECT_TRUE(std::is_sorted(pointers.begin(), pointers.end(),
        [](void* a, void* b) { return *static_cast<int*>(a) < *static_cast<int*>(b); }));

    // Starts again from the unsorted values, which the first sort did not touch. In pointer mode
    // the comparison gets the stored pointers themselves, so equal addresses do mean the same
    // element.
    std::vector<void*> again = PointersTo(values);
    std::shuffle(again.begin(), again.end(), random);
    ASSERT_TRUE(
        SortPointerArray(again.data(), static_cast<int>(again.size()), CompareRefusingSelf));
}

// A 7-byte record: key in the first two bytes (big-endian), a tag in the rest that must
// travel with it.
int CompareSevenByteKeys(const void* a, const void* b)
{
    const auto* x = static_cast<const BYTE*>(a);
    const auto* y = static_cast<const BYTE*>(b);
    // Reads two bytes only, so it also serves the 3-byte and 13-byte records. Bytes 3 and 231 make
    // 3 * 256 + 231 = 999. Keys stay below 65536, so subtracting them cannot overflow.
    return (x[0] * 256 + x[1]) - (y[0] * 256 + y[1]);
}

TEST(Sorting, RecordsOfOddSizesMoveWhole)
{
    const UINT kSizes[] = { 1, 3, 7, 13 };
    std::mt19937 random(99);
    for (UINT size : kSizes) {
        const int count = 300;
        std::vector<BYTE> records(static_cast<size_t>(count) * size);
        for (int i = 0; i < count; ++i) {
            BYTE* r = &records[static_cast<size_t>(i) * size];
            // A one-byte record has room for keys up to 255 only; with 300 records some keys must
            // then repeat. Larger records use keys up to 999, which need both key bytes.
            const int key = static_cast<int>(random() % (size == 1 ? 256 : 1000));
            if (size == 1) {
                r[0] = static_cast<BYTE>(key);
                continue;
            }
            r[0] = static_cast<BYTE>(key >> 8);
            r[1] = static_cast<BYTE>(key);
            // For key 5 the bytes from index 2 on are 157, 158 and so forth, cut to eight bits. A
            // record torn apart by a swap would no longer match its key.
            for (UINT j = 2; j < size; ++j)
                r[j] = static_cast<BYTE>(key * 31 + j); // derived from the key: travels with it
        }
        // Neither branch captures anything, so the lambda converts to the plain function pointer
        // that the other branch already is.
        auto compare = size == 1 ? [](const void* a, const void* b) {
            return int(*static_cast<const BYTE*>(a)) - int(*static_cast<const BYTE*>(b));
        }
                                 : CompareSevenByteKeys;
        ASSERT_TRUE(SortFixedArray(records.data(), count, size, compare));
        // Below the smallest possible key, so the first record passes.
        int previous = -1;
        for (int i = 0; i < count; ++i) {
            const BYTE* r = &records[static_cast<size_t>(i) * size];
            // The key is rebuilt from the sorted bytes, and the tag is then computed from it
            // again, so no copy of the input is needed.
            const int key = size == 1 ? r[0] : r[0] * 256 + r[1];
            EXPECT_GE(key, previous) << "size " << size << " at " << i;
            previous = key;
            for (UINT j = 2; j < size; ++j)
                ASSERT_EQ(r[j], static_cast<BYTE>(key * 31 + j)) << "size " << size;
        }
    }
}

TEST(Sorting, BadArgumentsAreRefusedAndLeaveTheArray)
{
    int values[] = { 3, 1, 2 };
    // A second copy to compare with, since a refused call must not have moved anything.
    const int original[] = { 3, 1, 2 };
    void* pointers[] = { &values[0], &values[1], &values[2] };

    EXPECT_FALSE(SortFixedArray(values, 3, 0, CompareInts));
    // 0x10000 is 65536; a record size of 0 is refused as well.
    EXPECT_FALSE(SortFixedArray(values, 3, 0x10000, CompareInts));
    EXPECT_FALSE(SortFixedArray(nullptr, 3, sizeof(int), CompareInts));
    EXPECT_FALSE(SortFixedArray(values, 0, sizeof(int), CompareInts));
    EXPECT_FALSE(SortFixedArray(values, -1, sizeof(int), CompareInts));
    EXPECT_FALSE(SortFixedArray(values, 3, sizeof(int), nullptr));
    EXPECT_EQ(std::memcmp(values, original, sizeof(values)), 0);

    EXPECT_FALSE(SortPointerArray(nullptr, 3, CompareInts));
    EXPECT_FALSE(SortPointerArray(pointers, 0, CompareInts));
    EXPECT_FALSE(SortPointerArray(pointers, 3, nullptr));
    EXPECT_FALSE(SortArrayWithContext(pointers, 3, nullptr, 0));
    // The refused pointer sorts must leave the pointers in place; the values behind them are out
    // of order, so a sort that ran would show.
    EXPECT_EQ(pointers[0], &values[0]);
    EXPECT_EQ(pointers[1], &values[1]);

    // One element: nothing to compare, still a success.
    EXPECT_TRUE(SortFixedArray(values, 1, sizeof(int), CompareInts));
}

} // namespace
