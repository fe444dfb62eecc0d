// The headless bot's pace: `zelvint --headless --autoplay` playing 20 stages from a new record, in
// stages per second of the process's CPU time (user and system, from the kernel's account of the
// child), so other processes on the machine do not count. The bot draws only the frames a
// screenshot asks for; everything else of every frame runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_figures.h"

extern char** environ;

namespace {

// CPU seconds of one run of the game with `args`; negative when it did not exit cleanly.
double RunGame(const std::string& game, std::vector<std::string> args) {
    args.insert(args.begin(), game);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, game.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return -1;
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

}  // namespace

int main() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string game = (self.parent_path().parent_path() / "app" / "zelvint").string();
    const auto dir = std::filesystem::temp_directory_path() / ("zelvint_bot_bench_" + std::to_string(::getpid()));
    constexpr int kStages = 20;
    std::filesystem::remove_all(dir);
    const double cpu = RunGame(game, {"--headless", "--autoplay", "--stages", std::to_string(kStages), "--seed", "0",
                                      "--data-dir", dir.string()});
    std::filesystem::remove_all(dir);
    if (cpu <= 0) {
        std::fprintf(stderr, "bot bench: %s did not clear %d stages\n", game.c_str(), kStages);
        return 1;
    }
    std::printf("bot: %d stages in %.2f s of CPU time\n", kStages, cpu);
    bench::ReportFigure("bot.stages_per_cpu_second", kStages / cpu, 1.5, "stages/s", "higher");
    return 0;
}
