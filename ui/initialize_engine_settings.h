// The start-up hook: runs once, before the first scene loads.
//
// In order: the "Initialize" analytics event; the persistent root object from the template
// "DontDestroyObject" (the scene-wide services live on it); the back key's fallback action, the
// exit confirmation; a target frame rate of 60; the game-event analytics service.
#pragma once

#include <string>

namespace zelvint {

class InitializeEngineSettings {
public:
    static constexpr const char* DontDestroyObjectTemplate = "DontDestroyObject";
    static constexpr int TargetFrameRate = 60;

    static void Initialize();

    // The back key's fallback: ask whether to quit.
    static void ShowApplicationExitConfirm();
    // Sends the record's "neither copy saved" report to the save-failed dialog, keeping the
    // data layer's other receivers as they are.
    static void ConnectDataReports();
};

}  // namespace zelvint
