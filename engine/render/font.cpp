#include "engine/render/font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "engine/io/log.h"
#include "engine/io/resources.h"

namespace engine {
namespace {

// The game's words come from the fonts it ships (a font asset's "files"); these only catch text
// that comes from elsewhere. DejaVu comes with fontconfig itself.
const std::vector<std::string> kLastResort = {"DejaVu Sans"};
// A family written "file:<path>" is a font file of its own, opened without fontconfig.
constexpr std::string_view kFilePrefix = "file:";
bool IsFile(const std::string& family) { return family.rfind(kFilePrefix, 0) == 0; }
FontFile AsFile(const std::string& family) {
    const std::string path = family.substr(kFilePrefix.size());
    return {path, 0, path};
}
// Glyph pages are small: a page drawn scaled or turned (a dialog's pop) also gets a
// premultiplied copy, rebuilt whenever a glyph is added, so a page costs twice its texels.
constexpr int kAtlasSize = 512;
constexpr size_t kPageBudget = FontLibrary::kAtlasPageBudget;
constexpr int kMaxPixelSize = 512;

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct FileKey {
    std::string path;
    int index;
    bool operator<(const FileKey& o) const { return std::tie(path, index) < std::tie(o.path, o.index); }
};

struct SizedKey {
    FileKey file;
    int size;
    bool operator<(const SizedKey& o) const { return std::tie(file, size) < std::tie(o.file, o.size); }
};

// One open face per font file, switched to the size asked for. A face per file and size would
// open the file again for every size an animated scale passes through, each with its own
// FreeType and shaping tables (tens of kilobytes to megabytes apiece, kept for good).
struct OpenFace {
    TTF_Font* font = nullptr;
    int size = 0;
};

struct Metrics {
    int ascent = 0, descent = 0, lineSkip = 0;
};

struct GlyphKey {
    const void* fontId;
    int size;
    char32_t cp;
    bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        return std::hash<const void*>()(k.fontId) ^ (static_cast<size_t>(k.size) * 0x9E3779B1u) ^
               (static_cast<size_t>(k.cp) << 20);
    }
};

struct AtlasPage {
    std::shared_ptr<Texture2D> texture;
    int size = kAtlasSize;
    int shelfX = 0, shelfY = 0, shelfH = 0;
};

#ifdef __EMSCRIPTEN__
// The page has no fontconfig and no system fonts: the game's words come from the font files it
// ships (a font asset's "files"), and a family asked for by name is not there.
struct FcConfig {};
FcConfig* FcInitLoadConfigAndFonts() { return new FcConfig; }
void FcConfigDestroy(FcConfig* fc) { delete fc; }
#endif

// A font file mapped into memory, shared by the faces of a collection opened from it.
struct MappedFile {
    void* data = nullptr;
    size_t size = 0;
};

// fontconfig's first use reads its whole configuration and font cache: several milliseconds on
// the first frame that shows text. A start-up has it read on another thread while the scenes
// load (PrepareInBackground), and the families of the fonts loaded meanwhile are matched there
// too. The first lookup on the main thread waits for that thread and takes what it found.
struct Preparation {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::string> queued;  // families to match, in the order asked
    std::set<std::string> primaries;  // families that come first in a font: their files are opened
    bool closed = false;              // no more families: finish and stop
    FcConfig* fc = nullptr;
    std::map<std::string, FontFile> found;
    // Faces of the primaries' files, opened (and their first shaping done) on this thread.
    struct Opened {
        TTF_Font* font = nullptr;
        int size = 0;
        MappedFile mapping;
    };
    std::map<FileKey, Opened> opened;
    std::thread thread;
};

MappedFile MapFile(const std::string& path) {
    MappedFile m;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < INT_MAX) {
        void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) m = {p, static_cast<size_t>(st.st_size)};
    }
    if (fd >= 0) close(fd);
    return m;
}

constexpr int kFirstFaceSize = 16;

