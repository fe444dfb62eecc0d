// Automatic layout: the grid that places a rectangle's children in cells, and the fitter that
// sizes a rectangle to what its grid needs.
#pragma once

#include "engine/core/object.h"
#include "engine/render/text_layout.h"

namespace engine {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

class GridLayoutGroup : public Behaviour {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    RectOffset padding;
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    // Columns and rows for n children in a rectangle of the given size.
    void CellCounts(int n, Vector2 size, int& columns, int& rows) const;
    Vector2 PreferredSize(int n, Vector2 currentSize) const;
    // Places the active children of rt (its rect must be known).
    void Arrange(RectTransform& rt, Vector2 size) const;
};

class ContentSizeFitter : public Behaviour {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

// Keeps a child out of its parent's grid.
class LayoutElement : public Behaviour {
public:
    bool ignoreLayout = false;
};

}  // namespace engine
