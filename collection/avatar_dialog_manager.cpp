/*
 * Runs the dialog in which the player browses avatars and braziers, wears one, or earns a locked
 * one by watching videos. Opening goes through the dialog queue: ShowDialog leaves the closing
 * callback and the preview hooks in the local cache and loads the scene, and Awake picks up the
 * preview and opens the avatar tab. Each tab is rebuilt from the data sheet and the GameData
 * record, so code that changes ownership, the worn id or the random flag has to update the record
 * first and then refresh the nodes. The detail view and the closing of the dialog both go through
 * the back button's actions. Closing ends in OnHided, which releases the queue, runs the caller's
 * callback and unloads the scene.
 */
#include "collection/avatar_dialog_manager.h"

#include <algorithm>
#include <utility>

#include "collection/get_avatar_dialog_manager.h"
#include "collection/time_sale_dialog_manager.h"
#include "data/const.h"
#include "data/game_data_manager.h"
#include "engine/core/random.h"
#include "engine/core/reflection.h"
#include "engine/ui/event_system.h"
#include "foundation/behaviour_extensions.h"
#include "foundation/list_extensions.h"
#include "foundation/local_cache_manager.h"
#include "foundation/transform_extensions.h"
#include "presentation/sound_manager.h"
#include "services/analytics_manager.h"
#include "ui/ad_manager.h"
#include "ui/back_button_manager.h"
#include "ui/dialog_manager.h"
#include "ui/transition_manager.h"
#include "ui/unable_watch_video_dialog_manager.h"

namespace zelvint {

namespace {

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}

// Children leave at once (out of the grid and the page count) and are destroyed at the end of
// the frame, so a rebuild inside a click of one of them is safe.
void ClearChildren(const engine::Ref<engine::RectTransform>& parent) {
    if (!parent) return;
    // Runs from the last child down because SetParent(nullptr) shrinks the child list at once;
    // counting upwards would skip every second child.
    for (int i = parent->childCount() - 1; i >= 0; --i) {
        engine::GameObject* child = parent->GetChild(i)->gameObject();
        child->SetActive(false);
        child->transform()->SetParent(nullptr);
        engine::Destroy(child);
    }
}

// Both overloads return null when the template or the parent is missing, so callers test the
// result before they use it.
engine::GameObject* Create(const std::shared_ptr<engine::Prefab>& prefab,
                           const engine::Ref<engine::RectTransform>& parent) {
    if (!prefab || !parent) return nullptr;
    return engine::Instantiate(*prefab, parent.get());
}

engine::GameObject* Create(const std::shared_ptr<engine::Prefab>& prefab, engine::Transform* parent) {
    if (!prefab || !parent) return nullptr;
    return engine::Instantiate(*prefab, parent);
}

// Sorted by condition, then by threshold; rows without a threshold by weight, heaviest first,
// then by id. Rows of one threshold go by id, so the order is the same on every opening (and the
// comparison stays a strict order whatever the sheet holds).
bool ShowsBefore(const AvatarData& a, const AvatarData& b) {
    if (a.acquisitionCondition != b.acquisitionCondition) return a.acquisitionCondition < b.acquisitionCondition;
    // A negative threshold counts as 0, so rows with -1 and 0 tie here and are ordered by ratio.
    // Under one condition, thresholds 0, 10 and 30 come out in that order, and of two rows at 0 a
    // ratio of 50 precedes one of 20.
    const int va = std::max(a.value, 0), vb = std::max(b.value, 0);
    if (va != vb) return va < vb;
    if (va == 0 && a.ratio != b.ratio) return a.ratio > b.ratio;
    return a.id < b.id;
}

// Returns false when no video could be started, and in that case the callback is dropped without
// being called. Callers must therefore handle false themselves, or whatever waits for the answer
// would wait for good.
bool RequestVideo(std::function<void(bool)> callback) {
    if (!AdManager::ExistsInstance()) return false;
    AdManager* ads = AdManager::Instance();
    if (!ads->IsLoadedRewardVideo()) return false;
    ads->ShowRewardVideo(std::move(callback));
    return true;
}

}  // namespace

