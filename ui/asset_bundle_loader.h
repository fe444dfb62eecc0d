// Fills scene pictures and places template instances from named resource groups, when created:
// a group "Title" is the folder "AssetBundle/Title/" of the resource folder, so a scene can take
// some of its pictures and sub-objects from a group chosen in its data instead of holding them.
//
//   {"type": "AssetBundleLoader", "fields": {"assetBundleInfos": [{"assetBundlePath": "Title",
//     "loadPacks": [{"assetName": "logo", "targetObjects": ["Logo"], "targetAssetType": 1}],
//     "prefabPacks": [{"assetName": "Badge", "parentPack": [{"parent": "Canvas/Slot"}]}]}]}}
//
// Entries are filled in order; within one, every picture is set before any template is placed.
// A missing picture sets an absent sprite (its targets show nothing); a missing template is
// logged and places nothing. Without the scene-wide AssetBundleManager the groups are read
// directly, the same way.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/io/resources.h"
#include "foundation/singleton_behaviour.h"

namespace zelvint {

// Loads the resources of one group by name.
class AssetLoader {
public:
    explicit AssetLoader(std::string name) : assetBundleName(std::move(name)) {}
    // "AssetBundle/<group>/<name>"
    std::string AssetPath(const std::string& assetName) const {
        return "AssetBundle/" + assetBundleName + "/" + assetName;
    }
    // Null when the group has no such resource.
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& assetName) const {
        return engine::Resources::Load<T>(AssetPath(assetName));
    }

    std::string assetBundleName;
};

class AssetBundleManager : public SingletonBehaviour<AssetBundleManager> {
public:
    // Calls action with a loader for the group at once, before returning.
    void LoadAsset(const std::string& assetBundleName, const std::function<void(AssetLoader&)>& action);
    void Awake() override;
};

class AssetBundleLoader : public engine::Behaviour {
public:
    enum class TargetAssetType : int32_t { Image = 0, SpriteRenderer = 1 };
    using CallBackEvent = engine::Event<engine::Transform*>;

    struct AssetBundleLoadPack {
        std::string assetName;
        std::vector<engine::Ref<engine::GameObject>> targetObjects = std::vector<engine::Ref<engine::GameObject>>(1);
        TargetAssetType targetAssetType = TargetAssetType::Image;
    };
    struct AssetBundleParentPack {
        engine::Ref<engine::Transform> parent;
        CallBackEvent callback;
    };
    struct AssetBundlePrefabPack {
        std::string assetName;
        std::vector<AssetBundleParentPack> parentPack;
    };
    struct AssetBundleInfo {
        std::string assetBundlePath;
        std::vector<AssetBundleLoadPack> loadPacks = std::vector<AssetBundleLoadPack>(1);
        std::vector<AssetBundlePrefabPack> prefabPacks;
    };

    std::vector<AssetBundleInfo> assetBundleInfos = std::vector<AssetBundleInfo>(1);

    void Awake() override;
    // Fills one entry from its group's loader.
    static void Fill(const AssetBundleInfo& info, AssetLoader& loader);
};

}  // namespace zelvint
