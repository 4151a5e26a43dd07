/*
 * Builds an ImGui overlay anew on each visible frame, reading straight from the engine's scene,
 * component registry, phase times and log. What must outlast a frame sits in Impl: the selection,
 * the graph history and the log's follow switch. Input goes through handle, which feeds ImGui and
 * reports whether the game should lose the event; draw then builds four windows and renders them.
 * A click in the scene tree sets the selection that the object panel reads later in the same
 * frame. Both calls do nothing while hidden, and the browser build keeps the same interface with
 * empty bodies.
 */
#include "platform/window/internal/inspector.h"

#ifdef __EMSCRIPTEN__
// The browser build has no ImGui: the inspector is a desktop developer's tool.
namespace engine {
// Empty, but it must be a complete type for the unique_ptr in the header to destroy it.
struct Inspector::Impl {};
Inspector::Inspector(Engine&, SDL_Window*, void*) {}
Inspector::~Inspector() = default;
bool Inspector::handle(const SDL_Event&) { return false; }
void Inspector::draw(float, float) {}
} // namespace engine
#else

#include <algorithm>
#include <array>
#include <string>

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"

namespace engine {

namespace {

// Samples kept per graph line; at 60 frames a second, 240 of them cover four seconds.
constexpr std::size_t graph_frames = 240;

// The parts of the frame the graph shows, in frame order.
struct Phase {
    const char* name;
    float PhaseTimes::*ms;
};
// The history rows and the plots are both sized from this table, so a new entry needs no other
// change here.
constexpr Phase phases[] = {
    {"physics", &PhaseTimes::physics},   {"frame hooks", &PhaseTimes::frame},
    {"sequences", &PhaseTimes::sequences}, {"animation", &PhaseTimes::animation},
    {"after-frame", &PhaseTimes::after_frame}, {"rendering", &PhaseTimes::render},
};

} // namespace

struct Inspector::Impl {
    Engine& engine;
    ImGuiContext* context = nullptr;
    Ref<GameObject> selected;
    // One row per phase plus a last one for the whole frame: 6 + 1 = 7 rows. Zeroed, so slots not
    // yet written plot as 0.
    std::array<std::array<float, graph_frames>, std::size(phases) + 1> history{};
    // The slot the next sample goes into, shared by all rows.
    std::size_t cursor = 0;
    bool follow_log = true;

    explicit Impl(Engine& e) : engine(e) {}