void AvatarDialogManager::ShowDialog(Action callback) { ShowDialog(std::move(callback), AvatarDialogPreview{}); }

void AvatarDialogManager::ShowDialog(Action callback, AvatarDialogPreview preview) {
    // The cache is written inside the queued function, not when ShowDialog is called: each tag
    // holds one value, so a second request made while the first still waits would otherwise
    // overwrite it. Both saves come before the scene load because Awake reads the preview.
    DialogManager::ShowDialog([done = std::move(callback), preview = std::move(preview)] {
        LocalCacheManager::Save(CallbackTag, done ? done : Action(ActionExtensions::EmptyAction));
        LocalCacheManager::Save(PreviewTag, preview);
        if (TransitionManager* tm = TransitionManager::Instance())
            tm->LoadSceneAdditive(GameScenes::AvatarDialog, SceneType::Default);
    });
}

// Null rows and rows marked NotAvailable are dropped here, so the sort can dereference every
// entry. Page numbers, the owned count and the neighbours in the detail view all rest on this one
// order.
AvatarRows AvatarDialogManager::SortedRows(const AvatarRows& sheet, AvatarCategory category) {
    AvatarRows rows;
    for (const auto& r : sheet)
        if (r && r->Category() == category && r->Condition() != AcquisitionCondition::NotAvailable) rows.push_back(r);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return ShowsBefore(*a, *b); });
    return rows;
}

AvatarRows AvatarDialogManager::GetSortedAvatarDataList() const {
    return SortedRows(AvatarRules::Sheet(), selectedCategory);
}

int AvatarDialogManager::MaxNodeCount() const {
    return selectedCategory == AvatarCategory::Brazier ? MaxNodeCountBrazier : MaxNodeCountAvatar;
}

void AvatarDialogManager::Awake() {
    preview_ = LocalCacheManager::Load<AvatarDialogPreview>(PreviewTag, AvatarDialogPreview{});
    // The badge test and OnBrazier share this flag and the number 2, so they have to be changed
    // together.
    SetActive(brazierPanelBadge, GameDataManager::GameData().CheckFlagLess(Const::FlagCategory::AddBrazier, 2));
    SetActive(detailViewObject, false);
    if (detailPageScrollRect) detailPageScrollRect->gameObject()->SetActive(false);
    // Reaches the list only if selectedCategory starts at something other than Avatar, because
    // OpenTab returns at once for the tab that is already selected.
    OnAvatar();
    PushHideBackAction();
}

void AvatarDialogManager::OnAvatar() { OpenTab(AvatarCategory::Avatar); }

void AvatarDialogManager::OnBrazier() {
    if (selectedCategory == AvatarCategory::Brazier) return;
    OpenTab(AvatarCategory::Brazier);
    SetActive(brazierPanelBadge, false);
    GameDataManager::GameData().ReplaceMaxFlag(Const::FlagCategory::AddBrazier, 2);
}

void AvatarDialogManager::OpenTab(AvatarCategory category) {
    if (selectedCategory == category || isHiding) return;
    // A tab switched from the detail view (it has none of its own) shows the list again: the
    // detail closes as its back action would, and the other tab's list comes up.
    if (detailOpen_) OnCloseDetail();
    // Still open means that popping the back action did not close the detail, so the tab stays as
    // it is. The closing has to come before selectedCategory changes, because CloseDetail looks up
    // its row and page in the list of the current tab.
    if (detailOpen_) return;
    selectedCategory = category;
    SetActive(selectedAvatarIcon, category == AvatarCategory::Avatar);
    SetActive(selectedBrazierIcon, category == AvatarCategory::Brazier);
    // -1 means no page has been chosen yet, which lets InstantiateNodes pick the page of the worn
    // item.
    page = -1;
    InstantiateNodes();
    UpdateOwnCount();
    const Action& move = category == AvatarCategory::Avatar ? preview_.showAvatar : preview_.showBrazier;
    if (move) move();
}

