// core/sorting.cpp
//
// ArraySorter and the three entry points over it. The partition keeps this layout while it
// runs (p = pivot at lo):
//
//   lo        e            i          hi          lo+n-1
//   [p = = =][< < < < <][ unseen ... ][> > > > > >]
//
// Elements equal to the pivot are gathered at the front as they are met, then swapped into
// the middle, so an array of equal elements needs one pass and leaves nothing to recurse on.
#include "core/sorting.h"

#include <algorithm>
#include <cstring>
#include <new>

ArraySorter::ArraySorter(void** base, size_t count, SortCompareFunc compare)
    : m_base(reinterpret_cast<BYTE*>(base))
    , m_elementSize(sizeof(void*))
    , m_count(count)
    , m_pointerMode(true)
    , m_compare(compare)
{
}

ArraySorter::ArraySorter(
    void** base, size_t count, SortCompareContextFunc compare, DWORD_PTR context)
    : m_base(reinterpret_cast<BYTE*>(base))
    , m_elementSize(sizeof(void*))
    , m_count(count)
    , m_context(context)
    , m_hasContext(true)
    , m_pointerMode(true)
    , m_compareContext(compare)
{
}

ArraySorter::ArraySorter(void* base, size_t count, WORD elementSize, SortCompareFunc compare)
    : m_base(static_cast<BYTE*>(base))
    , m_elementSize(elementSize)
    , m_count(count)
    , m_pointerMode(false)
    , m_compare(compare)
{
}

BOOL ArraySorter::Sort()
{
    m_comparisons = 0;
    m_swaps = 0;
    if (m_base == nullptr || m_count == 0 || m_elementSize == 0)
        return FALSE;
    if (m_hasContext ? m_compareContext == nullptr : m_compare == nullptr)
        return FALSE;
    if (!m_pointerMode) {
        try {
            m_swapBuffer.resize(m_elementSize);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
    }
    SortRange(0, m_count);
    m_swapBuffer.clear();
    m_swapBuffer.shrink_to_fit();
    return TRUE;
}

int ArraySorter::Compare(size_t a, size_t b)
{
    // An element is always equal to itself; the callback is not asked.
    if (a == b)
        return 0;
    ++m_comparisons;
    const void* left;
    const void* right;
    if (m_pointerMode) {
        void* pa;
        void* pb;
        std::memcpy(&pa, At(a), sizeof(pa));
        std::memcpy(&pb, At(b), sizeof(pb));
        left = pa;
        right = pb;
    } else {
        left = At(a);
        right = At(b);
    }
    return m_hasContext ? m_compareContext(left, right, m_context) : m_compare(left, right);
}

void ArraySorter::Swap(size_t a, size_t b)
{
    if (a == b)
        return;
    ++m_swaps;
    if (m_pointerMode) {
        void* pa;
        void* pb;
        std::memcpy(&pa, At(a), sizeof(pa));
        std::memcpy(&pb, At(b), sizeof(pb));
        std::memcpy(At(a), &pb, sizeof(pb));
        std::memcpy(At(b), &pa, sizeof(pa));
        return;
    }
    BYTE* buffer = m_swapBuffer.data();
    std::memcpy(buffer, At(a), m_elementSize);
    std::memcpy(At(a), At(b), m_elementSize);
    std::memcpy(At(b), buffer, m_elementSize);
}

void ArraySorter::SortRange(size_t lo, size_t n)
{
    while (n > 2) {
        size_t hi = lo + n - 1;
        const size_t mid = lo + n / 2;

        // Median of three into lo; afterwards mid <= lo <= hi.
        if (Compare(mid, hi) > 0)
            Swap(mid, hi);
        if (Compare(mid, lo) > 0)
            Swap(mid, lo);
        else if (Compare(lo, hi) > 0)
            Swap(lo, hi);
        if (n == 3) {
            Swap(lo, mid);
            return;
        }

        // Partition against the pivot at lo.
        size_t i = lo + 1;
        size_t e = lo + 1;
        while (i < hi) {
            for (;;) {
                const int c = Compare(i, lo);
                if (c > 0)
                    break;
                if (c == 0) {
                    Swap(i, e);
                    ++e;
                }
                ++i;
                if (i >= hi)
                    break;
            }
            int atHi = 1;
            while (i < hi && (atHi = Compare(lo, hi)) < 0)
                --hi;
            if (i < hi) {
                Swap(i, hi);
                // An element equal to the pivot stays at i for the scan to gather it.
                if (atHi != 0) {
                    ++i;
                    --hi;
                }
            }
        }

        // i is now the last unclassified place (or the first greater one).
        size_t k = i;
        if (i < lo + n) {
            const int c = Compare(i, lo);
            if (c <= 0) {
                if (c == 0) {
                    Swap(i, e);
                    ++e;
                }
                k = i + 1;
            }
        }

        // Move the equal run [lo, e) next to the greater part, behind the lesser elements.
        const size_t run = e - lo;
        const size_t lesser = k - e;
        const size_t moved = std::min(run, lesser);
        for (size_t j = 0; j < moved; ++j)
            Swap(lo + j, k - moved + j);

        const size_t greater = lo + n - k;
        if (lesser <= greater) {
            SortRange(lo, lesser);
            lo = k;
            n = greater;
        } else {
            SortRange(k, greater);
            n = lesser;
        }
    }
    if (n == 2 && Compare(lo, lo + 1) > 0)
        Swap(lo, lo + 1);
}

BOOL SortPointerArray(void** array, int count, SortCompareFunc compare)
{
    if (array == nullptr || count <= 0 || compare == nullptr)
        return FALSE;
    ArraySorter sorter(array, static_cast<size_t>(count), compare);
    return sorter.Sort();
}

BOOL SortArrayWithContext(
    void** array, int count, SortCompareContextFunc compare, DWORD_PTR context)
{
    if (array == nullptr || count <= 0 || compare == nullptr)
        return FALSE;
    ArraySorter sorter(array, static_cast<size_t>(count), compare, context);
    return sorter.Sort();
}

BOOL SortFixedArray(void* array, int count, UINT recordSize, SortCompareFunc compare)
{
    if (array == nullptr || count <= 0 || compare == nullptr || recordSize == 0
        || recordSize > 0xFFFF)
        return FALSE;
    ArraySorter sorter(array, static_cast<size_t>(count), static_cast<WORD>(recordSize), compare);
    return sorter.Sort();
}