    void tree(GameObject& o) {
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
        if (o.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
        if (selected.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
        if (!o.active_in_hierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1.f));
        // The object's address is the node's ID, so siblings with the same name open and close
        // separately. The name goes through "%s" so that a percent sign in it is not read as a
        // format.
        const bool open = ImGui::TreeNodeEx(static_cast<void*>(&o), flags, "%s", o.name().c_str());
        // Must test the same condition as the push above, or ImGui's style stack goes out of
        // balance.
        if (!o.active_in_hierarchy()) ImGui::PopStyleColor();
        // A click on the arrow only opens or closes the node; it does not change the selection.
        if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected = &o;
        if (open) {
            for (GameObject* c : o.children()) tree(*c);
            ImGui::TreePop();
        }
    }

    // One field through the registry; edits write straight into the component.
    void field(Component& c, const FieldInfo& f) {
        // An untyped pointer to the field: f.kind alone decides what it is cast to, so the kind
        // must match the member's real type.
        void* p = f.address(c);
        const char* label = f.name.c_str();
        switch (f.kind) {
        case FieldKind::boolean: ImGui::Checkbox(label, static_cast<bool*>(p)); break;
        case FieldKind::number: {
            if (!f.get_number || !f.set_number) break;
            double v = f.get_number(p);
            if (f.integral) {
                int i = static_cast<int>(v);
                // A value that number_fits refuses is not stored, and the next frame reads the old
                // one back.
                if (ImGui::DragInt(label, &i) && (!f.number_fits || f.number_fits(i))) f.set_number(p, i);
            } else {
                float x = static_cast<float>(v);
                if (ImGui::DragFloat(label, &x, 0.05f)) f.set_number(p, x);
            }
            break;
        }
        case FieldKind::string: {
            auto& s = *static_cast<std::string*>(p);
            std::array<char, 512> buffer{};
            // copy adds no terminator: it takes at most 511 characters, and the zeroed last byte
            // ends the text.
            s.copy(buffer.data(), buffer.size() - 1);
            if (ImGui::InputText(label, buffer.data(), buffer.size())) s = buffer.data();
            break;
        }
        case FieldKind::vec3: ImGui::DragFloat3(label, &static_cast<vec3*>(p)->x, 0.05f); break;
        case FieldKind::color: ImGui::ColorEdit4(label, &static_cast<vec4*>(p)->x); break;
        case FieldKind::quat: {
            auto& q = *static_cast<quat*>(p);
            vec3 e = euler_from_quat(q);
            // Written back only on an edit, so merely showing a rotation never passes it through
            // the Euler conversion and back.
            if (ImGui::DragFloat3(label, &e.x, 0.5f)) q = quat_from_euler(e);
            break;
        }
        case FieldKind::object_ref:
        case FieldKind::component_ref: {
            Object* target = f.get_ref ? f.get_ref(p) : nullptr;
            std::string text = "none";
            // dynamic_cast of a null target gives null, so an unset reference falls through both
            // tests and stays "none".
            if (auto* go = dynamic_cast<GameObject*>(target)) text = go->name();
            else if (auto* comp = dynamic_cast<Component*>(target)) text = comp->game_object().name();
            ImGui::LabelText(label, "%s", text.c_str());
            break;
        }
        case FieldKind::asset: {
            const std::string name = f.get_asset_name ? f.get_asset_name(p) : std::string();
            ImGui::LabelText(label, "%s", name.empty() ? "none" : name.c_str());
            break;
        }
        case FieldKind::list: {
            const std::size_t n = f.list_size ? f.list_size(p) : 0;
            ImGui::LabelText(label, "%zu entries", n);
            break;
        }
        default: ImGui::LabelText(label, "(%s)", field_kind_name(f.kind)); break;
        }
        // The physics world mirrors some fields: an edit must reach it.
        if (ImGui::IsItemEdited()) f.wrote(c);
    }

    void object_panel() {
        GameObject* o = selected.get();
        if (!o) {
            ImGui::TextUnformatted("Select an object in the scene tree.");
            return;
        }
        bool active = o->active_self();
        if (ImGui::Checkbox("active", &active)) o->set_active(active);
        ImGui::SameLine();
        ImGui::Text("tag %s", o->tag().c_str());
        vec3 pos = o->local_position();
        if (ImGui::DragFloat3("position", &pos.x, 0.05f)) o->set_local_position(pos);
        vec3 euler = o->local_euler_angles();
        if (ImGui::DragFloat3("rotation", &euler.x, 0.5f)) o->set_local_euler_angles(euler);
        vec3 scale = o->local_scale();
        if (ImGui::DragFloat3("scale", &scale.x, 0.02f)) o->set_local_scale(scale);
        for (const auto& c : o->components()) {
            if (!c || !c->alive()) continue;
            // typeid of the dereferenced pointer gives the component's dynamic type. One the
            // registry does not know still gets a header, but no fields.
            const ComponentType* type = Registry::global().find(std::type_index(typeid(*c)));
            const std::string title = type ? type->name : std::string("(component)");
            // Keeps two components of the same type apart, as their headers and fields have equal
            // labels.
            ImGui::PushID(c.get());
            if (ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen) && type) {
                bool enabled = c->enabled();
                if (ImGui::Checkbox("enabled", &enabled)) c->set_enabled(enabled);
                for (const FieldInfo& f : type->fields) {
                    ImGui::PushID(f.name.c_str());
                    field(*c, f);
                    ImGui::PopID();
                }
            }
            ImGui::PopID();
        }
    }

