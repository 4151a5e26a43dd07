// Writes the game's sounds as WAV files into one folder (run by the build).
// Every sound is synthesised here from a fixed seed, so a build makes the
// same files every time. Spoken lines come from espeak-ng when it is
// installed; without it each line is a short hummed stand-in of the same
// name, and one line says so.
//
//   sound_gen OUT_DIR [--espeak PATH]
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

// POSIX leaves it to the program to declare this. speak() passes it on so that the speech program
// runs with the same environment as this one.
extern char** environ;

namespace {

// Samples per second, used for each conversion from seconds to samples and written to the WAV
// header. At this rate nothing above 11025 Hz can be represented. It is an int, so code that
// divides an index by it converts it to double first; otherwise the division would drop the
// fraction.
constexpr int rate = 22050;
constexpr double pi = 3.14159265358979323846;

using Samples = std::vector<float>;

// Deterministic noise: the same files on every build and machine.
struct Noise {
    // Each draw depends on all the draws before it, so sounds that share one Noise also depend on
    // the order in which they are made.
    std::uint32_t state = 0x9E3779B9u;
    float next() {
        // Relies on unsigned arithmetic wrapping at 2^32.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones in a generator of this kind. The remaining
        // 24 bits fit a float exactly: 0 gives -1, and the largest, 16777215, gives just under 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.f;
    }
};

// The length is cut to a whole number of samples: 0.045 s is 992.25 and gives 992.
Samples silence(double seconds) { return Samples(static_cast<std::size_t>(seconds * rate), 0.f); }

// Adds `part` into `into` starting at `at` seconds.
void mix(Samples& into, const Samples& part, double at, float gain = 1.f) {
    // `at` must not be negative, because the result is an unsigned index.
    const auto start = static_cast<std::size_t>(at * rate);
    // Grows the target when the part runs past its end and never shortens it. Callers that need an
    // exact length, such as loops, cut it back afterwards.
    if (into.size() < start + part.size()) into.resize(start + part.size(), 0.f);
    // Sums are not limited here and may pass 1. Either normalise() brings them down later or
    // write_wav() clamps them.
    for (std::size_t i = 0; i < part.size(); ++i) into[start + i] += gain * part[i];
}

// A one-pole low-pass; `cut` in Hz.
void low_pass(Samples& s, double cut) {
    // The share of the distance to the input that the output covers in each sample. A cut of 700
    // Hz gives about 0.18; a higher cut gives a value nearer 1 and lets more of the fast changes
    // through.
    const float a = static_cast<float>(1.0 - std::exp(-2.0 * pi * cut / rate));
    float y = 0.f;
    // Works in place: y carries the previous output from sample to sample while x is overwritten
    // with the new one.
    for (float& x : s) x = y += a * (x - y);
}

// Keeps what low_pass() would take away. The copy is needed because low_pass() overwrites its
// input and the original is still wanted for the subtraction.
void high_pass(Samples& s, double cut) {
    Samples low = s;
    low_pass(low, cut);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] -= low[i];
}

// Noise with an exponential decay (`decay` = seconds to fall to 1/e).
Samples noise_burst(double seconds, double decay, Noise& n) {
    // Draws one noise value per sample, so a change of length also shifts the noise that later
    // sounds get from the same generator.
    Samples s = silence(seconds);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = n.next() * static_cast<float>(std::exp(-(i / double(rate)) / decay));
    return s;
}

// A sine whose frequency slides from f0 to f1, decaying.
Samples tone(double seconds, double f0, double f1, double decay) {
    Samples s = silence(seconds);
    // The phase is summed step by step because the frequency changes. Multiplying the current
    // frequency by t would make the pitch slide twice as far: a slide from 180 to 90 Hz would
    // arrive at 0.
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / double(rate);
        phase += 2.0 * pi * (f0 + (f1 - f0) * t / seconds) / rate;
        s[i] = static_cast<float>(std::sin(phase) * std::exp(-t / decay));
    }
    return s;
}

