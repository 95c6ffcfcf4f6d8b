// Looking at a name before it is opened, replaced or set aside: only regular files (directly or
// through symbolic links) are ever read as settings or resource stores, written over or renamed.
#pragma once
#include <sys/types.h>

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

// Creates the temporary file a replacing save writes first: ".<name>.XXXXXX" in the folder of
// `path` (the pattern stale temporaries are recognised by), so that the final rename stays within
// one file system. Gives the open descriptor and its name, or -1 with errno set.
int CreateSiblingTempFile(const std::string& path, std::string* tempPath);

// The folder of `path` opened for the steps of one replacing save, so that each step looks up one
// name in it instead of walking the whole path again: the folder's descriptor (O_DIRECTORY,
// close-on-exec) and the last part of the path in `name`; -1 with errno set when the folder cannot
// be opened.
int OpenFolderOf(const std::string& path, std::string* name);

// CreateSiblingTempFile inside an open folder: ".<name>.XXXXXX" made there with mode 0600 and
// opened for reading and writing (close-on-exec). Gives the descriptor and the temporary's name
// (without the folder), or -1 with errno set.
int CreateSiblingTempFileAt(int folderFd, const std::string& name, std::string* tempName);

// Removes the temporaries that saves of `path` killed midway left: ".<name>.XXXXXX" beside it (the
// pattern above), regular files of this user, older than a minute and not open in this process (a
// save of its own in progress). Gives the paths removed.
std::vector<std::string> RemoveStaleSiblingTemps(const std::string& path);

// The mode a file created with 0666 gets under the process's umask (0666 & ~umask), read without
// setting the umask, which other threads creating files meanwhile would see.
mode_t NewFileMode();
