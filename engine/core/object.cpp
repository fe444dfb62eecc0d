/*
 * Implements the object tree: ownership, transforms, activity and lookup by name. Each GameObject
 * sits in one owning list, its parent's children or a scene's roots, and the reparenting functions
 * move that unique_ptr while updating the back pointers to match. World poses are cached per
 * transform; setters mark the subtree dirty and worldMatrix recomputes on demand, parents first.
 * When an object's effective activity changes, the work is handed to Runtime, as are component
 * start-up and destruction. Runtime may run game hooks during those calls, so the tree links are
 * put in order before it is called.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/internal/runtime.h"
#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/io/log.h"

namespace engine {
namespace {
// Ids count up from 1 and are not handed back when an object dies.
int g_nextInstanceId = 1;

// Maps any finite angle into [0, 360). fmod keeps the sign, so -30 gives -30 and then 330. The
// last check is needed because a tiny negative such as -1e-6 plus 360 rounds to exactly 360 in
// float.
float NormalizeAngle(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

// ---- Object -----------------------------------------------------------------------------------
Object::Object() : token_(std::make_shared<ObjectToken>()), id_(g_nextInstanceId++) { token_->object = this; }

// The token is shared with the Refs and can outlive the object; clearing it here makes them read
// null instead of following a dangling pointer.
Object::~Object() {
    token_->alive = false;
    token_->object = nullptr;
}

// ---- Component --------------------------------------------------------------------------------
Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

// Returns a reference, so the fallback for a component without an object must be a static string
// and not a temporary.
const std::string& Component::name() const {
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

// The flag is not written here: Runtime handles the change as a whole.
void Behaviour::SetEnabled(bool enabled) { Runtime::Get().SetBehaviourEnabled(this, enabled); }

// ---- Transform --------------------------------------------------------------------------------
int Transform::childCount() const { return static_cast<int>(gameObject()->children().size()); }

// An index out of range, negative included, gives null rather than undefined behaviour.
Transform* Transform::GetChild(int index) const {
    const auto& ch = gameObject()->children();
    if (index < 0 || index >= static_cast<int>(ch.size())) return nullptr;
    return ch[index]->transform();
}

// Returns the transform itself when it has no parent, so the result is not null. The const_cast is
// needed because the walk starts from a const this.
Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// Roots are ordered by their scene's root list, children by the parent's list. An object found in
// neither reports 0, the same as a true first sibling.
int Transform::GetSiblingIndex() const {
    if (!parent_) {
        Scene* s = gameObject()->scene();
        if (!s) return 0;
        auto roots = s->GetRootGameObjects();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == gameObject()) return static_cast<int>(i);
        return 0;
    }
    const auto& ch = parent_->gameObject()->children();
    for (size_t i = 0; i < ch.size(); ++i)
        if (ch[i].get() == gameObject()) return static_cast<int>(i);
    return 0;
}

// Reorders within the current owning list; parent, scene and pose do not change. A transform
// without a parent is ordered among its scene's roots.
void Transform::SetSiblingIndex(int index) {
    std::vector<std::unique_ptr<GameObject>>* list = nullptr;
    if (parent_)
        list = &parent_->gameObject()->children_;
    else if (Scene* s = gameObject()->scene())
        list = &s->roots_;
    if (!list || list->empty()) return;
    auto it = std::find_if(list->begin(), list->end(), [this](const auto& p) { return p.get() == gameObject(); });
    if (it == list->end()) return;
    std::unique_ptr<GameObject> self = std::move(*it);
    list->erase(it);
    // Clamped after the removal, so index is the final position in the list. In [A, B, C], moving
    // A to 2 leaves [B, C] and then gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, std::move(self));
}

// Relies on the clamp in SetSiblingIndex to turn the oversized index into the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Descends one level per path segment and takes the first child with a matching name, inactive
// ones included. It does not backtrack: with two children named A, "A/B" is null if the first has
// no B, even when the second has one.
Transform* Transform::Find(const std::string& path) const {
    const Transform* cur = this;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Empty segments are skipped, so "A//B" and "A/B/" both find what "A/B" finds, and an
        // empty path returns this transform.
        if (!seg.empty()) {
            Transform* next = nullptr;
            for (const auto& ch : cur->gameObject()->children()) {
                if (ch->name() == seg) {
                    next = ch->transform();
                    break;
                }
            }
            if (!next) return nullptr;
            cur = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

// Starts at this, so a transform counts as its own child. SetParent depends on that to refuse an
// object as its own parent.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::DetachChildren() {
    while (childCount() > 0) GetChild(0)->SetParent(nullptr, true);
}

// Stopping at a dirty node is valid because worldMatrix cleans the parent before the child, so a
// clean transform cannot sit below a dirty one. The version advances when the node is marked, not
// when the matrix is rebuilt.
void Transform::MarkDirty() {
    if (dirty_) return;  // a dirty transform's descendants are dirty already
    dirty_ = true;
    ++version_;
    for (const auto& ch : gameObject()->children()) ch->transform()->MarkDirty();
}

// Lazily rebuilds the cached pose and recurses up through dirty ancestors. The reference points at
// the cache itself, so a later rebuild changes what the caller sees; copy it to keep an old pose.
const Transform::Affine& Transform::worldMatrix() const {
    if (!dirty_) return world_;
    const float rad = localEuler_.z * Mathf::Deg2Rad;
    const float cs = std::cos(rad), sn = std::sin(rad);
    // Local rotation times scale as a 2x2 matrix, scale applied first. Only the z rotation takes
    // part; x and y angles are stored but do not affect the matrix.
    const float la = cs * localScale_.x, lb = -sn * localScale_.y;
    const float lc = sn * localScale_.x, ld = cs * localScale_.y;
    Affine w;
    if (parent_) {
        // Parent matrix times local matrix. With the parent at (10,0) turned by 90 degrees, p.a is
        // about 0 and p.c about 1, so a child at local (1,0) lands at about (10,1).
        const Affine& p = parent_->worldMatrix();
        w.a = p.a * la + p.b * lc;
        w.b = p.a * lb + p.b * ld;
        w.c = p.c * la + p.d * lc;
        w.d = p.c * lb + p.d * ld;
        w.tx = p.a * localPosition_.x + p.b * localPosition_.y + p.tx;
        w.ty = p.c * localPosition_.x + p.d * localPosition_.y + p.ty;
        w.tz = p.tz + localPosition_.z * p.sz;
        // A plain sum that is not wrapped, so it can pass 360; the Euler getters normalise it on
        // reading.
        w.angle = p.angle + localEuler_.z;
        w.sx = p.sx * localScale_.x;
        w.sy = p.sy * localScale_.y;
        w.sz = p.sz * localScale_.z;
    } else {
        w.a = la;
        w.b = lb;
        w.c = lc;
        w.d = ld;
        w.tx = localPosition_.x;
        w.ty = localPosition_.y;
        w.tz = localPosition_.z;
        w.angle = localEuler_.z;
        w.sx = localScale_.x;
        w.sy = localScale_.y;
        w.sz = localScale_.z;
    }
    world_ = w;
    dirty_ = false;
    return world_;
}

// Clearing the flag first gets past the early return in MarkDirty, so the version advances on
// every set. The rotation and scale setters below use the same sequence.
void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    dirty_ = false;  // force propagation even if already dirty
    MarkDirty();
}
void Transform::SetLocalEulerAngles(Vector3 e) {
    localEuler_ = e;
    dirty_ = false;
    MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    dirty_ = false;
    MarkDirty();
}

Vector3 Transform::localEulerAngles() const {
    return {NormalizeAngle(localEuler_.x), NormalizeAngle(localEuler_.y), NormalizeAngle(localEuler_.z)};
}

Vector3 Transform::position() const {
    const Affine& w = worldMatrix();
    return {w.tx, w.ty, w.tz};
}

// World position is stored as a local one, so it is converted through the parent's current matrix.
// If that matrix cannot be inverted, the local position becomes zero.
void Transform::SetPosition(Vector3 p) {
    if (parent_) {
        Vector3 l = parent_->InverseTransformPoint(p);
        SetLocalPosition(l);
    } else {
        SetLocalPosition(p);
    }
}

// Only z is a world angle, taken from the whole chain; x and y are this transform's local values.
Vector3 Transform::eulerAngles() const {
    const Affine& w = worldMatrix();
    return {NormalizeAngle(localEuler_.x), NormalizeAngle(localEuler_.y), NormalizeAngle(w.angle)};
}

// Removes the parent's share of z: under a parent at 30 degrees, a world angle of 90 is stored as
// 60. The x and y angles are stored as given.
void Transform::SetEulerAngles(Vector3 e) {
    float parentAngle = parent_ ? parent_->worldMatrix().angle : 0.0f;
    SetLocalEulerAngles({e.x, e.y, e.z - parentAngle});
}

Vector3 Transform::lossyScale() const {
    const Affine& w = worldMatrix();
    return {w.sx, w.sy, w.sz};
}

void Transform::SetPositionAndRotation(Vector3 p, float z) {
    SetPosition(p);
    SetEulerAngles({localEuler_.x, localEuler_.y, z});
}

// Derived from the angle alone, so it keeps unit length under any scale and does not flip when the
// scale is negative.
Vector3 Transform::right() const {
    float r = worldMatrix().angle * Mathf::Deg2Rad;
    return {std::cos(r), std::sin(r), 0};
}

Vector3 Transform::up() const {
    float r = worldMatrix().angle * Mathf::Deg2Rad;
    return {-std::sin(r), std::cos(r), 0};
}

// Applies scale, rotation and translation, unlike TransformVector, which leaves out the
// translation, and TransformDirection, which only rotates.
Vector3 Transform::TransformPoint(Vector3 l) const {
    const Affine& w = worldMatrix();
    return {w.a * l.x + w.b * l.y + w.tx, w.c * l.x + w.d * l.y + w.ty, w.tz + l.z * w.sz};
}

// Inverts the 2x2 part through its determinant. With a uniform scale of 2 and an origin at (10,0),
// world (14,6) gives offsets (4,6) and local (2,3).
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    const Affine& w = worldMatrix();
    float det = w.a * w.d - w.b * w.c;
    // A zero scale on x or y collapses the plane and leaves no inverse, so the origin is returned.
    // A collapsed z scale, handled below, zeroes only z.
    if (std::fabs(det) < 1e-12f) return {0, 0, 0};
    float dx = p.x - w.tx, dy = p.y - w.ty;
    float z = std::fabs(w.sz) > 1e-12f ? (p.z - w.tz) / w.sz : 0.0f;
    return {(w.d * dx - w.b * dy) / det, (-w.c * dx + w.a * dy) / det, z};
}

Vector3 Transform::TransformDirection(Vector3 v) const {
    float r = worldMatrix().angle * Mathf::Deg2Rad;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs * v.x - sn * v.y, sn * v.x + cs * v.y, v.z};
}

// Rotating by the negated angle undoes TransformDirection; z passes through both unchanged.
Vector3 Transform::InverseTransformDirection(Vector3 v) const {
    float r = -worldMatrix().angle * Mathf::Deg2Rad;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs * v.x - sn * v.y, sn * v.x + cs * v.y, v.z};
}

Vector3 Transform::TransformVector(Vector3 v) const {
    const Affine& w = worldMatrix();
    return {w.a * v.x + w.b * v.y, w.c * v.x + w.d * v.y, v.z * w.sz};
}

// The delta is in world units in both modes, since TransformDirection ignores scale: moving by
// (1,0) under a parent scaled by 2 covers 1 world unit. By default it follows this transform's own
// rotation.
void Transform::Translate(Vector3 d, bool worldSpace) {
    if (worldSpace)
        SetPosition(position() + d);
    else
        SetPosition(position() + TransformDirection(d));
}

// Adds to the stored angle without wrapping, so several full turns accumulate.
void Transform::Rotate(float z) { SetLocalEulerAngles({localEuler_.x, localEuler_.y, localEuler_.z + z}); }

// Moves the subtree in three stages: ownership, then pose, then activity. Asking for the current
// parent does nothing, so the sibling order stays as it is.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    GameObject* go = gameObject();
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("SetParent: \"" + go->name() + "\" cannot become a child of its own descendant");
        return;
    }
    // The world pose must be read before parent_ changes, because these getters go through the
    // parent chain.
    Vector3 wp = position();
    float wz = worldMatrix().angle;
    Vector3 ws = lossyScale();

    // Take ownership out of the old place.
    std::unique_ptr<GameObject> self;
    // Also read before the links change: scene() walks up to the root, and a detached child has no
    // scene_ of its own to fall back on.
    Scene* oldScene = go->scene();
    if (parent_) {
        auto& list = parent_->gameObject()->children_;
        auto it = std::find_if(list.begin(), list.end(), [go](const auto& p) { return p.get() == go; });
        if (it != list.end()) {
            self = std::move(*it);
            list.erase(it);
        }
    } else if (oldScene) {
        auto& list = oldScene->roots_;
        auto it = std::find_if(list.begin(), list.end(), [go](const auto& p) { return p.get() == go; });
        if (it != list.end()) {
            self = std::move(*it);
            list.erase(it);
        }
    }
    // Leaves before any link is changed, so a failed call keeps the old parent and pose.
    if (!self) {
        Log::Error("SetParent: \"" + go->name() + "\" is not owned by any scene");
        return;
    }

    parent_ = newParent;
    go->parent_ = newParent ? newParent->gameObject() : nullptr;
    if (newParent) {
        // Only roots carry a scene pointer; children find theirs through the root, so a stale one
        // must not stay here.
        go->scene_ = nullptr;
        newParent->gameObject()->children_.push_back(std::move(self));
    } else {
        // A detached child stays in the scene its old root belonged to; the active and persistent
        // scenes are fallbacks for when there was none.
        Scene* target = oldScene ? oldScene : Runtime::Get().activeScene;
        if (!target) target = Runtime::Get().persistent();
        go->scene_ = target;
        target->roots_.push_back(std::move(self));
    }

    if (worldPositionStays) {
        const Affine* p = newParent ? &newParent->worldMatrix() : nullptr;
        float pz = p ? p->angle : 0.0f;
        // Local angle is world minus parent: 90 under a parent at 30 becomes 60. Scale is divided
        // instead, 4 under a parent of 2 becoming 2, and an axis where the parent's scale is 0
        // takes the world scale to avoid the division.
        localEuler_.z = wz - pz;
        if (p) {
            localScale_ = {p->sx != 0 ? ws.x / p->sx : ws.x, p->sy != 0 ? ws.y / p->sy : ws.y,
                           p->sz != 0 ? ws.z / p->sz : ws.z};
        } else {
            localScale_ = ws;
        }
        dirty_ = false;
        MarkDirty();
        SetPosition(wp);
    } else {
        dirty_ = false;
        MarkDirty();
    }

    // Activity follows the new parent.
    bool parentActive =
        newParent ? newParent->gameObject()->activeInHierarchy() : (go->scene() && go->scene()->isLoaded());
    // An object keeps its own activeSelf under an inactive parent but is not active in the
    // hierarchy. Runtime is called only if the effective state differs, so a move between two
    // active parents triggers no activation change.
    bool nowActive = go->activeSelf() && parentActive;
    if (nowActive != go->activeInHierarchy()) {
        if (nowActive)
            Runtime::Get().Activate(go);
        else
            Runtime::Get().Deactivate(go);
    }
}

// ---- GameObject -------------------------------------------------------------------------------
GameObject::GameObject(std::string name, bool rectTransform) : name_(std::move(name)) {
    // The transform is attached by hand rather than through AddComponentImpl, so OnComponentAdded
    // is not called for it. Pushing it first makes it components_[0].
    std::unique_ptr<Transform> t = rectTransform ? std::make_unique<RectTransform>() : std::make_unique<Transform>();
    t->gameObject_ = this;
    t->type_ = TypeInfoFor(rectTransform ? typeid(RectTransform) : typeid(Transform));
    transform_ = t.get();
    components_.push_back(std::move(t));
}

// Popping from the back leaves the transform for last, since it was the first component added.
GameObject::~GameObject() {
    // Children first, then components in reverse order; hooks have run already.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(const std::string& name, Transform* parent, bool rectTransform) {
    // The constructor is private, which rules out make_unique here.
    auto go = std::unique_ptr<GameObject>(new GameObject(name, rectTransform));
    GameObject* raw = go.get();
    if (parent) {
        raw->parent_ = parent->gameObject();
        raw->transform_->parent_ = parent;
        parent->gameObject()->children_.push_back(std::move(go));
        raw->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
    } else {
        Runtime& rt = Runtime::Get();
        // With no active scene the new root goes to the persistent one, so it has an owner in
        // either case.
        Scene* s = rt.activeScene ? rt.activeScene : rt.persistent();
        raw->scene_ = s;
        s->roots_.push_back(std::move(go));
        raw->activeInHierarchy_ = s->isLoaded();
    }
    // The transform skipped OnComponentAdded, so its active flag is set directly to match the
    // object.
    if (raw->activeInHierarchy_) raw->transform_->activeAndEnabled_ = true;
    return raw;
}

Scene* GameObject::scene() const {
    const GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g->scene_;
}

// Records the object's own flag even when nothing else happens. Under an inactive parent,
// SetActive(true) stores true, finds the effective state still false and returns; the object can
// then become active along with its parent.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root has no parent to ask, so its scene's loaded state stands in. While a root is being
    // constructed it counts as inactive, which holds back activation.
    bool parentActive;
    if (parent_)
        parentActive = parent_->activeInHierarchy();
    else
        parentActive = !constructing_ && scene() && scene()->isLoaded();
    bool now = active && parentActive;
    if (now == activeInHierarchy_) return;
    if (now)
        Runtime::Get().Activate(this);
    else
        Runtime::Get().Deactivate(this);
}

// The back pointer, type and hook mask are set, and ownership is taken, before Runtime is told,
// because Awake and OnEnable can run inside that call and may already look the component up on its
// object.
Component* GameObject::AddComponentImpl(std::unique_ptr<Component> c, const TypeInfo* type, uint32_t hooks) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->type_ = type;
    raw->hooks_ = hooks;
    components_.push_back(std::move(c));
    Runtime::Get().OnComponentAdded(raw);
    return raw;
}

Component* GameObject::AddComponent(const std::string& typeName) {
    TypeInfo* info = TypeRegistry::Find(typeName);
    // A type that is registered without a factory is reported in the same way as an unknown name.
    if (!info || !info->create) {
        Log::Error("AddComponent: unknown component type \"" + typeName + "\" on \"" + name_ + "\"");
        return nullptr;
    }
    return AddComponentImpl(info->create(), info, info->hooks);
}

// Returns the first match in the order components were added, and a subtype counts, so an earlier
// derived component wins over a later exact one.
Component* GameObject::GetComponent(const std::string& typeName) const {
    const TypeInfo* want = TypeRegistry::Find(typeName);
    if (!want) return nullptr;
    for (const auto& c : components_)
        if (c->typeInfo() && c->typeInfo()->IsA(want)) return c.get();
    return nullptr;
}

int GameObject::SendMessage(const std::string& method) const { return SendMessage(method, MethodArg{}); }

int GameObject::SendMessage(const std::string& method, const MethodArg& arg) const {
    // Collect first: a receiver may add or remove components.
    std::vector<Ref<Component>> receivers;
    // Neither activity nor the enabled flag is checked, so inactive objects and disabled
    // behaviours receive messages too.
    for (const auto& c : components_)
        if (c->typeInfo() && c->typeInfo()->FindMethod(method)) receivers.emplace_back(c.get());
    int n = 0;
    for (auto& r : receivers) {
        // A receiver destroyed by an earlier one now reads as null and is neither called nor
        // counted. Components added during the loop are not in the list and get nothing.
        if (Component* c = r.get()) {
            InvokeMethod(*c, method, arg);
            ++n;
        }
    }
    return n;
}

// Built from the leaf upwards by prepending each ancestor. Siblings may share a name, so a path
// need not identify a single object.
std::string GameObject::path() const {
    std::string p = name_;
    for (const GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
    return p;
}

// ---- Free functions ----------------------------------------------------------------------------
void Destroy(Object* obj) {
    // Ignoring null lets the Ref overload pass on a handle whose object is already gone.
    if (obj) Runtime::Get().QueueDestroy(obj);
}

void DestroyImmediate(Object* obj) {
    if (obj) Runtime::Get().DestroyNow(obj);
}

// Moves the whole tree, even when given a child. Descendants need no update, as they find their
// scene through the root, and neither pose nor activity is touched.
void DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* root = obj->transform()->root()->gameObject();
    Runtime& rt = Runtime::Get();
    Scene* from = root->scene();
    Scene* to = rt.persistent();
    // Already persistent, or in no scene: there is nothing to move.
    if (from == to || !from) return;
    auto& list = from->roots_;
    auto it = std::find_if(list.begin(), list.end(), [root](const auto& p) { return p.get() == root; });
    if (it == list.end()) return;
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    root->scene_ = to;
    to->roots_.push_back(std::move(self));
}

// Returns a snapshot of raw pointers, so the root lists may change while a caller loops over it,
// but an entry dangles once its object is freed.
std::vector<GameObject*> AllRootObjects() {
    std::vector<GameObject*> out;
    for (const auto& s : Runtime::Get().scenes) {
        if (!s->isLoaded()) continue;
        for (const auto& r : s->roots_) out.push_back(r.get());
    }
    return out;
}

}  // namespace engine
