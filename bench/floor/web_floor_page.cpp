// The page's floor: the least a browser page with SDL2 and SDL_ttf (built from the same sources
// as the game's) does to show its first line of text: a WebGL window of the viewport at the
// device's pixel ratio, one shipped font opened, one line drawn and presented on the browser's
// first frame. The web figures time it from navigation to that frame, beside the game's title.
#include <SDL.h>
#include <SDL_ttf.h>
#include <emscripten.h>

#include <cstdio>

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* line = nullptr;
int lineW = 0, lineH = 0;

void Frame() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_SetRenderDrawColor(renderer, 247, 239, 225, 255);
    SDL_RenderClear(renderer);
    const SDL_Rect at{(w - lineW) / 2, (h - lineH) / 2, lineW, lineH};
    SDL_RenderCopy(renderer, line, nullptr, &at);
    SDL_RenderPresent(renderer);
    EM_ASM({
        if (window.floorFrame) window.floorFrame();
    });
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    const int cssW = EM_ASM_INT({ return window.innerWidth; });
    const int cssH = EM_ASM_INT({ return window.innerHeight; });
    window = SDL_CreateWindow("floor", 0, 0, cssW, cssH, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
    TTF_Font* font = TTF_OpenFont("/Fonts/KleeOne-Regular-Subset.ttf", 96);
    if (!renderer || !font) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface* text = TTF_RenderUTF8_Blended(font, "Zelvint", SDL_Color{90, 59, 30, 255});
    line = SDL_CreateTextureFromSurface(renderer, text);
    lineW = text->w;
    lineH = text->h;
    SDL_FreeSurface(text);
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
