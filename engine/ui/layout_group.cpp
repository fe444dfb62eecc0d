/*
 * Works out a grid for child rectangles and places them in it; the other layout types are only
 * registered for reflection here. Arrange gathers the children that take part, gets the cell
 * counts for the given size from CellCounts and overwrites each child's anchors, size and
 * position. PreferredSize answers separately how large the grid would like to be, with the same
 * rule for how many columns fit a width.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/reflection.h"

namespace engine {

ENGINE_REGISTER_STRUCT(RectOffset, .Field("left", &RectOffset::left)
                                       .Field("right", &RectOffset::right)
                                       .Field("top", &RectOffset::top)
                                       .Field("bottom", &RectOffset::bottom))

ENGINE_REGISTER(GridLayoutGroup, Behaviour,
                .Field("padding", &GridLayoutGroup::padding)
                    .Field("cellSize", &GridLayoutGroup::cellSize)
                    .Field("spacing", &GridLayoutGroup::spacing)
                    .Field("startCorner", &GridLayoutGroup::startCorner)
                    .Field("startAxis", &GridLayoutGroup::startAxis)
                    .Field("childAlignment", &GridLayoutGroup::childAlignment)
                    .Field("constraint", &GridLayoutGroup::constraint)
                    .Field("constraintCount", &GridLayoutGroup::constraintCount))

ENGINE_REGISTER(
    ContentSizeFitter, Behaviour,
    .Field("horizontalFit", &ContentSizeFitter::horizontalFit).Field("verticalFit", &ContentSizeFitter::verticalFit))

ENGINE_REGISTER(LayoutElement, Behaviour, .Field("ignoreLayout", &LayoutElement::ignoreLayout))

namespace {

// Rounds up: 7 items in rows of 3 need 3 rows.
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }

}  // namespace

// A fixed count sets one axis and the number of children the other; otherwise both follow from the
// size. A row has one gap fewer than cells, hence the added spacing: width 320, padding 20, cell
// 90 and spacing 10 give 310 / 100, so 3 columns. The 0.001 keeps float rounding from losing a
// column that fits exactly.
void GridLayoutGroup::CellCounts(int n, Vector2 size, int& cx, int& cy) const {
    const int count = std::max(1, constraintCount);
    if (constraint == Constraint::FixedColumnCount) {
        cx = count;
        cy = std::max(1, CeilDiv(n, cx));
    } else if (constraint == Constraint::FixedRowCount) {
        cy = count;
        cx = std::max(1, CeilDiv(n, cy));
    } else {
        cx = cellSize.x + spacing.x <= 0
                 ? INT_MAX
                 : std::max(1, static_cast<int>(std::floor((size.x - padding.horizontal() + spacing.x + 0.001f) /
                                                           (cellSize.x + spacing.x))));
        cy = cellSize.y + spacing.y <= 0
                 ? INT_MAX
                 : std::max(1, static_cast<int>(std::floor((size.y - padding.vertical() + spacing.y + 0.001f) /
                                                           (cellSize.y + spacing.y))));
    }
}

// Without a constraint the width aims at a square grid, while the height uses the columns that fit
// the given width. For 7 square cells of 90 with spacing 10, no padding and width 200, that is 3
// columns (290 wide), but only 2 fit, so 4 rows (390 tall).
Vector2 GridLayoutGroup::PreferredSize(int n, Vector2 size) const {
    const int count = std::max(1, constraintCount);
    int cols, rows;
    if (constraint == Constraint::FixedColumnCount) {
        cols = count;
        rows = CeilDiv(n, count);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = count;
        cols = CeilDiv(n, count);
    } else {
        cols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        int fit = cellSize.x + spacing.x <= 0
                      ? INT_MAX
                      : std::max(1, static_cast<int>(std::floor((size.x - padding.horizontal() + spacing.x + 0.001f) /
                                                                (cellSize.x + spacing.x))));
        rows = CeilDiv(n, fit);
    }
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
    return {padding.horizontal() + (cellSize.x + spacing.x) * cols - (cols > 0 ? spacing.x : 0),
            padding.vertical() + (cellSize.y + spacing.y) * rows - (rows > 0 ? spacing.y : 0)};
}

void GridLayoutGroup::Arrange(RectTransform& rt, Vector2 size) const {
    std::vector<RectTransform*> kids;
    for (const auto& ch : rt.gameObject()->children()) {
        if (!ch->activeSelf()) continue;
        if (auto* le = ch->GetComponent<LayoutElement>(); le && le->ignoreLayout) continue;
        if (auto* c = dynamic_cast<RectTransform*>(ch->transform())) kids.push_back(c);
    }
    const int n = static_cast<int>(kids.size());
    // Also keeps the clamps below valid, whose upper bounds would otherwise be 0.
    if (n == 0) return;
    int cx, cy;
    CellCounts(n, size, cx, cy);
    const int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
    int perMain, ax, ay;
    if (startAxis == Axis::Horizontal) {
        perMain = cx;
        // Only cells in use count for the alignment: 2 children in a grid 3 wide give ax 2.
        ax = std::clamp(cx, 1, n);
        ay = std::clamp(cy, 1, CeilDiv(n, perMain));
    } else {
        perMain = cy;
        ay = std::clamp(cy, 1, n);
        ax = std::clamp(cx, 1, CeilDiv(n, perMain));
    }
    const Vector2 required{ax * cellSize.x + (ax - 1) * spacing.x, ay * cellSize.y + (ay - 1) * spacing.y};
    // The value splits into a column (% 3) and a row (/ 3): 5 gives 1 across and 0.5 down, which
    // is right and middle.
    const float alignX = (static_cast<int>(childAlignment) % 3) * 0.5f,
                alignY = (static_cast<int>(childAlignment) / 3) * 0.5f;
    const float startX = padding.left + (size.x - padding.horizontal() - required.x) * alignX;
    const float startY = padding.top + (size.y - padding.vertical() - required.y) * alignY;
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis == Axis::Horizontal) {
            px = i % perMain;
            py = i / perMain;
        } else {
            px = i / perMain;
            py = i % perMain;
        }
        // Mirrors inside the used block: with ax 3, column 0 becomes 2.
        if (cornerX == 1) px = ax - 1 - px;
        if (cornerY == 1) py = ay - 1 - py;
        RectTransform* c = kids[static_cast<size_t>(i)];
        const float x = startX + (cellSize.x + spacing.x) * px, y = startY + (cellSize.y + spacing.y) * py;
        c->anchorMin = c->anchorMax = {0, 1};
        c->sizeDelta = cellSize;
        // The offset is taken from the parent's top-left corner with y up, so the downward y is
        // negated. It places the pivot, not the corner: x 55, cell width 90 and pivot 0.5 give
        // 100.
        c->anchoredPosition = {x + cellSize.x * c->pivot.x, -y - cellSize.y * (1 - c->pivot.y)};
    }
}

}  // namespace engine
