// A variables file of 100 MB of digits on one line, read through the program's reader: once as
// the sample count itself (a field far too long to be a number) and once after a complete data
// set (extra values, ignored). The reader keeps one buffer and at most one field, and stops as
// soon as it has what it needs: the counters show the bytes it asked the system for and the
// process's peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/analysis_state.h"
#include "files/atomic_file.h"
#include "files/file_operations.h"

namespace {

using namespace tesmera;
namespace fs = std::filesystem;

constexpr std::size_t kDigits = 100u << 20;

// The two files, written once per process into a folder removed at exit.
struct LongLineFiles {
  fs::path folder;
  fs::path digits_only;
  fs::path after_data;
  LongLineFiles() {
    std::string pattern = (fs::temp_directory_path() / "tesmera-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    digits_only = folder / "digits.csv";
    after_data = folder / "after_data.csv";
    const std::string chunk(1u << 20, '7');
    std::ofstream a(digits_only, std::ios::binary), b(after_data, std::ios::binary);
    b << "2,2\r\n1,2,3,4,";
    for (std::size_t done = 0; done < kDigits; done += chunk.size()) {
      a << chunk;
      b << chunk;
    }
    if (!a.flush() || !b.flush()) std::abort();
  }
  ~LongLineFiles() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

const LongLineFiles& files() {
  static const LongLineFiles f;
  return f;
}

double peak_rss_mb() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void read_long_line(benchmark::State& bench, const fs::path& path, int expected) {
  auto state = std::make_unique<AnalysisState>();
  std::size_t requested = 0;
  FileOps ops;
  auto system_read = ops.read;
  ops.read = [&](int fd, void* data, std::size_t size) {
    ssize_t got = system_read(fd, data, size);
    if (got > 0) requested += static_cast<std::size_t>(got);
    return got;
  };
  for (auto _ : bench) {
    requested = 0;
    int rc = read_variables_file(path.string(), *state, ops);
    if (rc != expected) bench.SkipWithError("unexpected result code");
    benchmark::DoNotOptimize(rc);
  }
  bench.counters["bytes_read"] = static_cast<double>(requested);
  bench.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
  bench.counters["peak_rss_MB"] = peak_rss_mb();
}

void BM_ReaderLongLineAsCount(benchmark::State& bench) {
  read_long_line(bench, files().digits_only, 13);  // not a number: the field is too long
}
BENCHMARK(BM_ReaderLongLineAsCount)->Unit(benchmark::kMicrosecond);

void BM_ReaderLongLineAfterData(benchmark::State& bench) {
  read_long_line(bench, files().after_data, 0);  // the data set is complete before the line
}
BENCHMARK(BM_ReaderLongLineAfterData)->Unit(benchmark::kMicrosecond);

}  // namespace
