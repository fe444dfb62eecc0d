// Internal bookkeeping shared by the texture and renderer files; not part of the public API.
#pragma once

#include "engine/render/texture.h"

namespace engine::render_internal {

// Destroys the uploaded copy of a texture if the renderer that owns it still lives.
void ReleaseUpload(Texture2D::Upload& upload);

}  // namespace engine::render_internal
