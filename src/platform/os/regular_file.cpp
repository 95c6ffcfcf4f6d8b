// Checks on names before they are opened, replaced or set aside.
#include "platform/os/regular_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

// Classifies names by what lstat and stat report, opens only regular files, and replaces whole
// files through a marked temporary renamed over the old one. FileReplacement carries one
// replacement: Begin resolves the name, opens its folder and creates the temporary there, Write
// appends to it, and Commit sets mode and times and renames. The folder descriptor, temporary name
// and file descriptor it holds are what Abandon uses to undo an unfinished attempt. Temporaries
// left behind are found again by their name pattern and removed by the sweep once old enough.
const char* DescribeMode(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

}  // namespace

FileNameKind InspectFileName(const std::string& path, std::string* what) {
    if (what) what->clear();
    struct stat st {};
    // Any lstat failure counts as missing, not just an absent name; a folder that may not be
    // searched gives the same answer.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return FileNameKind::kMissing;
    if (S_ISREG(st.st_mode)) return FileNameKind::kRegular;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        // lstat described the link itself; stat follows the whole chain. Any failure here, a loop
        // of links included, is reported as dangling.
        if (::stat(path.c_str(), &target) != 0) {
            if (what) *what = "a dangling link";
            return FileNameKind::kNotRegular;
        }
        if (S_ISREG(target.st_mode)) return FileNameKind::kRegular;
        if (what) *what = std::string("a link to ") + DescribeMode(target.st_mode);
        return FileNameKind::kNotRegular;
    }
    if (what) *what = DescribeMode(st.st_mode);
    return FileNameKind::kNotRegular;
}

int OpenRegularFile(const std::string& path, int flags, int mode) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    // The check is made on the descriptor, so it concerns the file actually opened even if the
    // name has been changed since. errno is set after close, which could overwrite it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

bool ResolveWriteTarget(const std::string& path, std::string* target) {
    switch (InspectFileName(path)) {
    case FileNameKind::kMissing: *target = path; return true;
    case FileNameKind::kNotRegular: return false;
    case FileNameKind::kRegular: break;
    }
    // kRegular covers both a plain file and a link to one; a second lstat tells them apart, so
    // that a plain path is returned as given and only a link is expanded.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        *target = path;
        return true;
    }
    // With a null buffer realpath allocates the result, which must be freed here once copied.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    *target = real;
    std::free(real);
    return InspectFileName(*target) == FileNameKind::kRegular;
}

const char kTempMark[] = ".\xE2\x81\x82qlv-";

