#include "engine/core/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit for path lookups

std::string NotAFile(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "is a folder, not a file";
        case fs::file_type::block:
        case fs::file_type::character:
            return "is a device, not a file";
        case fs::file_type::fifo:
            return "is a pipe, not a file";
        case fs::file_type::socket:
            return "is a socket, not a file";
        default:
            return "is not a regular file";
    }
}

// Empty for a regular file, else why it is not one.
std::string KindProblem(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return NotAFile(fs::file_type::directory);
    if (S_ISBLK(mode) || S_ISCHR(mode)) return NotAFile(fs::file_type::character);
    if (S_ISFIFO(mode)) return NotAFile(fs::file_type::fifo);
    if (S_ISSOCK(mode)) return NotAFile(fs::file_type::socket);
    return NotAFile(fs::file_type::unknown);
}

std::string Reason(int error) {
    return std::generic_category().message(error);
}

std::string CannotRead(int error) {
    return "cannot be read (" + Reason(error) + ")";
}

std::string TooLarge() {
    return "is larger than " + std::to_string(MAX_WHOLE_FILE_BYTES >> 20) +
           " MiB, the most that is read of a file";
}

// "<name>.tmp-" prefixes every temporary of one target, so stale ones can be found again.
std::string TemporaryPrefix(const fs::path& target) {
    // For data/prefs.json this gives "prefs.json.tmp-". The folder is left out because the sweep
    // compares bare file names.
    return target.filename().string() + ".tmp-";
}

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Only names CreateTemporary makes ("<prefix><process>-<count>"): anything else that starts
// alike may be someone's own file.
bool IsTemporaryOf(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) return false;
    std::string_view rest = std::string_view(name).substr(prefix.size());
    size_t dash = rest.find('-');
    return dash != std::string_view::npos && AllDigits(rest.substr(0, dash)) &&
           AllDigits(rest.substr(dash + 1));
}

// Held while replacing a file, so two writers (threads or processes) take turns and each can
// clear what a killed one left behind. The lock is on the file's folder: each write replaces
// the file itself, so a lock on the file would stay with a copy that is no longer the file.
// Waits a second at most: a stuck holder delays a write, it never stops one (the rename keeps
// the file whole either way).
class FolderLock {
public:
    explicit FolderLock(const fs::path& file) {
        fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
        _fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (_fd < 0) return;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (::flock(_fd, LOCK_EX | LOCK_NB) == 0) {
                _held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            ::usleep(1000);
        }
    }
    ~FolderLock() {
        if (_fd >= 0) ::close(_fd);  // closing releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return _held; }

private:
    int _fd = -1;
    bool _held = false;
};

// Only while holding the FolderLock, which every writer of `target` holds while it writes:
// then no temporary of it is still being written.
void RemoveStaleTemporaries(const fs::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        if (!IsTemporaryOf(it->path().filename().string(), prefix)) continue;
        std::error_code ignored;
        if (it->symlink_status(ignored).type() == fs::file_type::regular)
            fs::remove(it->path(), ignored);
    }
}

// A name no other process or thread uses at the same time: the process id and a counter,
// created with O_EXCL so a leftover of a dead process with the same id is never reused.
int CreateTemporary(const fs::path& target, fs::path& temporary) {
    static std::atomic<unsigned> counter{0};
    for (;;) {
        temporary = target.parent_path() / (TemporaryPrefix(target) + std::to_string(::getpid()) +
                                            "-" + std::to_string(counter++));
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // A name already taken leads to another round with the next counter value, so
        // prefs.json.tmp-812-0 is followed by prefs.json.tmp-812-1. Any other error returns -1
        // with errno set, and temporary holds the name that was tried.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

int WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // One call may accept fewer bytes than asked: if 4 of 10 go through, data moves on by 4
        // and 6 are left for the next round. A call interrupted by a signal is repeated.
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        left -= size_t(written);
    }
    return 0;
}

