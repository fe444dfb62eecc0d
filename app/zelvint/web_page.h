// The game's side of the page (the browser build only): what the page's script reads of the run
// and what it tells the game. The script's side is app/web/.
#pragma once

#include <functional>
#include <string>

namespace zelvint::web {

// Reads pictures from the page's packed picture cache (drawn by the desktop build, read-only
// here), at the densities it was drawn at.
void UsePictureCache();
// What the script's zelvintReport() answers while the run goes on (the --report JSON).
void SetReportSource(std::function<std::string()> source);
// After each frame: the open dialogs (for the browser's back gesture) and the saves to be carried
// into the browser's storage.
void AfterFrame(int frame);
// The run's last report and its exit code, for the script once the run has ended.
void PublishReport(const std::string& json);
void PublishExit(int code);

}  // namespace zelvint::web
