// The browser build against the desktop build, in one run: frames of level 1
// ("GamePlay 1") and of the low-poly arena, each played at 1280 x 720 with
// the default quality and every frame 1/60 s, timed until the GPU has drawn
// them. The desktop side draws on SDL's offscreen driver (Mesa's software
// renderer); the browser side is the build in build-web/ (web/build.sh),
// served on 127.0.0.1 and played in headless Chromium on its software
// renderer (web/test/run.sh --bench). Target: the browser at most 2x the
// desktop's time a frame. Also checks the download's size: the page, script,
// program and packed assets, compressed, under 20 MB.
//
// FPS_WEB_BUILD_DIR points at another browser build folder.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/window/window.h"

namespace {

// The repository: the engine's assets folder is in it.
const std::string source_dir = std::filesystem::path(FPS_ASSETS_DIR).parent_path().string();

constexpr int warm_up_frames = 30; // as the page's ?bench warm-up
constexpr int timed_frames = 120;
constexpr double target_ratio = 2.0;
constexpr double download_budget_mb = 20.0;

// Mean ms a frame of `scene` on the desktop, or a negative number.
double native_frame_ms(const std::string& scene) {
    engine::Engine e;
    engine::WindowOptions o;
    o.width = 1280;
    o.height = 720;
    o.vsync = false;
    std::string error;
    auto window = engine::Window::open(e, o, error);
    if (!window) {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        return -1;
    }
    if (!e.scenes().load_now(scene)) return -1;
    for (int i = 0; i < warm_up_frames; ++i) {
        e.step(1.f / 60.f);
        window->finish();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < timed_frames; ++i) {
        e.step(1.f / 60.f);
        window->finish();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / timed_frames;
}

// Mean ms a frame of `scene` in the browser, or a negative number (with the line saying why).
double browser_frame_ms(const std::string& web_build, const std::string& scene) {
    const std::string cmd = fmt::format("\"{}/web/test/run.sh\" \"{}\" --bench \"{}\" {} 2>&1", source_dir, web_build,
                                        scene, timed_frames);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char line[1024];
    double ms = -1;
    while (std::fgets(line, sizeof line, p)) {
        std::fputs(line, stdout);
        std::fflush(stdout);
        const std::string s(line);
        if (s.rfind("bench: ", 0) == 0)
            if (const auto at = s.rfind(": "); at != std::string::npos && s.find(" ms a frame") != std::string::npos)
                ms = std::atof(s.c_str() + at + 2);
    }
    return pclose(p) == 0 ? ms : -1;
}

double file_mb(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) / (1024.0 * 1024.0) : -1;
}

} // namespace

int main() {
    const char* dir = std::getenv("FPS_WEB_BUILD_DIR");
    const std::string web_build = dir && *dir ? dir : source_dir + "/build-web";
    bool ok = true;

    double download = 0;
    for (const char* f : {"index.html", "fps.js", "fps.wasm", "fps.data"}) {
        const double mb = file_mb(fmt::format("{}/game/{}.gz", web_build, f));
        if (mb < 0) {
            std::printf("no browser build in %s/game (run web/build.sh): TARGET MISSED\n", web_build.c_str());
            return 1;
        }
        download += mb;
    }
    const bool small = download < download_budget_mb;
    ok = ok && small;
    std::printf("download: %.1f MB compressed (budget %.0f MB): %s\n", download, download_budget_mb,
                small ? "ok" : "TARGET MISSED");
    std::fflush(stdout);

    for (const char* scene : {"GamePlay 1", "Low Poly Arena"}) {
        const double native = native_frame_ms(scene);
        const double browser = browser_frame_ms(web_build, scene);
        if (native <= 0 || browser <= 0) {
            std::printf("%s: could not be timed (native %.2f ms, browser %.2f ms): TARGET MISSED\n", scene, native,
                        browser);
            ok = false;
            continue;
        }
        const double ratio = browser / native;
        const bool met = ratio <= target_ratio;
        ok = ok && met;
        std::printf("%s: desktop %.2f ms a frame, browser %.2f ms: %.2fx (target %.0fx): %s\n", scene, native, browser,
                    ratio, target_ratio, met ? "ok" : "TARGET MISSED");
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
