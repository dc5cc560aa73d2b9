// tests/core/window_tiling_test.cpp
//
// The tiling grid of the document windows, computed without windows.
#include "core/frame/ui_threads.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Rows of a tiling as their column counts, read from the cells' tops.
std::vector<int> RowShape(const std::vector<RECT>& cells)
{
    std::vector<int> rows;
    LONG top = -1;
    for (const RECT& c : cells) {
        if (c.top != top) {
            rows.push_back(0);
            top = c.top;
        }
        ++rows.back();
    }
    return rows;
}

} // namespace

TEST(Tiling, GridShapes)
{
    const RECT area { 0, 0, 1200, 900 };
    const std::pair<int, std::vector<int>> cases[] = {
        { 2, { 2 } },
        { 3, { 3 } },
        { 4, { 2, 2 } },
        { 5, { 2, 3 } },
        { 6, { 3, 3 } },
        { 7, { 3, 4 } },
        { 8, { 4, 4 } },
        { 9, { 3, 3, 3 } },
        { 10, { 3, 3, 4 } },
        { 12, { 4, 4, 4 } },
    };
    for (const auto& [n, shape] : cases) {
        std::vector<RECT> cells;
        ComputeTileCells(n, area, FALSE, cells);
        ASSERT_EQ(cells.size(), static_cast<size_t>(n));
        EXPECT_EQ(RowShape(cells), shape) << n;
        // The cells cover the area exactly: areas add up and the last ones reach the edges.
        long long sum = 0;
        for (const RECT& c : cells)
            sum += static_cast<long long>(c.right - c.left) * (c.bottom - c.top);
        EXPECT_EQ(sum, 1200LL * 900) << n;
        EXPECT_EQ(cells.back().right, 1200);
        EXPECT_EQ(cells.back().bottom, 900);
    }
}

TEST(Tiling, CellsAndHorizontalMirror)
{
    const RECT area { 10, 20, 1010, 620 }; // 1000 x 600 at (10, 20)
    std::vector<RECT> cells;
    ComputeTileCells(5, area, FALSE, cells);
    // Two rows of 300; the first row two columns of 500, the second three of 333, 333, 334.
    const RECT expected[] = {
        { 10, 20, 510, 320 },
        { 510, 20, 1010, 320 },
        { 10, 320, 343, 620 },
        { 343, 320, 676, 620 },
        { 676, 320, 1010, 620 },
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cells[i].left, expected[i].left) << i;
        EXPECT_EQ(cells[i].top, expected[i].top) << i;
        EXPECT_EQ(cells[i].right, expected[i].right) << i;
        EXPECT_EQ(cells[i].bottom, expected[i].bottom) << i;
    }
    // Horizontal: the same grid over the swapped area, mirrored back: columns instead of rows.
    ComputeTileCells(3, area, TRUE, cells);
    const RECT columns[] = {
        { 10, 20, 1010, 220 },
        { 10, 220, 1010, 420 },
        { 10, 420, 1010, 620 },
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cells[i].left, columns[i].left) << i;
        EXPECT_EQ(cells[i].top, columns[i].top) << i;
        EXPECT_EQ(cells[i].right, columns[i].right) << i;
        EXPECT_EQ(cells[i].bottom, columns[i].bottom) << i;
    }
}