// Opens a face as the main thread would, and lays out a few letters so FreeType and HarfBuzz have
// read the tables the first text needs.
Preparation::Opened OpenAhead(const FontFile& f) {
    Preparation::Opened o;
    o.mapping = MapFile(f.path);
    if (!o.mapping.data) return o;
    if (SDL_RWops* rw = SDL_RWFromConstMem(o.mapping.data, static_cast<int>(o.mapping.size)))
        o.font = TTF_OpenFontIndexRW(rw, 1, kFirstFaceSize, f.index);
    if (!o.font) {
        munmap(o.mapping.data, o.mapping.size);
        o.mapping = {};
        return o;
    }
    TTF_SetFontHinting(o.font, TTF_HINTING_LIGHT);
    o.size = kFirstFaceSize;
    int w = 0, h = 0;
    TTF_SizeUTF8(o.font, "Stage 1", &w, &h);
    return o;
}

#ifdef __EMSCRIPTEN__
FontFile MatchFamily(FcConfig*, const std::string&) { return {}; }
#else
FontFile MatchFamily(FcConfig* fc, const std::string& family) {
    FontFile out;
    if (!fc) return out;
    FcPattern* pat = family.empty() ? FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")) : FcPatternCreate();
    if (!pat) return out;
    if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcConfigSubstitute(fc, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    if (FcPattern* match = FcFontMatch(fc, pat, &res)) {
        bool familyMatches = family.empty();
        FcChar8* fam = nullptr;
        for (int i = 0; !familyMatches && FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i)
            familyMatches = Lower(reinterpret_cast<const char*>(fam)) == Lower(family);
        FcChar8* file = nullptr;
        int index = 0;
        // fontconfig always answers with something; only an exact family counts.
        if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            out = {reinterpret_cast<const char*>(file), index, family};
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return out;
}
#endif

void Prepare(Preparation* p) {
    FcConfig* fc = FcInitLoadConfigAndFonts();
    std::unique_lock lock(p->mutex);
    p->fc = fc;
    for (;;) {
        while (!p->queued.empty()) {
            const std::string family = p->queued.front();
            p->queued.erase(p->queued.begin());
            if (p->found.count(family)) continue;
            lock.unlock();
            FontFile f = IsFile(family) ? AsFile(family) : MatchFamily(fc, family);
            lock.lock();
            // SDL_ttf is started here once: the main thread touches no font before it has
            // waited for this thread.
            if (p->primaries.count(family) && !f.path.empty() && !p->opened.count(FileKey{f.path, f.index}) &&
                (TTF_WasInit() || TTF_Init() == 0)) {
                lock.unlock();
                Preparation::Opened o = OpenAhead(f);
                lock.lock();
                p->opened[FileKey{f.path, f.index}] = o;
            }
            p->found[family] = std::move(f);
        }
        if (p->closed) return;
        p->wake.wait(lock, [p] { return p->closed || !p->queued.empty(); });
    }
}

struct Library {
    std::map<FileKey, OpenFace> faces;
    // Line metrics by file and size, so laying out text never switches a face's size.
    std::map<SizedKey, Metrics> metrics;
    std::map<std::string, MappedFile> mapped;
    std::map<std::string, FontFile> families;
    // Keyed by the font's file list (not the Font object) so equal assets share glyphs.
    std::map<std::string, const void*> fontIds;
    std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
    std::vector<AtlasPage> pages;
    // Set when a page beyond the budget was made; the glyphs go at the next frame's start.
    bool overBudget = false;
    std::set<std::string> warned;

    FcConfig* fc = nullptr;
    std::unique_ptr<Preparation> preparation;

    // Waits for the background preparation, if one runs, and takes its configuration and matches.
    void FinishPreparation() {
        if (!preparation) return;
        {
            std::lock_guard lock(preparation->mutex);
            preparation->closed = true;
        }
        preparation->wake.notify_one();
        if (preparation->thread.joinable()) preparation->thread.join();
        if (!fc)
            fc = preparation->fc;
        else if (preparation->fc)
            FcConfigDestroy(preparation->fc);
        prepared = std::move(preparation->found);
        for (auto& [key, o] : preparation->opened) {
            if (!o.font) continue;
            if (!faces.count(key) && !mapped.count(key.path)) {
                faces[key] = OpenFace{o.font, o.size};
                mapped[key.path] = o.mapping;
            } else {
                TTF_CloseFont(o.font);
                munmap(o.mapping.data, o.mapping.size);
            }
        }
        preparation.reset();
    }
    std::map<std::string, FontFile> prepared;  // matched in the background, not yet asked for

    ~Library() {
        FinishPreparation();
        for (auto& [k, f] : faces)
            if (f.font) TTF_CloseFont(f.font);
        for (auto& [path, m] : mapped)
            if (m.data) munmap(m.data, m.size);
        if (fc) FcConfigDestroy(fc);
    }
};

Library& L() {
    static Library lib;
    return lib;
}

bool EnsureTtf() {
    // A preparation thread may be opening faces: it finishes first.
    L().FinishPreparation();
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        Log::Error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
        return false;
    }
    return true;
}

TTF_Font* Face(const FontFile& f, int size) {
    if (f.path.empty() || !EnsureTtf()) return nullptr;
    size = std::clamp(size, 1, kMaxPixelSize);
    auto [it, added] = L().faces.try_emplace(FileKey{f.path, f.index});
    OpenFace& face = it->second;
    if (added) {
        // Opened from the file mapped into memory: through a file handle, FreeType reads each
        // glyph with its own seek and read (thousands of system calls for a large CJK font on the
        // first frame). Where the file cannot be mapped, SDL_ttf reads it as before.
        auto mit = L().mapped.find(f.path);
        if (mit == L().mapped.end()) mit = L().mapped.emplace(f.path, MapFile(f.path)).first;
        if (SDL_RWops* rw =
                mit->second.data ? SDL_RWFromConstMem(mit->second.data, static_cast<int>(mit->second.size)) : nullptr)
            face.font = TTF_OpenFontIndexRW(rw, 1, size, f.index);
        else
            face.font = TTF_OpenFontIndex(f.path.c_str(), size, f.index);
        if (!face.font) {
            if (L().warned.insert(f.path).second)
                Log::Warning("Font file " + f.path + " cannot be opened: " + TTF_GetError());
            return nullptr;
        }
        TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
        face.size = size;
    }
    if (!face.font) return nullptr;
    if (face.size != size) {
        if (TTF_SetFontSize(face.font, size) != 0) {
            // A face that cannot take this size (a bitmap font) leaves it to the next file.
            if (L().warned.insert(f.path + "#" + std::to_string(size)).second)
                Log::Warning("Font file " + f.path + " cannot be set to " + std::to_string(size) +
                             " px: " + TTF_GetError());
            face.size = 0;
            return nullptr;
        }
        face.size = size;
    }
    return face.font;
}

// Any open face of the file (whether a face has a codepoint does not depend on its size).
TTF_Font* AnyFace(const FontFile& f) {
    if (auto it = L().faces.find(FileKey{f.path, f.index}); it != L().faces.end() && it->second.font)
        return it->second.font;
    return Face(f, 16);
}

const Metrics* FaceMetrics(const FontFile& f, int size) {
    size = std::clamp(size, 1, kMaxPixelSize);
    SizedKey key{FileKey{f.path, f.index}, size};
    if (auto it = L().metrics.find(key); it != L().metrics.end()) return &it->second;
    TTF_Font* t = Face(f, size);
    if (!t) return nullptr;
    return &L().metrics.emplace(key, Metrics{TTF_FontAscent(t), -TTF_FontDescent(t), TTF_FontLineSkip(t)})
                .first->second;
}

const void* FontId(const Font& font) {
    std::string key;
    for (auto& f : font.files()) key += f.path + "#" + std::to_string(f.index) + ";";
    auto& ids = L().fontIds;
    auto it = ids.find(key);
    if (it != ids.end()) return it->second;
    const void* id = reinterpret_cast<const void*>(ids.size() + 1);
    ids[key] = id;
    return id;
}

// Places a bitmap into an atlas page (shelf packing); a glyph larger than a page gets a page
// of its own size. Null when no page can be made.
AtlasPage* Place(int w, int h, int& outX, int& outY) {
    auto fits = [&](AtlasPage& p) {
        if (w + 2 > p.size || h + 2 > p.size) return false;
        if (p.shelfX + w + 1 > p.size) {
            p.shelfY += p.shelfH + 1;
            p.shelfX = 1;
            p.shelfH = 0;
        }
        if (p.shelfY + h + 1 > p.size) return false;
        outX = p.shelfX;
        outY = p.shelfY;
        p.shelfX += w + 1;
        p.shelfH = std::max(p.shelfH, h);
        return true;
    };
    if (!L().pages.empty() && fits(L().pages.back())) return &L().pages.back();
    // Over the budget the page is still made, so this frame's text shows whole.
    if (L().pages.size() >= kPageBudget) L().overBudget = true;
    AtlasPage page;
    page.size = std::max(kAtlasSize, std::max(w, h) + 2);
    if (page.size > 4 * kAtlasSize) return nullptr;
    page.texture = std::make_shared<Texture2D>(page.size, page.size);
    page.texture->name = "glyph atlas";
    page.shelfX = 1;
    page.shelfY = 1;
    L().pages.push_back(page);
    return fits(L().pages.back()) ? &L().pages.back() : nullptr;
}

[[maybe_unused]] const bool registered = [] {
    Resources::RegisterLoader<Font>(
        {".json", ".ttf", ".otf", ".ttc"},
        [](const std::filesystem::path& f, const std::string& path) -> std::shared_ptr<Font> {
            std::string ext = Lower(f.extension().string());
            std::string name = f.stem().string();
            if (ext == ".json") {
                auto bytes = ReadFileBytes(f);
                if (!bytes) return nullptr;
                return Font::FromJson(*bytes, name, f.parent_path());
            }
            // A font file shipped in the resource folder: it comes first, the last resort after it.
            auto font = Font::FromFamilies({}, name);
            font->families.insert(font->families.begin(), std::string(kFilePrefix) + f.string());
            return font;
        });
    return true;
}();

}  // namespace

