// core/sorting.h
//
// The one in-place quicksort of the library: arrays of pointers (the callback receives the
// pointer values) or arrays of fixed-size records (the callback receives the records'
// addresses), with an optional context value handed to every comparison. Median of three,
// a three-way partition that gathers the elements equal to the pivot, and recursion into the
// smaller part only, so the stack stays logarithmic. Equal elements keep no particular order.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <cstddef>
#include <vector>

// Negative, 0 or positive when a sorts before, together with or after b.
using SortCompareFunc = int (*)(const void* a, const void* b);
using SortCompareContextFunc = int (*)(const void* a, const void* b, DWORD_PTR context);

// One sort job, made on the caller's stack for one call.
class ArraySorter {
public:
    // Pointer mode: base is an array of count pointers.
    ArraySorter(void** base, size_t count, SortCompareFunc compare);
    ArraySorter(void** base, size_t count, SortCompareContextFunc compare, DWORD_PTR context);
    // Record mode: base is an array of count records of elementSize bytes.
    ArraySorter(void* base, size_t count, WORD elementSize, SortCompareFunc compare);

    ArraySorter(const ArraySorter&) = delete;
    ArraySorter& operator=(const ArraySorter&) = delete;

    // FALSE when an argument is missing, the count or element size is 0, or the swap buffer
    // cannot be had.
    BOOL Sort();

    // What the last Sort() did; for tests and benchmarks.
    size_t Comparisons() const { return m_comparisons; }
    size_t Swaps() const { return m_swaps; }

private:
    void SortRange(size_t lo, size_t n);
    int Compare(size_t a, size_t b);
    void Swap(size_t a, size_t b);
    BYTE* At(size_t index) const { return m_base + index * m_elementSize; }

    BYTE* m_base; // first element
    WORD m_elementSize; // bytes per element; sizeof(void*) in pointer mode
    size_t m_count; // elements
    DWORD_PTR m_context = 0; // handed to m_compareContext
    bool m_hasContext = false; // m_compareContext is the callback, not m_compare
    bool m_pointerMode; // elements are pointers, compared by value
    SortCompareFunc m_compare = nullptr;
    SortCompareContextFunc m_compareContext = nullptr;
    std::vector<BYTE> m_swapBuffer; // one element; record mode only
    size_t m_comparisons = 0; // callback calls
    size_t m_swaps = 0; // exchanges of two different elements
};

BOOL SortPointerArray(void** array, int count, SortCompareFunc compare);
BOOL SortArrayWithContext(
    void** array, int count, SortCompareContextFunc compare, DWORD_PTR context);
// recordSize 1 to 65535.
BOOL SortFixedArray(void* array, int count, UINT recordSize, SortCompareFunc compare);
