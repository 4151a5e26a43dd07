#include "bot/bot_player.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>


#include "match/zombies_manager.h"
#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "packages/fps/chasing_enemy.h"
#include "packages/fps/fps_player.h"
#include "packages/fps/fps_weapon.h"
#include "packages/fps/fps_zombie.h"
#include "platform/input/input.h"
#include "packages/inventory/npc_enemy.h"
#include "platform/navigation/navigation_world.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace bot {

using namespace engine;

namespace {

constexpr int price_none = 0;
constexpr float eye_height = 1.6f;  // above the feet, for lines of sight from a cover point
constexpr float chest_height = 0.9f; // above an enemy's feet, where the bot aims

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// The caption of a button: the first text on it or under it.
std::string caption_of(const GameObject& o) {
    if (auto* t = o.get_component<Text>()) return trim(t->text);
    for (const GameObject* c : o.children())
        if (c->active_self())
            if (auto* t = c->get_component_in_children<Text>()) return trim(t->text);
    return {};
}

bool alive(const fps::ChasingEnemy& c) {
    if (auto* n = dynamic_cast<const inventory::NpcEnemy*>(&c)) return !n->dying() && n->health > 0;
    if (auto* z = dynamic_cast<const fps::FpsZombie*>(&c)) return !z->dead();
    return false;
}

bool melee(const fps::ChasingEnemy& c) {
    return dynamic_cast<const inventory::NpcZombie*>(&c) || dynamic_cast<const fps::FpsZombie*>(&c);
}

KeyCode digit(int i) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + i); }

} // namespace

// What the bot keeps while a level is played.
struct BotPlayer::Fight {
    int level = 0;
    double started = 0.0;
    int frames = 0;
    int shots = 0, hits = 0;
    int last_loaded = -1;
    int start_hp = 100;
    std::optional<LevelKind> kind;
    // Walking: where it was a while ago, to tell when it is stuck.
    vec3 last_place{0.f};
    double last_place_at = 0.0;
    int unstick_frames = 0;
    bool unstick_left = false;
    // Cover: where it hides and until when.
    std::optional<vec3> cover;
    double cover_until = 0.0;
    double next_cover_check = 0.0;
    double strafe_flip_at = 0.0;
    bool strafe_left = false;
    bool weapon_chosen = false;
    const void* target = nullptr; // identity only, never read through
    double target_since = 0.0;
    float reaction = 0.3f;    // seconds, drawn for each new target
    vec3 aim_offset{0.f};     // where on its body, drawn for each new target
    int kit_wait = 0;
    int next_reload = 0; // frame from which R may be pressed again
};

BotPlayer::BotPlayer(Engine& e, BotOptions options, std::ostream& out)
    : e_(e), opt_(std::move(options)), out_(out), random_(opt_.seed),
      // FPS_BOT_TRACE=1: every 25 frames, the scene and the buttons the bot sees.
      trace_(std::getenv("FPS_BOT_TRACE") != nullptr) {}
BotPlayer::~BotPlayer() = default;

bool BotPlayer::in_cover() const { return fight_ && fight_->cover.has_value(); }

int BotPlayer::exit_code() const {
    if (results_.empty()) return 1;
    if (!given_up_.empty()) return 1;
    // Every level it set out to play (or every one it saw open) won.
    if (!opt_.only_levels.empty()) {
        for (int n : opt_.only_levels)
            if (!won_.count(n)) return 1;
        return 0;
    }
    for (int n : open_)
        if (!won_.count(n)) return 1;
    return 0;
}

// ---- eyes -----------------------------------------------------------------------------
Screen BotPlayer::look_at_screen() const {
    Screen s;
    auto* ui = e_.system<UiSystem>();
    if (!ui) return s;
    for (GameObject* o : ui->elements_back_to_front()) {
        auto* b = o->get_component<Button>();
        auto* r = o->get_component<RectTransform>();
        if (!b || !r || !b->is_active_and_enabled()) continue;
        const vec2 c = r->screen_rect().center();
        // Only what is on top where it is drawn can be pressed.
        if (ui->button_at(c) != b) continue;
        s.buttons.push_back({caption_of(*o), o->path(), c, b->interactable});
    }
    return s;
}