std::shared_ptr<Font> Font::FromJson(const std::string& json, const std::string& name,
                                     const std::filesystem::path& folder) {
    std::vector<std::string> fams;
    try {
        auto j = nlohmann::json::parse(json);
        if (j.contains("files")) {
            if (!j["files"].is_array()) throw std::runtime_error("\"files\" is not a list");
            for (auto& v : j["files"]) {
                // A file beside the asset, by its bare name: an asset cannot point out of its folder.
                const std::string file = v.is_string() ? v.get<std::string>() : std::string();
                if (file.empty() || file.find('/') != std::string::npos || file.find('\\') != std::string::npos ||
                    file == "." || file == "..") {
                    Log::Warning("Font " + name + ": \"files\" holds " + v.dump() + ", which is no file name");
                    continue;
                }
                fams.push_back(std::string(kFilePrefix) + (folder / file).string());
            }
        }
        for (const char* key : {"families", "fallback"}) {
            if (!j.contains(key)) continue;
            if (!j[key].is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not a list");
            for (auto& v : j[key])
                if (v.is_string()) fams.push_back(v.get<std::string>());
        }
    } catch (const std::exception& e) {
        Log::Warning("Font " + name + ": " + e.what() + "; using the default families");
        fams.clear();
    }
    return FromFamilies(std::move(fams), name);
}

std::shared_ptr<Font> Font::FromFamilies(std::vector<std::string> fams, const std::string& name) {
    auto f = std::make_shared<Font>();
    f->name = name;
    for (auto& d : kLastResort)
        if (std::find(fams.begin(), fams.end(), d) == fams.end()) fams.push_back(d);
    f->families = std::move(fams);
    if (auto& p = L().preparation) {
        {
            std::lock_guard lock(p->mutex);
            // Shipped files need no matching, but the primary's face is opened there all the same.
            for (const auto& fam : f->families)
                if (!IsFile(fam) || fam == f->families.front()) p->queued.push_back(fam);
            if (!f->families.empty()) p->primaries.insert(f->families.front());
        }
        p->wake.notify_one();
    }
    return f;
}

std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> f = FromFamilies({}, "Default");
    return f;
}