// Avatars and braziers keep separate random flags; this and SetRandomFlag act on the one of the
// open tab.
bool AvatarDialogManager::RandomFlag() const {
    const GameData& record = GameDataManager::GameData();
    return selectedCategory == AvatarCategory::Brazier ? record.isRandomBrazier : record.isRandomAvatar;
}

void AvatarDialogManager::SetRandomFlag(bool on) {
    GameData& record = GameDataManager::GameData();
    (selectedCategory == AvatarCategory::Brazier ? record.isRandomBrazier : record.isRandomAvatar) = on;
}

// Rebuilds the whole list of the open tab from the record: panels, the random button, one node per
// row, the name and the page icons. A page of 0 or more set beforehand is kept as the page to
// show, except in random mode, while -1 asks for the page of the worn item. The old node
// references are dropped before their objects are destroyed.
void AvatarDialogManager::InstantiateNodes() {
    nodeList.clear();
    randomButton = nullptr;
    ClearChildren(listContent);
    GameData& record = GameDataManager::GameData();
    const AvatarRows rows = GetSortedAvatarDataList();
    const bool brazier = selectedCategory == AvatarCategory::Brazier;
    const int m = MaxNodeCount();
    const bool isRandom = RandomFlag();
    const int worn = brazier ? record.brazierId : record.avatarId;
    const int pages = PageCount(static_cast<int>(rows.size()), m);
    const auto& panelTemplate = brazier ? brazierListPanelTemplate : avatarListPanelTemplate;
    const auto& nodeTemplate = brazier ? brazierNodeTemplate : avatarNodeTemplate;
    engine::Ref<AvatarDialogManager> self(this);
    for (int p = 0; p < pages; ++p) {
        engine::GameObject* panel = Create(panelTemplate, listContent);
        if (!panel) break;
        // The random button takes the first place of page 0, so every row sits one place later
        // than its index. With m = 6, page 0 holds the button and rows 0 to 4, page 1 holds rows 5
        // to 10, and page 2 starts at row 11. The -1 that page 0 gets for first is replaced by 0
        // below.
        int first = p * m - 1, last = p * m + m - 2;
        if (p == 0) {
            first = 0;
            if (engine::GameObject* go =
                    Create(brazier ? randomBrazierButtonTemplate : randomButtonTemplate, panel->transform())) {
                if (auto* rb = go->GetComponent<RandomButton>()) {
                    randomButton = rb;
                    rb->Initialize(
                        [self] {
                            if (self) self->RandomChangeAvatar();
                        },
                        isRandom);
                }
            }
            // In random mode no node is marked as worn, so the list opens on the page that holds
            // the random button.
            if (isRandom) page = 0;
        }
        for (int k = first; k <= last && k < static_cast<int>(rows.size()); ++k) {
            const AvatarData& row = *rows[static_cast<size_t>(k)];
            engine::GameObject* go = Create(nodeTemplate, panel->transform());
            AvatarNode* node = go ? go->GetComponent<AvatarNode>() : nullptr;
            if (!node) continue;
            nodeList.emplace_back(node);
            if (record.HasAvatar(row)) {
                // The callback holds its own copy of the row, since the rows list is gone once
                // this method returns, and it tests self because a click handler can outlive the
                // dialog.
                node->Initialize(row, true, false, unReleaseColor, [self, row] {
                    if (self) self->OnOwnedNode(row);
                });
            } else if (!brazier) {
                InitializeUnownedAvatarNode(record, *node, row);
            } else if (AvatarRules::EarnedWithVideos(row)) {
                InitializeUnownedBrazierNode(record, *node, row);
            } else {
                // No video earns it (the content check keeps such rows out of the sheet).
                node->Initialize(row, false, false, unReleaseColor, ActionExtensions::EmptyAction);
            }
            if (!isRandom && row.id == worn) {
                node->Selected();
                // Only an unset page is filled in, so a page set by CloseDetail survives while the
                // worn node is still marked.
                if (page < 0) page = p;
            }
        }
    }
    if (avatarNameText) {
        // The name is looked up among the rows of this tab, so a worn id that is not listed here
        // leaves the text empty.
        auto wornRow = AvatarRules::Find(rows, worn);
        avatarNameText->text = wornRow ? AvatarRules::Name(*wornRow) : "";
    }
    ShowPageIcons(pages, page);
    if (listPageScrollRect) {
        listPageScrollRect->onPageChanged.RemoveAllListeners();
        listPageScrollRect->onPageChanged.AddListener([self, pages](int shown) {
            if (self) self->ShowPageIcons(pages, shown);
        });
        // The jump happens one frame later, so its target is fixed now and later changes to page
        // do not affect it. If nothing on the list is worn, page is still -1 and the first page is
        // shown.
        const int target = std::max(0, page);
        engine::Ref<PageScrollRect> list = listPageScrollRect;
        BehaviourExtensions::CallWaitForOneFrame(this, [list, target] {
            if (list) list->ImmediateChangePage(target);
        });
    }
}