namespace {

constexpr size_t kTempLetters = 6;
constexpr size_t kLongestName = 255;

bool IsTempLetter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// "a/b.ini" gives "a", "/b.ini" gives "/" and "b.ini" gives ".", so the result can always be
// opened as a folder.
std::string FolderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string JoinName(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::string SiblingTempName(const std::string& name, const std::string& letters) {
    // The mark takes 8 bytes, so with six letters the name may keep 255 - 1 - 8 - 6 = 240 bytes. A
    // name of 250 bytes is cut to 240 and the whole comes to exactly 255.
    const size_t room = kLongestName - 1 - (sizeof kTempMark - 1) - letters.size();
    return "." + name.substr(0, std::min(name.size(), room)) + kTempMark + letters;
}

bool IsSiblingTempName(const std::string& name) {
    const size_t mark = sizeof kTempMark - 1;
    // At least 1 + 8 + 6 = 15 bytes are required, which also keeps the two subtractions below from
    // wrapping round.
    if (name.size() < 1 + mark + kTempLetters || name[0] != '.') return false;
    const size_t letters = name.size() - kTempLetters;
    if (name.compare(letters - mark, mark, kTempMark) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(letters), name.end(), IsTempLetter);
}

int CreateSiblingTempFile(const std::string& path, std::string* tempPath) {
    std::string name;
    const int folderFd = OpenFolderOf(path, &name);
    if (folderFd < 0) return -1;
    std::string temp;
    const int fd = CreateSiblingTempFileAt(folderFd, name, &temp);
    // close may change errno, so the creation's value is kept across it and put back for the
    // caller.
    const int saved = errno;
    ::close(folderFd);
    if (fd >= 0) *tempPath = JoinName(FolderPart(path), temp);
    errno = saved;
    return fd;
}

int OpenFolderOf(const std::string& path, std::string* name) {
    const size_t slash = path.rfind('/');
    const std::string folder = FolderPart(path);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    // An empty path or one ending in a slash has no last part to look up or replace.
    if (name->empty()) {
        errno = EINVAL;
        return -1;
    }
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int CreateSiblingTempFileAt(int folderFd, const std::string& name, std::string* tempName) {
    // mkstemp's letters and tries, with the name looked up in the open folder.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Each thread has its own generator, so no lock is needed. Zero means not yet seeded; xorshift
    // would also stay at zero for ever, hence the lowest bit is forced on after seeding.
    thread_local uint64_t state = 0;
    if (state == 0) {
        timespec t{};
        ::clock_gettime(CLOCK_REALTIME, &t);
        state = (static_cast<uint64_t>(t.tv_nsec) << 20) ^ static_cast<uint64_t>(t.tv_sec) ^
                (static_cast<uint64_t>(::getpid()) << 40) ^ reinterpret_cast<uintptr_t>(&state);
        state |= 1;
    }
    // The X's only hold the place: the name is built and shortened once, and each attempt
    // overwrites the last six characters.
    std::string candidate = SiblingTempName(name, std::string(kTempLetters, 'X'));
    const size_t at = candidate.size() - kTempLetters;
    for (int attempt = 0; attempt < 238328; ++attempt) {
        // xorshift: enough to spread the names; O_EXCL decides.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        uint64_t bits = state;
        // Takes base-62 digits, lowest first: bits of 63 would give "bbaaaa", since 63 % 62 is 1,
        // 63 / 62 is 1, and the rest are 0.
        for (size_t i = 0; i < kTempLetters; ++i, bits /= 62) candidate[at + i] = kLetters[bits % 62];
        const int fd = ::openat(folderFd, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *tempName = candidate;
            return fd;
        }
        // Only a name already taken is worth another try; other errors, such as a full disk or a
        // forbidden folder, would come back each time.
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

std::vector<std::string> RemoveStaleTemps(const std::string& folder) {
    std::vector<std::string> removed;
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir) return removed;
    std::vector<std::string> candidates;
    while (const dirent* e = ::readdir(dir)) {
        if (IsSiblingTempName(e->d_name)) candidates.push_back(JoinName(folder, e->d_name));
    }
    ::closedir(dir);
    if (candidates.empty()) return removed;
    // readdir gives no particular order; sorting makes the order of removal and of the returned
    // list predictable.
    std::sort(candidates.begin(), candidates.end());
    // The files this process holds open, by identity.
    std::vector<std::pair<dev_t, ino_t>> open;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(fds)) {
            struct stat st {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            // stat follows the descriptor's link to the open file, giving the device and inode
            // compared below. The dot test skips "." and "..".
            if (e->d_name[0] != '.' && ::stat(link.c_str(), &st) == 0) open.emplace_back(st.st_dev, st.st_ino);
        }
        ::closedir(fds);
    }
    // With the clock at 1000 the limit is 940: a file modified at 940 may go, one modified at 941
    // stays.
    const time_t limit = ::time(nullptr) - 60;
    for (const std::string& candidate : candidates) {
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            st.st_mtime > limit)
            continue;
        bool inUse = false;
        for (const auto& id : open) inUse = inUse || (id.first == st.st_dev && id.second == st.st_ino);
        if (inUse) continue;
        if (::unlink(candidate.c_str()) == 0) removed.push_back(candidate);
    }
    return removed;
}

std::vector<std::string> RemoveStaleSiblingTemps(const std::string& filePath) {
    std::string path;
    // Temporaries are made beside the final target, so a link is resolved first; sweeping the
    // link's own folder would miss them.
    if (filePath.empty() || !ResolveWriteTarget(filePath, &path)) return {};
    return RemoveStaleTemps(FolderPart(path));
}

mode_t NewFileMode() {
    // The kernel reports the umask in the process's status (Linux 4.7 and later).
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        // A umask of 022 gives 0666 & ~022 = 0644.
        if (found) return static_cast<mode_t>(0666 & ~mask & 0777);
    }
    // umask can be read only by setting it, so this fallback sets zero and restores the old value
    // at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// --- Replacing a file

int FileReplacement::Begin(const std::string& path) {
    Abandon();
    std::string name;
    int folderFd = OpenFolderOf(path, &name);
    if (folderFd < 0) return errno ? errno : EINVAL;
    std::string target = path;
    struct stat st {};
    // The usual case, a regular file under its own name (or none yet), is settled with one look-up
    // in the open folder; a link is followed to the file it names.
    const bool there = ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && !S_ISREG(st.st_mode)) {
        ::close(folderFd);
        // ResolveWriteTarget accepts a missing name, so the second look refuses a file that
        // vanished in the meantime.
        if (!ResolveWriteTarget(path, &target) || InspectFileName(target) != FileNameKind::kRegular) return EINVAL;
        folderFd = OpenFolderOf(target, &name);
        if (folderFd < 0) return errno ? errno : EINVAL;
        // The target may lie in another folder, so it is looked up again there; this also
        // refreshes st, which until now described the link and would give the wrong mode.
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            ::close(folderFd);
            return EINVAL;
        }
    }
    mode_ = there || target != path ? static_cast<mode_t>(st.st_mode & 07777) : NewFileMode();
    const int fd = CreateSiblingTempFileAt(folderFd, name, &tempName_);
    if (fd < 0) {
        const int saved = errno;
        ::close(folderFd);
        tempName_.clear();
        return saved;
    }
    folderFd_ = folderFd;
    fd_ = fd;
    folder_ = FolderPart(target);
    name_ = name;
    target_ = target;
    return 0;
}

