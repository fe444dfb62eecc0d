/*
 * Wires the services together at start-up: analytics, display layers, the persistent root object,
 * the back key and the failure reports that end in dialogs or notices. The steps run in a fixed
 * order, and a failed template is logged without stopping the steps after it.
 */
#include "ui/initialize_engine_settings.h"

#include "data/data_reports.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/renderers.h"
#include "services/analytics_manager.h"
#include "ui/application_exit_confirm_dialog_manager.h"
#include "ui/back_button_manager.h"
#include "ui/open_failed_notice.h"
#include "ui/overlap_dialog_manager.h"
#include "ui/save_failed_dialog_manager.h"
#include "ui/transition_manager.h"

namespace zelvint {

void InitializeEngineSettings::Initialize() {
    AnalyticsManager::Initialize();
    engine::SortingLayer::SetLayers({"Default", OverlapDialogManager::DisplayLayerName});
    AnalyticsManager::ConnectDataReports();

    // A template that is missing and one that cannot be built are logged with different messages,
    // so the log tells which of the two happened.
    if (auto prefab = engine::Resources::Load<engine::Prefab>(DontDestroyObjectTemplate)) {
        if (engine::GameObject* root = engine::Instantiate(*prefab))
            engine::DontDestroyOnLoad(root);
        else
            engine::Log::Error(std::string("Start-up: the template ") + DontDestroyObjectTemplate +
                               " could not be built");
    } else {
        engine::Log::Error(std::string("Start-up: the template ") + DontDestroyObjectTemplate + " is missing");
    }

    // Set after the template is built, because the scene-wide services live on that object;
    // without a manager the back key simply gets no fallback action.
    if (BackButtonManager* back = BackButtonManager::Instance()) back->SetGenericAction(&ShowApplicationExitConfirm);

    ConnectDataReports();
    // A link, the support mail or a share that could not be opened is said on screen.
    engine::Application::SetOpenURLFailureListener(&OpenFailedNotice::Show);

    engine::Application::SetTargetFrameRate(TargetFrameRate);
    AnalyticsManager::GameEvents().Initialize();
}

// Reads the current receivers, changes one and hands the whole set back. Initialize calls this
// after AnalyticsManager::ConnectDataReports, so receivers installed by then are carried over;
// building a fresh set here would drop them.
void InitializeEngineSettings::ConnectDataReports() {
    // Only this receiver is set here; the others stay as their owners installed them.
    DataReports::Receivers receivers = DataReports::Current();
    receivers.showSaveFailedDialog = &SaveFailedDialogManager::ShowDialog;
    DataReports::SetReceivers(std::move(receivers));
}

void InitializeEngineSettings::ShowApplicationExitConfirm() { ApplicationExitConfirmDialogManager::ShowDialog(); }

}  // namespace zelvint
