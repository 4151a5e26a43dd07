/*
 * Loads a whole regular file into a string, or says why it was not loaded. The kind picks both the
 * size limit and the wording of the messages. The path is looked at first, then opened, then type
 * and size are taken from the open descriptor, and the read loop holds to the same limit while
 * bytes arrive. Failures come back as a result value plus one line of text, not as an exception
 * thrown here.
 */
#include "platform/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace engine {

namespace {

// Typed as size_t so the limits below are worked out in that width: 64 * MiB is 67108864.
constexpr std::size_t MiB = std::size_t{1} << 20;

// A symbolic link has no case here, because stat and fstat report what the link leads to.
const char* what_it_is(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string refusal_for(const std::filesystem::path& file, FileKind kind, mode_t mode) {
    return fmt::format("{}: {}, not a {} (only regular files are read)", file.string(), what_it_is(mode),
                       file_kind_name(kind));
}

// The limit is printed by whole division, which is exact while each limit is a multiple of MiB;
// one of 512 KiB would read as 0 MiB.
std::string too_big(const std::filesystem::path& file, FileKind kind, unsigned long long bytes) {
    return fmt::format("{}: {} bytes, more than the {} MiB a {} may have", file.string(), bytes,
                       max_file_bytes(kind) / MiB, file_kind_name(kind));
}

// Closes the descriptor on each way out of the reader. Keep it a single local: a copy would close
// the same number twice.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

// With no default case, a compiler can warn about a new kind that has no limit; a value outside
// the enum gets the 1 MiB at the end.
std::size_t max_file_bytes(FileKind kind) {
    switch (kind) {
    case FileKind::scene: return 64 * MiB;
    case FileKind::scene_index: return 1 * MiB;
    case FileKind::template_file: return 16 * MiB;
    case FileKind::mesh: return 64 * MiB;
    case FileKind::material: return 1 * MiB;
    case FileKind::sound: return 64 * MiB;
    case FileKind::font: return 64 * MiB;
    case FileKind::image: return 64 * MiB;
    case FileKind::scenario: return 16 * MiB;
    case FileKind::animation: return 4 * MiB;
    }
    return 1 * MiB;
}

const char* file_kind_name(FileKind kind) {
    switch (kind) {
    case FileKind::scene: return "scene file";
    case FileKind::scene_index: return "scene index";
    case FileKind::template_file: return "template file";
    case FileKind::mesh: return "mesh file";
    case FileKind::material: return "material file";
    case FileKind::sound: return "sound file";
    case FileKind::font: return "font file";
    case FileKind::image: return "image file";
    case FileKind::scenario: return "scenario file";
    case FileKind::animation: return "animation file";
    }
    return "file";
}

FileRead read_regular_file(const std::filesystem::path& file, FileKind kind, std::string& out, std::string& error) {
    // Cleared before any check, so a missing or refused file leaves `out` empty. `error` is
    // written on refusal alone.
    out.clear();
    // A first look by name, so a device is never even opened (opening some
    // has effects of its own); the check that counts is on the descriptor.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileRead::missing;
        error = fmt::format("{}: cannot be read ({})", file.string(), std::strerror(errno));
        return FileRead::refused;
    }
    if (!S_ISREG(st.st_mode)) {
        error = refusal_for(file, kind, st.st_mode);
        return FileRead::refused;
    }
    // Without blocking: a FIFO put in the file's place since the look above
    // opens at once instead of waiting for a writer (and is refused below).
    Fd f{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) {
        if (errno == ENOENT) return FileRead::missing;
        error = fmt::format("{}: cannot be read ({})", file.string(), std::strerror(errno));
        return FileRead::refused;
    }
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = refusal_for(file, kind, st.st_mode);
        return FileRead::refused;
    }
    const std::size_t limit = max_file_bytes(kind);
    // The limit itself is allowed: a material of 1048576 bytes passes, one of 1048577 is refused.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) {
        error = too_big(file, kind, static_cast<unsigned long long>(st.st_size));
        return FileRead::refused;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // One byte past the size: a file that grows while read is still held to the limit.
    char probe = 0;
    for (;;) {
        // While the buffer has room, read straight into it; once it is full, ask for one byte into
        // `probe` to learn whether the file has ended.
        char* into = got < out.size() ? out.data() + got : &probe;
        const std::size_t want = got < out.size() ? out.size() - got : 1;
        const ssize_t n = ::read(f.fd, into, want);
        // A signal came before any byte was read; `got` is unchanged, so the same read is simply
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = fmt::format("{}: cannot be read ({})", file.string(), std::strerror(errno));
            out.clear();
            return FileRead::refused;
        }
        if (n == 0) break;
        // `got` is still the count before this read, so a full buffer means the byte went into
        // `probe`. With 100 bytes at fstat and 102 by now, two probes are appended and a third
        // read returns 0.
        if (got >= out.size()) {
            // Grew since fstat: read on, within the limit.
            if (out.size() + 1 > limit) {
                error = too_big(file, kind, out.size() + 1);
                out.clear();
                return FileRead::refused;
            }
            out.push_back(probe);
            ++got;
            continue;
        }
        got += static_cast<std::size_t>(n);
    }
    // If fstat said 100 bytes and 60 arrived, this cuts off the 40 zero bytes left from the first
    // resize.
    out.resize(got); // shrank since fstat
    return FileRead::ok;
}

} // namespace engine
