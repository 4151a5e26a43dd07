/*
 * Describes a sound file from its headers, without decoding samples. The loader registered at the
 * bottom checks the name, tries each folder and extension in turn, and hands the bytes to the WAV
 * or Ogg parser. The parsers see only a byte view; they fill in format, frames and length, and the
 * loader adds name and path. A parser that fails returns null and puts the reason, prefixed with
 * the label, in the error string.
 */
#include "platform/audio/audio_clip.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/core/assets.h"
#include "platform/core/file_read.h"

namespace engine {

namespace {

// Goes through unsigned char because plain char may be signed, and a byte of 0xFF would then widen
// to -1 and set all the high bits. There is no bounds check, so callers must know that at + 1 lies
// inside the view.
std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

std::uint64_t le64(std::string_view b, std::size_t at) {
    return static_cast<std::uint64_t>(le32(b, at)) | static_cast<std::uint64_t>(le32(b, at + 4)) << 32;
}

// Chunk ids are four bytes of anything; keep messages printable.
std::string printable(std::string_view id) {
    std::string out;
    for (char c : id) out += (c >= 32 && c < 127) ? c : '?';
    return out;
}

constexpr std::uint16_t wav_pcm = 1;
constexpr std::uint16_t wav_float = 3;
constexpr std::uint16_t wav_extensible = 0xFFFE;
constexpr std::uint32_t max_channels = 16;
constexpr std::uint32_t max_frequency = 768000;

} // namespace

std::shared_ptr<const AudioClip> make_audio_clip(std::string name, float length_seconds, int channels, int frequency) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    // A negative or NaN length fails the comparison and becomes 0.
    c->length = length_seconds > 0.f ? length_seconds : 0.f;
    c->channels = channels;
    c->frequency = frequency;
    // Adding 0.5 rounds to the nearest frame: 0.7f at 22050 Hz comes to just under 15435, which a
    // bare cast would cut to 15434.
    c->frames = static_cast<std::uint64_t>(static_cast<double>(c->length) * frequency + 0.5);
    return c;
}

bool is_valid_clip_name(std::string_view name) {
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    // Without the unsigned cast, bytes of 128 and up, as in UTF-8 names, would count as control
    // characters where char is signed.
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
    return true;
}

