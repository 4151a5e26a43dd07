/*
 * Moves the progress integers between a Preferences record and the store. Load and Save must cover
 * the same keys, or a setter would write a default over a saved value that was never loaded.
 */
#include "state/preferences.h"

#include "platform/prefs/preference_store.h"
#include "state/saved_keys.h"

Preferences Preferences::Instance(engine::PreferenceStore& store) {
    // Never reused: a fresh load means a setter cannot write back a value
    // that another component changed in the store since the last access.
    Preferences fresh(store);
    fresh.Load();
    return fresh;
}

void Preferences::Load() {
    // The second argument stands in for a missing key and matches the member's initial value.
    _level = store_->get_int(key::level, 1);
    _levelUnlock = store_->get_int(key::levelUnlock, 1);
    _score = store_->get_int(key::score, 0);
    _rateUs = store_->get_int(key::rateUs, 1);
    _control = store_->get_int(key::control, 1);
    _SwordSelected = store_->get_int(key::swordSelected, 1);
    _Sword1Unlock = store_->get_int(key::sword1Unlock, 0);
    _Sword2Unlock = store_->get_int(key::sword2Unlock, 0);
}

void Preferences::Save() {
    store_->set_int(key::level, _level);
    store_->set_int(key::levelUnlock, _levelUnlock);
    store_->set_int(key::score, _score);
    store_->set_int(key::rateUs, _rateUs);
    store_->set_int(key::control, _control);
    store_->set_int(key::swordSelected, _SwordSelected);
    store_->set_int(key::sword1Unlock, _Sword1Unlock);
    store_->set_int(key::sword2Unlock, _Sword2Unlock);
    store_->save();
}

void Preferences::Reset() {
    // Emptying the store first makes Load fall back to its defaults, such as level 1 and score 0.
    store_->delete_all();
    store_->save();
    Load();
}