const std::vector<FontFile>& Font::files() const {
    if (!resolved_) {
        resolved_ = true;
        for (const auto& fam : families) {
            FontFile ff;
            if (IsFile(fam))
                ff = AsFile(fam);
            else
                ff = FontLibrary::FindFamily(fam);
            if (ff.path.empty()) continue;
            bool dup = std::any_of(files_.begin(), files_.end(),
                                   [&](const FontFile& o) { return o.path == ff.path && o.index == ff.index; });
            if (!dup) files_.push_back(ff);
        }
        if (files_.empty()) {
            FontFile any = FontLibrary::FindFamily("");
            if (!any.path.empty()) files_.push_back(any);
        }
    }
    return files_;
}

std::vector<FontFile> Font::shippedFiles() const {
    std::vector<FontFile> out;
    for (const auto& fam : families)
        if (IsFile(fam)) out.push_back(AsFile(fam));
    return out;
}

int Font::Ascent(int size) const {
    for (auto& f : files())
        if (const Metrics* m = FaceMetrics(f, size)) return m->ascent;
    return size;
}
int Font::Descent(int size) const {
    for (auto& f : files())
        if (const Metrics* m = FaceMetrics(f, size)) return m->descent;
    return size / 4;
}
int Font::LineHeight(int size) const {
    for (auto& f : files())
        if (const Metrics* m = FaceMetrics(f, size)) return m->lineSkip;
    return size + size / 4;
}

