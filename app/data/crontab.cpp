// Reading and writing the crontab, and the analyser's block in it. The crontab is outside input:
// every value of the block is checked, and a damaged block is reported, never rewritten in part.
#include "data/crontab.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/regular_file.h"

// Turns a scheduled task into a marked block of crontab lines and back. ReadCrontab fetches the
// text, FindTaskBlock locates the block and reads its task line, ReplaceTaskBlock or
// RemoveTaskBlock makes a new text, and WriteCrontab stores it. The text passes through the
// crontab program, or through a plain file when QN_CRONTAB_FILE names one. A CrontabBlock holds
// byte offsets, so it is valid only with the very text it was found in. The settings are read back
// from the task line alone; the cron line is built anew from them.
extern char** environ;

// FindTaskBlock compares whole lines with these markers, so changing their wording would leave
// blocks already in users' crontabs unrecognised.
const char* const kBlockBegin = "# QN Log Vazozaza BEGIN";
const char* const kBlockEnd = "# QN Log Vazozaza END";

namespace {

constexpr const char* kCrontabProgram = "/usr/bin/crontab";
// Compared exactly on reading as well: with another wording here, existing blocks would count as
// damaged.
constexpr const char* kComment = "#  This is a schedule task from Quillane Log Vazozaza.";
// Far above any real crontab; a larger text is not read.
constexpr size_t kMaxCrontabBytes = 1 << 20;

// A variable that is set but empty counts as not set. The pointer belongs to the environment and
// is not to be freed.
const char* CrontabFile() {
    const char* file = std::getenv("QN_CRONTAB_FILE");
    return file && file[0] ? file : nullptr;
}

// Runs the crontab program (absolute path, no shell) with `input` on stdin; collects stdout and
// stderr up to the size limit.
bool RunCrontab(const char* argument, const std::string& input, std::string* out, std::string* err,
                int* exitStatus, std::string* error) {
    if (access(kCrontabProgram, X_OK) != 0) {
        *error = std::string("there is no crontab program (") + kCrontabProgram + "): install cron";
        return false;
    }
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps the child from inheriting the pipe ends themselves; the copies made by
    // dup2 below lose the flag and stay open. Otherwise the child would hold the writing end of
    // its own stdin and never see its end.
    if (pipe2(inPipe, O_CLOEXEC) != 0) {
        *error = "no pipe for the crontab program";
        return false;
    }
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        close(inPipe[0]);
        close(inPipe[1]);
        *error = "no pipe for the crontab program";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    char* argv[] = {const_cast<char*>(kCrontabProgram), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kCrontabProgram, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies now. If this process kept the writing ends of the output pipes,
    // reading them would never reach the end and the loop below would not finish.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        *error = std::string("the crontab program could not be started: ") + std::strerror(spawned);
        return false;
    }
    // A crontab program that ends before reading all of its input must not end this process. A
    // reading writes nothing and leaves the process's signals alone: it may run on a thread of its own.
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    size_t written = 0;
    int inFd = inPipe[1];
    // Closing at once gives the child an empty stdin.
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        sigaction(SIGPIPE, &ignore, &previous);
        // A blocking write of a large text could wait for a child that is itself waiting for its
        // output to be read, and neither would go on.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    int outFd = outPipe[0], errFd = errPipe[0];
    bool tooLarge = false;
    // Each descriptor becomes -1 when it is closed, and the loop serves all three together until
    // none is left.
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; ++i) {
            // Any event counts, not only the one asked for: a pipe closed at the other end may
            // report just a hang-up, and the read or write then finds out.
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                const ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // On a failed write, such as to a child that stopped reading, the rest is given up
                // by counting it as written, which closes the pipe below. Success is judged by the
                // exit status.
                if (w < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
                if (written >= input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            char buffer[4096];
            const ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            std::string* target = fds[i].fd == outFd ? out : err;
            // The limit holds for stdout and stderr separately, and a text of exactly 1048576
            // bytes still fits.
            if (r > 0 && target->size() + static_cast<size_t>(r) <= kMaxCrontabBytes) {
                target->append(buffer, static_cast<size_t>(r));
                continue;
            }
            // End of output, a read error and a text over the limit all arrive here and close the
            // pipe; only the last is remembered.
            if (r > 0) tooLarge = true;
            close(fds[i].fd);
            (fds[i].fd == outFd ? outFd : errFd) = -1;
        }
    }
    if (inFd >= 0) close(inFd);
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    // `previous` was filled only when there was input, so only then is there something to restore.
    if (!input.empty()) sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    // The child is waited for before the size is judged, so a refused text leaves no zombie. One
    // ended by a signal is reported as status 128, which callers treat like any other failure.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (tooLarge) {
        *error = "the crontab is larger than 1 MiB";
        return false;
    }
    *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return true;
}

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? std::string("no reason given") : line;
}

