#include "app/zelvint/web_page.h"

#include <emscripten.h>

#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/data_error.h"
#include "data/data_reports.h"
#include "engine/io/log.h"
#include "engine/io/resources.h"
#include "engine/render/image_loader.h"
#include "ui/back_button_manager.h"

// The script's side (app/web/library_zelvint.js).
extern "C" {
void zelvint_page_after_frame(int openDialogs);
void zelvint_page_publish(const char* report, int exitCode);
}

namespace zelvint::web {
namespace {

std::function<std::string()>& ReportSource() {
    static std::function<std::string()> source;
    return source;
}

std::string& LastReport() {
    static std::string report;
    return report;
}

}  // namespace

void UsePictureCache() {
    const std::string folder = "/page/raster-cache";
    engine::ImageLoader::SetDiskCacheFolder(folder);
    // {"densities": [1.0, 1.5]}: the densities the cache holds; the screen's snaps up to one.
    const auto text = engine::ReadFileBytes(folder + "/densities.json");
    const auto list = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    std::vector<float> densities;
    if (list.is_object() && list.contains("densities") && list["densities"].is_array())
        for (const auto& d : list["densities"])
            if (d.is_number() && d.get<double>() > 0) densities.push_back(d.get<float>());
    if (densities.empty()) {
        engine::Log::Warning("The page's picture cache lists no densities (" + folder +
                             "/densities.json); pictures are looked up at the screen's own");
        return;
    }
    engine::ImageLoader::LimitDensities(std::move(densities));
}

void SetReportSource(std::function<std::string()> source) { ReportSource() = std::move(source); }

void AfterFrame(int) {
    const int dialogs = BackButtonManager::ExistsInstance() ? BackButtonManager::Instance()->ActionCount() : 0;
    zelvint_page_after_frame(dialogs);
}

void PublishReport(const std::string& json) { LastReport() = json; }

void PublishExit(int code) { zelvint_page_publish(LastReport().c_str(), code); }

}  // namespace zelvint::web

extern "C" {

// The report of the run so far, as --report writes it (the script copies the text at once).
EMSCRIPTEN_KEEPALIVE const char* zelvint_report() {
    static std::string json;
    auto& source = zelvint::web::ReportSource();
    json = source ? source() : zelvint::web::LastReport();
    return json.c_str();
}

// The browser refused to keep what was saved (IndexedDB failed or was refused): a save that did
// not happen, reported as the desktop reports a save that reached neither copy.
EMSCRIPTEN_KEEPALIVE void zelvint_storage_failed(const char* reason) {
    const std::string why = std::string("the browser did not keep the saved progress: ") + (reason ? reason : "");
    engine::Log::Error(why);
    const auto error = std::make_exception_ptr(zelvint::StorageError(why));
    zelvint::DataReports::DataSaveWarning("browser storage", zelvint::SaveState::MainAndBackupFailed);
    zelvint::DataReports::ShowSaveFailedDialog(error, error);
}
}
