// Throughput of the conversions on the path of every log line that is not UTF-8 (MB/s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/encoding/codepage_registry.h"

namespace {

// A log-like text: ASCII fields with some accented and Cyrillic names, CR LF line ends.
std::string SampleUtf8(size_t bytes) {
    static const char* kLines[] = {
        "2026-12-14 08:51:33 login user=j\xc3\xa9r\xc3\xb4me ou=Ventes proto=IMAP4 ip=10.1.2.3\r\n",
        "2026-12-14 08:51:34 download user=\xd0\x96\xd0\xb5\xd0\xbd\xd1\x8f file=/docs/report.pdf size=48213\r\n",
        "2026-12-14 08:51:35 chat user=anna conference=General messages=12 duration=00:04:12\r\n"};
    std::string s;
    // Whole lines are appended until the size is reached, so the text may overshoot by less than
    // one line and never ends inside a multi-byte character.
    for (size_t i = 0; s.size() < bytes; ++i) s += kLines[i % 3];
    return s;
}

std::string SampleCp1252(size_t bytes) {
    // One byte per accented letter here: e9 is é, f4 is ô, fc is ü, and 80 is the euro sign, which
    // grows to three bytes in UTF-8.
    static const char* kLines[] = {
        "2026-12-14 08:51:33 login user=j\xe9r\xf4me ou=Ventes proto=IMAP4 ip=10.1.2.3\r\n",
        "2026-12-14 08:51:34 download user=M\xfcller file=/docs/\x80report.pdf size=48213\r\n",
        "2026-12-14 08:51:35 chat user=anna conference=General messages=12 duration=00:04:12\r\n"};
    std::string s;
    for (size_t i = 0; s.size() < bytes; ++i) s += kLines[i % 3];
    return s;
}

void Run(benchmark::State& state, const std::string& text, uint16_t from, uint16_t to) {
    // Paired with the free at the end; both stay outside the timed loop.
    InitCodePageList();
    // Four output bytes per input byte plus slack; each chunk overwrites the buffer from its
    // start.
    std::vector<uint8_t> out(text.size() * 4 + 16);
    // Chunks of 64 KiB, as the log readers hand them over.
    const size_t chunk = 64 * 1024;
    for (auto _ : state) {
        for (size_t at = 0; at < text.size();) {
            // The call gets the addresses of these three, so they are set afresh for every chunk.
            uint32_t written = uint32_t(out.size());
            uint16_t s = from, t = to;
            uint32_t n = uint32_t(std::min(chunk, text.size() - at));
            uint32_t used = ConvertCodePage(reinterpret_cast<const uint8_t*>(text.data()) + at, n, &s, out.data(),
                                            &written, &t, kLineEndNone, 2, 0);
            benchmark::DoNotOptimize(out.data());
            // With nothing consumed, the position would stay put and the loop would never end.
            if (used == 0) break;
            // Advancing by what was consumed, not by n, makes any unread tail start the next
            // chunk.
            at += used;
        }
    }
    // Counts source bytes, so rates compare by input size, not output size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    FreeCodePageList();
}

void BM_Utf8ToUtf16(benchmark::State& state) { Run(state, SampleUtf8(4 << 20), 65001, 1200); }
void BM_Cp1252ToUtf8(benchmark::State& state) { Run(state, SampleCp1252(4 << 20), 1252, 65001); }
void BM_Utf8ToCp1252(benchmark::State& state) { Run(state, SampleCp1252(4 << 20), 65001, 1252); }

}  // namespace

BENCHMARK(BM_Utf8ToUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp1252ToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToCp1252)->Unit(benchmark::kMillisecond);