std::string BotPlayer::text_at(std::string_view path) const {
    if (GameObject* o = e_.find(path))
        if (auto* t = o->get_component<Text>()) return t->text;
    return {};
}

int BotPlayer::number_at(std::string_view path) const {
    const std::string t = text_at(path);
    try {
        return t.empty() ? 0 : std::stoi(t);
    } catch (...) {
        return 0;
    }
}

// ---- hands ----------------------------------------------------------------------------
void BotPlayer::click(const SeenButton& b, int wait_frames) {
    Input& in = e_.input();
    // As the window feeds a mouse click: the pointer moves there, the left
    // button goes down and up (held for one frame, released in the next).
    in.set_pointer(b.centre);
    in.set_key(KeyCode::Mouse0, true);
    in.set_pointer_held(true);
    in.set_key(KeyCode::Mouse0, false);
    in.set_pointer_held(false);
    wait_ = wait_frames;
}

void BotPlayer::release_play_keys() {
    Input& in = e_.input();
    for (KeyCode k : {KeyCode::W, KeyCode::A, KeyCode::S, KeyCode::D, KeyCode::LeftControl, KeyCode::LeftShift,
                      KeyCode::Space, KeyCode::C})
        in.set_key(k, false);
}

// ---- the frame --------------------------------------------------------------------------
void BotPlayer::before_frame() {
    if (finished_) return;
    ++frame_;
    clock_ += opt_.frame_seconds;
    if (clock_ >= opt_.time_limit) {
        out_ << "bot: time is up after " << static_cast<int>(clock_) << " s\n";
        finish();
        return;
    }
    const std::string& scene = e_.scenes().current_scene();
    if (scene != scene_) {
        scene_ = scene;
        wait_ = 20; // let the new scene settle, as a person waits for it to appear
        release_play_keys();
        ending_ = false;
    }
    const Screen s = look_at_screen();
    if (trace_ && frame_ % 25 == 0) {
        out_ << "frame " << frame_ << " scene " << scene << " wait " << wait_ << ":";
        for (const auto& b : s.buttons)
            out_ << " [" << b.path << " '" << b.label << "'" << (b.interactable ? "" : " off") << "]";
        out_ << "\n";
    }
    // Adverts first: a person closes them wherever they come up.
    for (const auto& b : s.buttons)
        if (b.interactable && b.path.rfind("AdService/", 0) == 0 && b.path.ends_with("/Close")) {
            if (wait_ <= 0) click(b, 6);
            --wait_;
            return;
        }
    if (scene == "GamePlay 1") {
        in_level(s);
        return;
    }
    if (fight_) end_level(false); // the level went away under it
    if (wait_ > 0) {
        --wait_;
        return;
    }
    in_menu(s);
}

