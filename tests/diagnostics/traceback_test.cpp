// Tracebacks: raw address texts, printing, walking, stack scans and frame-pointer chains.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/crash/safe_format.h"
#include "diagnostics/crash/symbol_engine.h"
#include "diagnostics/crash/traceback.h"

namespace {

// Output may arrive in several pieces, so they are joined and the tests compare the whole text.
// Each test that reads it clears it first.
std::string gOut;
void Capture(const char* text) { gOut += text; }

// The tests name addresses up to 12 bytes into this function. Keeping it unoptimised and out of
// line leaves a body long enough for them.
extern "C" __attribute__((noinline, optimize("O0"))) int TracebackCodeTarget(int v) { return v * 3 + 1; }

// Heap and library addresses differ from run to run, so the expected texts are built at run time,
// with the digits that SafeFormat gives for a pointer.
std::string Hex(uintptr_t v) {
    char text[40];
    SafeFormat(text, sizeof text, "%p", reinterpret_cast<void*>(v));
    return text;
}

// A null prefix leaves the choice of label to FormatRawAddress; a given prefix replaces it.
struct RawCase {
    uintptr_t address;
    bool hex;
    const char* prefix;
    std::string expected;
};

TEST(Traceback, FormatRawAddressTable) {
    void* heap = malloc(64);
    uintptr_t heapAddress = reinterpret_cast<uintptr_t>(heap);
    uintptr_t library = reinterpret_cast<uintptr_t>(&getenv);
    // Offsets from NULL follow the hex flag, so 0x2C gives 44 or 0000002C, and 0xFFF (4095) still
    // counts as near NULL. The heap address appears twice, to show that "<Unknown>" is used just
    // when no module prefix was passed.
    const RawCase cases[] = {
        {0, false, nullptr, "NULL (00000000)"},
        {0x2C, false, nullptr, "NULL+44 (0000002C)"},
        {0x2C, true, nullptr, "NULL+0000002C (0000002C)"},
        {0xFFF, false, nullptr, "NULL+4095 (00000FFF)"},
        {library, true, nullptr, "<System> (" + Hex(library) + ")"},
        {heapAddress, true, "MOD!", "MOD! (" + Hex(heapAddress) + ")"},
        {heapAddress, true, nullptr, "<Unknown> (" + Hex(heapAddress) + ")"},
    };
    for (const RawCase& c : cases) EXPECT_EQ(FormatRawAddress(c.address, c.hex, c.prefix), c.expected);
    free(heap);
}

TEST(Traceback, FirstAddressZeroPrintsOneInvalidLine) {
    ASSERT_NE(GetSymbolEngine(), nullptr);
    gOut.clear();
    const uintptr_t addresses[] = {0, reinterpret_cast<uintptr_t>(&TracebackCodeTarget)};
    PrintTracebackTo(addresses, 2, Capture);
    // A zero first address ends the traceback: the valid second entry is not printed, and the
    // whole output is this one line.
    EXPECT_EQ(gOut, " Traceback is: code at 00000000  [Invalid code address]\n");
}

TEST(Traceback, NamedLinesForCodeAddresses) {
    gOut.clear();
    // The offsets printed are those passed in, 1 and 2. The printer does not move an address back
    // to the call before it.
    const uintptr_t addresses[] = {reinterpret_cast<uintptr_t>(&TracebackCodeTarget) + 1,
                                   reinterpret_cast<uintptr_t>(&TracebackCodeTarget) + 2};
    PrintTracebackTo(addresses, 2, Capture);
    EXPECT_EQ(gOut.rfind(" Traceback is: TracebackCodeTarget+00000001 (", 0), 0u) << gOut;
    EXPECT_NE(gOut.find("\n  called from: TracebackCodeTarget+00000002 ("), std::string::npos) << gOut;
    EXPECT_NE(gOut.find("traceback_test.cpp, line "), std::string::npos) << gOut;
}

// A walk over a fixed list of frames.
class ListWalker : public StackWalker {
public:
    // A walker serves one walk, since its position only moves forward. Each walk below therefore
    // gets a walker of its own.
    explicit ListWalker(std::vector<StackFrame> frames) : frames_(std::move(frames)) {}
    bool Step(StackFrame* frame) override {
        // At the end of the list the caller's frame is left untouched and false ends the walk.
        if (next_ >= frames_.size()) return false;
        *frame = frames_[next_++];
        return true;
    }

private:
    std::vector<StackFrame> frames_;
    size_t next_ = 0;
};

// The frames carry real stack addresses because WalkStack checks that a frame is writable. The
// second lies 64 bytes above the first, as a caller's frame does on a stack that grows down, and
// still inside the 256 bytes of the tests' arrays. The array must outlive the walk.
std::vector<StackFrame> TwoFrames(const uint64_t* stackWords) {
    uint64_t code = reinterpret_cast<uintptr_t>(&TracebackCodeTarget);
    uint64_t stack = reinterpret_cast<uintptr_t>(stackWords);
    return {{code + 1, stack, stack}, {code + 2, stack + 64, stack + 64}};
}

TEST(Traceback, WalkStackSkippingMoreFramesThanThereArePrintsNothing) {
    uint64_t words[32] = {};
    ListWalker walker(TwoFrames(words));
    gOut.clear();
    // Three frames are to be skipped and the list has two, so the walk runs out before anything is
    // printed, the heading included.
    EXPECT_EQ(WalkStack(walker, 3, GetSymbolEngine(), -1, false, true, Capture), 0);
    EXPECT_EQ(gOut, "");
}

TEST(Traceback, WalkStackPrintsEachFrameAndEndsOnLoop) {
    uint64_t words[32] = {};
    ListWalker two(TwoFrames(words));
    gOut.clear();
    // The result is the number of frames printed.
    EXPECT_EQ(WalkStack(two, 0, GetSymbolEngine(), -1, false, false, Capture), 2);
    EXPECT_EQ(gOut.rfind(" Traceback is: TracebackCodeTarget+00000001", 0), 0u) << gOut;
    EXPECT_NE(gOut.find("  called from: TracebackCodeTarget+00000002"), std::string::npos) << gOut;

    std::vector<StackFrame> looping = TwoFrames(words);
    // With the second frame at the same address as the first, the walk has made no progress. It
    // stops with a note, and the repeated frame is not counted, so the result is 1.
    looping[1].frame = looping[0].frame;
    ListWalker loop(looping);
    gOut.clear();
    EXPECT_EQ(WalkStack(loop, 0, GetSymbolEngine(), -1, false, false, Capture), 1);
    EXPECT_NE(gOut.find("  (Traceback aborted due to frame pointer loop.)"), std::string::npos) << gOut;
}

TEST(Traceback, WalkStackReportsADamagedFirstFrame) {
    uint64_t words[32] = {};
    std::vector<StackFrame> frames = TwoFrames(words);
    frames[0].frame = 0x10;  // not writable
    ListWalker walker(frames);
    gOut.clear();
    // The damaged frame is still printed and counted, but the walk goes no further, although the
    // second frame is a good one. The note and a dump of the stack follow it.
    EXPECT_EQ(WalkStack(walker, 0, GetSymbolEngine(), -1, false, false, Capture), 1);
    EXPECT_NE(gOut.find("   * Stack frame looks damaged.  Possible buffer overflow.\n"), std::string::npos) << gOut;
    EXPECT_NE(gOut.find("   Dumping stack above ESP ("), std::string::npos) << gOut;
}

TEST(Traceback, StackScanStartsAtTheMultipleOfFourAndStopsAt32) {
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "under clang's address sanitizer the scan of this frame's array meets the sanitizer's own words";
#endif
#endif
    // The alignment makes the array start at a multiple of 4, so base + 3 rounds down to base
    // exactly.
    alignas(16) uint64_t words[64];
    uint64_t code = reinterpret_cast<uintptr_t>(&TracebackCodeTarget) + 4;
    // All 64 words are finds, twice the limit of 32, so the limit and not the end of the range
    // stops the scan.
    for (auto& w : words) w = code;
    uintptr_t base = reinterpret_cast<uintptr_t>(words);
    gOut.clear();
    EXPECT_EQ(ScanStackForCode(base + 3, 32, sizeof words, GetSymbolEngine(), Capture), 32);
    size_t lines = 0;
    for (char ch : gOut) lines += ch == '\n';
    EXPECT_EQ(lines, 2u + 32u) << gOut;  // blank line, heading, 32 finds
    EXPECT_EQ(gOut.rfind("\n Other addresses on the stack:\n    TracebackCodeTarget+00000004", 0), 0u) << gOut;

    // Only the word at the multiple of 4 below the start holds a code address.
    for (auto& w : words) w = 0;
    // Had the scan rounded base + 3 up, it would start past this word and find nothing.
    words[0] = code;
    gOut.clear();
    EXPECT_EQ(ScanStackForCode(base + 3, 32, sizeof words, GetSymbolEngine(), Capture), 1);
    words[0] = 0;
    gOut.clear();
    EXPECT_EQ(ScanStackForCode(base + 3, 32, sizeof words, GetSymbolEngine(), Capture), 0);
    // The heading is printed even without a find, with "<None>" in place of the list.
    EXPECT_EQ(gOut, "\n Other addresses on the stack:\n    <None>\n");
}

TEST(Traceback, FramePointerChainPointingToItselfEndsAfterTheFirstAddress) {
    uintptr_t code = reinterpret_cast<uintptr_t>(&TracebackCodeTarget);
    // The pair is laid out like a frame on the stack: the caller's saved frame pointer, then the
    // return address. The link can be set only once the array has an address.
    alignas(16) uintptr_t self[2] = {0, code + 4};
    self[0] = reinterpret_cast<uintptr_t>(self);
    // WalkFramePointers is given no array size, so the array has room for kTracebackLimit entries.
    uintptr_t out[kTracebackLimit] = {};
    // The starting address is stored first. The frame then links to itself, so its return address,
    // code + 4, is not taken and the walk ends with one entry.
    EXPECT_EQ(WalkFramePointers(code + 8, self[0], 0, out), 1);
    EXPECT_EQ(out[0], code + 8);
    // One real step first: the caller's frame then points to itself.
    alignas(16) uintptr_t outer[2] = {self[0], code + 12};
    // The outer frame links to a different one, so its return address code + 12 is taken; the next
    // frame links to itself and ends the walk. Skipping one entry below drops code + 8 and moves
    // code + 12 to the front.
    EXPECT_EQ(WalkFramePointers(code + 8, reinterpret_cast<uintptr_t>(outer), 0, out), 2);
    EXPECT_EQ(out[1], code + 12);
    EXPECT_EQ(WalkFramePointers(code + 8, reinterpret_cast<uintptr_t>(outer), 1, out), 1);
    EXPECT_EQ(out[0], code + 12);
}

TEST(Traceback, CaptureReturnAddressesStartsAtTheCaller) {
    void* addresses[8] = {};
    int n = CaptureReturnAddresses(0, addresses, 8);
    ASSERT_GT(n, 2);
    // The first address lies in this test's body. GoogleTest puts the test name into the class
    // that holds the body, so the symbol contains it.
    std::string text = GetSymbolEngine()->FormatAddress(reinterpret_cast<uintptr_t>(addresses[0]), true);
    EXPECT_NE(text.find("CaptureReturnAddressesStartsAtTheCaller"), std::string::npos) << text;
}

TEST(Traceback, ThreadCaptureNeedsACurrentTask) {
    TaskTraceback record;
    // This thread runs no task, so nothing is captured. A null record is answered with 0 as well.
    EXPECT_EQ(CaptureThreadTraceback(&record), 0);
    EXPECT_EQ(CaptureThreadTraceback(nullptr), 0);
}

}  // namespace

namespace {

// This function needs a frame of its own, because its name is what the first line must show.
__attribute__((noinline, optimize("O0"))) void PrintTracebacksFromHere() { PrintTracebacks(false, false, -1, 0, Capture); }

TEST(Traceback, PrintTracebacksStartsAtItsCaller) {
    gOut.clear();
    PrintTracebacksFromHere();
    EXPECT_EQ(gOut.rfind(" Traceback is: ", 0), 0u) << gOut;
    // Only the first line is searched, so the name turning up further down the traceback would not
    // pass.
    std::string first = gOut.substr(0, gOut.find('\n'));
    EXPECT_NE(first.find("PrintTracebacksFromHere"), std::string::npos) << gOut;
    EXPECT_NE(gOut.find("  called from: "), std::string::npos) << gOut;
}

}  // namespace
