/*
 * Works out a screen transform, clip, opacity and drawing order for active RectTransforms under
 * each active root canvas, and answers point queries from them. UILayout::Run empties the state
 * table, sets up each root from the screen size and walks down the tree, where each child composes
 * its state from its parent's. A second table remembers the positions layout wrote and outlives
 * the runs, which is how a move by game code is noticed. Point queries read the stored states, and
 * one of them starts a layout when an element has none.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/reflection.h"
#include "engine/core/screen.h"
#include "engine/render/renderers.h"
#include "engine/ui/layout_group.h"

namespace engine {
namespace {

// Numbering starts at 1, so 0 in a canvas means it has no number yet.
uint64_t g_sequence = 0;
// Goes up once per layout run, so a changed value means the stored states were replaced.
uint64_t g_generation = 0;

// Non-owning pointers in activation order: a canvas must be deactivated before it is destroyed, or
// its pointer stays here.
std::vector<Canvas*>& Canvases() {
    static std::vector<Canvas*> v;
    return v;
}

struct LayoutState {
    std::unordered_map<const RectTransform*, UIElementState> states;
    // The localPosition layout last wrote, by instance id: a different value means game code
    // moved the element, which moves its anchored position.
    std::unordered_map<int, Vector3> written;
};

LayoutState& L() {
    static LayoutState s;
    return s;
}

// A point is scaled, turned, shifted by pos in parent space, then mapped by the parent. With a
// parent scale of 2 and translation (100, 50), an unturned, unscaled child at (10, 5) gets a = d =
// 2, tx = 2 * 10 + 100 = 120 and ty = 60.
UIElementState Compose(const UIElementState& p, Vector2 pos, float angleDeg, Vector2 scale) {
    const float r = angleDeg * Mathf::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
    // child = parent * T(pos) * R * S
    const float la = cs * scale.x, lb = -sn * scale.y, lc = sn * scale.x, ld = cs * scale.y;
    // The copy carries alpha, the group flags and the clip down from the parent; only the matrix
    // is replaced.
    UIElementState o = p;
    o.a = p.a * la + p.b * lc;
    o.b = p.a * lb + p.b * ld;
    o.c = p.c * la + p.d * lc;
    o.d = p.c * lb + p.d * ld;
    o.tx = p.a * pos.x + p.b * pos.y + p.tx;
    o.ty = p.c * pos.x + p.d * pos.y + p.ty;
    return o;
}

// Any corner of a turned rectangle can be the extreme one, so all four are mapped. A 100 x 100
// square turned 45 degrees at scale 1 gets a box about 141 wide.
Rect ScreenBounds(const UIElementState& s, const Rect& local) {
    const Vector2 pts[4] = {s.ToScreen({local.x, local.y}), s.ToScreen({local.xMax(), local.y}),
                            s.ToScreen({local.xMax(), local.yMax()}), s.ToScreen({local.x, local.yMax()})};
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rectangles that do not meet give a zero size, not a negative one: x spans 0 to 10 and 20 to 30
// yield x 20, width 0.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void LayoutChildren(GameObject* go, const UIElementState& parent, Vector2 parentSize, Vector2 parentPivot,
                    Canvas* canvas, int& order);

// Canvas groups on the object fade and lock its subtree.
void ApplyGroups(GameObject* go, UIElementState& s) {
    for (const auto& comp : go->components()) {
        auto* g = dynamic_cast<CanvasGroup*>(comp.get());
        if (!g || !g->isActiveAndEnabled()) continue;
        // The state arrives with the inherited values. Under a parent alpha of 0.5, a group alpha
        // of 0.5 gives 0.25, or 0.5 when it ignores its parents.
        if (g->ignoreParentGroups) {
            s.alpha = g->alpha;
            s.interactable = g->interactable;
            s.blocksRaycasts = g->blocksRaycasts;
        } else {
            s.alpha *= g->alpha;
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
        }
    }
}

// The steps depend on each other: the fitter settles sizeDelta, a move by game code goes into
// anchoredPosition, then size, position and state follow, and children come last because they need
// all three. An early return leaves the whole subtree without state.
void LayoutOne(GameObject* go, const UIElementState& parent, Vector2 parentSize, Vector2 parentPivot, Canvas* canvas,
               int& order) {
    if (!go->activeInHierarchy()) return;
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    if (!rt) return;
    // A nested canvas that sorts on its own is laid out from here but drawn separately, with
    // its own drawing order.
    int nestedOrder = 0;
    int* ord = &order;
    if (auto* nested = go->GetComponent<Canvas>();
        nested && nested != canvas && nested->isActiveAndEnabled() && nested->overrideSorting) {
        canvas = nested;
        // The subtree then numbers from 0 and the outer counter does not advance for it.
        ord = &nestedOrder;
    }
    // A fitter sizes the rectangle to its grid first.
    if (auto* fit = go->GetComponent<ContentSizeFitter>(); fit && fit->isActiveAndEnabled()) {
        if (auto* grid = go->GetComponent<GridLayoutGroup>(); grid && grid->isActiveAndEnabled()) {
            int n = 0;
            for (const auto& ch : go->children())
                if (ch->activeSelf()) {
                    auto* le = ch->GetComponent<LayoutElement>();
                    if (!(le && le->ignoreLayout)) ++n;
                }
            // rt->rect still holds the size from before this run, which rewrites it only further
            // down.
            const Vector2 pref = grid->PreferredSize(n, rt->rect.size());
            Vector2 sd = rt->sizeDelta;
            const Vector2 anchorSpan = {parentSize.x * (rt->anchorMax.x - rt->anchorMin.x),
                                        parentSize.y * (rt->anchorMax.y - rt->anchorMin.y)};
            // The anchor span is added back when the size is computed, so it is taken off here: a
            // 300-unit parent, anchors 0 to 1 and a preferred width of 500 give sizeDelta.x = 200.
            if (fit->horizontalFit == ContentSizeFitter::FitMode::PreferredSize) sd.x = pref.x - anchorSpan.x;
            if (fit->verticalFit == ContentSizeFitter::FitMode::PreferredSize) sd.y = pref.y - anchorSpan.y;
            rt->sizeDelta = sd;
        }
    }
    // Game code that moved localPosition moved the element.
    auto& written = L().written;
    // Without this the write below would put a moved element back. A move from x 40 to 55 adds 15
    // to anchoredPosition.x. On the first layout there is no entry, so localPosition is simply
    // replaced.
    if (auto it = written.find(rt->GetInstanceID()); it != written.end()) {
        const Vector3 lp = rt->localPosition();
        if (!(lp == it->second)) rt->anchoredPosition += Vector2{lp.x - it->second.x, lp.y - it->second.y};
    }
    // With equal anchors the span is zero and sizeDelta is the whole size; otherwise it is a fixed
    // addition to a share of the parent.
    const Vector2 size{parentSize.x * (rt->anchorMax.x - rt->anchorMin.x) + rt->sizeDelta.x,
                       parentSize.y * (rt->anchorMax.y - rt->anchorMin.y) + rt->sizeDelta.y};
    // Parent space here is relative to the parent's pivot.
    const Vector2 parentMin{-parentPivot.x * parentSize.x, -parentPivot.y * parentSize.y};
    // The reference point lies between the anchors at the pivot's fraction. A 200-wide parent with
    // pivot 0.5 starts at -100, so anchors 0 to 1 and pivot 0.25 give -100 + 200 * 0.25 = -50.
    const Vector2 anchorRef{
        parentMin.x + parentSize.x * (rt->anchorMin.x + (rt->anchorMax.x - rt->anchorMin.x) * rt->pivot.x),
        parentMin.y + parentSize.y * (rt->anchorMin.y + (rt->anchorMax.y - rt->anchorMin.y) * rt->pivot.y)};
    const Vector2 pos = anchorRef + rt->anchoredPosition;
    const Vector3 lp = rt->localPosition();
    if (!(Vector2(lp) == pos)) rt->SetLocalPosition({pos.x, pos.y, lp.z});
    // Read back from the transform, not taken from pos, so the next run compares against exactly
    // what it holds.
    written[rt->GetInstanceID()] = rt->localPosition();

    const Vector3 scale = rt->localScale();
    UIElementState s = Compose(parent, pos, rt->localEulerAngles().z, {scale.x, scale.y});
    s.canvas = canvas;
    // Taken before the children are visited, so a parent's number is lower than those of
    // descendants on the same canvas.
    s.order = (*ord)++;
    ApplyGroups(go, s);
    rt->rect = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    rt->screenRect = ScreenBounds(s, rt->rect);
    L().states[rt] = s;

    // The clip goes into a copy for the children, so a mask does not clip itself. Nested masks can
    // only narrow it, and a turned mask clips to its screen box.
    UIElementState childBase = s;
    const bool clips = (go->GetComponent<RectMask2D>() && go->GetComponent<RectMask2D>()->isActiveAndEnabled()) ||
                       (go->GetComponent<Mask>() && go->GetComponent<Mask>()->isActiveAndEnabled());
    if (clips) {
        childBase.clip = s.hasClip ? Intersect(s.clip, rt->screenRect) : rt->screenRect;
        childBase.hasClip = true;
    }
    // Has to precede the children's layout, so that what it changes on them counts in this run.
    if (auto* grid = go->GetComponent<GridLayoutGroup>(); grid && grid->isActiveAndEnabled()) grid->Arrange(*rt, size);
    LayoutChildren(go, childBase, size, rt->pivot, canvas, *ord);
}

void LayoutChildren(GameObject* go, const UIElementState& parent, Vector2 parentSize, Vector2 parentPivot,
                    Canvas* canvas, int& order) {
    for (size_t i = 0; i < go->children().size(); ++i)
        LayoutOne(go->children()[i].get(), parent, parentSize, parentPivot, canvas, order);
}

// Installs the listener during static initialisation. The written positions go too, or an element
// that got an old instance id would be compared with a stale position.
[[maybe_unused]] const bool registered = [] {
    Engine::AddResetListener([] {
        L().states.clear();
        L().written.clear();
    });
    return true;
}();

}  // namespace

ENGINE_REGISTER(Canvas, Behaviour,
                .Field("renderMode", &Canvas::renderMode)
                    .Field("sortingOrder", &Canvas::sortingOrder)
                    .Field("sortingLayerName", &Canvas::sortingLayerName)
                    .Field("overrideSorting", &Canvas::overrideSorting)
                    .Field("scaleFactor", &Canvas::scaleFactor))

ENGINE_REGISTER(CanvasScaler, Behaviour,
                .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
                    .Field("referenceResolution", &CanvasScaler::referenceResolution)
                    .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
                    .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
                    .Field("scaleFactor", &CanvasScaler::scaleFactor)
                    .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit))

ENGINE_REGISTER(CanvasGroup, Behaviour,
                .Field("alpha", &CanvasGroup::alpha)
                    .Field("interactable", &CanvasGroup::interactable)
                    .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
                    .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups))

ENGINE_REGISTER(RectMask2D, Behaviour)
ENGINE_REGISTER(Mask, Behaviour, .Field("showMaskGraphic", &Mask::showMaskGraphic))

bool Canvas::isRootCanvas() const {
    // Disabled canvases above are passed over, so a canvas below one counts as a root until that
    // one is enabled.
    for (GameObject* p = gameObject()->parentObject(); p; p = p->parentObject())
        if (auto* c = p->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return false;
    return true;
}

void Canvas::OnEngineActivate() {
    // Given once and kept through deactivation, so toggling a canvas does not change how ties are
    // sorted.
    if (!sequence_) sequence_ = ++g_sequence;
    auto& v = Canvases();
    if (std::find(v.begin(), v.end(), this) == v.end()) v.push_back(this);
}
void Canvas::OnEngineDeactivate() { std::erase(Canvases(), this); }

// Ties in layer and sortingOrder go to the lower sequence, which is drawn first. A nested canvas
// without overrideSorting is left out because its elements belong to the canvas above.
std::vector<Canvas*> Canvas::ActiveCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : Canvases())
        if (c->isActiveAndEnabled() && (c->overrideSorting || c->isRootCanvas())) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        const int la = SortingLayer::GetLayerValueFromName(a->sortingLayerName);
        const int lb = SortingLayer::GetLayerValueFromName(b->sortingLayerName);
        if (la != lb) return la < lb;
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->sequence() < b->sequence();
    });
    return out;
}

float CanvasScaler::ComputeScale(float w, float h) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    // Keeps zero and negative sizes away from the divisions and logarithms below.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
    const float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    switch (screenMatchMode) {
        // Expand keeps at least the reference size visible on both axes, Shrink at most that:
        // ratios 2 and 1.5 give 1.5 and 2.
        case ScreenMatchMode::Expand: return std::min(w / referenceResolution.x, h / referenceResolution.y);
        case ScreenMatchMode::Shrink: return std::max(w / referenceResolution.x, h / referenceResolution.y);
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    // Blending logarithms lets opposite ratios cancel: 750 x 1334 on a 1500 x 667 screen gives 1
    // and -1, so a match of 0.5 yields scale 1.
    return std::pow(2.0f, Mathf::LerpUnclamped(lw, lh, Mathf::Clamp01(matchWidthOrHeight)));
}

void Canvas::ForceUpdateCanvases() { UILayout::Run(); }

void UILayout::Run() {
    L().states.clear();
    ++g_generation;
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    for (Canvas* c : Canvases()) {
        // Nested canvases are reached through their root's walk.
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        if (auto* scaler = c->GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
            c->scaleFactor = scaler->ComputeScale(sw, sh);
        const float k = c->scaleFactor > 0 ? c->scaleFactor : 1;
        auto* rt = dynamic_cast<RectTransform*>(c->transform());
        if (!rt) continue;
        // The root covers the screen, centred, in canvas units.
        const Vector2 size{sw / k, sh / k};
        // Rewritten on each run, whatever was set before. A 1500 x 2668 screen at factor 2 gives a
        // 750 x 1334 canvas.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = size;
        rt->rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
        rt->screenRect = {0, 0, sw, sh};
        UIElementState s;
        // Local (0, 0) is the pivot, so it maps to the screen centre and the lower left corner to
        // (0, 0).
        s.a = k;
        s.d = k;
        s.tx = sw * 0.5f;
        s.ty = sh * 0.5f;
        s.canvas = c;
        ApplyGroups(c->gameObject(), s);
        int order = 0;
        s.order = order++;
        L().states[rt] = s;
        if (auto* grid = c->GetComponent<GridLayoutGroup>(); grid && grid->isActiveAndEnabled())
            grid->Arrange(*rt, size);
        LayoutChildren(c->gameObject(), s, size, rt->pivot, c, order);
    }
}

// The pointer leads into the table and dangles after the next run or reset.
const UIElementState* UILayout::StateOf(const RectTransform* rt) {
    auto it = L().states.find(rt);
    return it == L().states.end() ? nullptr : &it->second;
}

uint64_t UILayout::generation() { return g_generation; }

// Undoes ToScreen: with a = d = 2, b = c = 0 and tx = 100, screen x 140 gives 20. A determinant
// near zero, as from a zero scale, has no inverse, so out stays untouched.
bool UIElementState::ToLocal(Vector2 s, Vector2& out) const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-9f) return false;
    const float x = s.x - tx, y = s.y - ty;
    out = {(d * x - b * y) / det, (-c * x + a * y) / det};
    return true;
}

// The determinant is an area factor, so its root averages uneven scales: 2 by 8 gives 4. The
// absolute value covers mirrored elements.
float UIElementState::scale() const { return std::sqrt(std::fabs(a * d - b * c)); }

namespace RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform* rt, Vector2 screen, Vector2& local) {
    if (!rt) return false;
    const UIElementState* s = UILayout::StateOf(rt);
    // Layout runs only when there is no state; an existing one is used as it stands.
    if (!s) {
        UILayout::Run();
        s = UILayout::StateOf(rt);
    }
    return s && s->ToLocal(screen, local);
}

// Tested in local space, so a turned element is hit on its own shape. Edges count as inside, and
// clips are not considered.
bool RectangleContainsScreenPoint(const RectTransform* rt, Vector2 screen) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rt, screen, local)) return false;
    const Rect& r = rt->rect;
    return local.x >= r.x && local.x <= r.xMax() && local.y >= r.y && local.y <= r.yMax();
}

// Starts no layout: without a state all corners are zero. rt must not be null.
void GetScreenCorners(const RectTransform* rt, Vector2 out[4]) {
    const UIElementState* s = UILayout::StateOf(rt);
    const Rect& r = rt->rect;
    if (!s) {
        for (int i = 0; i < 4; ++i) out[i] = {};
        return;
    }
    out[0] = s->ToScreen({r.x, r.y});
    out[1] = s->ToScreen({r.x, r.yMax()});
    out[2] = s->ToScreen({r.xMax(), r.yMax()});
    out[3] = s->ToScreen({r.xMax(), r.y});
}

}  // namespace RectTransformUtility

}  // namespace engine
