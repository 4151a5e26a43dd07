/*
 * Checks the WAV and Ogg parsers against files assembled in memory, then loads clips by name
 * through the asset loader. The small builders nest, from integer to chunk to whole file, and
 * return raw bytes in a std::string, so a row can bend one field and keep the rest well formed.
 * Good input is judged by channels, frequency, format or length, bad input by the absence of a
 * clip and a piece of the error text. The loader tests need real folders on disk, and one of them
 * builds and removes its own.
 */
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/assets.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// ---- building files byte by byte -------------------------------------------------
std::string le(std::uint64_t v, int bytes) {
    // Lowest byte first, as both RIFF and Ogg store integers: le(44100, 2) gives 0x44, then 0xAC.
    // Bits above the requested width are dropped.
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The default for `claimed` means "write the true size". Any other value goes into the size field
// as it is, which lets a test make a chunk lie about its length.
std::string chunk(const std::string& id, const std::string& body, std::uint64_t claimed = ~0ull) {
    std::string s = id + le(claimed == ~0ull ? body.size() : claimed, 4) + body;
    // RIFF aligns chunks to even offsets, and the pad byte is not part of the size: chunk("LIST",
    // "INFOx") says 5 but takes 8 + 5 + 1 = 14 bytes. A chunk with a claimed size gets no padding.
    if (claimed == ~0ull && body.size() % 2) s += '\0';
    return s;
}

// The block size is the bytes in one frame over all channels: 2 channels of 16 bits give 4, and at
// 44100 Hz a byte rate of 176400. Pass `block` where that product is not wanted, as for 4-bit
// mono, where 4 / 8 would round down to 0.
std::string fmt_body(int tag, int channels, int rate, int bits, int block = -1) {
    if (block < 0) block = channels * bits / 8;
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * block, 4) + le(block, 2) + le(bits, 2);
}

std::string wav(const std::vector<std::string>& chunks) {
    std::string body = "WAVE";
    for (const auto& c : chunks) body += c;
    // The RIFF size counts "WAVE" and the chunks but not the eight bytes before them, so wav({})
    // is 12 bytes long and claims 4.
    return "RIFF" + le(body.size(), 4) + body;
}

std::string silence(std::size_t bytes) { return std::string(bytes, '\0'); }

// ---- WAV headers --------------------------------------------------------------------
TEST(WavClip, ReadsTheFormatsTheGameShips) {
    // The 0xFFFE tag moves the real format into a 22-byte extension: 16 valid bits, a channel mask
    // of 3, then a sub-format whose first two bytes are the plain tag, 1 for PCM. The explicit
    // length 14 keeps the zero bytes that would otherwise end the string literal.
    const std::string extensible_pcm16 = fmt_body(0xFFFE, 2, 44100, 16) + le(22, 2) + le(16, 2) + le(3, 4) +
                                         le(1, 2) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    // The expected length is data bytes / block size / rate. For "pcm16 mono" that is 8820 / 2 /
    // 22050 = 0.2 s. For "partial last frame", 403 / 4 leaves 100 whole frames, or 0.1 s at 1000
    // Hz.
    struct Case {
        const char* what;
        std::string bytes;
        int channels, frequency;
        SampleFormat format;
        float length;
    } cases[] = {
        {"pcm16 mono", wav({chunk("fmt ", fmt_body(1, 1, 22050, 16)), chunk("data", silence(4410 * 2))}), 1, 22050,
         SampleFormat::pcm16, 0.2f},
        {"pcm8 stereo", wav({chunk("fmt ", fmt_body(1, 2, 8000, 8)), chunk("data", silence(800))}), 2, 8000,
         SampleFormat::pcm8, 0.05f},
        {"float stereo", wav({chunk("fmt ", fmt_body(3, 2, 48000, 32)), chunk("data", silence(48000 * 8))}), 2, 48000,
         SampleFormat::float32, 1.f},
        {"extensible pcm16", wav({chunk("fmt ", extensible_pcm16), chunk("data", silence(44100))}), 2, 44100,
         SampleFormat::pcm16, 0.25f},
        // Odd-sized chunk before fmt: the pad byte must be skipped.
        {"odd LIST first", wav({chunk("LIST", "INFOx"), chunk("fmt ", fmt_body(1, 1, 1000, 16)), chunk("data", silence(200))}),
         1, 1000, SampleFormat::pcm16, 0.1f},
        // A trailing half frame is not a frame.
        {"partial last frame", wav({chunk("fmt ", fmt_body(1, 2, 1000, 16)), chunk("data", silence(403))}), 2, 1000,
         SampleFormat::pcm16, 0.1f},
        {"empty data", wav({chunk("fmt ", fmt_body(1, 1, 1000, 16)), chunk("data", "")}), 1, 1000, SampleFormat::pcm16,
         0.f},
    };
    for (const Case& c : cases) {
        std::string error;
        auto clip = parse_wav_clip(c.bytes, "test.wav", error);
        // ASSERT rather than EXPECT, because the checks below dereference the clip.
        ASSERT_TRUE(clip) << c.what << ": " << error;
        EXPECT_EQ(clip->channels, c.channels) << c.what;
        EXPECT_EQ(clip->frequency, c.frequency) << c.what;
        EXPECT_EQ(clip->format, c.format) << c.what;
        EXPECT_NEAR(clip->length, c.length, 1e-6) << c.what;
    }
}

