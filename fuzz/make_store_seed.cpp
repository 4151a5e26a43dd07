// Writes a small, valid preference file: the store fuzzer's seed.
#include <cstdio>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_store_seed FILE\n");
        return 2;
    }
    engine::Log log;
    engine::PreferenceStore store(argv[1], log);
    store.set_int("score", 750);
    store.set_float("volume", 0.5f);
    store.set_string("name", "player");
    return store.save() ? 0 : 1;
}