FontFile FontLibrary::FindFamily(const std::string& family) {
    auto it = L().families.find(family);
    if (it != L().families.end()) return it->second;
    L().FinishPreparation();
    FontFile out;
    if (auto p = L().prepared.find(family); p != L().prepared.end()) {
        out = p->second;
        L().prepared.erase(p);
    } else {
        if (!L().fc) L().fc = FcInitLoadConfigAndFonts();
        out = MatchFamily(L().fc, family);
    }
    if (out.path.empty() && !family.empty() && L().warned.insert("family:" + family).second)
        Log::Warning("Font family \"" + family + "\" is not installed");
    L().families[family] = out;
    return out;
}

void FontLibrary::PrepareInBackground() {
    auto& l = L();
    if (l.fc || l.preparation) return;
    auto p = std::make_unique<Preparation>();
    try {
        p->thread = std::thread(Prepare, p.get());
    } catch (const std::system_error& e) {
        // No thread to spare: the first lookup loads the configuration itself, as before.
        Log::Warning(std::string("Fonts are looked up when first drawn: ") + e.what());
        return;
    }
    l.preparation = std::move(p);
}

bool FontLibrary::HasGlyph(const Font& font, char32_t cp) {
    for (auto& f : font.files())
        if (FileHasGlyph(f, cp)) return true;
    return false;
}

bool FontLibrary::FileHasGlyph(const FontFile& file, char32_t cp) {
    TTF_Font* t = AnyFace(file);
    return t && TTF_GlyphIsProvided32(t, cp);
}

