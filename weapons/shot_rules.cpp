#include "weapons/shot_rules.h"

namespace shot {

Outcome resolve_hit(std::string_view tag, engine::vec3 origin, engine::vec3 point, int dmg, Target& target) {
    const engine::vec3 back = origin - point; // not normalised: the pool only needs a direction
    if (tag == "body") {
        if (!target.has_body_part()) return Outcome::no_body_part;
        // Damage first: the part may come off (a head) before the blood shows.
        target.damage_body_part(dmg);
        target.impact(Impact::blood, point, back);
    } else if (tag == "petrol") {
        if (!target.has_petrol_can()) return Outcome::no_petrol_can;
        target.impact(Impact::metall, point, back);
        target.ignite_petrol_can();
    } else if (tag == "metall") {
        target.impact(Impact::metall, point, back);
        // Whole tenths of the damage: anything below 10 does not move it.
        if (target.has_rigidbody()) target.push(static_cast<float>(dmg / 10), point, push_radius);
    } else if (tag == "stone" || tag == "Untagged") {
        target.impact(Impact::stone, point, back);
    } else if (tag == "dirt") {
        target.impact(Impact::dirt, point, back);
    } else if (tag == "wood") {
        target.impact(Impact::wood, point, back);
        if (target.has_wood_prop()) {
            // A prop without a body cannot be pushed (a scene error, reported),
            // but it still takes the damage and still breaks.
            const bool pushed = target.has_rigidbody();
            if (pushed) target.push(static_cast<float>(dmg), point, push_radius);
            // Straight on the health: a bullet never sets a prop alight.
            if (target.damage_wood_prop(dmg) < 0) target.break_wood_prop();
            if (!pushed) return Outcome::no_wood_body;
        }
    }
    return Outcome::done;
}

const char* describe(Outcome outcome) {
    switch (outcome) {
    case Outcome::done: return "resolved";
    case Outcome::no_body_part: return "is tagged \"body\" but has no bunny_receive_dmg";
    case Outcome::no_petrol_can: return "is tagged \"petrol\" but has no petrol_can";
    case Outcome::no_wood_body: return "has a destory_simple but no Rigidbody to push";
    }
    return "?";
}

} // namespace shot
