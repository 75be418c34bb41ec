// Rewriting in place a header of the size a 4096 x 4096 picture gives (about
// 85 MB, 840,000 lines) beside a copy of it synced to disk, and the line
// reader and repair on their own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "header_rewrite.h"
#include "line_repair.h"
#include "text_lines.h"

namespace {

// A header in the converters' format for the stem ic, as pic.h gets it.
std::string MakeHeader(int width, int height) {
    std::string h;
    h += "/**********************************************\\\r\n";
    h += "*       ic.h                                   *\r\n";
    h += "*          by dodezor lumicast program         *\r\n";
    h += "/**********************************************/\r\n";
    h += "#define  ic_WIDTH   " + std::to_string(width) + "\r\n";
    h += "#define  ic_HEIGHT  " + std::to_string(height) + "\r\n";
    h += "\r\n\r\nconst u16 icData[] = {";
    char entry[16];
    const long words = static_cast<long>(width) * height / 2;
    unsigned state = 12345;
    for (long k = 0; k < words; ++k) {
        if (k % 10 == 0) h += "\r\n                   ";
        state = state * 1103515245u + 12345u;
        std::snprintf(entry, sizeof entry, " 0x%04X,", (state >> 8) & 0xFFFF);
        h += entry;
    }
    h += "};\r\n\r\nconst u16 icPalette[] = {";
    for (int k = 0; k < 256; ++k) {
        if (k % 10 == 0) h += "\r\n                   ";
        std::snprintf(entry, sizeof entry, " 0x%04X,", (k * 97) & 0x7FFF);
        h += entry;
    }
    h += "};";
    return h;
}

const std::string& BigHeader() {
    static const std::string header = MakeHeader(4096, 4096);
    return header;
}

class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_RewriteInPlace(benchmark::State& state) {
    const std::string& header = BigHeader();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fixer-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    NullBuffer nothing;
    std::ostream console(&nothing);
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream out("pic.h", std::ios::binary | std::ios::trunc);
            out.write(header.data(), static_cast<std::streamsize>(header.size()));
        }
        state.ResumeTiming();
        amendo::RewriteHeader({"pic.h", "pic.h"}, console);
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations()) *
                            static_cast<long>(header.size()));
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RewriteInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the in-place rewrite, which replaces the header with a
// new file synced to disk: a copy of the header, synced too (what cp and sync
// do).
void BM_CopyAndSyncYardstick(benchmark::State& state) {
    const std::string& header = BigHeader();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("fixer-bench-copy-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string from = (dir / "pic.h").string();
    const std::string to = (dir / "copy.h").string();
    {
        std::ofstream out(from, std::ios::binary | std::ios::trunc);
        out.write(header.data(), static_cast<std::streamsize>(header.size()));
    }
    std::vector<char> block(1 << 17);
    for (auto _ : state) {
        const int in = open(from.c_str(), O_RDONLY);
        const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ssize_t got;
        while ((got = read(in, block.data(), block.size())) > 0) {
            if (write(out, block.data(), static_cast<std::size_t>(got)) != got) break;
        }
        fsync(out);
        close(out);
        close(in);
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations()) *
                            static_cast<long>(header.size()));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CopyAndSyncYardstick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLines(benchmark::State& state) {
    const std::string& header = BigHeader();
    std::string line;
    for (auto _ : state) {
        amendo::MemorySource source(header);
        amendo::LineReader reader(source);
        long lines = 0;
        while (!amendo::AtEndOfText(reader)) {
            amendo::ReadTextLine(reader, line);
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations()) *
                            static_cast<long>(header.size()));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

// Counts what would be written, so the figure is the pass and not a growing string.
class CountingSink : public amendo::ByteSink {
  public:
    void WriteAll(const char*, std::size_t count) override { written += count; }
    std::size_t written = 0;
};

void BM_RepairPassInMemory(benchmark::State& state) {
    const std::string& header = BigHeader();
    NullBuffer nothing;
    std::ostream console(&nothing);
    for (auto _ : state) {
        amendo::MemorySource source(header);
        amendo::LineReader reader(source);
        CountingSink sink;
        amendo::LineWriter writer(sink);
        amendo::RunRepairPass(reader, writer, "ic", "pi", console);
        writer.Flush();
        benchmark::DoNotOptimize(sink.written);
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations()) *
                            static_cast<long>(header.size()));
}
BENCHMARK(BM_RepairPassInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