// ---- the menu ---------------------------------------------------------------------------
void BotPlayer::in_menu(const Screen& s) {
    // Notices and their OK.
    if (const SeenButton* ok = s.find_in("Canvas/Backbt", "OK")) return click(*ok);

    const bool main_panel = s.find_in("MainmenuPanel", "PLAY") != nullptr;
    const bool missions = s.find_in("MissionsPanel", "DEATHMATCH ARENA") != nullptr;
    const bool start_card = s.find_in("StartMission", "START") != nullptr;
    const int coins = number_at("Canvas/TopBar/Coins/TotalCoins");

    // The daily chest, once a visit to the menu.
    if (!chest_checked_) {
        if (main_panel) {
            if (const SeenButton* b = s.find_open("DAILY BONUS")) return click(*b);
        }
        for (const auto& b : s.buttons)
            if (b.path.find("DaiyBonusPanel/DailyChestCard/DailyChest") != std::string::npos) {
                chest_checked_ = true;
                if (b.interactable && same_caption(b.label, "Ready!")) {
                    out_ << "bot: opens the daily chest\n";
                    return click(b, 20);
                }
                if (const SeenButton* back = s.find_in("DaiyBonusPanel", "BACK")) return click(*back);
            }
        if (s.find_in("DaiyBonusPanel", "BACK")) {
            chest_checked_ = true;
            return click(*s.find_in("DaiyBonusPanel", "BACK"));
        }
    }

    // The weapons: look at every card, then buy the best one the coins allow.
    if (!shop_checked_ && chest_checked_) {
        const bool inventory = s.find_in("InventoryPanel", "BACK") != nullptr;
        if (main_panel && !inventory) {
            if (coins <= 0) {
                shop_checked_ = true;
            } else if (const SeenButton* b = s.find_open("WEAPONS")) {
                shop_row_ = 0;
                offers_.clear();
                buying_.reset();
                return click(*b);
            }
        }
        if (inventory) {
            std::vector<const SeenButton*> rows;
            for (const auto& b : s.buttons)
                if (b.path.find("InventoryPanel/Pick") != std::string::npos) rows.push_back(&b);
            // The card on show: its name, stats and buy button or owned mark.
            auto card = [&](WeaponOffer& o) {
                for (GameObject* panel : e_.find("Canvas/InventoryPanel")->children()) {
                    if (!panel->active_in_hierarchy() || !panel->find_child("Stats")) continue;
                    o.name = caption_of(*panel->find_child("Name"));
                    o.per_minute = damage_per_minute(caption_of(*panel->find_child("Stats")));
                    o.price = price_none;
                    o.owned = true;
                    for (const auto& b : s.buttons)
                        if (b.path.rfind(panel->path() + "/", 0) == 0 && price_of(b.label) > 0) {
                            o.price = price_of(b.label);
                            o.owned = false;
                        }
                    return true;
                }
                return false;
            };
            if (shop_row_ >= 0 && shop_row_ <= static_cast<int>(rows.size())) {
                if (shop_row_ > 0) {
                    WeaponOffer o;
                    if (card(o)) offers_.push_back(o);
                }
                if (shop_row_ < static_cast<int>(rows.size())) return click(*rows[shop_row_++], 6);
                shop_row_ = -1;
                buying_ = choose_purchase(offers_, coins);
                if (buying_) {
                    const auto& pick = offers_[*buying_];
                    out_ << "bot: buys the " << pick.name << " for " << pick.price << " coins (has " << coins << ")\n";
                    for (const auto* r : rows)
                        if (same_caption(r->label, pick.name)) return click(*r, 6);
                }
            }
            if (buying_) {
                const auto pick = offers_[*buying_];
                buying_.reset();
                for (const auto& b : s.buttons)
                    if (b.interactable && b.path.find("InventoryPanel") != std::string::npos &&
                        price_of(b.label) == pick.price)
                        return click(b, 10);
            }
            shop_checked_ = true;
            if (const SeenButton* back = s.find_in("InventoryPanel", "BACK")) return click(*back);
        }
    }

    if (main_panel && !missions) {
        if (const SeenButton* b = s.find_open("PLAY")) {
            tab_scan_ = 0;
            tab_on_show_.clear();
            return click(*b);
        }
    }

    // Back from a level onto a mode panel: the chest and the shop are on
    // the main panel, so go there first.
    if (missions && !start_card && (!chest_checked_ || !shop_checked_))
        if (const SeenButton* b = s.find_in("MissionsPanel/Back", "BACK")) return click(*b, 80);

    if (missions && !start_card) {
        // The mode tabs, as the screen shows them.
        std::vector<const SeenButton*> tabs;
        for (const auto& b : s.buttons)
            if (b.interactable && b.path.find("MissionsPanel/") != std::string::npos && b.path.ends_with("Tab"))
                tabs.push_back(&b);
        // The level buttons on show: open ones react, locked ones do not.
        int highest = 0;
        for (const auto& b : s.buttons) {
            if (b.path.find("MissionsPanel/") == std::string::npos || b.path.find("/Level") == std::string::npos)
                continue;
            int n = 0;
            try {
                n = std::stoi(b.label);
            } catch (...) {
                continue;
            }
            highest = std::max(highest, n);
            if (b.interactable) open_.insert(n);
            if (!tab_on_show_.empty()) mode_of_[n] = tab_on_show_;
        }
        // Look at each tab once a visit, to see which levels it opens.
        if (tab_scan_ >= 0 && tab_scan_ < static_cast<int>(tabs.size())) {
            tab_on_show_ = tabs[tab_scan_]->label;
            ++tab_scan_;
            return click(*tabs[tab_scan_ - 1], 6);
        }
        tab_scan_ = -1;
        // The arena's button is always there; it plays the level after the last button's.
        if (s.find_open("DEATHMATCH ARENA")) {
            highest_button_ = std::max(highest_button_, highest);
            open_.erase(arena_level_);
            arena_level_ = highest_button_ + 1;
            open_.insert(arena_level_);
            mode_of_[arena_level_] = "deathmatch";
        }
        std::set<int> done = won_;
        done.insert(given_up_.begin(), given_up_.end());
        std::set<int> candidates = open_;
        if (!opt_.only_levels.empty()) {
            candidates.clear();
            for (int n : opt_.only_levels)
                if (open_.count(n)) candidates.insert(n);
        }
        const std::optional<int> next = next_level(candidates, done);
        if (!next) {
            if (opt_.loop && !won_.empty()) {
                won_.clear();
                return;
            }
            finish();
            return;
        }
        chosen_ = *next;
        if (*next == arena_level_) {
            if (const SeenButton* b = s.find_open("DEATHMATCH ARENA")) return click(*b, 200);
        }
        const std::string want = std::to_string(*next);
        for (const auto& b : s.buttons)
            if (b.interactable && b.path.find("MissionsPanel/") != std::string::npos &&
                b.path.find("/Level") != std::string::npos && same_caption(b.label, want))
                return click(b, 10);
        // Not on this tab: go to the tab it was seen on.
        for (const SeenButton* t : tabs)
            if (mode_of_.count(*next) && same_caption(t->label, mode_of_[*next])) {
                tab_on_show_ = t->label;
                return click(*t, 6);
            }
        return;
    }
    // START loads the level 3 s later: wait for it rather than press again.
    if (start_card && chosen_) return click(*s.find_in("StartMission", "START"), 250);
    if (start_card) return click(*s.find_in("StartMission", "BACK"));
    // Somewhere else in the menu: back to the main panel.
    for (const auto& b : s.buttons)
        if (b.interactable && same_caption(b.label, "BACK")) return click(b);
}

