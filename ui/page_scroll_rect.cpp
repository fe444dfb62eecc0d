/*
 * Snaps a scroll rectangle to whole pages, reached by drag, flick, button or call. ChangePage is
 * the common path: it clamps the page, animates the content and, on arrival, updates the buttons
 * and raises onPageChanged. prevPageIndex is the page last asked for, while prevPageIndexLate is
 * the page last arrived at, so the two differ during an animation. ImmediateChangePage jumps, sets
 * both and raises no event.
 */
#include "ui/page_scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/reflection.h"
#include "engine/ui/layout_group.h"

namespace zelvint {

void PageScrollRect::Awake() {
    MeasurePageWidth();
    engine::Ref<PageScrollRect> self(this);
    if (prevButton)
        prevButton->onClick.AddListener([self] {
            // Counts from the page last arrived at, so repeated taps during an animation ask for
            // the same page again and do not skip ahead.
            if (self) self->ChangePage(self->prevPageIndexLate - 1);
        });
    if (nextButton)
        nextButton->onClick.AddListener([self] {
            if (self) self->ChangePage(self->prevPageIndexLate + 1);
        });
    ShowButtons(prevPageIndex);
}

void PageScrollRect::MeasurePageWidth() {
    if (!content) return;
    // One page is a cell plus the gap after it: a cell of 600 with spacing 40 gives 640. Without a
    // grid the width keeps its earlier value.
    if (auto* grid = content->gameObject()->GetComponent<engine::GridLayoutGroup>())
        pageWidth = grid->cellSize.x + grid->spacing.x;
}

// At least 1 even without content or children, so the last index is never negative and the clamps
// below get a valid range.
int PageScrollRect::PageCount() const { return content ? std::max(1, content->childCount()) : 1; }

void PageScrollRect::ShowButtons(int page) {
    if (prevButton) prevButton->gameObject()->SetActive(page > 0);
    if (nextButton) nextButton->gameObject()->SetActive(page < PageCount() - 1);
}

void PageScrollRect::StopAnimation() {
    if (animation) BehaviourExtensions::SafeStopRoutine(this, animation);
    animation = nullptr;
}

void PageScrollRect::OnInitializePotentialDrag(engine::PointerEventData& e) {
    ScrollRect::OnInitializePotentialDrag(e);
    // A touch takes over from the animation, which would otherwise keep moving the content under
    // the finger.
    StopAnimation();
}

// Content moves left as pages advance, hence the minus sign: x = -700 at width 640 rounds to page
// 1. If the nearest page is still the old one, a fast last movement turns one page, leftwards to
// the next. The result may lie outside the pages (-1 on a rightward flick at page 0); ChangePage
// clamps it.
int PageScrollRect::PageAfterDrag(float contentX, float width, float lastDeltaX, int prevPage) {
    if (width <= 0) return prevPage;
    // Halves go to the even page, as a banker's rounding does.
    int index = -static_cast<int>(std::nearbyint(contentX / width));
    if (index == prevPage && std::fabs(lastDeltaX) >= FlickDistance) index += lastDeltaX < 0 ? 1 : -1;
    return index;
}

void PageScrollRect::OnEndDrag(engine::PointerEventData& e) {
    ScrollRect::OnEndDrag(e);
    // Ends the scroll's own glide, which would compete with the page animation started below.
    StopMovement();
    if (!content) return;
    ChangePage(PageAfterDrag(content->anchoredPosition.x, pageWidth, e.delta.x, prevPageIndex));
}

void PageScrollRect::ChangePage(int pageIndex) {
    const int last = PageCount() - 1;
    const int page = std::clamp(pageIndex, 0, last);
    prevPageIndex = page;
    if (!content) return;
    const float target = -pageWidth * static_cast<float>(page);
    const float from = content->anchoredPosition.x;
    // Already in place: nothing is animated, and onPageChanged is not raised.
    if (std::fabs(from - target) < 0.01f) return;
    StopAnimation();
    // The duration is per page width, so the time follows the distance: half a page left at
    // duration 0.3 takes 0.15 seconds. A width of 0 gives 0 seconds and so the direct jump below.
    const float seconds = pageWidth > 0 ? duration * std::fabs(target - from) / pageWidth : 0;
    engine::Ref<PageScrollRect> self(this);
    auto step = [self, from, target](float t) {
        if (!self || !self->content) return;
        const float y = self->content->anchoredPosition.y;
        // Squaring t makes the move start slowly: at half the time it has covered a quarter of the
        // way. The vertical position is read afresh, so it is kept.
        self->SetContentAnchoredPosition({from + (target - from) * t * t, y});
    };
    auto end = [self, page, target] {
        if (!self) return;
        if (self->content) self->SetContentAnchoredPosition({target, self->content->anchoredPosition.y});
        // The handle, page and buttons are settled before the event, so a listener may call
        // ChangePage; clearing the handle afterwards would lose the new animation.
        self->animation = nullptr;
        self->prevPageIndexLate = page;
        self->ShowButtons(page);
        self->onPageChanged.Invoke(page);
    };
    // A routine is not started on an inactive component; both steps run here, so onPageChanged is
    // raised before ChangePage returns.
    if (!isActiveAndEnabled() || seconds <= 0) {
        step(1);
        end();
        return;
    }
    animation = BehaviourExtensions::CallLerpRealtime(this, seconds, step, end);
}

void PageScrollRect::ImmediateChangePage(int pageIndex) {
    const int page = std::clamp(pageIndex, 0, PageCount() - 1);
    if (content) {
        const float target = -pageWidth * static_cast<float>(page);
        if (std::fabs(content->anchoredPosition.x - target) >= 0.01f) {
            StopAnimation();
            StopMovement();
            SetContentAnchoredPosition({target, content->anchoredPosition.y});
        }
    }
    // Runs even if the content did not move, so the buttons match the page in either case.
    ShowButtons(page);
    prevPageIndex = prevPageIndexLate = page;
}

}  // namespace zelvint

ENGINE_REGISTER(zelvint::PageScrollRect, engine::ScrollRect,
                .Field("duration", &zelvint::PageScrollRect::duration)
                    .Field("prevButton", &zelvint::PageScrollRect::prevButton)
                    .Field("nextButton", &zelvint::PageScrollRect::nextButton)
                    .Field("onPageChanged", &zelvint::PageScrollRect::onPageChanged)
                    .Method("ChangePage", &zelvint::PageScrollRect::ChangePage)
                    .Method("ImmediateChangePage", &zelvint::PageScrollRect::ImmediateChangePage))
