/*
 * Decides between the GPU and the software presenter from facts gathered beforehand, without
 * calling SDL itself. ShouldTryGpu answers before a renderer is made, ChoosePresenter afterwards;
 * the latter tests its cases in order and returns the first that fits, with a reason for the log.
 */
#include "engine/platform/sdl/presenter_choice.h"

#include <algorithm>
#include <cctype>

namespace engine::sdl {
namespace {

// tolower is undefined for negative values, so the lambda takes each character as unsigned char.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

constexpr uint32_t kSdlRendererSoftware = 0x1;  // SDL_RENDERER_SOFTWARE

}  // namespace

bool IsSoftwareGlRenderer(std::string_view glRenderer) {
    // Mesa's CPU drivers (also under zink: "zink (llvmpipe …)"), Google's SwiftShader, the
    // generic GL of Windows without a driver and Apple's fallback.
    static constexpr std::string_view kCpu[] = {"llvmpipe",    "softpipe", "swrast",      "software rasterizer",
                                                "swiftshader", "lavapipe", "gdi generic", "apple software renderer"};
    // The table is matched as substrings of lowered text, so its entries must be lower case. An
    // empty name matches none and yields false.
    const std::string s = Lower(glRenderer);
    return std::any_of(std::begin(kCpu), std::end(kCpu),
                       [&](std::string_view k) { return s.find(k) != std::string::npos; });
}

bool ShouldTryGpu(const WindowRendererFacts& f, platform::Presenter asked) {
    // An explicit Gpu request is tried even where no device was found; Auto needs one.
    return asked == platform::Presenter::Gpu || (asked == platform::Presenter::Auto && f.gpuDevice);
}

PresenterDecision ChoosePresenter(const WindowRendererFacts& f, platform::Presenter asked) {
    using platform::Presenter;
    const std::string name = f.rendererName.empty() ? "GPU" : f.rendererName;
    if (asked == Presenter::Software) return {Presenter::Software, "the software presenter was asked for"};
    // Only Auto reports the missing device; an explicit Gpu request falls through to the next
    // line, which says that SDL made no renderer.
    if (!f.made && !f.gpuDevice && asked == Presenter::Auto)
        return {Presenter::Software, "the machine has no GPU device (no /dev/dri, no /dev/nvidia*)"};
    if (!f.made) return {Presenter::Software, "SDL made no GPU renderer for the " + f.videoDriver + " window"};
    const bool cpuGl = IsSoftwareGlRenderer(f.glRenderer);
    // Comes before the CPU checks, so an explicit request is granted even on llvmpipe.
    if (asked == Presenter::Gpu)
        return {Presenter::Gpu,
                "the GPU presenter was asked for (" + name + (f.glRenderer.empty() ? "" : " on " + f.glRenderer) + ")"};
    // Either sign is enough: the flag or the renderer's name.
    if ((f.rendererFlags & kSdlRendererSoftware) != 0 || Lower(f.rendererName) == "software")
        return {Presenter::Software, "SDL's " + name + " renderer draws on the CPU"};
    if (cpuGl)
        return {Presenter::Software, "the " + name + " renderer runs on " + f.glRenderer + ", a rasteriser on the CPU"};
    if (f.videoDriver == "dummy" || f.videoDriver == "offscreen")
        return {Presenter::Software, "the " + f.videoDriver + " video driver shows nothing on a GPU"};
    // Direct3D and Metal renderers are always the system's GPU; an OpenGL one whose name could
    // not be read is taken at SDL's word that it is accelerated.
    return {Presenter::Gpu,
            "the " + name + " renderer is hardware" + (f.glRenderer.empty() ? "" : " (" + f.glRenderer + ")")};
}

bool ParsePresenter(std::string_view text, platform::Presenter& out) {
    // On unknown text, out keeps its previous value.
    const std::string s = Lower(text);
    if (s == "auto")
        out = platform::Presenter::Auto;
    else if (s == "gpu")
        out = platform::Presenter::Gpu;
    else if (s == "software")
        out = platform::Presenter::Software;
    else
        return false;
    return true;
}

}  // namespace engine::sdl