// ---- WAV ----------------------------------------------------------------------
std::shared_ptr<AudioClip> parse_wav_clip(std::string_view b, const std::string& label, std::string& error) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<AudioClip> {
        error = fmt::format("{}: {}", label, what);
        return nullptr;
    };
    if (b.size() < 12) return fail(fmt::format("not a WAV file (only {} bytes)", b.size()));
    if (b.substr(0, 4) == "RIFX") return fail("big-endian WAV (RIFX) is not supported");
    if (b.substr(0, 4) != "RIFF") return fail("not a WAV file (no RIFF header)");
    if (b.substr(8, 4) != "WAVE") return fail(fmt::format("RIFF file of type '{}', not WAVE", printable(b.substr(8, 4))));

    std::size_t fmt_at = 0, fmt_size = 0;
    bool have_fmt = false, have_data = false;
    std::uint64_t data_size = 0;
    // Chunks in any order; unknown ones (LIST, fact, cue ...) are skipped.
    for (std::size_t pos = 12; pos + 8 <= b.size();) {
        const std::string_view id = b.substr(pos, 4);
        const std::uint32_t size = le32(b, pos + 4);
        const std::size_t body = pos + 8;
        const std::size_t left = b.size() - body;
        // Compared with what is left instead of being added to body first, so a huge claimed size
        // cannot wrap. Past this test the chunk body lies wholly inside the view, which the field
        // reads below rely on.
        if (size > left) {
            if (id == "data")
                return fail(fmt::format("truncated: the data chunk claims {} bytes but only {} follow", size, left));
            return fail(fmt::format("chunk '{}' claims {} bytes but only {} follow", printable(id), size, left));
        }
        if (id == "fmt ") {
            if (have_fmt) return fail("two fmt chunks");
            have_fmt = true;
            fmt_at = body;
            fmt_size = size;
        } else if (id == "data" && !have_data) {
            // The first data chunk counts and later ones are skipped, unlike a second fmt chunk,
            // which is an error.
            have_data = true;
            data_size = size;
        }
        // A 5-byte chunk moves on by 6. If the pad byte is missing at the end of the file, pos
        // lands one past it and the loop condition stops the walk.
        pos = body + size + (size & 1u); // chunks are padded to even sizes
    }
    // Judged only after the walk, since data may come before fmt. The 16-byte minimum covers the
    // basic fields read below.
    if (!have_fmt) return fail("no fmt chunk");
    if (fmt_size < 16) return fail(fmt::format("fmt chunk of {} bytes, needs at least 16", fmt_size));
    if (!have_data) return fail("no data chunk");

    std::uint16_t tag = le16(b, fmt_at);
    const std::uint32_t channels = le16(b, fmt_at + 2);
    const std::uint32_t rate = le32(b, fmt_at + 4);
    const std::uint32_t block = le16(b, fmt_at + 12);
    const std::uint32_t bits = le16(b, fmt_at + 14);
    if (tag == wav_extensible) {
        // The real format code opens the sub-format GUID at offset 24.
        if (fmt_size < 40) return fail(fmt::format("extensible fmt chunk of {} bytes, needs 40", fmt_size));
        tag = le16(b, fmt_at + 24);
    }
    if (channels == 0) return fail("0 channels");
    if (channels > max_channels) return fail(fmt::format("{} channels (at most {})", channels, max_channels));
    if (rate == 0) return fail("sample rate 0");
    if (rate > max_frequency) return fail(fmt::format("sample rate {} out of range", rate));

    SampleFormat format;
    if (tag == wav_pcm) {
        if (bits == 8) format = SampleFormat::pcm8;
        else if (bits == 16) format = SampleFormat::pcm16;
        else return fail(fmt::format("unsupported PCM sample size of {} bits (8 or 16)", bits));
    } else if (tag == wav_float) {
        if (bits != 32) return fail(fmt::format("unsupported float sample size of {} bits (32)", bits));
        format = SampleFormat::float32;
    } else {
        return fail(fmt::format("unsupported sample format {} (PCM or IEEE float only)", tag));
    }
    // Two channels of 16 bits must give 4. Channels is at least 1 and bits at least 8 by now, so a
    // match also means that block is not 0 and can divide data_size.
    if (block != channels * bits / 8)
        return fail(fmt::format("block size {} does not match {} channel(s) of {} bits", block, channels, bits));

    auto clip = std::make_shared<AudioClip>();
    clip->channels = static_cast<int>(channels);
    clip->frequency = static_cast<int>(rate);
    clip->format = format;
    clip->frames = data_size / block; // a partial last frame is not played
    // Divided as double because float holds whole numbers exactly only up to 2^24, less than six
    // minutes of frames at 48 kHz.
    clip->length = static_cast<float>(static_cast<double>(clip->frames) / rate);
    return clip;
}