// The shape is checked first, so the fixed positions exist and atoi sees only digits. The outputs
// are set before the range check and may hold bad values when this returns false.
bool ParseDate(const std::string& text, int* year, int* month, int* day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    *year = std::atoi(text.substr(0, 4).c_str());
    *month = std::atoi(text.substr(5, 2).c_str());
    *day = std::atoi(text.substr(8, 2).c_str());
    return *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31;
}

// Takes decimal, or hexadecimal with a lower-case 0x and lower-case digits: "0x1f" gives 1, then 1
// * 16 + 15 = 31. Empty text, signs and spaces are refused, and so is "0x" alone, which is read as
// decimal and fails at the x.
bool ParseUnsigned(const std::string& text, uint32_t maximum, uint32_t* out) {
    uint64_t value = 0;
    size_t i = 0;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && text[1] == 'x') {
        base = 16;
        i = 2;
    }
    // At most ten digits are taken, so even a hexadecimal value stays below 2^40 and cannot
    // overflow the 64-bit sum before it is compared with the maximum.
    if (i >= text.size() || text.size() - i > 10) return false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value * base + digit;
    }
    if (value > maximum) return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// The numbers of the set bits, from `first`, joined by commas ("1,5").
std::string BitList(uint32_t mask, int bits, int first) {
    // Mask 0x22 has bits 1 and 5 set: counted from 0 it gives "1,5", counted from 1 "2,6". An
    // empty mask gives an empty string, which callers must rule out.
    std::string out;
    for (int i = 0; i < bits; ++i) {
        if (!(mask & (1u << i))) continue;
        if (!out.empty()) out += ',';
        out += std::to_string(i + first);
    }
    return out;
}

// A value for sh inside single quotes. Before sh sees the line, cron turns an unescaped % into a
// newline and \% into %, and a backslash escapes the character after it: so % is written \%, and
// a backslash is followed by the quote's end and a new start (\ becomes \''), so that it escapes a
// quote, which every cron leaves as it is, and never a % of the value.
bool Quote(const std::string& value, std::string* out) {
    // A crontab entry is one line, so a value with a line break cannot be written at all.
    if (value.find('\n') != std::string::npos || value.find('\r') != std::string::npos) return false;
    std::string q = "'";
    for (char c : value) {
        if (c == '\'') {
            // Ends the quoted part, adds an escaped quote and starts a new part: it's becomes
            // 'it'\''s'.
            q += "'\\''";
        } else if (c == '%') {
            // 50% is written '50\%'; cron takes the backslash away and sh reads '50%'.
            q += "\\%";
        } else if (c == '\\') {
            // a\b is written 'a\''b', which sh reads as 'a\' joined to 'b', giving a\b back.
            q += "\\''";
        } else {
            q += c;
        }
    }
    *out = q + "'";
    return true;
}

// The remainders keep each part within its width, so the text fits the buffer. A date of zeros
// gives "0000-00-00", the form ParseTaskLine accepts for an end date never set.
std::string DateText(int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year % 10000, month % 100, day % 100);
    return text;
}

}  // namespace

