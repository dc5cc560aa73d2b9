// platform/win32/comctl/internal/index_ranges.h
//
// A set of item indexes kept as disjoint, non-adjacent closed ranges: the list view's
// selection. Selecting all of 100,000 owner-data items is one range, not 100,000 entries,
// and inserting or deleting an item shifts the ranges after it.
#pragma once

#include <algorithm>
#include <iterator>
#include <map>

namespace glimmora::comctl {

class IndexRanges {
public:
    bool Contains(int i) const
    {
        auto it = m_ranges.upper_bound(i);
        if (it == m_ranges.begin())
            return false;
        --it;
        return i <= it->second;
    }

    // Adds [a, b]; merges with ranges it touches.
    void Add(int a, int b)
    {
        if (a > b)
            return;
        auto it = m_ranges.upper_bound(a);
        if (it != m_ranges.begin()) {
            auto prev = std::prev(it);
            if (prev->second >= a - 1) {
                a = prev->first;
                b = std::max(b, prev->second);
                it = m_ranges.erase(prev);
            }
        }
        while (it != m_ranges.end() && it->first <= b + 1) {
            b = std::max(b, it->second);
            it = m_ranges.erase(it);
        }
        m_ranges[a] = b;
    }

    // Removes [a, b]; splits a range it falls inside.
    void Remove(int a, int b)
    {
        if (a > b)
            return;
        auto it = m_ranges.upper_bound(a);
        if (it != m_ranges.begin())
            --it;
        while (it != m_ranges.end() && it->first <= b) {
            int from = it->first, to = it->second;
            if (to < a) {
                ++it;
                continue;
            }
            it = m_ranges.erase(it);
            if (from < a)
                m_ranges[from] = a - 1;
            if (to > b)
                m_ranges[b + 1] = to;
        }
    }

    void Clear() { m_ranges.clear(); }
    bool Empty() const { return m_ranges.empty(); }

    long long Count() const
    {
        long long n = 0;
        for (const auto& [a, b] : m_ranges)
            n += static_cast<long long>(b) - a + 1;
        return n;
    }

    // The smallest index >= from in the set, or -1.
    int Next(int from) const
    {
        auto it = m_ranges.upper_bound(from);
        if (it != m_ranges.begin()) {
            auto prev = std::prev(it);
            if (prev->second >= from)
                return from;
        }
        return it == m_ranges.end() ? -1 : it->first;
    }

    // An item was inserted at i: indexes >= i move up by one.
    void InsertAt(int i)
    {
        std::map<int, int> next;
        for (const auto& [a, b] : m_ranges) {
            if (b < i)
                next[a] = b;
            else if (a >= i)
                next[a + 1] = b + 1;
            else {
                next[a] = i - 1; // split around the new, unselected item
                next[i + 1] = b + 1;
            }
        }
        m_ranges.swap(next);
    }

    // Item i was removed: it leaves the set, indexes above it move down by one.
    void EraseAt(int i)
    {
        Remove(i, i);
        std::map<int, int> next;
        for (const auto& [a, b] : m_ranges) {
            if (a > i)
                next[a - 1] = b - 1;
            else
                next[a] = b;
        }
        m_ranges.clear();
        for (const auto& [a, b] : next)
            Add(a, b); // ranges either side of i may now touch
    }

    // Keeps only indexes below n.
    void Truncate(int n) { Remove(n, 0x7FFFFFFF - 1); }

    const std::map<int, int>& Ranges() const { return m_ranges; }

private:
    std::map<int, int> m_ranges; // first -> last, disjoint, never adjacent
};

} // namespace glimmora::comctl
