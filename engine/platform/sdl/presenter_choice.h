// Which presenter a window uses, from what SDL reports about the GPU renderer it could make.
// A GPU renderer that is really a rasteriser on the CPU (Mesa's llvmpipe, softpipe and the like,
// as on a machine without a GPU or under Xvfb) costs several times the game's own software
// renderer, whose frame is then copied to the window's surface instead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/platform.h"

namespace engine::sdl {

// What SDL said when asked for an accelerated renderer on the window.
struct WindowRendererFacts {
    std::string videoDriver;     // SDL_GetCurrentVideoDriver()
    bool gpuDevice = true;       // false: the system has no GPU device at all (Linux: no /dev/dri, no /dev/nvidia*)
    bool made = false;           // an accelerated renderer was made
    std::string rendererName;    // its SDL_RendererInfo name: "opengl", "opengles2", "direct3d11", "metal"…
    uint32_t rendererFlags = 0;  // its SDL_RendererInfo flags (SDL_RENDERER_SOFTWARE, _ACCELERATED, …)
    std::string glRenderer;      // GL_RENDERER of its context for the OpenGL renderers; empty when unread
};

struct PresenterDecision {
    platform::Presenter presenter = platform::Presenter::Software;  // Gpu or Software, never Auto
    std::string reason;                                             // one line for the log
};

// Whether SDL is to be asked for an accelerated renderer at all: making one only to learn that
// it runs on the CPU costs a fifth of a second of start-up where no GPU device exists.
bool ShouldTryGpu(const WindowRendererFacts& facts, platform::Presenter asked);

// asked: Auto, or what the player asked for. Gpu asked for is granted only when SDL made one.
PresenterDecision ChoosePresenter(const WindowRendererFacts& facts, platform::Presenter asked);

// True when a GL_RENDERER string names a rasteriser that runs on the CPU.
bool IsSoftwareGlRenderer(std::string_view glRenderer);

// "auto", "gpu" or "software" (any case); false for anything else.
bool ParsePresenter(std::string_view text, platform::Presenter& out);

}  // namespace engine::sdl