void AvatarDialogManager::ShowPageIcons(int pages, int shownPage) {
    ClearChildren(pageIconContent);
    // The old icons are already cleared at this point, so a list of a single page ends up with
    // none.
    if (pages < 2) return;
    for (int p = 0; p < pages; ++p) Create(p == shownPage ? pageIconOnTemplate : pageIconOffTemplate, pageIconContent);
}

void AvatarDialogManager::UpdateOwnCount() {
    const AvatarRows rows = GetSortedAvatarDataList();
    const GameData& record = GameDataManager::GameData();
    const auto owned = std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return record.HasAvatar(*r); });
    if (avatarCountText) avatarCountText->text = std::to_string(owned) + "/" + std::to_string(rows.size());
}

void AvatarDialogManager::OnOwnedNode(const AvatarData& avatarData) {
    if (isHiding) return;
    // The flag is cleared before ChangeAvatar because MarkWorn, which it calls, selects nothing
    // while random mode is on.
    SetRandomFlag(false);
    if (randomButton) randomButton->UnSelect();
    ChangeAvatar(avatarData);
}

// Sets up a locked avatar in one of two ways. If CheckGetAvatar holds, a tap opens a dialog that
// offers the avatar for a video; otherwise a tap opens the detail view.
void AvatarDialogManager::InitializeUnownedAvatarNode(GameData& gameData, AvatarNode& node, const AvatarData& row) {
    engine::Ref<AvatarDialogManager> self(this);
    if (AvatarRules::CheckGetAvatar(row, gameData)) {
        node.Initialize(row, false, false, unReleaseColor, [self, row] {
            if (!self || self->isHiding) return;
            // Shared by the two callbacks below: the first sets it once a video has been watched,
            // and the second wears the avatar only if it is set.
            auto claimed = std::make_shared<bool>(false);
            GetAvatarDialogManager::ShowDialog(
                row,
                [self, row, claimed](std::function<void(bool)> result) {
                    const bool asked = RequestVideo([self, row, claimed, result](bool watched) {
                        // The avatar is granted and saved without looking at self, so the player
                        // keeps it even if this dialog has gone in the meantime; only the refresh
                        // of the list needs the dialog. The random flag is written directly for
                        // the same reason, as SetRandomFlag depends on the open tab.
                        if (watched) {
                            GameData& record = GameDataManager::GameData();
                            record.AddAvatar(row);
                            GameData::Increase(record.adCount);
                            record.isRandomAvatar = false;
                            GameDataManager::SaveGameData();  // the skin the video paid for
                            if (self) {
                                self->InstantiateNodes();
                                self->UpdateOwnCount();
                            }
                            *claimed = true;
                            AnalyticsManager::ShowAd(AdManager::AdTypeAvatar);
                        }
                        result(watched);
                    });
                    // No video started means the callback above will not run, so the asking dialog
                    // gets its answer from here.
                    if (!asked) result(false);
                },
                [self, row, claimed] {
                    if (*claimed && self) self->ChangeAvatar(row);
                });
        });
        node.ShowAdIcon();
        return;
    }
    node.Initialize(row, false, false, unReleaseColor, [self, row] {
        if (!self || self->isHiding || self->detailOpen_) return;
        // The back action is set here, once per visit, and not in OpenAvatarDetail, which runs
        // again for each row the player pages to. One pop therefore closes the detail however far
        // the player has paged.
        if (BackButtonManager* back = BackButtonManager::Instance())
            back->SetAction([self] {
                if (self) self->CloseDetail();
            });
        self->OpenAvatarDetail(row);
    });
}

