#include "engine/core/screen.h"

#include <utility>

namespace engine {
namespace {
struct Listener {
    int id;
    std::function<void(int, int)> fn;
};
std::vector<Listener>& Listeners() {
    static std::vector<Listener> l;
    return l;
}
int g_nextId = 1;
}  // namespace

void Screen::SetSize(int w, int h) {
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    for (auto& l : std::vector<Listener>(Listeners())) l.fn(w, h);
}

int Screen::AddResolutionListener(std::function<void(int, int)> fn) {
    Listeners().push_back({g_nextId, std::move(fn)});
    return g_nextId++;
}

void Screen::RemoveResolutionListener(int id) {
    std::erase_if(Listeners(), [id](const Listener& l) { return l.id == id; });
}

}  // namespace engine