const Glyph& FontLibrary::GetGlyph(const Font& font, int size, char32_t cp) {
    size = std::clamp(size, 1, kMaxPixelSize);
    GlyphKey key{FontId(font), size, cp};
    auto it = L().glyphs.find(key);
    if (it != L().glyphs.end()) return it->second;

    Glyph g;
    g.codepoint = cp;
    const auto& files = font.files();
    TTF_Font* face = nullptr;
    for (size_t i = 0; i < files.size(); ++i) {
        TTF_Font* any = AnyFace(files[i]);
        if (!any || !TTF_GlyphIsProvided32(any, cp)) continue;
        if (TTF_Font* t = Face(files[i], size)) {
            face = t;
            g.fileIndex = static_cast<int>(i);
            break;
        }
    }
    if (!face) {
        // No face has it: the primary face's missing-glyph box keeps the text's shape.
        for (auto& f : files)
            if ((face = Face(f, size))) break;
    }
    if (face) {
        int minx, maxx, miny, maxy, adv = 0;
        if (TTF_GlyphMetrics32(face, cp, &minx, &maxx, &miny, &maxy, &adv) == 0) g.advance = static_cast<float>(adv);
        bool blank = cp == U' ' || cp == U'\t' || cp == U'\u3000' || cp == U'\n';
        SDL_Surface* s = blank ? nullptr : TTF_RenderGlyph32_Blended(face, cp, SDL_Color{255, 255, 255, 255});
        if (s) {
            SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(s);
            if (c) {
                // Crop to the inked box so the atlas holds only what is drawn.
                int x0 = c->w, y0 = c->h, x1 = -1, y1 = -1;
                for (int y = 0; y < c->h; ++y) {
                    const uint8_t* row = static_cast<const uint8_t*>(c->pixels) + y * c->pitch;
                    for (int x = 0; x < c->w; ++x)
                        if (row[x * 4 + 3]) {
                            x0 = std::min(x0, x);
                            x1 = std::max(x1, x);
                            y0 = std::min(y0, y);
                            y1 = std::max(y1, y);
                        }
                }
                int ax = 0, ay = 0;
                if (x1 >= x0 && y1 >= y0) {
                    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
                    if (AtlasPage* page = Place(w, h, ax, ay)) {
                        Texture2D& t = *page->texture;
                        for (int y = 0; y < h; ++y) {
                            const uint8_t* row = static_cast<const uint8_t*>(c->pixels) + (y0 + y) * c->pitch;
                            for (int x = 0; x < w; ++x)
                                t.SetPixel(ax + x, ay + y, {255, 255, 255, row[(x0 + x) * 4 + 3]});
                        }
                        g.atlas = page->texture.get();
                        const int ascent = TTF_FontAscent(face);
                        g.rect = {static_cast<float>(x0), static_cast<float>(y0 - ascent), static_cast<float>(w),
                                  static_cast<float>(h)};
                        const float side = static_cast<float>(page->size);
                        g.uvMin = {static_cast<float>(ax) / side, static_cast<float>(ay) / side};
                        g.uvMax = {static_cast<float>(ax + w) / side, static_cast<float>(ay + h) / side};
                    }
                }
                SDL_FreeSurface(c);
            }
        }
    }
    return L().glyphs.emplace(key, g).first->second;
}

size_t FontLibrary::cachedGlyphCount() { return L().glyphs.size(); }
size_t FontLibrary::atlasPageCount() { return L().pages.size(); }
size_t FontLibrary::openFaceCount() {
    size_t n = 0;
    for (const auto& [k, f] : L().faces) n += f.font != nullptr;
    return n;
}

namespace {
uint64_t g_fontGeneration = 1;
}  // namespace

uint64_t FontLibrary::generation() { return g_fontGeneration; }

bool FontLibrary::TrimToBudget() {
    auto& l = L();
    if (!l.overBudget) return false;
    // Text passes through every size while a scale animates; what it rasterised on the way is
    // dropped, and text on screen lays out and rasterises again at the size it has now.
    ++g_fontGeneration;
    l.glyphs.clear();
    l.pages.clear();
    l.overBudget = false;
    return true;
}

void FontLibrary::Clear() {
    ++g_fontGeneration;
    auto& l = L();
    l.overBudget = false;
    for (auto& [k, f] : l.faces)
        if (f.font) TTF_CloseFont(f.font);
    l.faces.clear();
    l.metrics.clear();
    l.glyphs.clear();
    l.pages.clear();
}

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string EncodeUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace engine