// Makes the rename itself survive a power loss; a failure here does not undo the write.
void SyncDirectory(const fs::path& directory) {
    // A bare file name has an empty parent path, which open would reject, so the current folder is
    // opened instead.
    int fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string ReadWholeFile(const fs::path& path, std::string& text) {
    text.clear();
    // Non-blocking only for the open, so a pipe with no writer does not hang it before it is
    // refused; a terminal does not become the process's own.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return CannotRead(errno);
    struct stat info {};
    std::string problem = ::fstat(fd, &info) != 0 ? CannotRead(errno) : KindProblem(info.st_mode);
    if (problem.empty() && std::uintmax_t(info.st_size) > MAX_WHOLE_FILE_BYTES)
        problem = TooLarge();
    if (!problem.empty()) {
        ::close(fd);
        return problem;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    text.reserve(size_t(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            problem = CannotRead(errno);
            break;
        }
        text.append(buffer, size_t(got));
        // Also for a file that grows while it is read, or says it is smaller than it is.
        if (text.size() > MAX_WHOLE_FILE_BYTES) {
            problem = TooLarge();
            break;
        }
    }
    ::close(fd);
    if (!problem.empty()) {
        text.clear();
        text.shrink_to_fit();
    }
    return problem;
}

std::string RegularFileProblem(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return "cannot be examined (" + Reason(errno) + ")";
    return KindProblem(info.st_mode);
}

std::string WriteTarget(const fs::path& path, fs::path& target) {
    if (path.empty()) return "is an empty path";
    fs::path current = path;
    // The bound is inclusive, so up to 41 names are examined: a chain of 40 links ending in a file
    // still resolves, while a 41st link gives the loop message.
    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
        std::error_code error;
        // Looks at the link itself, not at what it points to, so each hop is seen. A missing name
        // is an acceptable end, which lets a write create the file a dangling link names.
        fs::file_status status = fs::symlink_status(current, error);
        switch (status.type()) {
            case fs::file_type::not_found:
            case fs::file_type::regular:
                target = current;
                return {};
            case fs::file_type::symlink: {
                fs::path link = fs::read_symlink(current, error);
                if (error) return "is a link that cannot be read (" + error.message() + ")";
                // A relative link counts from the folder holding the link: a/b pointing to c
                // becomes a/c.
                current = link.is_absolute() ? link : current.parent_path() / link;
                break;
            }
            case fs::file_type::none:
            case fs::file_type::unknown:
                return "cannot be examined (" + error.message() + ")";
            default:
                return NotAFile(status.type());
        }
    }
    return "is a symbolic link in a loop of links";
}

std::string ReplaceFile(const fs::path& path, std::string_view bytes) {
    fs::path target;
    if (std::string problem = WriteTarget(path, target); !problem.empty()) return problem;

    FolderLock lock(target);
    if (lock.Held()) RemoveStaleTemporaries(target);
    fs::path temporary;
    int fd = CreateTemporary(target, temporary);
    if (fd < 0) return "cannot create " + temporary.string() + " (" + Reason(errno) + ")";
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);

    std::string failure;
    if (int error = WriteAll(fd, bytes)) {
        failure = "cannot write " + temporary.string() + " (" + Reason(error) + ")";
    } else if (::fsync(fd) != 0) {
        failure = "cannot write " + temporary.string() + " (" + Reason(errno) + ")";
    }
    if (::close(fd) != 0 && failure.empty())
        failure = "cannot write " + temporary.string() + " (" + Reason(errno) + ")";
    // Checked again just before the rename: what stands there may have changed meanwhile.
    if (failure.empty()) {
        fs::path again;
        if (std::string problem = WriteTarget(path, again); !problem.empty()) failure = problem;
    }
    if (failure.empty() && ::rename(temporary.c_str(), target.c_str()) != 0)
        failure = "cannot rename " + temporary.string() + " to " + target.string() + " (" +
                  Reason(errno) + ")";
    if (!failure.empty()) {
        ::unlink(temporary.c_str());  // also the 0-byte one a full disk leaves
        return failure;
    }
    SyncDirectory(target.parent_path());
    return {};
}

}  // namespace engine
