/*
 * Fits a requested rectangle inside its texture, then derives the pivot and texture coordinates
 * from the stored result. The coordinate getters read the texture's size on each call.
 */
#include "engine/render/sprite.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    const float tw = static_cast<float>(s->texture_->width()), th = static_cast<float>(s->texture_->height());
    // The corner is clamped first because the room left depends on it: in a texture 100 pixels
    // wide, x 80 with width 50 ends up 20 wide. The pivot then scales by that reduced size.
    rect.x = Mathf::Clamp(rect.x, 0.0f, tw);
    rect.y = Mathf::Clamp(rect.y, 0.0f, th);
    rect.width = Mathf::Clamp(rect.width, 0.0f, tw - rect.x);
    rect.height = Mathf::Clamp(rect.height, 0.0f, th - rect.y);
    s->rect_ = rect;
    s->pivot_ = {pivot.x * rect.width, pivot.y * rect.height};
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    s->border_ = border;
    s->name = s->texture_->name;
    return s;
}

Vector2 Sprite::normalizedPivot() const {
    // An empty side reports the centre instead of dividing by zero.
    return {rect_.width > 0 ? pivot_.x / rect_.width : 0.5f, rect_.height > 0 ? pivot_.y / rect_.height : 0.5f};
}

float Sprite::uMin() const { return rect_.x / static_cast<float>(texture_->width()); }
float Sprite::uMax() const { return (rect_.x + rect_.width) / static_cast<float>(texture_->width()); }
float Sprite::vTop() const { return 1.0f - (rect_.y + rect_.height) / static_cast<float>(texture_->height()); }
float Sprite::vBottom() const { return 1.0f - rect_.y / static_cast<float>(texture_->height()); }

}  // namespace engine
