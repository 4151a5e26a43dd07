/*
 * Makes throwaway folders for tests and registers the test components with the engine. TempDir
 * creates its folder on construction, write() fills it and the destructor deletes it. The tables
 * further down tie text names to members of Shot, Probe and Other, so that scene and template text
 * can set them.
 */
#include "platform/core/core_probe.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace core_test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "core_test_XXXXXX").string();
    // mkdtemp replaces the X's in place with a unique suffix, so pattern holds the real name
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temp folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed delete from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, const std::string& text) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace core_test

using core_test::Other;
using core_test::Probe;
using core_test::Shot;

template <>
struct engine::record_traits<Shot> {
    // Stands in for the default constructor that Shot lacks.
    static Shot blank() { return Shot(engine::vec3(0.f), -1); }
    static void describe(engine::RecordBuilder<Shot>& r) {
        r.member("pos", &Shot::pos);
        r.member("dmg", &Shot::dmg);
    }
};

ENGINE_COMPONENT(Probe, "CoreProbe") {
    t.field("label", &Probe::label);
    t.field("count", &Probe::count);
    t.field("speed", &Probe::speed);
    t.field("flag", &Probe::flag);
    t.field("offset", &Probe::offset);
    t.field("turn", &Probe::turn);
    t.field("tint", &Probe::tint);
    t.field("target", &Probe::target);
    t.field("buddy", &Probe::buddy);
    t.field("targets", &Probe::targets);
    t.field("spawn", &Probe::spawn);
    t.field("mesh", &Probe::mesh);
    t.field("onUse", &Probe::onUse);
    t.field("shots", &Probe::shots);
    t.operation("Bump", &Probe::Bump);
    t.operation("Add", &Probe::Add);
    t.operation("Aim", &Probe::Aim);
    t.operation("Place", &Probe::Place);
    t.operation("Total", &Probe::Total);
}

ENGINE_COMPONENT(Other, "CoreOther") { t.field("value", &Other::value); }