void AvatarDialogManager::InitializeUnownedBrazierNode(GameData& gameData, AvatarNode& node, const AvatarData& row) {
    engine::Ref<AvatarDialogManager> self(this);
    engine::Ref<AvatarNode> slot(&node);
    node.Initialize(row, false, false, unReleaseColor, [self, row, slot] {
        if (self) self->OnBrazierVideo(row, slot);
    });
    // A brazier without an entry has had no video watched for it, so its gauge starts at 0 out of
    // row.value.
    const auto it = gameData.watchedAdCountDictionary.find(row.id);
    node.ShowGauge(it == gameData.watchedAdCountDictionary.end() ? 0 : it->second, row.value);
    node.ShowAdIcon();
}

void AvatarDialogManager::OnBrazierVideo(const AvatarData& row, engine::Ref<AvatarNode> slot) {
    if (isHiding || videoBusy_) return;
    engine::Ref<AvatarDialogManager> self(this);
    // Set before the request so that a callback arriving during the call still finds the flag up
    // and clears it last. It is lowered either by the callback or, if no video started, at the end
    // of this method.
    videoBusy_ = true;
    const bool asked = RequestVideo([self, row, slot](bool watched) {
        if (!self) return;
        self->videoBusy_ = false;
        if (!watched) return;
        GameData& record = GameDataManager::GameData();
        // A first video creates the entry with 1 and later ones raise the stored count. A row with
        // value 1 is thus earned at once, while one with value 3 moves its gauge twice and is
        // handed over on the third video.
        auto [it, added] = record.watchedAdCountDictionary.try_emplace(row.id, 1);
        if (!added) GameData::Increase(it->second);
        const int count = it->second;
        GameData::Increase(record.adCount);
        const bool earned = count >= row.value;
        if (earned) record.AddAvatar(row);
        // What the video paid for is on disk at once, not only when the scene ends.
        GameDataManager::SaveGameData();
        AnalyticsManager::ShowAd(AdManager::AdTypeBrazier);
        if (!earned) {
            if (slot) slot->AddGauge(count, row.value);
            return;
        }
        // Nothing may touch the list until the hand-over: the slot cannot be tapped twice.
        self->SetInput(false);
        // Runs when the gauge has filled, or straight away if the node no longer exists. Input
        // comes back before the get dialog opens, since that dialog needs it. If this dialog is
        // destroyed first, the function does nothing and OnDestroy restores the input instead.
        auto handOver = [self, row] {
            if (!self) return;
            self->SetInput(true);
            TimeSaleDialogManager::ShowGetDialog(row, [self, row] {
                if (!self) return;
                // The order matters: MarkWorn reads the random flag, and InstantiateNodes reads
                // both the flag and the new brazierId. With page at -1 the rebuilt list opens
                // where the new brazier is.
                GameDataManager::GameData().isRandomBrazier = false;
                self->ChangeAvatar(row);
                self->page = -1;
                self->InstantiateNodes();
                self->UpdateOwnCount();
            });
        };
        if (slot)
            slot->AddGauge(count, row.value, handOver);
        else
            handOver();
    });
    if (!asked) {
        // RequestVideo dropped the callback, so the flag is lowered here; otherwise no brazier
        // could be tapped again.
        videoBusy_ = false;
        UnableWatchVideoDialogManager::ShowDialog();
    }
}

