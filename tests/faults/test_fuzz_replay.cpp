// Every seed of a fuzz target and every input a fuzz run found, through the target's own checks:
// a broken invariant aborts the test with its description on stderr. The seeds of the two
// targets that read data files are the CSV fixtures of the tests (tests/data/*.csv, one copy for
// both); the number target has its own corpus of texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int replay_fuzz_number_text(const uint8_t* data, std::size_t size);
extern "C" int replay_fuzz_variables_reader(const uint8_t* data, std::size_t size);
extern "C" int replay_fuzz_batch(const uint8_t* data, std::size_t size);
extern "C" int replay_fuzz_table_reader(const uint8_t* data, std::size_t size);
extern "C" int replay_fuzz_large_table(const uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;
using Entry = int (*)(const uint8_t*, std::size_t);

std::vector<fs::path> inputs_of(const std::string& target) {
  std::vector<fs::path> files;
  const auto add = [&files](const fs::path& dir, const char* extension) {
    if (!fs::is_directory(dir)) return;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && (extension == nullptr || e.path().extension() == extension))
        files.push_back(e.path());
  };
  if (target == "fuzz_number_text") {
    add(fs::path(TESMERA_FUZZ_CORPUS) / target, nullptr);
  } else {
    add(fs::path(TESMERA_TEST_DATA), ".csv");
  }
  if (target == "fuzz_table_reader" || target == "fuzz_large_table") {
    add(fs::path(TESMERA_TEST_DATA) / "tables", ".csv");
    add(fs::path(TESMERA_TEST_DATA) / "tables", ".tsv");
  }
  add(fs::path(TESMERA_TEST_DATA) / "fuzz" / target, nullptr);  // what fuzz runs found
  std::sort(files.begin(), files.end());
  return files;
}

void replay(const std::string& target, Entry entry, std::size_t at_least) {
  auto files = inputs_of(target);
  ASSERT_GE(files.size(), at_least) << "the corpus of " << target << " is missing";
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    ASSERT_TRUE(in) << f;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s\n", f.c_str());
    EXPECT_EQ(entry(bytes.data(), bytes.size()), 0) << f;
  }
}

TEST(FuzzReplay, NumberText) { replay("fuzz_number_text", replay_fuzz_number_text, 20); }
TEST(FuzzReplay, VariablesReader) { replay("fuzz_variables_reader", replay_fuzz_variables_reader, 20); }
TEST(FuzzReplay, Batch) { replay("fuzz_batch", replay_fuzz_batch, 20); }
TEST(FuzzReplay, TableReader) { replay("fuzz_table_reader", replay_fuzz_table_reader, 20); }
TEST(FuzzReplay, LargeTable) { replay("fuzz_large_table", replay_fuzz_large_table, 20); }

}  // namespace