// Scales the loudest sample to exactly `peak`, up as well as down, so calling it again with
// another peak simply sets a new level.
void normalise(Samples& s, float peak) {
    float m = 0.f;
    for (float x : s) m = std::max(m, std::abs(x));
    // An all-zero or empty buffer is left as it is; scaling it would divide by zero.
    if (m > 0.f)
        for (float& x : s) x *= peak / m;
}

// Short fades at both ends so no sound starts or stops with a click.
void fade_ends(Samples& s, double seconds = 0.004) {
    // At most half the sound, so that the two ramps never overlap in a very short one. The default
    // 0.004 s is 88 samples.
    const auto n = std::min(s.size() / 2, static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < n; ++i) {
        // Runs from 0 to just under 1, which makes the very first and very last samples zero.
        const float g = static_cast<float>(i) / static_cast<float>(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// ---- the sounds ---------------------------------------------------------------
Samples gunshot(double length, double body_hz, double crack_cut, Noise& n) {
    // The crack falls to about a third in 45 ms whatever the length. crack_cut sets how sharp it
    // is: the callers use 7000 Hz for the pistol and 1200 Hz for the muffled suppressed shot.
    Samples crack = noise_burst(length, 0.045, n);
    low_pass(crack, crack_cut);
    Samples s = silence(length);
    mix(s, crack, 0.0);
    // The body drops one octave over the length, from twice body_hz to body_hz, beneath the noise.
    mix(s, tone(length, body_hz * 2, body_hz, 0.06), 0.0, 0.8f);
    normalise(s, 0.95f);
    fade_ends(s, 0.002);
    return s;
}

// The high-pass takes the low end out of the noise, and the short steady tone gives the click its
// pitch. The fade is only 1 ms, 22 samples, because the noise itself dies away in 6 ms and a
// longer one would eat the attack.
Samples click(double length, double hz, Noise& n) {
    Samples s = noise_burst(length, 0.006, n);
    high_pass(s, 1500);
    mix(s, tone(length, hz, hz, 0.01), 0.0, 0.5f);
    normalise(s, 0.8f);
    fade_ends(s, 0.001);
    return s;
}

// Noise and tone share one decay, so they die away together. The low-pass runs before the tone is
// mixed in and therefore shapes the noise alone.
Samples thud(double length, double hz, double cut, double decay, Noise& n) {
    Samples s = noise_burst(length, decay, n);
    low_pass(s, cut);
    mix(s, tone(length, hz * 1.5, hz, decay), 0.0, 0.6f);
    normalise(s, 0.85f);
    fade_ends(s, 0.002);
    return s;
}

// A loop of `steps` footfalls spread evenly over `length` seconds.
Samples footsteps(double length, int steps, double cut, Noise& n) {
    Samples s = silence(length);
    for (int i = 0; i < steps; ++i) {
        Samples step = noise_burst(0.12, 0.025, n);
        low_pass(step, cut);
        mix(step, tone(0.12, 110, 70, 0.03), 0.0, 0.4f);
        // Two steps in 0.64 s start at 0 and 0.32. Every second one is quieter, so left and right
        // feet differ.
        mix(s, step, length * i / steps, i % 2 ? 0.8f : 1.f);
    }
    // A step lasts 0.12 s and could run past the end: ten steps in one second would put the last
    // at 0.9 and finish at 1.02. Cutting it back keeps the loop's timing.
    s.resize(static_cast<std::size_t>(length * rate));
    normalise(s, 0.6f);
    return s;
}

Samples explosion(Noise& n) {
    Samples s = noise_burst(1.8, 0.45, n);
    low_pass(s, 700);
    Samples rumble = tone(1.8, 60, 35, 0.6);
    mix(s, rumble, 0.0, 0.7f);
    // Mixed in after the low-pass, so this short crack keeps the high frequencies that the long
    // noise has lost.
    Samples crack = noise_burst(0.15, 0.03, n);
    mix(s, crack, 0.0, 0.6f);
    normalise(s, 0.95f);
    fade_ends(s, 0.003);
    return s;
}

Samples whoosh(double length, Noise& n) {
    Samples s = silence(length);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Here t is the fraction of the sound played, 0 to 1, not seconds. The squared sine below
        // therefore starts at zero, peaks in the middle and returns to almost zero, whatever the
        // length.
        const double t = i / double(rate) / length;
        s[i] = n.next() * static_cast<float>(std::sin(pi * t) * std::sin(pi * t));
    }
    low_pass(s, 1800);
    high_pass(s, 300);
    normalise(s, 0.7f);
    return s;
}

// Notes as semitones above A3 (220 Hz).
double note(int semitones) { return 220.0 * std::pow(2.0, semitones / 12.0); }

// A plucked note with a few harmonics.
Samples pluck(double length, double hz, double decay) {
    Samples s = silence(length);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / double(rate);
        const double w = 2.0 * pi * hz * t;
        // The three partials can add up to more than 1, so callers mix the note in with a gain or
        // normalise the result. The pitch is constant, so the phase can be computed straight from
        // t.
        s[i] = static_cast<float>((std::sin(w) + 0.4 * std::sin(2 * w) + 0.15 * std::sin(3 * w)) * std::exp(-t / decay));
    }
    fade_ends(s, 0.003);
    return s;
}

// Four bars of a chord progression with bass and arpeggio. The length is a
// whole number of beats and every note ends inside it, so it loops cleanly.
Samples music(const std::vector<std::vector<int>>& chords, double bpm, float hat_gain, Noise& n) {
    // At 120 beats a minute a beat is 0.5 s, a bar 2 s, and four chords make 8 s. The number of
    // bars is the number of chords.
    const double beat = 60.0 / bpm;
    const double bar = 4 * beat;
    Samples s = silence(bar * static_cast<double>(chords.size()));
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const double at = bar * static_cast<double>(c);
        const auto& ch = chords[c];
        // The first entry of a chord is its root, played two octaves lower on each beat: entry 0
        // becomes 55 Hz. A chord must not be empty, here or in the modulo below.
        for (int b = 0; b < 4; ++b) mix(s, pluck(beat * 0.95, note(ch[0] - 24), beat * 0.5), at + b * beat, 0.5f);
        // Eight half-beat notes walk through the chord and start over when it runs out, so a chord
        // of four notes is heard twice in each bar.
        for (int k = 0; k < 8; ++k)
            mix(s, pluck(beat * 0.45, note(ch[static_cast<std::size_t>(k) % ch.size()]), beat * 0.25),
                at + k * beat / 2, 0.25f);
        // The hats fall halfway between the arpeggio notes. With a gain of zero the loop is
        // skipped and draws no noise, so turning hats on or off also alters the noise in sounds
        // made later.
        for (int k = 0; k < 8 && hat_gain > 0.f; ++k) {
            Samples hat = noise_burst(0.05, 0.01, n);
            high_pass(hat, 5000);
            mix(s, hat, at + k * beat / 2 + beat / 4, hat_gain);
        }
    }
    // Brings the buffer back to whole bars if a tail made it longer. That would happen to the last
    // hat above 300 beats a minute, where a quarter beat is shorter than its 0.05 s.
    s.resize(static_cast<std::size_t>(bar * static_cast<double>(chords.size()) * rate));
    normalise(s, 0.5f);
    return s;
}