void AvatarDialogManager::SetInput(bool enabled) {
    if (!enabled) {
        if (engine::EventSystem* events = engine::EventSystem::current()) {
            // The event system that was switched off is remembered, so switching on acts on that
            // same object whatever current() returns by then. The field is set only while input is
            // off, which is what OnDestroy checks.
            disabledEvents_ = events;
            events->SetEnabled(false);
        }
    } else if (disabledEvents_) {
        disabledEvents_->SetEnabled(true);
        disabledEvents_ = nullptr;
    }
    if (BackButtonManager* back = BackButtonManager::Instance()) {
        if (enabled)
            back->SetEnable();
        else
            back->SetDisable();
    }
}

void AvatarDialogManager::MarkWorn() {
    const GameData& record = GameDataManager::GameData();
    const bool isRandom = RandomFlag();
    for (const auto& node : nodeList) {
        if (!node) continue;
        // Comparing with both worn ids lets one loop serve either tab, which relies on avatars and
        // braziers not sharing ids.
        if (!isRandom && (node->Id() == record.avatarId || node->Id() == record.brazierId))
            node->Selected();
        else
            node->UnSelected();
    }
}

// Puts on the given item: the preview hook, the record, the marks, the name, the effect and the
// sound. The random flag is left alone, so callers set it first. Nothing is saved to disk here.
void AvatarDialogManager::ChangeAvatar(const AvatarData& avatarData) {
    if (preview_.changeAvatar) preview_.changeAvatar(avatarData);
    GameData& record = GameDataManager::GameData();
    if (avatarData.Category() == AvatarCategory::Avatar)
        record.avatarId = avatarData.id;
    else
        record.brazierId = avatarData.id;
    std::erase(record.newAvatarIdList, avatarData.id);
    MarkWorn();
    if (avatarNameText) avatarNameText->text = AvatarRules::Name(avatarData);
    if (changeEffect) {
        // Switching the object off and on again restarts the effect when it is still active from
        // the previous change.
        changeEffect->SetActive(false);
        changeEffect->SetActive(true);
    }
    if (SoundManager::ExistsInstance()) SoundManager::Instance()->PlaySE(ChangeSound, 0, 1.0f, 1.0f);
}

void AvatarDialogManager::RandomChangeAvatar() {
    if (isHiding) return;
    // The flag stays on through ChangeAvatar, so the chosen item is worn and its name shown, but
    // no node is marked as selected.
    SetRandomFlag(true);
    const GameData& record = GameDataManager::GameData();
    AvatarRows owned;
    for (const auto& r : AvatarRules::Sheet())
        if (r->Category() == selectedCategory && r->Condition() != AcquisitionCondition::NotAvailable &&
            record.HasAvatar(*r))
            owned.push_back(r);
    // With nothing owned in this tab the worn item stays as it was; random mode remains on and
    // only the marks are cleared.
    if (owned.empty()) {
        MarkWorn();
        return;
    }
    engine::Random clockSeeded;
    // The worn item is not left out of the choice, so a tap may pick it again.
    ChangeAvatar(*ListExtensions::RandomChoose(owned, clockSeeded));
}

