/*
 * Builds object trees from JSON scene and template files and manages which scenes are loaded. A
 * load parses the file, builds each object inactive with its transform, components and children,
 * runs the deferred work, and then activates the roots so that hooks see a finished tree.
 * Templates expand recursively inside the same LoadSession, each with its own FileContext for path
 * lookups and error messages. Objects remember the JSON they came from, which is what copying one
 * uses. SceneManager queues load and unload requests in Runtime, and ProcessPendingLoads carries
 * them out once their frame has come.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <sstream>

#include "engine/core/internal/runtime.h"
#include "engine/core/reflection.h"
#include "engine/io/log.h"

namespace engine {

// ---- Scene, AsyncOperation ----------------------------------------------------------------------
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    // A snapshot of raw pointers: the scene keeps ownership, and later changes to its roots do not
    // show in the result.
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

void AsyncOperation::OnCompleted(std::function<void()> fn) {
    // A callback registered after completion runs inside this call, so a late caller does not miss
    // the event.
    if (done_)
        fn();
    else
        completed_.push_back(std::move(fn));
}

WaitAwaiter AsyncOperation::Wait() const {
    // The predicate holds a bare this pointer, so whoever awaits it must keep the operation's
    // shared_ptr until the wait ends.
    return WaitUntil([this] { return done_; });
}

void AsyncOperation::Complete() {
    // Set before the callbacks run: one that calls OnCompleted again is then served at once, and
    // the moved-out list is not changed while it is walked.
    done_ = true;
    auto fns = std::move(completed_);
    completed_.clear();
    for (auto& f : fns) f();
}

// ---- Loader -------------------------------------------------------------------------------------
namespace {

// Carries what a field reader needs to know about the file it reads from: where object paths
// start, how errors are labelled and where postponed work goes. Contexts of nested templates share
// one sink.
class FileContext : public LoadContext {
public:
    FileContext(std::string file, std::vector<std::function<void()>>* sink) : file_(std::move(file)), sink_(sink) {}

    // Has two modes. With root_ set, paths are relative to that template root; otherwise the first
    // segment picks one of the scene's roots. Leading slashes are dropped in both, and null means
    // nothing matched.
    GameObject* ResolveObject(const std::string& path) override {
        std::string p = path;
        while (!p.empty() && p.front() == '/') p.erase(0, 1);
        if (root_) {
            if (p.empty() || p == ".") return root_;
            // The relative reading comes first, so a child that bears the root's own name wins
            // over the root itself.
            if (Transform* t = root_->transform()->Find(p)) return t->gameObject();
            // A path may also start with the root's own name.
            const std::string& rn = root_->name();
            if (p == rn) return root_;
            // With root "Panel", the path "Panel/Icon" starts with "Panel/", and substr(6) leaves
            // "Icon" to look up.
            if (p.rfind(rn + "/", 0) == 0)
                if (Transform* t = root_->transform()->Find(p.substr(rn.size() + 1))) return t->gameObject();
            return nullptr;
        }
        if (p.empty()) return nullptr;
        // "Canvas/Menu/Play" splits into "Canvas" and "Menu/Play"; without a slash, first is the
        // whole path and rest is empty.
        std::string first = p.substr(0, p.find('/'));
        std::string rest = p.size() > first.size() ? p.substr(first.size() + 1) : "";
        for (GameObject* r : roots_) {
            if (r->name() != first) continue;
            if (rest.empty()) return r;
            // When several roots share a name, a failed lookup in one goes on to the next.
            if (Transform* t = r->transform()->Find(rest)) return t->gameObject();
        }
        return nullptr;
    }
    const std::string& fileName() const override { return file_; }
    void Defer(std::function<void()> fn) override {
        // Copied now because where_ will name some later field by the time the deferred function
        // runs, and its error message must name this one.
        std::string where = where_;
        std::string file = file_;
        sink_->push_back([fn = std::move(fn), where, file] {
            try {
                fn();
            } catch (const FieldError& e) {
                Log::Error(file + ": " + where + ": " + e.what());
            }
        });
    }

    void SetWhere(std::string w) { where_ = std::move(w); }
    // Filled in after the objects have been built, so a lookup made during building could miss its
    // target; lookups belong in Defer.
    GameObject* root_ = nullptr;      // templates: the file's root object
    std::vector<GameObject*> roots_;  // scenes: the roots

private:
    std::string file_;
    std::string where_;
    std::vector<std::function<void()>>* sink_;
};

// State shared by one load and all templates nested in it. Contexts are held by pointer so that
// references to them survive growth of the vector, and they live until the deferred functions have
// run.
struct LoadSession {
    std::vector<std::function<void()>> deferred;
    std::vector<std::unique_ptr<FileContext>> contexts;
    std::vector<std::shared_ptr<const Json>> keepAlive;
    int depth = 0;
    std::vector<std::string> expanding;  // template files being built, outermost first
};

// Never throws a FieldError: a malformed value is logged and def is returned whole, even if the
// codec had written part of the vector.
Vector3 ReadVec3(const Json& j, Vector3 def, const std::string& file, const std::string& where) {
    if (j.is_number()) return {def.x, def.y, j.get<float>()};  // a bare number is the 2D angle
    try {
        // The codec demands a context, but a plain vector needs no object lookup and no deferral,
        // so this one has nothing behind it.
        struct Dummy : LoadContext {
            std::string f;
            GameObject* ResolveObject(const std::string&) override { return nullptr; }
            const std::string& fileName() const override { return f; }
            void Defer(std::function<void()>) override {}
        } d;
        // Starting from def means that whatever the codec leaves unwritten keeps its current
        // value.
        Vector3 v = def;
        FieldCodec<Vector3>::Read(j, v, d);
        return v;
    } catch (const FieldError& e) {
        Log::Error(file + ": " + where + ": " + e.what());
        return def;
    }
}

Vector2 ReadVec2(const Json& j, Vector2 def, const std::string& file, const std::string& where) {
    // Borrows the three-component reader with a z of 0, which is dropped again.
    Vector3 v = ReadVec3(j, Vector3{def.x, def.y, 0}, file, where);
    return {v.x, v.y};
}

// Keys that are absent leave the current values alone. That lets the same function set up a new
// object and lay an instance entry over a finished template.
void ApplyTransform(GameObject* go, const Json& node, const std::string& file, const std::string& path) {
    Transform* t = go->transform();
    if (auto it = node.find("transform"); it != node.end() && it->is_object()) {
        const Json& tj = *it;
        if (tj.contains("position"))
            t->SetLocalPosition(ReadVec3(tj["position"], t->localPosition(), file, path + ": transform.position"));
        if (tj.contains("rotation"))
            t->SetLocalEulerAngles(
                ReadVec3(tj["rotation"], t->localEulerAngles(), file, path + ": transform.rotation"));
        if (tj.contains("scale"))
            t->SetLocalScale(ReadVec3(tj["scale"], t->localScale(), file, path + ": transform.scale"));
    }
    if (auto it = node.find("rectTransform"); it != node.end() && it->is_object()) {
        auto* rt = dynamic_cast<RectTransform*>(t);
        // The kind of transform is fixed at creation. An instance entry with rectTransform fails
        // here if the template's root was built without one; the plain transform part above has
        // been applied by then.
        if (!rt) {
            Log::Error(file + ": " + path + ": rectTransform: the object was not created as an interface element");
            return;
        }
        const Json& r = *it;
        const std::string w = path + ": rectTransform";
        if (r.contains("anchorMin")) rt->anchorMin = ReadVec2(r["anchorMin"], rt->anchorMin, file, w);
        if (r.contains("anchorMax")) rt->anchorMax = ReadVec2(r["anchorMax"], rt->anchorMax, file, w);
        if (r.contains("pivot")) rt->pivot = ReadVec2(r["pivot"], rt->pivot, file, w);
        if (r.contains("anchoredPosition"))
            rt->anchoredPosition = ReadVec2(r["anchoredPosition"], rt->anchoredPosition, file, w);
        if (r.contains("sizeDelta")) rt->sizeDelta = ReadVec2(r["sizeDelta"], rt->sizeDelta, file, w);
        // The setter is called last, when anchors, pivot and size already have their new values.
        rt->SetAnchoredPosition(rt->anchoredPosition);
    }
}

void ApplyFields(Component* c, const TypeInfo* info, const Json& fields, FileContext& ctx, const std::string& path) {
    if (!fields.is_object()) {
        Log::Error(ctx.fileName() + ": " + path + ": " + info->name + ": \"fields\" must be an object");
        return;
    }
    // Each field stands alone: an unknown name or a bad value is logged and the remaining fields
    // are still read.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const std::string where = path + ": " + info->name + "." + it.key();
        const FieldInfo* f = info->FindField(it.key());
        if (!f) {
            Log::Error(ctx.fileName() + ": " + where + ": no such field");
            continue;
        }
        // Must precede the read, since a reader that calls Defer takes its error label from here.
        ctx.SetWhere(where);
        try {
            f->read(c, it.value(), ctx);
        } catch (const FieldError& e) {
            Log::Error(ctx.fileName() + ": " + where + ": " + e.what());
        } catch (const std::exception& e) {
            // Catches other failures too, such as a type mismatch thrown by the JSON library, so
            // one bad value does not abort the load.
            Log::Error(ctx.fileName() + ": " + where + ": " + e.what());
        }
    }
}

// With overrides set, an entry changes the component of that type if the object has one, and adds
// it if not. Without it, every entry adds a component, so listing a type twice yields two.
void ApplyComponents(GameObject* go, const Json& node, FileContext& ctx, const std::string& path, bool overrides) {
    auto it = node.find("components");
    if (it == node.end()) return;
    if (!it->is_array()) {
        Log::Error(ctx.fileName() + ": " + path + ": \"components\" must be a list");
        return;
    }
    for (const Json& cj : *it) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            Log::Error(ctx.fileName() + ": " + path + ": a component needs a \"type\"");
            continue;
        }
        const std::string type = cj["type"].get<std::string>();
        TypeInfo* info = TypeRegistry::Find(type);
        if (!info) {
            Log::Error(ctx.fileName() + ": " + path + ": unknown component type \"" + type + "\"");
            continue;
        }
        Component* c = nullptr;
        // The transform is created with the object, so either name refers to the existing one and
        // neither adds a second.
        if (type == "Transform" || type == "RectTransform") {
            c = go->transform();
        } else if (overrides) {
            c = go->GetComponent(type);
        }
        if (!c) {
            // A registered type may have no create function; such a type can be adjusted where it
            // exists but not added from a file.
            if (!info->create) {
                Log::Error(ctx.fileName() + ": " + path + ": component type \"" + type + "\" cannot be created");
                continue;
            }
            c = go->AddComponent(type);
            if (!c) continue;
        }
        if (cj.contains("enabled") && cj["enabled"].is_boolean()) {
            if (auto* b = dynamic_cast<Behaviour*>(c)) b->SetEnabled(cj["enabled"].get<bool>());
        }
        // Prefers the type information of the actual component over that of the name in the file:
        // a "Transform" entry on an interface element can then reach the fields of its
        // RectTransform.
        if (auto f = cj.find("fields"); f != cj.end())
            ApplyFields(c, c->typeInfo() ? c->typeInfo() : info, *f, ctx, path);
    }
}

}  // namespace

// BuildObject and BuildChildren call each other down the tree. parentPath serves error messages
// alone, while fileRoot owns the JSON that node points into and is stored on each object.
struct SceneLoader::Impl {
    static GameObject* BuildObject(const Json& node, Transform* parent, Scene* scene, FileContext& ctx,
                                   LoadSession& session, const std::string& parentPath,
                                   const std::shared_ptr<const Json>& fileRoot);
    static void BuildChildren(GameObject* go, const Json& node, FileContext& ctx, LoadSession& session,
                              const std::string& path, const std::shared_ptr<const Json>& fileRoot);
    static GameObject* NewObject(const std::string& name, bool rect, Transform* parent, Scene* scene);
    static void FinishConstruction(GameObject* go);
};

void SceneLoader::Impl::BuildChildren(GameObject* go, const Json& node, FileContext& ctx, LoadSession& session,
                                      const std::string& path, const std::shared_ptr<const Json>& fileRoot) {
    auto it = node.find("children");
    if (it == node.end()) return;
    if (!it->is_array()) {
        Log::Error(ctx.fileName() + ": " + path + ": \"children\" must be a list");
        return;
    }
    // A child that fails to build has logged its error and is left out; its siblings are still
    // built. The scene is null because a child hangs on its parent.
    for (const Json& ch : *it) BuildObject(ch, go->transform(), nullptr, ctx, session, path, fileRoot);
}

GameObject* SceneLoader::Impl::BuildObject(const Json& node, Transform* parent, Scene* scene, FileContext& ctx,
                                           LoadSession& session, const std::string& parentPath,
                                           const std::shared_ptr<const Json>& fileRoot) {
    if (!node.is_object()) {
        Log::Error(ctx.fileName() + ": " + parentPath + ": an object must be a JSON object");
        return nullptr;
    }
    // Counts every nested call, plain children as well as templates, and refuses the 65th. A
    // template instance uses two levels, one for the entry and one for its root. Each way out
    // below must take the level back, or later siblings would run out of depth.
    if (++session.depth > 64) {
        --session.depth;
        Log::Error(ctx.fileName() + ": " + parentPath +
                   ": templates nest too deeply (a template that contains itself?)");
        return nullptr;
    }
    std::string name = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "";
    GameObject* go = nullptr;

    // An entry that names a template builds the template's root first, then lays its own settings
    // on top.
    if (auto t = node.find("template"); t != node.end()) {
        if (!t->is_string()) {
            Log::Error(ctx.fileName() + ": " + parentPath + "/" + name + ": \"template\" must be a resource path");
            --session.depth;
            return nullptr;
        }
        auto prefab = Resources::Load<Prefab>(t->get<std::string>());
        if (!prefab) {
            Log::Error(ctx.fileName() + ": " + parentPath + "/" + name + ": no template at \"" + t->get<std::string>() +
                       "\"");
            --session.depth;
            return nullptr;
        }
        // A template inside itself would grow without end (twice inside itself: exponentially).
        const auto file = Resources::ResolveFile(t->get<std::string>(), {".json"});
        // The resolved file serves as key, so recognition does not depend on how the entry spells
        // the path.
        const std::string key = file ? file->string() : prefab->path();
        // If a scene uses A, A uses B and B names A again, expanding holds [A, B] and the second A
        // is found here, long before the depth limit.
        if (std::find(session.expanding.begin(), session.expanding.end(), key) != session.expanding.end()) {
            Log::Error(ctx.fileName() + ": " + parentPath + "/" + name + ": the template \"" + t->get<std::string>() +
                       "\" contains itself");
            --session.depth;
            return nullptr;
        }
        const Json& pj = prefab->json();
        const Json* rootNode = pj.contains("root") ? &pj["root"] : &pj;
        // The template gets its own context so that paths in it start at its root and errors name
        // its file. The shared sink makes its deferred work wait for the outermost build.
        auto inner = std::make_unique<FileContext>(prefab->path(), &session.deferred);
        FileContext& ictx = *inner;
        session.contexts.push_back(std::move(inner));
        auto owner = prefab->json_ptr();
        session.expanding.push_back(key);
        // The empty parent path restarts error paths at the template's root.
        go = BuildObject(*rootNode, parent, scene, ictx, session, "", owner);
        // Popped as soon as the root is built, so two siblings may use the same template without
        // looking like a cycle.
        session.expanding.pop_back();
        if (!go) {
            --session.depth;
            return nullptr;
        }
        // Set before any deferred function runs, which is when the template's own paths are looked
        // up.
        ictx.root_ = go;
        // The instance entry may rename it and override its pose, activity and fields.
        if (!name.empty()) go->SetName(name);
        // Built after the renaming, so messages show the instance's final name.
        const std::string path = parentPath.empty() ? go->name() : parentPath + "/" + go->name();
        ApplyTransform(go, node, ctx.fileName(), path);
        if (node.contains("layer") && node["layer"].is_number_integer()) go->SetLayer(node["layer"].get<int>());
        // Written straight to the field: the tree is not in play yet, and the activation at the
        // end of the load reads it.
        if (node.contains("active") && node["active"].is_boolean()) go->activeSelf_ = node["active"].get<bool>();
        ApplyComponents(go, node, ctx, path, true);
        // Children in the entry are added to those the template brought, and belong to the outer
        // file's context.
        BuildChildren(go, node, ctx, session, path, fileRoot);
        // Replaces the template node that the inner call stored. A copy of this instance thus
        // starts from the entry and gets its overrides again.
        go->sourceJson_ = &node;
        go->sourceOwner_ = fileRoot;
        --session.depth;
        return go;
    }

    if (name.empty()) name = "GameObject";
    // The mere presence of the key decides which kind of transform the object is created with.
    const bool rect = node.contains("rectTransform");
    go = NewObject(name, rect, parent, scene);
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    if (node.contains("active")) {
        if (node["active"].is_boolean())
            go->activeSelf_ = node["active"].get<bool>();
        else
            Log::Error(ctx.fileName() + ": " + path + ": active: expected true or false");
    }
    if (node.contains("layer")) {
        // 0 and 31 are accepted; 32 or -1 is logged and the layer the object was created with
        // stays.
        if (node["layer"].is_number_integer() && node["layer"].get<int>() >= 0 && node["layer"].get<int>() < 32)
            go->SetLayer(node["layer"].get<int>());
        else
            Log::Error(ctx.fileName() + ": " + path + ": layer: expected a whole number from 0 to 31");
    }
    if (node.contains("tag") && node["tag"].is_string()) go->SetTag(node["tag"].get<std::string>());
    ApplyTransform(go, node, ctx.fileName(), path);
    // No overrides here, as the object is new: each listed component is added.
    ApplyComponents(go, node, ctx, path, false);
    BuildChildren(go, node, ctx, session, path, fileRoot);
    // A bare pointer into the parsed file, kept valid by the owner stored next to it; the two must
    // be set together.
    go->sourceJson_ = &node;
    go->sourceOwner_ = fileRoot;
    --session.depth;
    return go;
}

// Objects under construction are inactive in the hierarchy, so no hook runs until the whole
// tree has its fields; the caller activates it.
GameObject* SceneLoader::Impl::NewObject(const std::string& name, bool rect, Transform* parent, Scene* scene) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(name, rect));
    GameObject* go = owned.get();
    go->constructing_ = true;
    // The parent link exists on both the object and its transform, and both must agree. The
    // parent's child list takes ownership.
    if (parent) {
        go->parent_ = parent->gameObject();
        go->transform()->parent_ = parent;
        parent->gameObject()->children_.push_back(std::move(owned));
    } else {
        // Without a parent, scene must not be null: its root list becomes the owner. Only roots
        // get scene_ here, and DestroyNow picks the owning list by the same rule.
        go->scene_ = scene;
        scene->roots_.push_back(std::move(owned));
    }
    return go;
}

// Runs after the deferred functions and before activation, so the whole tree has left construction
// when the first hook runs.
void SceneLoader::Impl::FinishConstruction(GameObject* go) {
    go->constructing_ = false;
    for (const auto& ch : go->children()) FinishConstruction(ch.get());
}

// Returns false solely before the first object is built, so the caller can drop the scene as it
// is. Objects that fail later are logged and left out, and the load still succeeds.
bool SceneLoader::LoadInto(Scene* scene, const std::string& sceneName) {
    const std::string resPath = "Scenes/" + sceneName;
    auto file = Resources::ResolveFile(resPath, {".json"});
    if (!file) {
        Log::Error("Scene '" + sceneName + "' couldn't be loaded: there is no " + resPath + ".json");
        return false;
    }
    auto bytes = ReadFileBytes(*file);
    std::shared_ptr<Json> j;
    try {
        j = std::make_shared<Json>(Json::parse(bytes.value_or("")));
    } catch (const std::exception& e) {
        Log::Error(file->string() + ": not valid JSON: " + e.what());
        return false;
    }
    if (!j->is_object() || !j->contains("objects") || !(*j)["objects"].is_array()) {
        Log::Error(file->string() + ": a scene file needs an \"objects\" list");
        return false;
    }
    const std::string fileName = resPath + ".json";
    LoadSession session;
    session.keepAlive.push_back(j);
    auto ctxOwned = std::make_unique<FileContext>(fileName, &session.deferred);
    FileContext& ctx = *ctxOwned;
    session.contexts.push_back(std::move(ctxOwned));
    for (const Json& node : (*j)["objects"]) {
        // Roots are recorded as they are built, so a path in a deferred function can reach roots
        // that come later in the file.
        if (GameObject* go = Impl::BuildObject(node, nullptr, scene, ctx, session, "", j)) ctx.roots_.push_back(go);
    }
    for (auto& d : session.deferred) d();
    for (GameObject* r : ctx.roots_) Impl::FinishConstruction(r);
    // Set before activation, so that Awake and OnEnable already find the scene through
    // GetSceneByName.
    scene->loaded_ = true;
    Runtime& rt = Runtime::Get();
    for (GameObject* r : std::vector<GameObject*>(ctx.roots_)) {
        Ref<GameObject> keep(r);
        // A root that an earlier root's hook has already switched on is not activated again.
        if (keep && r->activeSelf() && !r->activeInHierarchy()) rt.Activate(r);
    }
    return true;
}

// Awake and OnEnable of an active object have run when this returns; Start waits for FlushStarts.
// Returns null if the root could not be built.
GameObject* SceneLoader::InstantiateJson(const std::shared_ptr<const Json>& root, const std::string& fileName,
                                         Transform* parent, Scene* scene) {
    LoadSession session;
    auto ctxOwned = std::make_unique<FileContext>(fileName, &session.deferred);
    FileContext& ctx = *ctxOwned;
    session.contexts.push_back(std::move(ctxOwned));
    const Json* node = root.get();
    // Accepts both a whole template file, whose object sits under "root", and a bare object node
    // such as SourceOf returns.
    if (root->is_object() && root->contains("root")) node = &(*root)["root"];
    if (!scene) {
        Runtime& rt = Runtime::Get();
        // With no scene given, a new root goes to the active scene, or to the persistent one if
        // none is active.
        scene = rt.activeScene ? rt.activeScene : rt.persistent();
    }
    GameObject* go = Impl::BuildObject(*node, parent, parent ? nullptr : scene, ctx, session, "", root);
    if (!go) return nullptr;
    ctx.root_ = go;
    for (auto& d : session.deferred) d();
    Impl::FinishConstruction(go);
    // A child follows its parent's state; a root needs a loaded scene. Otherwise the object stays
    // inactive in the hierarchy.
    bool parentActive = parent ? parent->gameObject()->activeInHierarchy() : (go->scene() && go->scene()->isLoaded());
    if (go->activeSelf() && parentActive) Runtime::Get().Activate(go);
    return go;
}

std::shared_ptr<const Json> SceneLoader::SourceOf(const GameObject& go) {
    // Objects that BuildObject did not make carry no source, and the caller gets null.
    if (!go.sourceJson_ || !go.sourceOwner_) return nullptr;
    // Aliases the file data: the node lives as long as the file it came from.
    auto owner = std::static_pointer_cast<const Json>(go.sourceOwner_);
    return std::shared_ptr<const Json>(owner, static_cast<const Json*>(go.sourceJson_));
}

std::shared_ptr<Prefab> Prefab::FromJson(std::string path, Json j) {
    auto p = std::make_shared<Prefab>();
    p->path_ = std::move(path);
    // Shared ownership lets instances hold on to the JSON through sourceOwner_ even after the
    // Prefab itself is gone.
    p->json_ = std::make_shared<Json>(std::move(j));
    return p;
}

std::string Prefab::rootName() const {
    // Uses the same fallback as the loader: the object under "root", or else the file's top level.
    // A missing name gives an empty string.
    const Json* n = json_->contains("root") ? &(*json_)["root"] : json_.get();
    if (n->is_object() && n->contains("name") && (*n)["name"].is_string()) return (*n)["name"].get<std::string>();
    return "";
}

GameObject* Instantiate(const Prefab& prefab, Transform* parent) {
    return SceneLoader::InstantiateJson(prefab.json_ptr(), prefab.path(), parent, nullptr);
}

GameObject* Instantiate(const Prefab& prefab, Vector3 position, float zDegrees, Transform* parent) {
    GameObject* go = Instantiate(prefab, parent);
    // The pose is set after the object was activated, so Awake and OnEnable run with the
    // template's own pose.
    if (go) go->transform()->SetPositionAndRotation(position, zDegrees);
    return go;
}

// Builds again from the source JSON and does not read the original's present state: fields changed
// or components added at run time are not carried over.
GameObject* Instantiate(const GameObject& original, Transform* parent) {
    auto node = SceneLoader::SourceOf(original);
    if (!node) {
        Log::Error("Instantiate: \"" + original.name() + "\" was not loaded from a file and cannot be copied");
        return nullptr;
    }
    GameObject* go = SceneLoader::InstantiateJson(node, original.name(), parent, original.scene());
    // A copy without a parent takes over the original's current position and z rotation; under a
    // parent it keeps the local pose from the file.
    if (go && !parent)
        go->transform()->SetPositionAndRotation(original.transform()->position(), original.transform()->rotationZ());
    return go;
}

namespace {
// The constant exists for its initializer, which registers the loader during static
// initialization.
const bool kPrefabLoader = [] {
    Resources::RegisterLoader<Prefab>(
        {".json"}, [](const std::filesystem::path& f, const std::string& p) -> std::shared_ptr<Prefab> {
            auto bytes = ReadFileBytes(f);
            if (!bytes) {
                Log::Error("cannot read template " + f.string());
                return nullptr;
            }
            try {
                Json j = Json::parse(*bytes);
                // The loader checks just the outermost shape. Errors inside the tree are reported
                // when an instance is built.
                if (!j.is_object()) {
                    Log::Error(p + ": a template must be a JSON object");
                    return nullptr;
                }
                return Prefab::FromJson(p, std::move(j));
            } catch (const std::exception& e) {
                Log::Error(p + ": not valid JSON: " + e.what());
                return nullptr;
            }
        });
    return true;
}();
}  // namespace

// ---- SceneManager ---------------------------------------------------------------------------
void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    Runtime& rt = Runtime::Get();
    // Queued and not done in place, because a Single load would destroy the caller's own scene
    // beneath it. A request made in frame 100 is ready in frame 100, that of LoadSceneAsync in
    // frame 101.
    rt.pendingLoads.push_back({name, mode, std::make_shared<AsyncOperation>(), Time::frameCount(), false});
}

Scene* SceneManager::LoadSceneImmediate(const std::string& name, LoadSceneMode mode) {
    Runtime& rt = Runtime::Get();
    // Unloads from the back until the persistent scene at index 0 is left.
    if (mode == LoadSceneMode::Single) {
        while (rt.scenes.size() > 1) rt.UnloadSceneNow(rt.scenes.back().get());
    }
    Scene* s = rt.CreateScene(name);
    if (!SceneLoader::LoadInto(s, name)) {
        // A failed load has built nothing, so the scene is simply erased, without teardown and
        // without telling the unload listeners.
        auto it = std::find_if(rt.scenes.begin(), rt.scenes.end(), [s](const auto& p) { return p.get() == s; });
        rt.scenes.erase(it);
        return nullptr;
    }
    // An additive load takes over as active scene only if there is none. This follows activation,
    // so the new objects' Awake and OnEnable run before the change.
    if (!rt.activeScene || mode == LoadSceneMode::Single) rt.activeScene = s;
    for (auto& fn : std::vector<std::function<void(Scene*)>>(rt.sceneLoaded)) fn(s);
    return s;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    Runtime& rt = Runtime::Get();
    auto op = std::make_shared<AsyncOperation>();
    rt.pendingLoads.push_back({name, mode, op, Time::frameCount() + 1, false});
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    Runtime& rt = Runtime::Get();
    auto op = std::make_shared<AsyncOperation>();
    // The mode has no effect on an unload entry; the final true is what marks it.
    rt.pendingLoads.push_back({name, LoadSceneMode::Additive, op, Time::frameCount() + 1, true});
    return op;
}

bool SceneManager::UnloadScene(const std::string& name) {
    Scene* s = GetSceneByName(name);
    if (!s) return false;
    Runtime::Get().UnloadSceneNow(s);
    return true;
}

void Runtime::ProcessPendingLoads() {
    // A scene whose Awake calls LoadScene queues an entry for the same frame, and it is handled in
    // this same call. The limit cuts off a chain such as two scenes that keep loading each other;
    // the remainder waits for the next call.
    for (int guard = 0; guard < 64; ++guard) {
        auto it = std::find_if(pendingLoads.begin(), pendingLoads.end(),
                               [](const PendingLoad& p) { return p.readyFrame <= Time::frameCount(); });
        if (it == pendingLoads.end()) return;
        // Moved out and erased first, because hooks run by the load may add to pendingLoads and
        // invalidate the iterator.
        PendingLoad p = std::move(*it);
        pendingLoads.erase(it);
        if (p.unload) {
            if (!SceneManager::UnloadScene(p.name))
                Log::Warning("UnloadSceneAsync: scene '" + p.name + "' is not loaded");
        } else {
            SceneManager::LoadSceneImmediate(p.name, p.mode);
        }
        // Completes on failure as well, so a routine waiting on the operation is not left hanging.
        p.op->Complete();
    }
}

Scene* SceneManager::GetActiveScene() { return Runtime::Get().activeScene; }

bool SceneManager::SetActiveScene(Scene* scene) {
    // The persistent scene is refused, as is one still being built, because loaded_ is set late in
    // LoadInto.
    if (!scene || !scene->isLoaded() || scene == Runtime::Get().persistent()) return false;
    Runtime::Get().activeScene = scene;
    return true;
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& s : Runtime::Get().scenes)
        if (s.get() != Runtime::Get().persistent() && s->name() == name && s->isLoaded()) return s.get();
    return nullptr;
}

// The persistent scene is not counted.
int SceneManager::sceneCount() { return static_cast<int>(Runtime::Get().scenes.size()) - 1; }

Scene* SceneManager::GetSceneAt(int index) {
    auto& sc = Runtime::Get().scenes;
    // Indexes skip the persistent scene. With A and B loaded the vector holds three entries: 0
    // gives A, 1 gives B, and 2 gives null because 2 + 1 reaches the size.
    if (index < 0 || index + 1 >= static_cast<int>(sc.size())) return nullptr;
    return sc[index + 1].get();
}

Scene* SceneManager::persistentScene() { return Runtime::Get().persistent(); }

void SceneManager::AddSceneLoadedListener(std::function<void(Scene*)> fn) {
    // Called in order of registration, after the new scene's active roots have been activated.
    Runtime::Get().sceneLoaded.push_back(std::move(fn));
}

void SceneManager::AddSceneUnloadedListener(std::function<void(const std::string&)> fn) {
    // Receives the name and not the scene, which has been freed by the time the listener runs.
    Runtime::Get().sceneUnloaded.push_back(std::move(fn));
}

}  // namespace engine