// A hummed stand-in for a spoken line: a vowel-like buzz whose pitch wanders.
Samples hum(double length, double hz) {
    Samples s = silence(length);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / double(rate);
        // The pitch sways by 8 percent three times a second, between about 147 and 173 Hz for a
        // hum at 160. Since it varies, the phase is summed as in tone().
        phase += 2.0 * pi * hz * (1.0 + 0.08 * std::sin(2 * pi * 3 * t)) / rate;
        // Swells from silence to full and back four times a second, which breaks the buzz into
        // syllables.
        const double syllables = 0.5 + 0.5 * std::sin(2 * pi * 4 * t);
        s[i] = static_cast<float>((std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase)) * syllables);
    }
    low_pass(s, 2500);
    normalise(s, 0.6f);
    fade_ends(s, 0.02);
    return s;
}

// ---- output -------------------------------------------------------------------
void put16(std::ofstream& o, std::uint16_t v) { o.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8)); }
// Low half first, and put16() writes the low byte first, so the file is little-endian, as WAV
// requires, on any machine. 22050 is written as the bytes 22 56 00 00 in hexadecimal.
void put32(std::ofstream& o, std::uint32_t v) { put16(o, static_cast<std::uint16_t>(v & 0xFFFF)); put16(o, static_cast<std::uint16_t>(v >> 16)); }