// Shows one locked row with its neighbours on either side and calls itself again when the player
// pages to one of them, so at most three panels exist at a time.
void AvatarDialogManager::OpenAvatarDetail(const AvatarData& avatarData) {
    detailAvatarData = avatarData;
    detailOpen_ = true;
    if (listPageScrollRect) listPageScrollRect->gameObject()->SetActive(false);
    if (pageIconContent) pageIconContent->gameObject()->SetActive(false);
    SetActive(listViewObject, false);
    SetActive(detailViewObject, true);
    if (detailPageScrollRect) detailPageScrollRect->gameObject()->SetActive(true);
    const GameData& record = GameDataManager::GameData();
    AvatarRows locked;
    // Only rows that are neither owned nor ready to be claimed by video can be paged through,
    // which matches the nodes whose tap opens this view. A row that is not among them is shown
    // alone.
    for (const auto& r : GetSortedAvatarDataList())
        if (!record.HasAvatar(*r) && !AvatarRules::CheckGetAvatar(*r, record)) locked.push_back(r);
    const auto at = std::find_if(locked.begin(), locked.end(), [&](const auto& r) { return r->id == avatarData.id; });
    std::shared_ptr<const AvatarData> prev, next;
    if (at != locked.end()) {
        if (at != locked.begin()) prev = *(at - 1);
        if (at + 1 != locked.end()) next = *(at + 1);
    }
    ClearChildren(detailContent);
    auto panel = [this](const AvatarData& row) {
        if (engine::GameObject* go = Create(avatarDetailTemplate, detailContent))
            if (auto* detail = go->GetComponent<AvatarDetail>()) detail->Initialize(row, unReleaseColor);
    };
    if (prev) panel(*prev);
    panel(avatarData);
    if (next) panel(*next);
    // The page index of the opened row. For locked rows A, B, C, opening A builds A and B with
    // centre 0; paging to 1 then opens B, which builds A, B and C with centre 1.
    const int centre = prev ? 1 : 0;
    if (!detailPageScrollRect) return;
    detailPageScrollRect->onPageChanged.RemoveAllListeners();
    engine::Ref<AvatarDialogManager> self(this);
    detailPageScrollRect->onPageChanged.AddListener([self, centre, prev, next](int shown) {
        if (!self || !self->detailPageScrollRect) return;
        // Landing on the centre page, or on a side without a neighbour, gives null and is ignored.
        // Settling on the opened row therefore does not open it again.
        std::shared_ptr<const AvatarData> to = shown == centre - 1 ? prev : shown == centre + 1 ? next : nullptr;
        if (!to) return;
        self->detailPageScrollRect->onPageChanged.RemoveAllListeners();
        self->OpenAvatarDetail(*to);
    });
    detailPageScrollRect->ImmediateChangePage(centre);
}

void AvatarDialogManager::OnDestroy() {
    // A dialog that goes while the grill-stand gauge runs must not leave the game without input.
    if (disabledEvents_) SetInput(true);
}

void AvatarDialogManager::OnCloseDetail() {
    if (!detailOpen_ || isHiding) return;
    // Does not call CloseDetail directly: the back action set when the detail was opened does
    // that, and popping it keeps the back button in step with what is on screen.
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction(false);
}

void AvatarDialogManager::CloseDetail() {
    if (!detailOpen_) return;
    detailOpen_ = false;
    const AvatarRows rows = GetSortedAvatarDataList();
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r->id == detailAvatarData.id; });
    // Uses the row last shown, which may differ from the one first tapped. Setting page before
    // InstantiateNodes makes the list come back at that row, unless random mode sends it to page
    // 0.
    if (at != rows.end()) page = PageOf(static_cast<int>(at - rows.begin()), MaxNodeCount());
    InstantiateNodes();
    if (detailPageScrollRect) {
        detailPageScrollRect->onPageChanged.RemoveAllListeners();
        detailPageScrollRect->gameObject()->SetActive(false);
    }
    SetActive(detailViewObject, false);
    SetActive(listViewObject, true);
    if (listPageScrollRect) listPageScrollRect->gameObject()->SetActive(true);
    if (pageIconContent) pageIconContent->gameObject()->SetActive(true);
}

// Takes the same path as the back button by popping an action, as OnCloseDetail does, and does not
// call Hide itself.
void AvatarDialogManager::OnHide() {
    if (isHiding) return;
    if (BackButtonManager* back = BackButtonManager::Instance()) back->PopAction(false);
}

void AvatarDialogManager::Hide() {
    DialogManagerParent::Hide();
    OnHided();
}