TEST(WavClip, BrokenHeadersGiveAClearErrorNamingTheFile) {
    const std::string fmt16 = chunk("fmt ", fmt_body(1, 1, 22050, 16));
    const std::string data = chunk("data", silence(100));
    // "huge chunk" claims nearly 4 GiB: added to its body offset of 20 in 32 bits, 0xFFFFFFF0
    // would wrap round to 4 and look as if it fitted. "no channels" passes its block size by hand
    // so that the channel count is the odd value out, and "block size" says 3 where 16-bit stereo
    // needs 4.
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty file", "", "not a WAV file (only 0 bytes)"},
        {"text", "this is not a sound file at all", "no RIFF header"},
        {"big-endian", "RIFX" + le(4, 4) + "WAVE", "RIFX"},
        {"other RIFF", "RIFF" + le(4, 4) + "AVI ", "not WAVE"},
        {"no fmt", wav({data}), "no fmt chunk"},
        {"short fmt", wav({chunk("fmt ", silence(12)), data}), "needs at least 16"},
        {"two fmt", wav({fmt16, fmt16, data}), "two fmt chunks"},
        {"no data", wav({fmt16}), "no data chunk"},
        {"truncated data", wav({fmt16, chunk("data", silence(10), 1000)}), "truncated: the data chunk claims 1000"},
        {"huge chunk", wav({chunk("LIST", silence(4), 0xFFFFFFF0u), fmt16, data}), "chunk 'LIST' claims"},
        {"adpcm", wav({chunk("fmt ", fmt_body(2, 1, 22050, 4, 256)), data}), "unsupported sample format 2"},
        {"24-bit", wav({chunk("fmt ", fmt_body(1, 1, 22050, 24)), data}), "24 bits"},
        {"64-bit float", wav({chunk("fmt ", fmt_body(3, 1, 22050, 64)), data}), "64 bits"},
        {"no channels", wav({chunk("fmt ", fmt_body(1, 0, 22050, 16, 2)), data}), "0 channels"},
        {"no rate", wav({chunk("fmt ", fmt_body(1, 1, 0, 16)), data}), "sample rate 0"},
        {"block size", wav({chunk("fmt ", fmt_body(1, 2, 22050, 16, 3)), data}), "block size 3"},
        {"short extensible", wav({chunk("fmt ", fmt_body(0xFFFE, 1, 22050, 16)), data}), "extensible"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_wav_clip(c.bytes, "sounds/x.wav", error)) << c.what;
        // rfind with position 0 can match only at the very start, so this demands that the error
        // begins with the file name.
        EXPECT_EQ(error.rfind("sounds/x.wav: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WavClip, EveryCutShortFileIsRejected) {
    // The full file is 120 bytes. Cut at byte 48 it ends exactly between fmt and data, with its
    // remaining chunks whole, and must still be refused for want of a data chunk.
    const std::string full = wav({chunk("LIST", "INFO"), chunk("fmt ", fmt_body(1, 1, 8000, 16)), chunk("data", silence(64))});
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::string error;
        // A copy of just the prefix, so reading past it would be a real overrun.
        const std::string prefix = full.substr(0, n);
        EXPECT_FALSE(parse_wav_clip(prefix, "cut.wav", error)) << n << " bytes";
        EXPECT_FALSE(error.empty()) << n;
    }
    std::string error;
    // The uncut file has to load, otherwise the loop above would also pass with a parser that
    // refuses everything.
    EXPECT_TRUE(parse_wav_clip(full, "cut.wav", error)) << error;
}

// ---- Ogg: length from the stream header and the last page --------------------------
std::string ogg_page(std::uint64_t granule, std::uint32_t serial, std::uint32_t seq, const std::string& body) {
    // Flag 2 marks the first page of a stream. The checksum, the last le(0, 4), stays zero, so the
    // parser has to accept pages without checking it.
    std::string p = "OggS" + std::string(1, '\0') + std::string(1, seq == 0 ? '\x02' : '\0') + le(granule, 8) +
                    le(serial, 4) + le(seq, 4) + le(0, 4);
    // Ogg stores a packet's size as a run of bytes that ends with one below 255: 300 becomes 255,
    // 45, and 255 becomes 255, 0. The number of entries must fit in one byte, which limits a body
    // here to 65024 bytes.
    std::string lacing;
    std::size_t left = body.size();
    // The body runs at least once, so an empty packet still gets its single 0 entry.
    do {
        const std::size_t n = left < 255 ? left : 255;
        lacing += static_cast<char>(n);
        left -= n;
    } while (left > 0 || static_cast<unsigned char>(lacing.back()) == 255);
    return p + static_cast<char>(lacing.size()) + lacing + body;
}

TEST(OggClip, LengthComesFromTheLastPage) {
    const std::string vorbis_id = std::string("\x01vorbis", 7) + le(0, 4) + le(2, 1) + le(44100, 4) + silence(14);
    const std::string opus_id = std::string("OpusHead") + le(1, 1) + le(2, 1) + le(312, 2) + le(48000, 4) + silence(3);
    const std::string audio(300, 'a');
    // The closing page carries a granule of all ones, Ogg's mark for "no packet ends here". The
    // parser must fall back to the page before it rather than read that as a position.
    const auto stream = [&](const std::string& id, std::uint64_t last) {
        return ogg_page(0, 7, 0, id) + ogg_page(0, 7, 1, "comments") + ogg_page(last / 2, 7, 2, audio) +
               ogg_page(last, 7, 3, audio) + ogg_page(~0ull, 7, 4, audio); // a page ending no packet
    };
    std::string error;
    // 88200 samples at 44100 Hz make 2 s.
    auto v = parse_ogg_clip(stream(vorbis_id, 88200), "v.ogg", error);
    ASSERT_TRUE(v) << error;
    EXPECT_NEAR(v->length, 2.f, 1e-6);
    EXPECT_EQ(v->channels, 2);
    EXPECT_EQ(v->frequency, 44100);
    // Opus positions count at 48 kHz and include the pre-skip, so (48312 - 312) / 48000 = 1 s.
    auto o = parse_ogg_clip(stream(opus_id, 48000 + 312), "o.ogg", error);
    ASSERT_TRUE(o) << error;
    EXPECT_NEAR(o->length, 1.f, 1e-6); // the pre-skip is not heard

    // The "\x7f" literal stands apart from "FLAC" because F is a hex digit and would be read into
    // the escape. "cut in the header" keeps 30 bytes: 28 of page header and only two of the
    // packet.
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    } bad[] = {
        {"not ogg", wav({}), "not an Ogg file"},
        {"other codec", ogg_page(0, 7, 0, "\x7f" "FLAC....") + ogg_page(1000, 7, 1, audio), "need the audio backend"},
        {"headers only", ogg_page(0, 7, 0, vorbis_id) + ogg_page(0, 7, 1, "comments"), "no audio pages"},
        {"cut in the header", ogg_page(0, 7, 0, vorbis_id).substr(0, 30), "truncated"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(parse_ogg_clip(c.bytes, "x.ogg", error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

// ---- the asset loader -----------------------------------------------------------------
TEST(ClipAssets, TheShippedTestClipsLoad) {
    Assets assets(FPS_ASSETS_DIR);
    struct Case {
        const char* name;
        float length;
    } cases[] = {{"beep", 0.2f}, {"shot", 0.1f}, {"music_loop", 1.f}};
    for (const Case& c : cases) {
        std::string error;
        auto clip = assets.get<AudioClip>(c.name, error);
        ASSERT_TRUE(clip) << c.name << ": " << error;
        EXPECT_EQ(clip->name, c.name);
        EXPECT_NEAR(clip->length, c.length, 1e-4) << c.name;
        EXPECT_TRUE(fs::exists(clip->path)) << clip->path;
        // A ceiling on what the repository carries: one second of 16-bit mono WAV fits at 22050 Hz
        // (about 44 kB) but not at 44100 Hz.
        EXPECT_LT(fs::file_size(clip->path), 50u * 1024u) << c.name;
    }
}

// What the build synthesises is found by name from any assets folder, and
// the loops hold whole beats or steps so they repeat without a seam.
TEST(ClipAssets, TheBuiltSoundsLoadByName) {
    Assets assets(FPS_ASSETS_DIR);
    struct Case {
        const char* name;
        float length; // 0: any length
    } cases[] = {{"shot_rifle", 0.45f}, {"footstep_walk", 1.f}, {"footstep_run", 0.64f}, {"explosion", 0.f},
                 {"impact_wood", 0.f},  {"ui_click", 0.05f},    {"music_menu", 9.6f},    {"music_game", 8.f},
                 {"voice_1", 0.f},      {"bunny_voice", 0.f}};
    for (const Case& c : cases) {
        std::string error;
        auto clip = assets.get<AudioClip>(c.name, error);
        ASSERT_TRUE(clip) << c.name << ": " << error;
        EXPECT_GT(clip->length, 0.f) << c.name;
        if (c.length > 0.f) {
            EXPECT_NEAR(clip->length, c.length, 1e-3) << c.name;
        }
    }
}

TEST(ClipAssets, BadNamesAndBrokenFilesAreErrorsNotCrashes) {
    std::random_device rd;
    // The process id and a random number keep test runs on the same machine out of each other's
    // folder.
    const fs::path root = fs::temp_directory_path() / ("fps-clip-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(root / "sounds");
    fs::create_directories(root / "secret");
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // loader looks for them.
    std::ofstream(root / "sounds" / "broken.wav", std::ios::binary) << "RIFF" + le(4, 4) + "WAVE";
    // A valid WAV outside `sounds`: if "../secret/key" were followed it would load, and the test
    // would notice.
    std::ofstream(root / "secret" / "key.wav", std::ios::binary)
        << wav({chunk("fmt ", fmt_body(1, 1, 8000, 8)), chunk("data", silence(8))});

    Assets assets(root);
    struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"../secret/key", "is not a clip name"},
        {"..", "is not a clip name"},
        {"sub/beep", "is not a clip name"},
        {"sub\\beep", "is not a clip name"},
        {"", "is not a clip name"},
        {"missing", "no clip named 'missing'"},
        {"broken", "broken.wav: no fmt chunk"},
    };
    // Only EXPECT is used in this loop, so a failing row still reaches the cleanup below.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(assets.get<AudioClip>(c.name, error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    fs::remove_all(root);
}

} // namespace
} // namespace engine
