// A headless target left alive when the process ends must be torn down safely: textures and
// renderers are released by other statics after the test body has returned.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

namespace {

TEST(RenderExitOrder, HeadlessTargetMayOutliveEverythingAtExit) {
    engine::Renderer* target = engine::RenderSystem::EnsureHeadlessTarget();
    ASSERT_NE(target, nullptr);
    engine::Engine::Frame(1.0f / 60.0f);
    // Deliberately not dropped: the sanitizers check the exit path.
}

}  // namespace