// Written beside the target and renamed over it, so a build stopped halfway
// never leaves a half-written sound behind.
bool write_wav(const std::filesystem::path& file, const Samples& s) {
    const std::filesystem::path part = file.string() + ".part";
    {
        // The stream lives in its own block so that it is flushed and closed before the rename.
        std::ofstream o(part, std::ios::binary);
        if (!o) return false;
        const auto bytes = static_cast<std::uint32_t>(s.size() * 2);
        o.write("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes, so 36 remain,
        // plus the samples.
        put32(o, 36 + bytes);
        o.write("WAVEfmt ", 8);
        put32(o, 16);
        put16(o, 1); // PCM
        put16(o, 1); // mono
        put32(o, rate);
        // Bytes per second, then bytes per sample frame, then bits per sample. All three follow
        // from 16-bit mono and must change together if the format does.
        put32(o, rate * 2);
        put16(o, 2);
        put16(o, 16);
        o.write("data", 4);
        put32(o, bytes);
        // Some sounds arrive without a final normalise(), so the clamp is needed: a value above 1
        // would not fit 16 bits and could wrap round to the opposite sign. Full scale is 32767
        // both ways, and the last cast keeps the bit pattern of negative samples.
        for (float x : s) put16(o, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(x, -1.f, 1.f) * 32767.f))));
        if (!o) return false;
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    return !ec;
}

