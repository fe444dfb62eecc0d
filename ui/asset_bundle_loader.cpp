/*
 * Turns entries from the scene data into pictures and placed template instances while the
 * component wakes. Awake hands each entry to Fill together with an AssetLoader, which comes from
 * AssetBundleManager when one exists and is otherwise made on the spot. Both ways run
 * synchronously, so the work is done when Awake returns, and a loader serves just one entry. Fill
 * assigns sprites to existing objects, then creates instances and invokes the hook of each parent
 * entry.
 */
#include "ui/asset_bundle_loader.h"

#include "engine/core/reflection.h"
#include "engine/core/scene.h"
#include "engine/io/log.h"
#include "engine/render/renderers.h"
#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace zelvint {

void AssetBundleManager::Awake() { CheckInstance(); }

void AssetBundleManager::LoadAsset(const std::string& assetBundleName,
                                   const std::function<void(AssetLoader&)>& action) {
    // The loader lives in this stack frame, so action must finish with it before returning and
    // must not keep the reference.
    AssetLoader loader(assetBundleName);
    if (action) action(loader);
}

void AssetBundleLoader::Fill(const AssetBundleInfo& info, AssetLoader& loader) {
    for (const auto& pack : info.loadPacks) {
        // Loaded once per pack and shared by its targets. The result is not tested, so a null
        // sprite is assigned as well and replaces what a target showed before.
        std::shared_ptr<engine::Sprite> sprite = loader.LoadAsset<engine::Sprite>(pack.assetName);
        for (const auto& target : pack.targetObjects) {
            // A pack left at its defaults holds one empty handle, which is skipped here.
            if (!target) continue;
            switch (pack.targetAssetType) {
                case TargetAssetType::SpriteRenderer:
                    if (auto* r = target->GetComponent<engine::SpriteRenderer>()) r->sprite = sprite;
                    break;
                case TargetAssetType::Image:
                    if (auto* image = target->GetComponent<engine::Image>()) image->sprite = sprite;
                    break;
            }
        }
    }
    for (const auto& pack : info.prefabPacks) {
        std::shared_ptr<engine::Prefab> prefab = loader.LoadAsset<engine::Prefab>(pack.assetName);
        if (!prefab) {
            // A pack without parents would place nothing anyway, so its missing template goes
            // unreported.
            if (!pack.parentPack.empty())
                engine::Log::Warning("AssetBundleLoader: no template at " + loader.AssetPath(pack.assetName));
            continue;
        }
        for (const auto& parentPack : pack.parentPack) {
            engine::GameObject* instance = engine::Instantiate(*prefab);
            if (!instance) continue;
            std::string name = instance->name();
            // Removes each 7-character "(Clone)" mark, so "Badge(Clone)" becomes "Badge".
            for (size_t at; (at = name.find("(Clone)")) != std::string::npos;) name.erase(at, 7);
            instance->SetName(name);
            // The handle is taken before reparenting and tested after it, so the hook is not
            // invoked for an instance destroyed in between.
            engine::Ref<engine::GameObject> alive = instance;
            instance->transform()->SetParent(parentPack.parent.get(), true);
            // The hook may be bound to anything; it gets the instance as long as it lives.
            auto hook = parentPack.callback;
            if (alive) hook.Invoke(alive->transform());
        }
    }
}

void AssetBundleLoader::Awake() {
    for (const auto& info : assetBundleInfos) {
        if (AssetBundleManager::ExistsInstance()) {
            // Capturing info by reference works because LoadAsset runs the action before it
            // returns.
            AssetBundleManager::Instance()->LoadAsset(info.assetBundlePath,
                                                      [&info](AssetLoader& loader) { Fill(info, loader); });
        } else {
            AssetLoader loader(info.assetBundlePath);
            Fill(info, loader);
        }
    }
}

}  // namespace zelvint

// The registered names are the keys used in the scene data; renaming one here means changing the
// scenes too.
ENGINE_REGISTER_STRUCT(zelvint::AssetBundleLoader::AssetBundleLoadPack,
                       .Field("assetName", &zelvint::AssetBundleLoader::AssetBundleLoadPack::assetName)
                           .Field("targetObjects", &zelvint::AssetBundleLoader::AssetBundleLoadPack::targetObjects)
                           .Field("targetAssetType", &zelvint::AssetBundleLoader::AssetBundleLoadPack::targetAssetType))

ENGINE_REGISTER_STRUCT(zelvint::AssetBundleLoader::AssetBundleParentPack,
                       .Field("parent", &zelvint::AssetBundleLoader::AssetBundleParentPack::parent)
                           .Field("callback", &zelvint::AssetBundleLoader::AssetBundleParentPack::callback))

ENGINE_REGISTER_STRUCT(zelvint::AssetBundleLoader::AssetBundlePrefabPack,
                       .Field("assetName", &zelvint::AssetBundleLoader::AssetBundlePrefabPack::assetName)
                           .Field("parentPack", &zelvint::AssetBundleLoader::AssetBundlePrefabPack::parentPack))

ENGINE_REGISTER_STRUCT(zelvint::AssetBundleLoader::AssetBundleInfo,
                       .Field("assetBundlePath", &zelvint::AssetBundleLoader::AssetBundleInfo::assetBundlePath)
                           .Field("loadPacks", &zelvint::AssetBundleLoader::AssetBundleInfo::loadPacks)
                           .Field("prefabPacks", &zelvint::AssetBundleLoader::AssetBundleInfo::prefabPacks))

ENGINE_REGISTER(zelvint::AssetBundleManager, engine::Behaviour)

ENGINE_REGISTER(zelvint::AssetBundleLoader, engine::Behaviour,
                .Field("assetBundleInfos", &zelvint::AssetBundleLoader::assetBundleInfos))
