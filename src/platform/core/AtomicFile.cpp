/*
 * Writes the bytes to a uniquely named sibling file, then renames it over the target. Each step
 * runs only if those before it succeeded, and a failure removes the temporary file and reports the
 * reason.
 */
#include "platform/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rg {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A signal that interrupts the write before any byte is taken is no failure; a short write
        // just leaves the rest for the next pass.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void SyncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error) {
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // It has to be in the target's own directory, because rename cannot cross file systems.
    std::string temp = (dir / (file.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + file.string() + " (" + ErrnoText() + ")";
        return false;
    }
    ::flock(fd, LOCK_EX);  // marks the file as in use until it is renamed or removed
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // The reason is saved now because the close below may overwrite errno.
    std::string why = written ? "" : ErrnoText();
    const bool closed = ::close(fd) == 0;
    if (written && !closed) why = ErrnoText();
    const bool renamed = written && closed && ::rename(temp.c_str(), file.c_str()) == 0;
    if (written && closed && !renamed) why = ErrnoText();
    if (!renamed) {
        ::unlink(temp.c_str());
        error = "cannot write " + file.string() + " (" + why + ")";
        return false;
    }
    // Syncing the directory helps the rename itself survive a power loss; the file is already
    // replaced, so a failure here is not reported.
    SyncDirectory(dir);
    return true;
}

}  // namespace rg
