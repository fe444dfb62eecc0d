// The least any SDL game with text must do to show its first line: SDL video on the dummy
// driver, SDL_ttf and fontconfig, one font found and opened, one line of text drawn onto a
// 750 x 1334 software surface. bench_startup_bench starts it as a fresh process beside the
// game's own start-up, so the two share the machine's state of the moment.
// Usage: startup_floor [fd] — writes one byte to fd when the line is drawn.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const int fd = argc >= 2 ? std::atoi(argv[1]) : -1;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "startup_floor: SDL video: %s\n", SDL_GetError());
        return 1;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "startup_floor: SDL_ttf: %s\n", TTF_GetError());
        return 1;
    }
    FcConfig* fc = FcInitLoadConfigAndFonts();
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcConfigSubstitute(fc, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(fc, pat, &res);
    FcChar8* file = nullptr;
    std::string path;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    TTF_Font* font = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), 48);
    if (!font) {
        std::fprintf(stderr, "startup_floor: no font (%s)\n", path.c_str());
        return 1;
    }
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 750, 1334, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* line = TTF_RenderUTF8_Blended(font, "Tap to start", SDL_Color{255, 255, 255, 255});
    if (!screen || !line) {
        std::fprintf(stderr, "startup_floor: drawing failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(screen, nullptr, SDL_MapRGBA(screen->format, 30, 40, 60, 255));
    SDL_Rect at{(750 - line->w) / 2, 1334 / 2, line->w, line->h};
    SDL_BlitSurface(line, nullptr, screen, &at);
    if (fd >= 0) {
        const char ok = 1;
        if (write(fd, &ok, 1) != 1) std::perror("startup_floor");
    }
    SDL_FreeSurface(line);
    SDL_FreeSurface(screen);
    TTF_CloseFont(font);
    FcConfigDestroy(fc);
    TTF_Quit();
    SDL_Quit();
    return 0;
}