// ---- a level ------------------------------------------------------------------------------
void BotPlayer::end_level(bool won) {
    if (!fight_) return;
    LevelResult r;
    r.level = fight_->level;
    r.mode = mode_name(mode_of_.count(r.level) ? mode_of_[r.level] : std::string("level"));
    r.kind = fight_->kind.value_or(LevelKind::counting);
    r.won = won;
    r.seconds = static_cast<float>(clock_ - fight_->started);
    if (auto* p = e_.find_object_of_type<fps::FpsPlayer>()) r.hp_left = std::max(p->hitPoints, 0);
    r.shots = fight_->shots;
    r.hits = fight_->hits;
    out_ << format_result(r) << std::endl;
    results_.push_back(r);
    if (won) {
        won_.insert(r.level);
    } else if (++attempts_[r.level] >= opt_.max_attempts) {
        given_up_.insert(r.level);
    }
    fight_.reset();
    chosen_.reset();
    // A new visit to the menu: the chest and the shop are looked at again.
    chest_checked_ = false;
    shop_checked_ = false;
    tab_scan_ = 0;
    tab_on_show_.clear();
}

void BotPlayer::finish() {
    if (finished_) return;
    finished_ = true;
    release_play_keys();
    const std::size_t meant = opt_.only_levels.empty() ? open_.size() : opt_.only_levels.size();
    out_ << format_summary(results_, static_cast<int>(meant), static_cast<float>(clock_)) << std::endl;
}

