// Every seed of the fuzz corpus and every input a fuzz run found, through the fuzz target's own
// checks: a broken invariant aborts the test with its description on stderr.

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

namespace {

namespace fs = std::filesystem;
using Entry = int (*)(const uint8_t*, std::size_t);

std::vector<fs::path> inputs_of(const std::string& target) {
  std::vector<fs::path> files;
  for (const fs::path& dir : {fs::path(TESMERA_FUZZ_CORPUS) / target,
                              fs::path(TESMERA_TEST_DATA) / "fuzz" / target}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  }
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

}  // namespace
