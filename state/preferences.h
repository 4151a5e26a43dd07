#pragma once
// Preferences: the record of the eight saved progress integers. Every access
// through Instance() builds a fresh record loaded from the store, so a read
// always sees the store's current contents, and every setter writes all
// eight values back and saves. Callers use the record at once and never
// keep it.
namespace engine {
class PreferenceStore;
}

class Preferences {
public:
    // A new record loaded from `store`. Returned by value so that a record
    // still in use in the same expression (Instance().Level(Instance().Level()
    // + 1)) stays valid. No copy is kept: nothing ever read one back, and a
    // process-wide copy would point into whichever engine's store came last.
    static Preferences Instance(engine::PreferenceStore& store);

    explicit Preferences(engine::PreferenceStore& store) : store_(&store) {}

    void Load();
    void Save();
    // Deletes every key in the store (the platform packages' too), saves,
    // then loads the defaults.
    void Reset();

    int Level() const { return _level; }
    void Level(int v) { _level = v; Save(); }
    int LevelUnlock() const { return _levelUnlock; }
    void LevelUnlock(int v) { _levelUnlock = v; Save(); }
    int Score() const { return _score; }
    void Score(int v) { _score = v; Save(); }
    int RateUs() const { return _rateUs; }
    void RateUs(int v) { _rateUs = v; Save(); }
    int SwordSelected() const { return _SwordSelected; }
    void SwordSelected(int v) { _SwordSelected = v; Save(); }
    int Sword1Unlock() const { return _Sword1Unlock; }
    void Sword1Unlock(int v) { _Sword1Unlock = v; Save(); }
    int Sword2Unlock() const { return _Sword2Unlock; }
    void Sword2Unlock(int v) { _Sword2Unlock = v; Save(); }
    int Control() const { return _control; }
    void Control(int v) { _control = v; Save(); }

private:
    engine::PreferenceStore* store_;
    int _level = 1;
    int _levelUnlock = 1;
    int _score = 0;
    int _rateUs = 1;
    int _SwordSelected = 1;
    int _Sword1Unlock = 0;
    int _Sword2Unlock = 0;
    int _control = 1;
};