void BotPlayer::in_level(const Screen& s) {
    Input& in = e_.input();
    if (ending_) {
        if (wait_ > 0) {
            --wait_;
            return;
        }
        if (const SeenButton* b = s.find_in("LevelComplete", "Next")) return click(*b, 30);
        if (const SeenButton* b = s.find_in("LevelComplete", "Main menu")) return click(*b, 30);
        if (const SeenButton* b = s.find_in("GameOver", "Main menu")) return click(*b, 30);
        // The low-health panel can come up over the level-complete panel
        // (hurt in the second before it shows) and hide its buttons.
        if (const SeenButton* b = s.find_in("HealthPanel", "Fight on")) return click(*b, 10);
        return;
    }
    if (!fight_) {
        fight_ = std::make_unique<Fight>();
        fight_->level = chosen_.value_or(0);
        fight_->started = clock_;
        fight_->last_place_at = clock_;
    }
    Fight& f = *fight_;
    ++f.frames;
    auto* player = e_.find_object_of_type<fps::FpsPlayer>();
    if (!player || player->eyes == nullptr) return;
    // Its own state as the HUD shows it: hit points, and the rounds of the
    // gun in hand, "in the magazine / carried" (or one count without one).
    const int hp = number_at("Canvas/GamePlay/Health/Count");
    if (f.frames == 2) f.start_hp = std::max(hp, 1);
    int loaded = -1, carried = -1;
    {
        const std::string ammo = text_at("Canvas/GamePlay/Ammo/Count");
        if (std::sscanf(ammo.c_str(), "%d / %d", &loaded, &carried) == 1) carried = loaded;
    }
    if (!f.kind && f.frames >= 10) {
        const bool counts = !text_at("Canvas/GamePlay/EnemiesLeft").empty();
        const bool countdown = !text_at("Canvas/GamePlay/Countdown").empty();
        const bool waves = e_.find_object_of_type<ZombiesManager>() != nullptr;
        f.kind = level_kind(counts, countdown, waves, f.level == arena_level_);
    }

    // The end panel: the result, then on to the menu.
    const bool complete = s.find_in("Canvas/LevelComplete", "Main menu") != nullptr;
    const bool over = s.find_in("Canvas/GameOver", "Main menu") != nullptr;
    if (complete || over) {
        release_play_keys();
        end_level(complete);
        ending_ = true;
        wait_ = 15;
        return;
    }
    if (wait_ > 0) {
        --wait_;
        return;
    }
    if (s.find_in("HealthPanel", "Fight on")) {
        release_play_keys();
        const int kits = number_at("Canvas/GamePlay/HealthKits/Count");
        if (kits > 0 && hp < f.start_hp)
            if (const SeenButton* b = s.find_in("HealthPanel", "Use a health kit")) return click(*b, 4);
        return click(*s.find_in("HealthPanel", "Fight on"), 4);
    }
    if (const SeenButton* b = s.find_in("BulletsZero", "Watch video: 250")) return click(*b, 4);
    if (const SeenButton* b = s.find_in("BulletsZero", "Play on")) return click(*b, 4);
    for (const char* panel : {"Canvas/Pause", "Canvas/Mission", "Canvas/AdsNotAvailable", "Canvas/Settings"})
        for (const auto& b : s.buttons)
            if (b.interactable && b.path.rfind(panel, 0) == 0 &&
                (same_caption(b.label, "Resume") || same_caption(b.label, "Close") || same_caption(b.label, "OK") ||
                 same_caption(b.label, "Back")))
                return click(b, 4);

    // ---- fighting ----
    GameObject& body = player->game_object();
    GameObject& eyes = *player->eyes;
    const vec3 eye = eyes.position();
    const vec3 feet = body.position() + vec3{0.f, -0.9f, 0.f};
    const vec3 forward = eyes.forward();
    const float look_gain = player->lookSpeed * in.look().mouse;

    // The best weapon in the hands, once.
    if (!f.weapon_chosen && f.frames > 5) {
        f.weapon_chosen = true;
        int best = -1;
        float best_dps = 0.f;
        for (std::size_t i = 0; i < player->weapons.size(); ++i) {
            GameObject* w = player->weapons[i].get();
            auto* fw = w ? w->get_component<fps::FpsWeapon>() : nullptr;
            if (!fw || !fw->haveWeapon || fw->fireInterval <= 0.f) continue;
            // Close-range guns count for less: most fights are at 10-30 m.
            const float reach = std::min(fw->range, 40.f) / 40.f;
            const float dps = static_cast<float>(fw->damage * std::max(fw->pellets, 1)) / fw->fireInterval * reach;
            if (dps > best_dps) best_dps = dps, best = static_cast<int>(i);
        }
        if (best >= 0) in.tap_key(digit(best));
    }

    // Shots and hits: rounds that left the magazine, and those that left
    // with the crosshair on an enemy.
    fps::FpsWeapon* drawn = player->drawn_weapon();
    RaycastHit centre_hit;
    bool on_enemy = false;
    std::vector<fps::ChasingEnemy*> enemies;
    for (auto* c : e_.find_objects_of_type<fps::ChasingEnemy>())
        if (alive(*c)) enemies.push_back(c);
    const float range = drawn ? std::min(drawn->range, 80.f) : 40.f;
    if (raycast(e_, eye, forward, centre_hit, range) && centre_hit.object)
        for (auto* c : enemies)
            if (centre_hit.object->is_descendant_of(c->game_object())) on_enemy = true;
    if (loaded >= 0) {
        if (f.last_loaded >= 0 && loaded < f.last_loaded && loaded >= f.last_loaded - 10) {
            f.shots += f.last_loaded - loaded;
            if (on_enemy) f.hits += f.last_loaded - loaded;
        }
        f.last_loaded = loaded;
        // An empty magazine with rounds to carry: reload (R again later if it did not take).
        if (loaded == 0 && carried > 0 && f.frames >= f.next_reload) {
            in.tap_key(KeyCode::R);
            f.next_reload = f.frames + 50;
        }
    }

    // What it sees.
    std::vector<SeenEnemy> seen;
    for (auto* c : enemies) {
        SeenEnemy se;
        se.position = c->game_object().position() + vec3{0.f, chest_height, 0.f};
        se.melee = melee(*c);
        RaycastHit h;
        const vec3 to = se.position - eye;
        se.visible = raycast(e_, eye, to, h, glm::length(to) + 1.f) && h.object &&
                     h.object->is_descendant_of(c->game_object());
        seen.push_back(se);
    }

    // A health kit when hurt: its key while the mouse is held for looking
    // round, the HUD's button when the pointer is free.
    const int kits = number_at("Canvas/GamePlay/HealthKits/Count");
    if (f.kit_wait > 0) --f.kit_wait;
    if (f.kit_wait == 0 && should_use_kit(hp, f.start_hp, kits)) {
        if (e_.cursor_captured()) {
            f.kit_wait = 50;
            in.tap_key(KeyCode::H);
        } else if (const SeenButton* b = s.find_open("Health kit")) {
            f.kit_wait = 50;
            click(*b, 0);
        }
    }

    const auto target = choose_target(seen, eye);
    vec3 wish{0.f};
    vec3 look_to = forward;
    bool fire = false;
    auto* nav = e_.system<NavigationWorld>();
    auto path_step = [&](vec3 to) {
        if (!nav || !nav->has_mesh()) return to - feet;
        const NavPath p = nav->calculate_path(feet, to);
        for (const vec3& c : p.corners)
            if (glm::length(vec3{c.x - feet.x, 0.f, c.z - feet.z}) > 0.6f) return c - feet;
        return to - feet;
    };

    // Cover: hurt, with a shooter seeing it, hide where no one does for a while.
    std::vector<vec3> threats;
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i].visible && !seen[i].melee) threats.push_back(seen[i].position);
    if (!f.cover && !threats.empty() && should_take_cover(hp, f.start_hp) &&
        clock_ >= f.next_cover_check && nav && nav->has_mesh()) {
        f.next_cover_check = clock_ + 3.0;
        std::vector<vec3> spots;
        for (float r : {3.f, 6.f, 9.f})
            for (int k = 0; k < 12; ++k) {
                const float a = static_cast<float>(k) * 0.5235988f;
                vec3 p;
                if (nav->sample_position(feet + vec3{std::sin(a) * r, 0.f, std::cos(a) * r}, 1.5f, p))
                    spots.push_back(p);
            }
        auto sees = [&](vec3 spot, vec3 threat) {
            const vec3 from = spot + vec3{0.f, eye_height, 0.f};
            RaycastHit h;
            const vec3 to = threat - from;
            return !raycast(e_, from, to, h, glm::length(to) - 0.8f);
        };
        if (auto c = choose_cover(feet, threats, spots, sees)) {
            f.cover = spots[*c];
            f.cover_until = clock_ + 4.0;
        }
    }
    if (f.cover && (clock_ > f.cover_until)) f.cover.reset();

    if (target) {
        const void* who = &enemies[*target]->game_object();
        if (who != f.target || !seen[*target].visible) {
            f.target = seen[*target].visible ? who : nullptr;
            f.target_since = clock_;
            std::uniform_real_distribution<float> r(-1.f, 1.f);
            f.reaction = opt_.reaction_seconds * (1.f + 0.4f * r(random_));
            f.aim_offset = vec3{0.15f * r(random_), 0.3f * r(random_), 0.15f * r(random_)};
        }
    }
    const bool reacted = clock_ - f.target_since >= f.reaction;
    if (target) {
        const SeenEnemy& t = seen[*target];
        const vec3 to = t.position + (t.visible ? f.aim_offset : vec3{0.f}) - eye;
        const float d = glm::length(to);
        if (t.visible) {
            look_to = to;
            // Fire when the crosshair is on it (or within its width).
            const float half_width = glm::degrees(std::atan2(0.35f, std::max(d, 0.1f)));
            fire = reacted && (on_enemy || angle_between(forward, to) < half_width);
            if (d > range * 0.8f) fire = false;
            if (f.cover) {
                wish = f.cover->x - feet.x != 0.f || f.cover->z - feet.z != 0.f ? path_step(*f.cover) : vec3{0.f};
            } else if (d > range * 0.6f) {
                wish = path_step(t.position);
            } else if (t.melee && d < 4.f) {
                wish = -to; // back off while shooting
            } else {
                // Side to side, so shots are harder to land.
                if (clock_ >= f.strafe_flip_at) {
                    f.strafe_flip_at = clock_ + 0.8 + 0.6 * static_cast<double>(frame_ % 3);
                    f.strafe_left = !f.strafe_left;
                }
                const vec3 side{to.z, 0.f, -to.x};
                wish = (f.strafe_left ? -side : side);
            }
        } else {
            wish = f.cover ? path_step(*f.cover) : path_step(t.position);
            look_to = vec3{wish.x, 0.f, wish.z};
            if (glm::length(look_to) < 0.1f) look_to = forward;
        }
    } else if (f.cover) {
        wish = path_step(*f.cover);
    }

    // Stuck against something: a sidestep and a jump.
    if (clock_ - f.last_place_at > 1.5) {
        const bool walking = glm::length(vec3{wish.x, 0.f, wish.z}) > 0.5f;
        if (walking && glm::length(feet - f.last_place) < 0.4f) {
            f.unstick_frames = 30;
            f.unstick_left = !f.unstick_left;
            in.tap_key(KeyCode::Space);
        }
        f.last_place = feet;
        f.last_place_at = clock_;
    }
    if (f.unstick_frames > 0) {
        --f.unstick_frames;
        const vec3 fl{forward.x, 0.f, forward.z};
        const vec3 side{fl.z, 0.f, -fl.x};
        wish = f.unstick_left ? -side : side;
    }

    const float max_turn = opt_.turn_degrees_per_second * opt_.frame_seconds;
    const vec2 look = look_delta(forward, look_to, look_gain, look_gain > 0.f ? max_turn / look_gain : 0.f);
    if (look != vec2{0.f}) in.add_mouse_delta(look.x, look.y);
    const MoveKeys k = move_keys(body.forward(), wish);
    in.set_key(KeyCode::W, k.forward);
    in.set_key(KeyCode::S, k.back);
    in.set_key(KeyCode::A, k.left);
    in.set_key(KeyCode::D, k.right);
    // Fire with the keyboard's fire key, so the mouse button stays for the UI.
    in.set_key(KeyCode::LeftControl, fire);
}

} // namespace bot
