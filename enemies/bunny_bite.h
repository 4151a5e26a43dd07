#pragma once
// The killer bunny's bite, as pure rules. A bunny that attacks (its target
// inside hit_range) bites once every `bite_interval` seconds of game time it
// stays attacking; the clock starts from 0 each time an attack begins, so a
// player who backs off as a bunny arrives is not bitten, and a bunny kept at
// arm's length never bites at all.
//
// The arena's bunnies (assets/templates/Killer_Bunny.json) bite for 3 every
// 2 s, 1.5 health a second each. Reach is measured from the bunny's feet to
// the player's middle, so only a thin ring round him is in reach and about
// three bunnies bite at once however many crowd in: a player who stands
// still loses about 4.5 a second once they have come and is dead 25-35 s
// into the arena (measured, seeds 1-6). A player who fights meets the six
// bunnies one or two at a time and then one new bunny every 20 s; each one
// that reaches him costs a bite or two before it falls (and stepping back
// restarts its clock), so his 100 health lasts minutes: a rough fighter
// (aim up to 2 degrees off, opening fire at 3 to 8 m) was alive after 5
// minutes in 14 of 15 runs.

struct BiteStep {
    float clock = 0.f; // seconds of the attack carried to the next frame
    int bites = 0;     // bites due this frame
};

// Advances an attack clock by `seconds`; each whole interval in it is a bite.
// An interval that is not above 0 (a scene that left it out) never bites.
BiteStep bite_step(float clock, float seconds, float interval);

// Health after `bites` bites of `damage` each: it stops at 0 (the HUD never
// shows less, and 0 is dead) and never wraps round.
int bitten_health(int health, int damage, int bites);