// Runs espeak-ng with an argument vector (never through a shell).
bool speak(const std::string& espeak, const std::string& text, int pitch, int speed, const std::filesystem::path& file) {
    const std::string part = file.string() + ".part";
    const std::string p = std::to_string(pitch), s = std::to_string(speed);
    // The "--" ends the options, so a text that starts with a dash is still spoken and not read as
    // one.
    std::vector<std::string> args = {espeak, "-v", "en", "-p", p, "-s", s, "-w", part, "--", text};
    std::vector<char*> argv;
    // These pointers lead into the strings in args, which must stay alive and unchanged until the
    // program has been started.
    for (auto& a : args) argv.push_back(a.data());
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so `espeak` has to be a path to the program and not just
    // its name.
    if (posix_spawn(&pid, espeak.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // WEXITSTATUS means something only after a normal exit, hence the order. Death by a signal
    // counts as failure too.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::error_code ec;
    // 44 bytes is a bare WAV header, so a file no larger holds no sound. On an error file_size
    // returns the largest possible value, which passes the size test; ec catches that case.
    if (std::filesystem::file_size(part, ec) <= 44 || ec) return false;
    std::filesystem::rename(part, file, ec);
    return !ec;
}

// `name` is the file name without its extension. The text and the pitch also shape the hummed
// version: the word count sets its length and the pitch selects a low or a higher voice.
struct Line {
    const char* name;
    const char* text;
    int pitch; // espeak-ng pitch, 0..99
    int speed; // words per minute
};

const Line lines[] = {
    {"voice_1", "Wake up. The farm is overrun.", 40, 150},
    {"voice_2", "Find a weapon. Anything will do.", 40, 150},
    {"voice_3", "They come out at night. Stay in the light.", 40, 150},
    {"voice_4", "Watch your ammunition.", 40, 150},
    {"voice_5", "Aim for the head.", 40, 150},
    {"voice_6", "More of them are coming.", 40, 150},
    {"voice_7", "Hold on. Help is on the way.", 40, 150},
    {"bunny_voice", "I can smell you. Come out and play.", 5, 110},
    {"headshot_voice", "Head shot!", 60, 170},
};

} // namespace

// Returns 2 for a missing folder argument and 1 when the folder or a file cannot be written.
// Speech that is missing or fails is reported, but the result is still 0.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sound_gen OUT_DIR [--espeak PATH]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::string espeak;
    // Stops one short of the end so that the argument after --espeak is sure to exist.
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--espeak") espeak = argv[++i];
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "sound_gen: cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
        return 1;
    }

    // All the sounds below draw from this one generator in table order. Inserting an entry, or
    // changing the length of a noisy one, alters the noise in those after it; an entry added at
    // the end leaves the table's earlier sounds as they were.
    Noise n;
    // Each entry holds a function, so a sound is made only when its turn to be written comes.
    // Several entries normalise again after mixing, because the added layer changes the peak their
    // builder had set.
    const std::vector<std::pair<const char*, std::function<Samples()>>> sounds = {
        {"shot_rifle", [&] { return gunshot(0.45, 90, 5000, n); }},
        {"shot_pistol", [&] { return gunshot(0.35, 140, 7000, n); }},
        {"shot_suppressed", [&] { auto s = gunshot(0.25, 200, 1200, n); normalise(s, 0.5f); return s; }},
        {"reload", [&] { Samples s = silence(1.2); mix(s, click(0.08, 900, n), 0.15); mix(s, click(0.08, 1300, n), 0.9); return s; }},
        {"reload_empty", [&] { Samples s = silence(1.75); mix(s, click(0.08, 900, n), 0.15); mix(s, click(0.08, 1300, n), 0.9); mix(s, click(0.1, 700, n), 1.5); return s; }},
        {"dry_fire", [&] { return click(0.06, 2000, n); }},
        {"footstep_walk", [&] { return footsteps(1.0, 2, 900, n); }},
        {"footstep_run", [&] { return footsteps(0.64, 2, 1200, n); }},
        {"footstep_side", [&] { return footsteps(1.1, 2, 800, n); }},
        {"footstep_duck", [&] { return footsteps(1.4, 2, 500, n); }},
        {"explosion", [&] { return explosion(n); }},
        {"impact_stone", [&] { return thud(0.2, 600, 6000, 0.02, n); }},
        {"impact_dirt", [&] { return thud(0.25, 120, 900, 0.04, n); }},
        {"impact_wood", [&] { return thud(0.2, 320, 2500, 0.03, n); }},
        {"impact_metal", [&] { Samples s = thud(0.3, 1800, 8000, 0.015, n); mix(s, tone(0.3, 2400, 2400, 0.1), 0.0, 0.4f); normalise(s, 0.8f); return s; }},
        {"impact_flesh", [&] { return thud(0.2, 90, 500, 0.05, n); }},
        {"axe_swing", [&] { return whoosh(0.4, n); }},
        {"ui_click", [&] { return click(0.05, 1500, n); }},
        {"pickup", [&] { Samples s = silence(0.3); mix(s, pluck(0.12, note(12), 0.06), 0.0, 0.6f); mix(s, pluck(0.18, note(19), 0.08), 0.1, 0.6f); return s; }},
        {"inventory_open", [&] { Samples s = whoosh(0.25, n); mix(s, click(0.05, 800, n), 0.18, 0.5f); normalise(s, 0.7f); return s; }},
        {"headshot", [&] { Samples s = pluck(0.5, note(27), 0.15); mix(s, pluck(0.5, note(34), 0.12), 0.0, 0.5f); normalise(s, 0.8f); return s; }},
        // The HUD's cues: a dry tick on a hit, a bright ping on a head, a two-note chime on a kill,
        // a low grunt when the player is hurt; and the cries of the falling.
        {"hit_marker", [&] { return click(0.045, 2600, n); }},
        {"hit_head", [&] { Samples s = click(0.05, 3200, n); mix(s, pluck(0.18, note(31), 0.05), 0.0, 0.5f); normalise(s, 0.8f); return s; }},
        {"kill_confirm", [&] { Samples s = silence(0.35); mix(s, pluck(0.15, note(24), 0.06), 0.0, 0.6f); mix(s, pluck(0.22, note(31), 0.08), 0.09, 0.6f); normalise(s, 0.75f); return s; }},
        {"player_hurt", [&] { Samples s = thud(0.25, 150, 700, 0.06, n); mix(s, tone(0.25, 240, 160, 0.08), 0.0, 0.5f); normalise(s, 0.8f); return s; }},
        {"zombie_death", [&] { Samples s = tone(0.9, 180, 70, 0.35); for (std::size_t i = 0; i < s.size(); ++i) s[i] *= 0.7f + 0.3f * n.next(); low_pass(s, 900); mix(s, thud(0.3, 70, 400, 0.08, n), 0.6, 0.8f); normalise(s, 0.8f); fade_ends(s, 0.01); return s; }},
        {"soldier_death", [&] { Samples s = hum(0.5, 130); mix(s, thud(0.3, 80, 500, 0.07, n), 0.35, 0.8f); normalise(s, 0.8f); fade_ends(s, 0.01); return s; }},
        {"player_death", [&] { Samples s = tone(1.2, 160, 60, 0.5); for (std::size_t i = 0; i < s.size(); ++i) s[i] *= 0.75f + 0.25f * n.next(); low_pass(s, 700); mix(s, thud(0.4, 60, 350, 0.1, n), 0.8, 0.9f); normalise(s, 0.8f); fade_ends(s, 0.02); return s; }},
        {"bunny_death", [&] { Samples s = tone(0.6, 1300, 400, 0.25); mix(s, tone(0.6, 1700, 600, 0.2), 0.0, 0.4f); mix(s, thud(0.25, 90, 500, 0.06, n), 0.35, 0.7f); normalise(s, 0.75f); fade_ends(s, 0.01); return s; }},
        {"burning", [&] { Samples s = silence(2.0); for (float& x : s) x = n.next(); low_pass(s, 400); normalise(s, 0.5f); fade_ends(s, 0.05); return s; }},
        // A minor, F, C, G at 100 and 120 beats a minute.
        {"music_menu", [&] { return music({{0, 3, 7, 12}, {-4, 0, 3, 8}, {3, 7, 10, 15}, {-2, 2, 5, 10}}, 100, 0.f, n); }},
        {"music_game", [&] { return music({{0, 3, 7, 10}, {5, 8, 12, 15}, {-2, 2, 5, 9}, {-5, -2, 2, 7}}, 120, 0.15f, n); }},
    };
    for (const auto& [name, make] : sounds)
        if (!write_wav(out / (std::string(name) + ".wav"), make())) {
            std::fprintf(stderr, "sound_gen: cannot write %s.wav in %s\n", name, out.string().c_str());
            return 1;
        }

    // True while the speech program is worth trying. The first failure clears it, so the message
    // appears once and the remaining lines are hummed without another attempt; lines already
    // spoken keep their files.
    bool spoke = !espeak.empty();
    for (const Line& l : lines) {
        const auto file = out / (std::string(l.name) + ".wav");
        if (spoke && speak(espeak, l.text, l.pitch, l.speed, file)) continue;
        if (spoke) {
            std::fprintf(stderr, "sound_gen: %s failed; spoken lines are hummed stand-ins\n", espeak.c_str());
            spoke = false;
        }
        // Spaces plus one: "Aim for the head." has three spaces, so four words and a hum of 1.4 s.
        const double words = static_cast<double>(std::count(l.text, l.text + std::char_traits<char>::length(l.text), ' ') + 1);
        // In the table only bunny_voice, with pitch 5, falls below 20 and gets the low 90 Hz hum.
        if (!write_wav(file, hum(0.35 * words, l.pitch < 20 ? 90.0 : 160.0))) {
            std::fprintf(stderr, "sound_gen: cannot write %s.wav in %s\n", l.name, out.string().c_str());
            return 1;
        }
    }
    if (espeak.empty()) std::fprintf(stderr, "sound_gen: espeak-ng not found; spoken lines are hummed stand-ins\n");
    return 0;
}