// An empty text with a true result means there is no crontab yet; a failure is told only by the
// result, and `text` may then hold a part of the crontab.
bool ReadCrontab(std::string* text, std::string* error) {
    text->clear();
    if (const char* file = CrontabFile()) {
        // A file that does not exist yet is an empty crontab, just like a user who has none.
        if (InspectFileName(file) == FileNameKind::kMissing) return true;
        const int fd = OpenRegularFile(file, O_RDONLY);
        if (fd < 0) {
            *error = std::string("the crontab file ") + file + " cannot be read";
            return false;
        }
        char buffer[8192];
        ssize_t n;
        // An interrupted read enters the loop only to be tried again, so the loop ends with n at 0
        // for the end of the file or below 0 for an error.
        while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n < 0) continue;
            // Checked before appending, so the text never grows past the limit.
            if (text->size() + static_cast<size_t>(n) > kMaxCrontabBytes) {
                close(fd);
                *error = "the crontab is larger than 1 MiB";
                return false;
            }
            text->append(buffer, static_cast<size_t>(n));
        }
        close(fd);
        if (n < 0) *error = std::string("the crontab file ") + file + " cannot be read";
        return n == 0;
    }
    std::string err;
    int status = 0;
    if (!RunCrontab("-l", std::string(), text, &err, &status, error)) return false;
    if (status == 0) return true;
    // A user who never had a crontab: the program says so and fails; that is an empty crontab.
    text->clear();
    if (err.find("no crontab for") != std::string::npos) return true;
    *error = "crontab -l failed: " + FirstLine(err);
    return false;
}

// The file is written whole under a temporary name and then renamed over the old one, so a failure
// on the way leaves the old crontab as it was. The temporary name lies in the same folder because
// rename cannot cross file systems.
bool WriteCrontab(const std::string& text, std::string* error) {
    if (const char* file = CrontabFile()) {
        const std::string temporary = std::string(file) + ".tmp";
        // A temporary file left by an interrupted writing would make the O_EXCL opening below
        // fail.
        unlink(temporary.c_str());
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool ok = fd >= 0;
        size_t done = 0;
        while (ok && done < text.size()) {
            // write may take only part of the text; `done` carries the position to the next round.
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else done += static_cast<size_t>(n);
        }
        // Closing can report a write error that came late, so it has to happen before the rename.
        if (fd >= 0 && close(fd) != 0) ok = false;
        if (ok && rename(temporary.c_str(), file) != 0) ok = false;
        if (!ok) {
            // Removed only if this call created it; when the opening failed, whatever has that
            // name is not ours.
            if (fd >= 0) unlink(temporary.c_str());
            *error = std::string("the crontab file ") + file + " cannot be written";
        }
        return ok;
    }
    std::string out, err;
    int status = 0;
    // The argument "-" makes the program take the new crontab from its stdin.
    if (!RunCrontab("-", text, &out, &err, &status, error)) return false;
    if (status != 0) {
        *error = "crontab - failed: " + FirstLine(err.empty() ? out : err);
        return false;
    }
    return true;
}

// The counterpart of ParseTaskLine: keys, single spaces and number forms must stay as that
// function expects, or the block written here is read back as damaged.
std::string FormatTaskLine(const CronTask& task) {
    char line[256];
    if (!task.HasTrigger()) {
        std::snprintf(line, sizeof line, "# task flags=%d", task.flags);
        return line;
    }
    // Two digits are always written for the time, so 7:05 becomes time=07:05, the five characters
    // the parser asks for.
    std::snprintf(line, sizeof line,
                  "# task type=%d begin=%s time=%02d:%02d end=%s days=0x%02x every=%d months=0x%03x "
                  "monthdays=0x%08x flags=%d",
                  task.type, DateText(task.beginYear, task.beginMonth, task.beginDay).c_str(), task.hour % 100,
                  task.minute % 100, DateText(task.endYear, task.endMonth, task.endDay).c_str(), task.days,
                  task.every, task.months, task.monthDays, task.flags);
    return line;
}

