// Base of the master-data rows picked by weighted random choice.
#pragma once

namespace zelvint {

struct ChooseData {
    float ratio = 0;  // the row's weight

    template <class Self, class Visit>
    static void Columns(Self& self, Visit&& visit) {
        visit("ratio", self.ratio);
    }
};

}  // namespace zelvint
