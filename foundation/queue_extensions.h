// Queue helpers.
#pragma once

#include <cstddef>
#include <queue>
#include <utility>

namespace zelvint {

class QueueExtensions {
public:
    // Puts obj at the head: it is the next to be dequeued, the others follow in their old order.
    template <class T, class Container, class U>
    static void EnqueueEnd(std::queue<T, Container>& queue, U&& obj) {
        const size_t count = queue.size();
        queue.push(std::forward<U>(obj));
        for (size_t i = 0; i < count; ++i) {
            T head = std::move(queue.front());
            queue.pop();
            queue.push(std::move(head));
        }
    }
};

}  // namespace zelvint
