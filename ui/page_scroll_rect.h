// A sideways scroll view whose content is a row of equal pages (a grid, one page per cell): a
// drag ends on the nearest page, a quick flick turns to the next one, and pages can be turned
// from code, animated or at once.
#pragma once

#include "engine/core/event.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "foundation/behaviour_extensions.h"

namespace zelvint {

using PageChangedEvent = engine::Event<int>;

class PageScrollRect : public engine::ScrollRect {
public:
    // A pointer move at least this long (horizontally) at the end of a drag turns the page even
    // when the drag itself did not pass half a page.
    static constexpr float FlickDistance = 5;

    void Awake() override;
    void OnInitializePotentialDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;

    // Scrolls to the page (clamped to the pages there are); the page event runs at the end.
    void ChangePage(int pageIndex);
    // Puts the content on the page at once, without the page event.
    void ImmediateChangePage(int pageIndex);
    PageChangedEvent& OnPageChanged() { return onPageChanged; }

    // The page a drag that ended at content x `contentX` with a last horizontal pointer movement
    // of `lastDeltaX` goes to, seen from the page aimed at before.
    static int PageAfterDrag(float contentX, float pageWidth, float lastDeltaX, int prevPageIndex);

    float duration = 0.2f;  // seconds of real time per page width of travel
    engine::Ref<engine::Button> prevButton;
    engine::Ref<engine::Button> nextButton;
    PageChangedEvent onPageChanged;
    float pageWidth = 0;
    int prevPageIndex = 0;
    int prevPageIndexLate = 0;

    int PageCount() const;
    bool IsAnimating() const { return animation.IsRunning(); }

private:
    void MeasurePageWidth();
    void ShowButtons(int page);
    void StopAnimation();
    RoutineHandle animation;
};

}  // namespace zelvint