// Keys may come in any order, but an unknown or repeated key, a value out of range or a double
// space refuses the whole line. Values are collected in a local task, so `out` is untouched on
// failure.
bool ParseTaskLine(const std::string& line, CronTask* out) {
    const std::string prefix = "# task ";
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    CronTask task;
    bool seen[10] = {};
    const char* const keys[10] = {"type", "begin", "time", "end", "days", "every", "months", "monthdays", "flags", nullptr};
    // The loop would end just after a trailing space without noticing it, so it is refused here.
    // The prefix has matched, so the line is not empty.
    if (line.back() == ' ') return false;
    size_t at = prefix.size();
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string::npos) end = line.size();
        const std::string item = line.substr(at, end - at);
        at = end + 1;
        const size_t equals = item.find('=');
        if (equals == std::string::npos) return false;
        const std::string key = item.substr(0, equals), value = item.substr(equals + 1);
        int k = 0;
        while (keys[k] && key != keys[k]) ++k;
        // The null at the end of `keys` stops the search, so a null here means an unknown key.
        if (!keys[k] || seen[k]) return false;
        seen[k] = true;
        uint32_t number = 0;
        switch (k) {
            case 0:
                if (!ParseUnsigned(value, 3, &number)) return false;
                task.type = static_cast<int32_t>(number);
                break;
            case 1:
                if (!ParseDate(value, &task.beginYear, &task.beginMonth, &task.beginDay)) return false;
                break;
            case 2:
                if (value.size() != 5 || value[2] != ':' || !ParseUnsigned(value.substr(0, 2), 23, &number)) return false;
                task.hour = static_cast<int>(number);
                if (!ParseUnsigned(value.substr(3, 2), 59, &number)) return false;
                task.minute = static_cast<int>(number);
                break;
            case 3:
                // An end date never set is stored as zeros.
                if (value != "0000-00-00" && !ParseDate(value, &task.endYear, &task.endMonth, &task.endDay)) return false;
                break;
            case 4:
                if (!ParseUnsigned(value, 0x7F, &task.days)) return false;
                break;
            case 5:
                // Zero is refused separately because ParseUnsigned only knows an upper limit; 1 to
                // 52 remain.
                if (!ParseUnsigned(value, 52, &number) || number == 0) return false;
                task.every = static_cast<int32_t>(number);
                break;
            case 6:
                if (!ParseUnsigned(value, 0xFFF, &task.months)) return false;
                break;
            case 7:
                if (!ParseUnsigned(value, 0x7FFFFFFF, &task.monthDays)) return false;
                break;
            case 8:
                if (!ParseUnsigned(value, 0xFF, &number)) return false;
                task.flags = static_cast<int32_t>(number);
                break;
        }
    }
    // Index 8 is the flags, which FormatTaskLine writes with or without a trigger.
    if (!seen[8]) return false;
    // Without a trigger only the flags; with one, every key.
    int count = 0;
    // Counts the eight trigger keys without the flags. A line with only type and time gives 2 and
    // is refused, since the missing values would otherwise silently be defaults.
    for (int k = 0; k < 8; ++k) count += seen[k];
    if (count != 0 && count != 8) return false;
    *out = task;
    return true;
}

// Returns false, with `line` untouched, for an unknown type, an empty choice of days or months, or
// a value that cannot be quoted.
bool BuildCronLine(const CronTask& task, const CronCommand& command, std::string* line) {
    std::string days, months;
    switch (task.type) {
        case 0:
            // Cron has no field for the year, so 15 March becomes "15 3 *"; the year goes along in
            // the --if-due value.
            days = std::to_string(task.beginDay) + " " + std::to_string(task.beginMonth) + " *";
            break;
        case 1:
            days = "* * *";
            break;
        case 2:
            // An empty mask would leave the field blank, and cron would take the next word of the
            // line for it.
            if ((task.days & 0x7F) == 0) return false;
            // Cron counts weekdays from 0 for Sunday, as the bits do: 0x22 gives "* * 1,5", Monday
            // and Friday.
            days = "* * " + BitList(task.days, 7, 0);
            break;
        case 3:
            if ((task.monthDays & 0x7FFFFFFF) == 0 || (task.months & 0xFFF) == 0) return false;
            // Days and months count from 1: monthDays 0x4001 and months 0x009 give "1,15 1,4 *".
            days = BitList(task.monthDays, 31, 1) + " " + BitList(task.months, 12, 1) + " *";
            break;
        default:
            return false;
    }
    std::string folder, program, due;
    if (!Quote(command.programFolder, &folder) || !Quote(command.program, &program)) return false;
    // Cron cannot express every second week, so the interval is passed to the program: type 2 from
    // 2024-03-04 with every = 2 gives '2:2024-03-04:2'. Other types pass 1. The result needs no
    // check, as digits, colons and hyphens can always be quoted.
    Quote(std::to_string(task.type) + ":" + DateText(task.beginYear, task.beginMonth, task.beginDay) + ":" +
              std::to_string(task.type == 2 ? task.every : 1),
          &due);
    std::string text = std::to_string(task.minute) + " " + std::to_string(task.hour) + " " + days + " cd " + folder +
                       " && exec env";
    // Cron starts its jobs with an environment of its own, so the folders the program needs are
    // named on the line.
    const std::pair<const char*, const std::string*> vars[] = {
        {"XDG_CONFIG_HOME", &command.configHome},
        {"XDG_STATE_HOME", &command.stateHome},
        {"XDG_DOCUMENTS_DIR", &command.documentsDir},
    };
    for (const auto& [name, value] : vars) {
        // An empty folder is left out, since NAME='' would set the variable to an empty value.
        if (value->empty()) continue;
        std::string quoted;
        if (!Quote(*value, &quoted)) return false;
        text += std::string(" ") + name + "=" + quoted;
    }
    text += " " + program + " --scheduled --if-due " + due;
    // The line stays in the block as a comment, so cron ignores it while the task line keeps the
    // settings.
    if (task.flags == 4) text = "#" + text;
    *line = text;
    return true;
}