std::string FileReplacement::tempPath() const { return tempName_.empty() ? std::string() : JoinName(folder_, tempName_); }

// write may take fewer bytes than asked, so the loop goes on from where it stopped: 60 of 100
// written leaves 40 for the next round. A failure leaves the temporary in place, and the caller
// must then call Abandon.
bool FileReplacement::Write(const void* bytes, size_t count) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(fd_, p, count);
        // A signal before any byte was written is no failure; the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno; it is turned into an error so that the loop
            // cannot spin without progress.
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// The first error skips the remaining steps, and up to the rename the old file is untouched. After
// success the folder descriptor is gone, so a second call gives EBADF.
int FileReplacement::Commit(const ReplaceSteps& steps, bool keepOpen) {
    if (fd_ < 0 || folderFd_ < 0) return EBADF;
    int error = 0;
    // The temporary was created with 0600; fchmod sets the intended mode exactly, without the
    // umask applied again.
    if (::fchmod(fd_, mode_) != 0) error = errno;
    // Times are set after the last write, which would itself move the modification time, and
    // before fsync, so that they are synced too.
    if (!error && steps.modified) {
        const timespec times[2] = {*steps.modified, *steps.modified};
        if (::futimens(fd_, times) != 0) error = errno;
    }
    if (!error && steps.sync && ::fsync(fd_) != 0) error = errno;
    if (!error && !keepOpen) {
        const int fd = fd_;
        // Cleared before close, so that Abandon cannot close the same number twice if close
        // reports an error.
        fd_ = -1;
        if (::close(fd) != 0) error = errno;
    }
    std::string held;
    if (!error && steps.releaseAfterRename) {
        // Taken by another writer's temporary: the file replaced is let go by the rename itself.
        held = tempName_;
        // Changing the last letter gives a name that still carries the mark, so the sweep
        // recognises it: letters "aB3xyq" become "aB3xyz", and "aB3xyz" becomes "aB3xyy". If
        // linking fails, as it does when there is no old file, the rename goes ahead without it.
        held.back() = held.back() == 'z' ? 'y' : 'z';
        if (::linkat(folderFd_, name_.c_str(), folderFd_, held.c_str(), 0) != 0) held.clear();
    }
    if (!error && ::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0) error = errno;
    // Runs after a failed rename as well; the old file then still has its own name and loses only
    // the extra one.
    if (!held.empty()) ::unlinkat(folderFd_, held.c_str(), 0);
    if (error) {
        Abandon();
        return error;
    }
    // The temporary name no longer exists after the rename; clearing it keeps Abandon from
    // unlinking it and lets TakeDescriptor hand out the descriptor.
    tempName_.clear();
    if (steps.sync) ::fsync(folderFd_);
    ::close(folderFd_);
    folderFd_ = -1;
    return 0;
}

// Gives the descriptor only once the rename is done, and the caller must then close it. Before
// that it returns -1 and the replacement keeps its descriptor.
int FileReplacement::TakeDescriptor() {
    const int fd = tempName_.empty() ? fd_ : -1;
    if (fd >= 0) fd_ = -1;
    return fd;
}

// The unlink goes through the folder descriptor, so that is closed last. Each member is reset,
// which makes repeated calls and the destructor harmless.
void FileReplacement::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempName_.empty() && folderFd_ >= 0) ::unlinkat(folderFd_, tempName_.c_str(), 0);
    tempName_.clear();
    if (folderFd_ >= 0) ::close(folderFd_);
    folderFd_ = -1;
}

int ReplaceFileContents(const std::string& path, const void* bytes, size_t count, const ReplaceSteps& steps) {
    FileReplacement replacement;
    if (const int error = replacement.Begin(path)) return error;
    if (!replacement.Write(bytes, count)) {
        // Saved first because the close and unlink in Abandon may change errno.
        const int error = errno;
        replacement.Abandon();
        return error;
    }
    return replacement.Commit(steps);
}