    void graph(float frame_ms) {
        const PhaseTimes& t = engine.phase_times();
        for (std::size_t i = 0; i < std::size(phases); ++i) history[i][cursor] = t.*phases[i].ms;
        history.back()[cursor] = frame_ms;
        // Advanced before plotting, so the offset points at the oldest sample. After slot 239 is
        // written the cursor wraps to 0, and the plot runs from slot 0 to the newest at 239.
        cursor = (cursor + 1) % graph_frames;
        const int offset = static_cast<int>(cursor);
        const std::string overlay = fmt::format("{:.2f} ms ({:.0f} fps)", frame_ms, frame_ms > 0.f ? 1000.f / frame_ms : 0.f);
        // The scale is fixed, so heights compare between frames: 20 ms is halfway up here, while
        // the phases below use 0 to 16 ms.
        ImGui::PlotLines("frame", history.back().data(), static_cast<int>(graph_frames), offset, overlay.c_str(), 0.f,
                         40.f, ImVec2(0, 60));
        for (std::size_t i = 0; i < std::size(phases); ++i) {
            const std::string value = fmt::format("{:.2f} ms", t.*phases[i].ms);
            ImGui::PlotLines(phases[i].name, history[i].data(), static_cast<int>(graph_frames), offset, value.c_str(),
                             0.f, 16.f, ImVec2(0, 28));
        }
    }

    void log_panel() {
        ImGui::Checkbox("follow", &follow_log);
        ImGui::BeginChild("log lines", ImVec2(0, 0), true, ImGuiWindowFlags_HorizontalScrollbar);
        const auto& lines = engine.log().lines();
        // Submits only the lines in view, which keeps a long log cheap.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(lines.size()));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                ImGui::TextUnformatted(lines[static_cast<std::size_t>(i)].c_str());
        // Runs after the last line, so it scrolls to the end every frame; follow must be off to
        // read further up.
        if (follow_log) ImGui::SetScrollHereY(1.f);
        ImGui::EndChild();
    }
};

Inspector::Inspector(Engine& engine, SDL_Window* window, void* gl_context) : impl_(std::make_unique<Impl>(engine)) {
    IMGUI_CHECKVERSION();
    impl_->context = ImGui::CreateContext();
    // CreateContext keeps a context that is already current, so ours is selected explicitly before
    // the backends attach to it.
    ImGui::SetCurrentContext(impl_->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing written next to the game
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, gl_context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

Inspector::~Inspector() {
    // The backends go before the ImGui context that holds their state, and the GL context must
    // still exist: the window resets the inspector first for that reason.
    ImGui::SetCurrentContext(impl_->context);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(impl_->context);
}

bool Inspector::handle(const SDL_Event& event) {
    if (!visible_) return false;
    ImGui::SetCurrentContext(impl_->context);
    // ImGui sees the event even when the game gets it too; the capture flags below only decide who
    // else does.
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL: return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
    default: return false;
    }
}

void Inspector::draw(float frame_ms, float) {
    if (!visible_) return;
    ImGui::SetCurrentContext(impl_->context);
    // Both backends go before ImGui::NewFrame, which needs the display size and time step they
    // supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    // Applies only until the window has a position. With no ini file, a moved window keeps its
    // place for this run only.
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(300, 420), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        for (GameObject* root : impl_->engine.root_objects()) impl_->tree(*root);
    }
    // End is due even when Begin returns false for a collapsed window; only the contents may be
    // skipped.
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(320, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(380, 420), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Object")) impl_->object_panel();
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(710, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(340, 330), ImGuiCond_FirstUseEver);
    // Samples are recorded inside graph, so the history stands still while this window is
    // collapsed.
    if (ImGui::Begin("Frame time")) impl_->graph(frame_ms);
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(10, 440), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(690, 220), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Log")) impl_->log_panel();
    ImGui::End();

    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace engine
#endif // __EMSCRIPTEN__
