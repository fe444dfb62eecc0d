// The skin collection: one tab of character skins and one of grill stands, a paged list of
// slots (owned, met but unclaimed, locked, earned by videos), random wearing, and a detail view
// of the locked character skins that pages sideways through them.
//
// It waits on DialogManager. The screen behind it (the title) previews what is worn; the dialog
// asks it, through AvatarDialogPreview, to wear a skin and to move its camera, so every change
// shows at once. Everything it changes goes into the progress record in memory; saving the
// record is the main scene's business.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collection/avatar_node.h"
#include "collection/avatar_rules.h"
#include "data/avatar_data.h"
#include "data/game_data.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "foundation/action_extensions.h"
#include "ui/dialog_manager_parent.h"
#include "ui/page_scroll_rect.h"
#include "ui/random_button.h"
#include "ui/text_with_font_changer.h"

namespace zelvint {

// What the screen behind the dialog does for it; an empty hook does nothing.
struct AvatarDialogPreview {
    std::function<void(const AvatarData&)> changeAvatar;
    Action showAvatar;
    Action showBrazier;
};

class AvatarDialogManager : public DialogManagerParent {
public:
    static constexpr int MaxNodeCountAvatar = 12;
    static constexpr int MaxNodeCountBrazier = 9;
    static inline const std::string CallbackTag = "AvatarDialogCallback";
    static inline const std::string PreviewTag = "AvatarDialogPreview";
    static constexpr const char* ChangeSound = "Sounds/SE/se_change";

    static void ShowDialog(Action callback);
    static void ShowDialog(Action callback, AvatarDialogPreview preview);

    // The list of a tab: its rows that can be had, sorted for showing.
    static AvatarRows SortedRows(const AvatarRows& sheet, AvatarCategory category);
    // The list page of row `index` with `maxNodeCount` slots a page (the random button takes the
    // first slot of page 0).
    static int PageOf(int index, int maxNodeCount) { return (index + 1) / maxNodeCount; }
    static int PageCount(int rows, int maxNodeCount) { return rows / maxNodeCount + 1; }

    void Awake() override;
    void OnDestroy() override;

    void OnAvatar();
    void OnBrazier();
    void OnHide();
    void OnCloseDetail();
    void RandomChangeAvatar();
    void ChangeAvatar(const AvatarData& avatarData);
    void OpenAvatarDetail(const AvatarData& avatarData);
    void InstantiateNodes();
    void UpdateOwnCount();
    AvatarRows GetSortedAvatarDataList() const;
    void Hide() override;
    void OnHided();

    bool IsDetailOpen() const { return detailOpen_; }
    int MaxNodeCount() const;

    engine::Color unReleaseColor = engine::Color::white();
    std::shared_ptr<engine::Prefab> randomButtonTemplate;
    std::shared_ptr<engine::Prefab> randomBrazierButtonTemplate;
    std::shared_ptr<engine::Prefab> avatarListPanelTemplate;
    std::shared_ptr<engine::Prefab> brazierListPanelTemplate;
    std::shared_ptr<engine::Prefab> avatarNodeTemplate;
    std::shared_ptr<engine::Prefab> brazierNodeTemplate;
    std::shared_ptr<engine::Prefab> avatarDetailTemplate;
    std::shared_ptr<engine::Prefab> pageIconOnTemplate;
    std::shared_ptr<engine::Prefab> pageIconOffTemplate;
    engine::Ref<TextWithFontChanger> avatarNameText;
    engine::Ref<PageScrollRect> listPageScrollRect;
    engine::Ref<engine::RectTransform> listContent;
    engine::Ref<engine::RectTransform> pageIconContent;
    engine::Ref<PageScrollRect> detailPageScrollRect;
    engine::Ref<engine::RectTransform> detailContent;
    engine::Ref<TextWithFontChanger> avatarCountText;
    engine::Ref<engine::GameObject> changeEffect;
    engine::Ref<engine::GameObject> brazierPanelBadge;
    engine::Ref<engine::GameObject> selectedAvatarIcon;
    engine::Ref<engine::GameObject> selectedBrazierIcon;
    // Shown with the list, hidden with the detail view (tab buttons, count, worn name).
    engine::Ref<engine::GameObject> listViewObject;
    engine::Ref<engine::GameObject> detailViewObject;

    std::vector<engine::Ref<AvatarNode>> nodeList;
    AvatarCategory selectedCategory = AvatarCategory::None;
    int page = -1;
    AvatarData detailAvatarData;
    engine::Ref<RandomButton> randomButton;

private:
    void OpenTab(AvatarCategory category);
    void InitializeUnownedAvatarNode(GameData& gameData, AvatarNode& node, const AvatarData& avatarData);
    void InitializeUnownedBrazierNode(GameData& gameData, AvatarNode& node, const AvatarData& avatarData);
    void OnOwnedNode(const AvatarData& avatarData);
    void OnBrazierVideo(const AvatarData& avatarData, engine::Ref<AvatarNode> node);
    void ShowPageIcons(int pages, int shownPage);
    void CloseDetail();
    void SetInput(bool enabled);
    bool RandomFlag() const;
    void SetRandomFlag(bool on);
    void MarkWorn();

    AvatarDialogPreview preview_;
    bool detailOpen_ = false;
    bool videoBusy_ = false;
    bool hided_ = false;
    engine::Ref<engine::Behaviour> disabledEvents_;
};

}  // namespace zelvint
