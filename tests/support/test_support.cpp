// Scratch folders and a private settings environment for the tests.
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qntest {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qntest-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

struct PrivateHome::Saved {
    std::vector<std::pair<std::string, std::string>> values;  // name, value ("\x01" = unset)
};

static const char* const kVars[] = {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR",
                                    "XDG_RUNTIME_DIR"};

PrivateHome::PrivateHome() : saved_(new Saved) {
    for (const char* name : kVars) {
        const char* v = std::getenv(name);
        saved_->values.emplace_back(name, v ? std::string(v) : std::string("\x01"));
    }
    std::filesystem::create_directories(root_.file("config/Quillane"));
    std::filesystem::create_directories(root_.file("state/Quillane"));
    std::filesystem::create_directories(root_.file("Documents"));
    std::filesystem::create_directories(root_.file("run"));
    chmod(root_.file("run").c_str(), 0700);
    setenv("XDG_CONFIG_HOME", root_.file("config").c_str(), 1);
    setenv("XDG_STATE_HOME", root_.file("state").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", root_.file("Documents").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root_.file("run").c_str(), 1);
}

PrivateHome::~PrivateHome() {
    for (auto& [name, value] : saved_->values) {
        if (value == "\x01") unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
    }
    delete saved_;
}

std::string PrivateHome::configDir() const { return root_.file("config/Quillane"); }
std::string PrivateHome::stateDir() const { return root_.file("state/Quillane"); }
std::string PrivateHome::documentsDir() const { return root_.file("Documents"); }

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string FixturePath(const std::string& relative) {
    const char* env = std::getenv("QN_FIXTURES");
    return std::string(env && *env ? env : QN_FIXTURES_DIR) + "/" + relative;
}

}  // namespace qntest
