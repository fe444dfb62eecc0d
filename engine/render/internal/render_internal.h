// Internal bookkeeping shared by the texture and renderer files; not part of the public API.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/texture.h"

struct SDL_Surface;

namespace engine::render_internal {

// Writes a surface as a PNG file (the codec is loaded on first use); false on failure.
bool SavePNG(SDL_Surface* surface, const std::string& path);

// Destroys the uploaded copy of a texture if the renderer that owns it still lives.
void ReleaseUpload(Texture2D::Upload& upload);

// The software target's shortcuts (own blits, deferred clear, upright and one-colour quads);
// off, everything takes the plain paths, which tests compare them with.
bool& SoftFastPaths();

// The software target's AVX2 kernels, where the processor has them; off, every row takes the
// SSE2 kernels a machine without AVX2 runs, so tests on an AVX2 machine can check those too.
bool& SoftAvx2();

// Row kernels of the software target (0xAARRGGBB). SourceRowARGB gives n texels of a row of a
// texture's pixels (RGBA32 or RGB24) as straight-alpha 0xAARRGGBB, converted into scratch.
const uint32_t* SourceRowARGB(const SDL_Surface* s, int x, int y, int n, std::vector<uint32_t>& scratch);
// The same texels written straight into out (a plain copy).
void CopyRowARGB(uint32_t* out, const SDL_Surface* s, int x, int y, int n);
void BlendRowPixelAlpha(uint32_t* dst, const uint32_t* src, int n);
void BlendRowModulated(uint32_t* dst, const uint32_t* src, int n, Color32 mod);
void FillRow(uint32_t* dst, int n, uint32_t color);
// out[x] = in[columns[x]] for x in [0, n), columns ascending (a row scaled up to nearest pixels;
// in holds srcWidth pixels).
void StretchRow(uint32_t* out, const uint32_t* in, int srcWidth, const int32_t* columns, int n);
// One colour laid over n pixels as SDL's blended rectangle fill does (non-premultiplied c).
void BlendFillRow(uint32_t* dst, int n, Color32 c);

}  // namespace engine::render_internal