// Absent means neither marker was found, present exactly one well-formed block, and damaged
// everything else. `begin` is the first byte of the BEGIN line and `end` the byte after the END
// line, newline included.
CrontabBlock FindTaskBlock(const std::string& text) {
    CrontabBlock block;
    std::vector<std::pair<size_t, std::string>> inside;  // lines between BEGIN and END, with offsets
    size_t at = 0;
    bool open = false;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline; `next` then is the text's size, which ends the loop.
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // A crontab edited on another system may end its lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == kBlockBegin) {
            // A second block is not ours to choose between.
            if (open || block.state != CrontabBlock::State::kAbsent) {
                block.state = CrontabBlock::State::kDamaged;
                return block;
            }
            open = true;
            block.begin = at;
        } else if (line == kBlockEnd) {
            // An END without an open block is damage, also when it follows a complete block.
            if (!open) {
                block.state = CrontabBlock::State::kDamaged;
                return block;
            }
            open = false;
            block.end = next;
            block.state = CrontabBlock::State::kPresent;
        } else if (open) {
            inside.emplace_back(at, line);
        }
        at = next;
    }
    // A BEGIN whose END never came.
    if (open) block.state = CrontabBlock::State::kDamaged;
    if (block.state != CrontabBlock::State::kPresent) return block;
    // The comment, the task line and, with a trigger, one cron line.
    CronTask task;
    // The count is tested first, so the two indexed lines exist. Three lines are right only with a
    // trigger and two only without.
    const bool shaped = (inside.size() == 2 || inside.size() == 3) && inside[0].second == kComment &&
                        ParseTaskLine(inside[1].second, &task) && (inside.size() == 3) == task.HasTrigger();
    if (!shaped) {
        block.state = CrontabBlock::State::kDamaged;
        return block;
    }
    block.task = task;
    return block;
}

// Only a block in the present state is replaced; in any other state the lines go to the end of the
// text, so the caller has to deal with a damaged block before calling.
bool ReplaceTaskBlock(const std::string& text, const CrontabBlock& block, const CronTask& task,
                      const CronCommand& command, std::string* out) {
    std::string lines = std::string(kBlockBegin) + "\n" + kComment + "\n" + FormatTaskLine(task) + "\n";
    if (task.HasTrigger()) {
        std::string cron;
        // `out` has not been touched yet, so a task that cannot be written leaves the caller's
        // text as it was.
        if (!BuildCronLine(task, command, &cron)) return false;
        lines += cron + "\n";
    }
    lines += std::string(kBlockEnd) + "\n";
    // The text before and after the block is copied byte for byte, so the user's own lines keep
    // their place and form.
    if (block.state == CrontabBlock::State::kPresent) {
        *out = text.substr(0, block.begin) + lines + text.substr(block.end);
    } else {
        *out = text;
        // Without this, BEGIN would be joined to an unfinished last line, spoiling that line and
        // hiding the marker from FindTaskBlock.
        if (!out->empty() && out->back() != '\n') *out += '\n';
        *out += lines;
    }
    return true;
}

std::string RemoveTaskBlock(const std::string& text, const CrontabBlock& block) {
    if (block.state != CrontabBlock::State::kPresent) return text;
    // The offsets include the END line's newline, so no blank line remains; a block at the very
    // end gives an empty second part.
    return text.substr(0, block.begin) + text.substr(block.end);
}
