// The preference store opened on any bytes: it reads what it can, keeps a
// damaged file aside, and goes on working; it never crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // In memory-backed storage where there is some: disk syncs would make
    // every run wait on the disk.
    static const fs::path dir = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                                ("fps-fuzz-store-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const fs::path file = dir / "prefs.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Log log;
    log.set_echo(false);
    {
        engine::PreferenceStore store(file.string(), log);
        store.get_int("score");
        store.get_string("name");
        store.set_int("score", 1);
        store.delete_key("name");
        store.end_frame();
    }
    fs::remove_all(dir, ec);
    return 0;
}
