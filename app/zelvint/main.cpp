// Placeholder until the engine loop lands.
#include "engine/core/application.h"
#include "engine/io/log.h"

int main() {
    engine::Log::Info("zelvint " + engine::Application::version());
    return 0;
}
