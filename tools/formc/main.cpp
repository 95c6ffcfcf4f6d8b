// qn-formc: compiles template text into the bytes the program reads, prints any template back as
// text, builds its box tree as a form would, shows it, and explains OtherFields rules.
//
//   qn-formc compile SRC OUT
//   qn-formc dump FILE | dump --rez CONTAINER TYPE ID
//   qn-formc tree FILE
//   qn-formc view FILE (--png OUT | --x11-grab OUT) [--size W H]
//   qn-formc rules TEXT
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/resources/rez_container.h"
#include "graphics/drawing/drawing_context.h"
#include "graphics/image_layer.h"
#include "runtime/encoding/codepage_registry.h"
#include "runtime/objects/property_root.h"
#include "windows/box_classes.h"
#include "windows/form_template.h"
#include "windows/group.h"
#include "windows/pane_box.h"
#include "windows/template_text.h"
#include "runtime/memblock.h"
#include "template_view.h"


namespace {

// Binary mode keeps the bytes exact, which compiled templates and resource files need. An empty
// file counts as a success and gives an empty vector.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// An existing file is replaced, not added to, and an empty vector leaves an empty file.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A template file: compiled bytes as they are, text compiled first.
bool LoadTemplate(const std::string& path, std::vector<uint8_t>* bytes) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, &file)) {
        std::fprintf(stderr, "qn-formc: cannot read %s\n", path.c_str());
        return false;
    }
    // The content decides, not the file name, so dump, tree and view take either form of template.
    // Compile does not come through here and treats its source as text in any case.
    if (LooksLikeCompiledTemplate(file.data(), file.size())) {
        *bytes = std::move(file);
        return true;
    }
    CompiledTemplate compiled;
    std::string error;
    if (!CompileTemplateText(std::string(file.begin(), file.end()), path, &compiled, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    *bytes = std::move(compiled.bytes);
    return true;
}

int Compile(const std::string& source, const std::string& target) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(source, &file)) {
        std::fprintf(stderr, "qn-formc: cannot read %s\n", source.c_str());
        return 1;
    }
    CompiledTemplate compiled;
    std::string error;
    if (!CompileTemplateText(std::string(file.begin(), file.end()), source, &compiled, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The target is first opened here, after the text has compiled, so a source with errors leaves
    // an earlier output file as it was.
    if (!WriteWholeFile(target, compiled.bytes)) {
        std::fprintf(stderr, "qn-formc: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}

// Damage does not suppress the output: the text gathered is printed first, then the offset goes to
// stderr and the result is 1.
int DumpBytes(const std::vector<uint8_t>& bytes, const std::string& prefix) {
    std::string text = prefix;
    size_t damagedAt = 0;
    const bool whole = DumpTemplateText(bytes.data(), bytes.size(), &text, &damagedAt);
    // Written by length and not as a format string, so a percent sign or a zero byte in the text
    // comes out unchanged.
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!whole) {
        // stdout is buffered and stderr normally is not; without the flush the message could
        // appear ahead of the text when both go to one terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "damaged record at offset %zu\n", damagedAt);
        return 1;
    }
    return 0;
}

int DumpFromContainer(const std::string& path, const std::string& typeText, const std::string& idText) {
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, &file)) {
        std::fprintf(stderr, "qn-formc: cannot read %s\n", path.c_str());
        return 1;
    }
    FourCC type = 0;
    char* end = nullptr;
    const long id = std::strtol(idText.c_str(), &end, 10);
    // *end refuses trailing characters, such as 12x, and the range test refuses 40000, which the
    // cast to int16_t below could not hold. Bad arguments return 2, while files that cannot be
    // read or used return 1.
    if (!ParseFourCC(typeText, &type) || *end || id < -32768 || id > 32767) {
        std::fprintf(stderr, "qn-formc: TYPE must be four characters and ID a 16-bit number\n");
        return 2;
    }
    RezMap map;
    RezMemorySource source(file.data(), file.size());
    // Nonzero means failure here and in ReadRezData, the opposite of the bool helpers above. The
    // map must be read first, since both the lookup and the data read depend on it.
    if (ReadRezMap(source, &map)) {
        std::fprintf(stderr, "qn-formc: %s is not a valid resource file\n", path.c_str());
        return 1;
    }
    RezRef* ref = map.Find(type, static_cast<int16_t>(id));
    std::vector<uint8_t> data;
    if (!ref) {
        std::fprintf(stderr, "qn-formc: no resource '%s' %d in %s\n", typeText.c_str(), static_cast<int>(id), path.c_str());
        return 1;
    }
    if (ReadRezData(source, map, *ref, &data)) {
        std::fprintf(stderr, "qn-formc: the data of '%s' %d is damaged\n", typeText.c_str(), static_cast<int>(id));
        return 1;
    }
    // The extra first line names the source of the dump: type FORM with ID 128 gives "template
    // FORM 128".
    return DumpBytes(data, "template " + FourCCText(type) + " " + std::to_string(id) + "\n");
}

// Prints a parent before its children, in child order. The width level * 2 pads an empty string,
// so a box at level 2 is indented by four spaces and the root by none.
void PrintTree(CBox* box, int level) {
    std::printf("%*s%s %d\n", level * 2, "", box->GetClassName(), box->ID());
    if (!box->IsGroup()) return;
    // The cast is unchecked and relies on the IsGroup test above it.
    auto* group = static_cast<CGroup*>(box);
    for (int32_t i = 0; i < group->CountChildren(); ++i) PrintTree(group->GetChild(i), level + 1);
}

int Tree(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!LoadTemplate(path, &bytes)) return 1;
    StartDrawingWithDefaults();  // the font table that template fonts map through
    CPaneBox root;
    const StatusCode st = BuildBoxTreeFromBytes(&root, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // -1 is the one status that stops before printing. With any other nonzero status the boxes
    // built so far are still shown, and the damage is reported after them with a result of 1.
    if (st == -1) {
        std::fprintf(stderr, "qn-formc: %s is not a property-list template\n", path.c_str());
        return 1;
    }
    PrintTree(&root, 0);
    if (st) {
        std::fprintf(stderr, "qn-formc: the template stream ends in a damaged record (%d)\n", st);
        return 1;
    }
    return 0;
}

std::string RuleValue(int32_t v) {
    switch (v) {
    case kRuleCopy: return "copy";
    case kRuleEnable: return "enable";
    case kRuleDisable: return "disable";
    case kRuleReadOnly: return "readonly";
    case kRuleEditable: return "editable";
    case kRuleShow: return "show";
    case kRuleHide: return "hide";
    // A value without a word of its own is shown as its number, so no row is lost from the
    // listing.
    default: return std::to_string(v);
    }
}

int Rules(const std::string& text) {
    BoxRule* rows = nullptr;
    int32_t count = 0;
    const bool ok = ParseOtherFieldsRules(text.data(), static_cast<uint32_t>(text.size()), &rows, &count);
    // The rows are printed before ok is looked at, so those read before a failure are still shown.
    // With count left at 0 the loop never touches rows.
    for (int32_t i = 0; i < count; ++i) {
        const BoxRule& r = rows[i];
        // Both ends must be the any-value mark to print "any". Otherwise the range is written out,
        // so a rule for the single value 5 reads 5-5.
        const std::string trigger = r.first == kRuleAnyValue && r.last == kRuleAnyValue
                                        ? "any"
                                        : std::to_string(r.first) + "-" + std::to_string(r.last);
        std::printf("%s %d %s\n", trigger.c_str(), r.target, RuleValue(r.action).c_str());
    }
    std::printf("rows: %d\n", count);
    // The block is released after its last use and ahead of the ok test, so both ways out have
    // freed it.
    FreeBlock(rows);
    if (!ok) {
        std::fprintf(stderr, "qn-formc: out of memory while reading the rules\n");
        return 1;
    }
    return 0;
}

// Returns 2, the result for a wrong command line, so that callers can write return Usage().
int Usage() {
    std::fprintf(stderr,
                 "usage: qn-formc compile SRC OUT\n"
                 "       qn-formc dump FILE | dump --rez CONTAINER TYPE ID\n"
                 "       qn-formc tree FILE\n"
                 "       qn-formc view FILE (--png OUT | --x11-grab OUT) [--size W H]\n"
                 "       qn-formc rules TEXT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // This setup comes before any command is chosen, because tree and view build boxes from the
    // registered classes.
    InitCodePageList();
    EnsureFrameworkClassesRegistered();
    InstallBoxClassFactories();
    // icons and pictures by id come from the image cache, as in the program
    InstallImageLayer();
    // Must stay ahead of args[0], which does not exist when no argument was given.
    if (args.empty()) return Usage();
    const std::string& command = args[0];
    // Each command also tests its argument count. A known command with the wrong count matches
    // none of these lines and ends at the last Usage call.
    if (command == "compile" && args.size() == 3) return Compile(args[1], args[2]);
    if (command == "dump" && args.size() == 2) {
        std::vector<uint8_t> bytes;
        if (!LoadTemplate(args[1], &bytes)) return 1;
        return DumpBytes(bytes, "");
    }
    if (command == "dump" && args.size() == 5 && args[1] == "--rez") return DumpFromContainer(args[2], args[3], args[4]);
    if (command == "tree" && args.size() == 2) return Tree(args[1]);
    if (command == "rules" && args.size() == 2) return Rules(args[1]);
    // Four is the least that can work: the command, the file, an output option and its value.
    if (command == "view" && args.size() >= 4) {
        ViewOptions options;
        options.source = args[1];
        // Options may come in any order, and a repeated one overrides the earlier. An option whose
        // values are missing falls through to the usage text.
        for (size_t i = 2; i < args.size(); ++i) {
            if ((args[i] == "--png" || args[i] == "--x11-grab") && i + 1 < args.size()) {
                options.grab = args[i] == "--x11-grab";
                options.output = args[++i];
            } else if (args[i] == "--size" && i + 2 < args.size()) {
                options.width = std::atoi(args[i + 1].c_str());
                options.height = std::atoi(args[i + 2].c_str());
                i += 2;
                // atoi gives 0 for text that is no number, so "--size wide 300" is refused here as
                // well. Zero must not get through, because ViewTemplate takes it to mean that no
                // size was asked for.
                if (options.width <= 0 || options.height <= 0 || options.width > 4096 || options.height > 4096) {
                    std::fprintf(stderr, "qn-formc: --size takes a width and height from 1 to 4096\n");
                    return 2;
                }
            } else {
                return Usage();
            }
        }
        // "--size 640 480" alone passes the count test above but names no output file, so it is
        // caught here, before the template is read.
        if (options.output.empty()) return Usage();
        std::vector<uint8_t> bytes;
        if (!LoadTemplate(options.source, &bytes)) return 1;
        return ViewTemplate(bytes, options);
    }
    return Usage();
}
