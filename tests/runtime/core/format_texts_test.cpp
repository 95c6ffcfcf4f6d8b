// The formats written in the code keep to the conversions on which the framework formatter and the
// compiler's format checks agree: no single-l size, which the formatter reads as 32 bits but the C
// library (and so the compiler's check) as 64.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

std::vector<std::string> FindSingleLongConversions(const std::filesystem::path& root) {
    // A conversion: '%', flags, width, precision, then 'l' not followed by another 'l'.
    const std::regex conversion(R"(%[-+ #0']*[0-9*]*(\.[0-9*]*)?l[diouxXc])");
    std::vector<std::string> found;
    for (const char* top : {"src", "app", "tools"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inc")) continue;
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                const size_t first = line.find_first_not_of(" \t");
                if (first != std::string::npos && line.compare(first, 2, "//") == 0) continue;
                // Only the text inside string literals counts.
                bool inString = false;
                std::string literal;
                for (size_t i = 0; i < line.size(); ++i) {
                    if (line[i] == '\\' && inString && i + 1 < line.size()) {
                        literal += line[i];
                        literal += line[++i];
                        continue;
                    }
                    if (line[i] == '"') {
                        inString = !inString;
                        literal += '\n';
                        continue;
                    }
                    if (inString) literal += line[i];
                }
                if (std::regex_search(literal, conversion))
                    found.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    return found;
}

TEST(FormatTexts, CodeUsesNoSingleLongSize) {
    const std::filesystem::path root = std::filesystem::path(QN_FIXTURES_DIR).parent_path().parent_path();
    ASSERT_TRUE(std::filesystem::is_directory(root / "src")) << root;
    const std::vector<std::string> found = FindSingleLongConversions(root);
    std::string listing;
    for (const auto& f : found) listing += f + "\n";
    EXPECT_TRUE(found.empty()) << "use %d/%u/%x with 32-bit values and %lld with 64-bit ones:\n" << listing;
}

}  // namespace