void AvatarDialogManager::OnHided() {
    // OnHided is also registered by name below, so it can be reached by a way other than Hide. The
    // flag makes the closing steps run once; a second run would release the dialog queue again.
    if (hided_) return;
    hided_ = true;
    // The function captures nothing from the dialog and works only with the cache and the
    // managers. The scene is unloaded last, after the caller's callback has run.
    BehaviourExtensions::CallWaitForOneFrame(this, [] {
        // Read before the queue moves on: the next dialog of the queue may be another collection.
        Action callback = LocalCacheManager::Load<Action>(CallbackTag, ActionExtensions::EmptyAction);
        LocalCacheManager::Remove(PreviewTag);
        DialogManager::HideDialog();
        if (callback) callback();
        if (TransitionManager* tm = TransitionManager::Instance()) tm->UnloadScene(GameScenes::AvatarDialog);
    });
}

}  // namespace zelvint

// Registers the template and scene references, and the methods that can be called by name. The
// strings are independent of the C++ identifiers, so renaming a member does not change its
// registered name unless the string is edited too.
ENGINE_REGISTER(zelvint::AvatarDialogManager, zelvint::DialogManagerParent,
                .Field("unReleaseColor", &zelvint::AvatarDialogManager::unReleaseColor)
                    .Field("randomButtonTemplate", &zelvint::AvatarDialogManager::randomButtonTemplate)
                    .Field("randomBrazierButtonTemplate", &zelvint::AvatarDialogManager::randomBrazierButtonTemplate)
                    .Field("avatarListPanelTemplate", &zelvint::AvatarDialogManager::avatarListPanelTemplate)
                    .Field("brazierListPanelTemplate", &zelvint::AvatarDialogManager::brazierListPanelTemplate)
                    .Field("avatarNodeTemplate", &zelvint::AvatarDialogManager::avatarNodeTemplate)
                    .Field("brazierNodeTemplate", &zelvint::AvatarDialogManager::brazierNodeTemplate)
                    .Field("avatarDetailTemplate", &zelvint::AvatarDialogManager::avatarDetailTemplate)
                    .Field("pageIconOnTemplate", &zelvint::AvatarDialogManager::pageIconOnTemplate)
                    .Field("pageIconOffTemplate", &zelvint::AvatarDialogManager::pageIconOffTemplate)
                    .Field("avatarNameText", &zelvint::AvatarDialogManager::avatarNameText)
                    .Field("listPageScrollRect", &zelvint::AvatarDialogManager::listPageScrollRect)
                    .Field("listContent", &zelvint::AvatarDialogManager::listContent)
                    .Field("pageIconContent", &zelvint::AvatarDialogManager::pageIconContent)
                    .Field("detailPageScrollRect", &zelvint::AvatarDialogManager::detailPageScrollRect)
                    .Field("detailContent", &zelvint::AvatarDialogManager::detailContent)
                    .Field("avatarCountText", &zelvint::AvatarDialogManager::avatarCountText)
                    .Field("changeEffect", &zelvint::AvatarDialogManager::changeEffect)
                    .Field("brazierPanelBadge", &zelvint::AvatarDialogManager::brazierPanelBadge)
                    .Field("selectedAvatarIcon", &zelvint::AvatarDialogManager::selectedAvatarIcon)
                    .Field("selectedBrazierIcon", &zelvint::AvatarDialogManager::selectedBrazierIcon)
                    .Field("listViewObject", &zelvint::AvatarDialogManager::listViewObject)
                    .Field("detailViewObject", &zelvint::AvatarDialogManager::detailViewObject)
                    .Method("OnAvatar", &zelvint::AvatarDialogManager::OnAvatar)
                    .Method("OnBrazier", &zelvint::AvatarDialogManager::OnBrazier)
                    .Method("OnHide", &zelvint::AvatarDialogManager::OnHide)
                    .Method("OnCloseDetail", &zelvint::AvatarDialogManager::OnCloseDetail)
                    .Method("RandomChangeAvatar", &zelvint::AvatarDialogManager::RandomChangeAvatar)
                    .Method("OnHided", &zelvint::AvatarDialogManager::OnHided))