// ---- Ogg ----------------------------------------------------------------------
// The length of an Ogg stream is the granule position (samples at the codec's
// rate) of its last page; the rate comes from the first packet.
std::shared_ptr<AudioClip> parse_ogg_clip(std::string_view b, const std::string& label, std::string& error) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<AudioClip> {
        error = fmt::format("{}: {}", label, what);
        return nullptr;
    };
    constexpr std::size_t page_header = 27;
    if (b.size() < page_header || b.substr(0, 4) != "OggS" || b[4] != 0) return fail("not an Ogg file");
    const std::size_t segments = static_cast<unsigned char>(b[26]);
    const std::size_t packet = page_header + segments;
    if (packet > b.size()) return fail("truncated first page");
    // The first packet's length: lacing values up to the first below 255.
    std::size_t packet_size = 0;
    // Lacing values 255 and 45 make a packet of 300 bytes. If all are 255, the packet runs on into
    // the next page and only the part on this page is counted.
    for (std::size_t i = 0; i < segments; ++i) {
        const unsigned char lace = static_cast<unsigned char>(b[page_header + i]);
        packet_size += lace;
        if (lace < 255) break;
    }
    if (packet_size > b.size() - packet) return fail("truncated first page");
    // One Ogg file can hold several streams; the serial number ties the last page to the stream
    // whose header is read here.
    const std::uint32_t serial = le32(b, 14);
    const std::string_view head = b.substr(packet, packet_size);

    std::uint32_t rate = 0, channels = 0;
    std::uint64_t skip = 0;
    if (head.size() >= 30 && head.substr(0, 7) == std::string_view("\x01vorbis", 7)) {
        channels = static_cast<unsigned char>(head[11]);
        rate = le32(head, 12);
    } else if (head.size() >= 19 && head.substr(0, 8) == "OpusHead") {
        channels = static_cast<unsigned char>(head[9]);
        // The pre-skip is samples the decoder drops at the start although the granule position
        // counts them, so they come off the frame count. Vorbis leaves skip at 0.
        skip = le16(head, 10);
        rate = 48000; // Opus granules always count 48 kHz samples
    } else {
        return fail("ogg stream is neither Vorbis nor Opus; other codecs need the audio backend");
    }
    if (channels == 0 || rate == 0 || rate > max_frequency) return fail("bad stream header");

    // Last page of the same stream that ends a packet (granule not -1).
    std::uint64_t granule = 0;
    bool found = false;
    // Pages vary in length, so this steps back byte by byte from the last place a whole header
    // fits, and the first match is the last page. Position 0 is not tried, being the header page
    // already read.
    for (std::size_t pos = b.size() >= page_header ? b.size() - page_header : 0; pos > 0 && !found; --pos) {
        if (b.substr(pos, 4) != "OggS" || b[pos + 4] != 0 || le32(b, pos + 14) != serial) continue;
        const std::uint64_t g = le64(b, pos + 6);
        if (g == ~std::uint64_t{0}) continue;
        granule = g;
        found = true;
    }
    // Also keeps the unsigned subtraction below from wrapping. Granule 48312 with skip 312 gives
    // 48000 frames, 1 second of Opus.
    if (!found || granule <= skip) return fail("ogg stream has no audio pages (truncated?)");

    auto clip = std::make_shared<AudioClip>();
    clip->channels = static_cast<int>(channels);
    clip->frequency = static_cast<int>(rate);
    clip->format = SampleFormat::compressed;
    clip->frames = granule - skip;
    clip->length = static_cast<float>(static_cast<double>(clip->frames) / rate);
    return clip;
}

// ---- loader -------------------------------------------------------------------
namespace {

// The assets' own sounds first, then the ones the build synthesised.
std::vector<std::filesystem::path> sound_folders(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> dirs{root / "sounds"};
#ifdef FPS_SOUNDS_DIR
    dirs.emplace_back(FPS_SOUNDS_DIR);
#endif
    return dirs;
}

// The loader is registered as a side effect of initialising this constant during static
// initialisation.
const bool clip_loader_registered = [] {
    Assets::register_kind(AudioClip::asset_kind, [](const std::filesystem::path& root, const std::string& name,
                                                    std::string& error) -> std::shared_ptr<const void> {
        // Checked before the name is joined to a folder, so separators and parent steps never
        // reach the path.
        if (!is_valid_clip_name(name)) {
            error = fmt::format("'{}' is not a clip name (a file name under sounds/, without folders)", name);
            return nullptr;
        }
        // Both extensions are tried in one folder before the next, so an .ogg in the assets wins
        // over a built .wav of the same name.
        for (const auto& dir : sound_folders(root))
        for (const char* ext : {".wav", ".ogg"}) {
            const auto file = dir / (name + ext);
            std::string bytes;
            const FileRead read = read_regular_file(file, FileKind::sound, bytes, error);
            // Only a missing file lets the search go on. A refused or unparsable one ends it, so a
            // bad file is not hidden by a later match.
            if (read == FileRead::missing) continue;
            if (read == FileRead::refused) return nullptr;
            auto clip = ext[1] == 'w' ? parse_wav_clip(bytes, file.string(), error)
                                      : parse_ogg_clip(bytes, file.string(), error);
            if (!clip) return nullptr;
            clip->name = name;
            clip->path = file.string();
            return std::shared_ptr<const AudioClip>(std::move(clip));
        }
        error = fmt::format("no clip named '{}' (no sounds/{}.wav or .ogg under {}, nor among the built sounds)", name,
                            name, root.string());
        return nullptr;
    });
    return true;
}();

} // namespace

} // namespace engine
