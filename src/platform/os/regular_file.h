// Looking at a name before it is opened, replaced or set aside: only regular files (directly or
// through symbolic links) are ever read as settings or resource stores, written over or renamed;
// and the one way a whole file is replaced, through a marked temporary beside it.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

enum class FileNameKind {
    kMissing,     // nothing of that name
    kRegular,     // a regular file, or a symbolic link (chain) that ends in one
    kNotRegular,  // a FIFO, device, socket, folder, or a link to one, or a dangling link
};

// Looks at the name with lstat (and follows a link with stat). `what`, when given, receives a
// short description of a name that is not a regular file ("a FIFO", "a dangling link" ...).
FileNameKind InspectFileName(const std::string& path, std::string* what = nullptr);

// Opens with the flags given plus O_NONBLOCK and O_CLOEXEC, so that a FIFO cannot hold the
// caller, and keeps the descriptor only when it is a regular file (O_NONBLOCK is then cleared).
// -1 otherwise, with errno set (EINVAL for a file that is not regular).
int OpenRegularFile(const std::string& path, int flags, int mode = 0);

// The path a write should replace: the path itself for a regular file, the final target for a
// symbolic link to a regular file (so that the link stays a link), the path for a missing name.
// False when the name is there but is not a regular file (a dangling link included).
bool ResolveWriteTarget(const std::string& path, std::string* target);

// The mark in the names of the program's own temporaries: ".<name>" + kTempMark + six letters or
// digits. It holds a character no keyboard types (the asterism, U+2042), so that the sweep of
// stale temporaries, which goes by the mark alone, never takes a user's file (".logs.qnl.backup",
// ".index.html.a1B2c3").
extern const char kTempMark[];
// The temporary's name beside `name` with the six `letters` given; a name too long for the folder
// is shortened before the mark (the mark and the letters are what count).
std::string SiblingTempName(const std::string& name, const std::string& letters);
// True for a name that SiblingTempName makes.
bool IsSiblingTempName(const std::string& name);

// Creates a temporary beside `path` with the mark (mode 0600, close-on-exec), so that the final
// rename stays within one file system. Gives the open descriptor and its path, or -1 with errno.
int CreateSiblingTempFile(const std::string& path, std::string* tempPath);

// The folder of `path` opened for the steps of one replacing save, so that each step looks up one
// name in it instead of walking the whole path again: the folder's descriptor (O_DIRECTORY,
// close-on-exec) and the last part of the path in `name`; -1 with errno set when the folder cannot
// be opened.
int OpenFolderOf(const std::string& path, std::string* name);

// CreateSiblingTempFile inside an open folder: the marked temporary of `name` made there with mode
// 0600 and opened for reading and writing (close-on-exec). Gives the descriptor and the
// temporary's name (without the folder), or -1 with errno set.
int CreateSiblingTempFileAt(int folderFd, const std::string& name, std::string* tempName);

// Removes the temporaries that writers killed midway left in `folder`: names with the mark only,
// regular files of this user, older than a minute and not open in this process (a write of its own
// in progress). Gives the paths removed.
std::vector<std::string> RemoveStaleTemps(const std::string& folder);
// The same for the folder that holds the file `path` names (through a link, the file it names).
std::vector<std::string> RemoveStaleSiblingTemps(const std::string& path);

// The mode a file created with 0666 gets under the process's umask (0666 & ~umask), read without
// setting the umask, which other threads creating files meanwhile would see.
mode_t NewFileMode();

// What a replacement does at its end beyond the rename.
struct ReplaceSteps {
    // The bytes, and then the folder's new entry, reach the disk before the call returns (a save
    // must survive a crash; a report's chart need not).
    bool sync = true;
    // The file replaced is let go only after the rename, under a second marked name: dropping the
    // last name of a file frees its blocks, which a rename does while it holds the folder, so that
    // writers replacing many files of one folder at once would take turns.
    bool releaseAfterRename = false;
    // The new file's access and modification time; null for now.
    const timespec* modified = nullptr;
};

// One replacement of a whole file: the bytes go to a marked temporary beside the file, which takes
// the file's name only when they are all written, so that a failure at any point leaves the file
// as it was. Through a symbolic link the file it names is replaced and the link stays. The new file
// has the replaced file's mode, or for a new name the mode the umask gives.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement() { Abandon(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes the temporary for `path`: 0, or an errno value (EINVAL when the name is there but is
    // not a regular file, a dangling link included).
    int Begin(const std::string& path);
    // The temporary's descriptor while the replacement is under way, else -1.
    int fd() const { return fd_; }
    // The file that is replaced (the final target of a link) and the temporary's full path.
    const std::string& target() const { return target_; }
    std::string tempPath() const;
    // Appends bytes to the temporary; false with errno set.
    bool Write(const void* bytes, size_t count);
    // Puts the temporary in place: 0, or an errno value with the temporary removed and the file
    // as it was. With `keepOpen` the descriptor stays open for TakeDescriptor (it then reads and
    // writes the file under its name).
    int Commit(const ReplaceSteps& steps = {}, bool keepOpen = false);
    int TakeDescriptor();
    // Drops the temporary (nothing when none is under way); the file stays as it was.
    void Abandon();

private:
    int folderFd_ = -1;
    int fd_ = -1;
    std::string folder_, name_, tempName_, target_;
    mode_t mode_ = 0;
};

// A whole file replaced by `count` bytes: 0, or an errno value with the file as it was.
int ReplaceFileContents(const std::string& path, const void* bytes, size_t count, const ReplaceSteps& steps = {});
