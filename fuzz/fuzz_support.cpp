/*
 * Gives the fuzz targets a known starting state, a byte-exact comparison of states, scratch files
 * and a strict split of written text. A target copies the prior state, lets a reader work on the
 * copy and compares the two, so a write to the wrong place shows up as a changed field. A broken
 * expectation ends in check, which aborts the process so that the fuzzer sees a crash for that
 * input. The prior state and the scratch folder are each built on first use and then shared by
 * later calls.
 */
#include "fuzz_support.h"

#include "state_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace tesmera::fuzz {

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  // abort need not flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

namespace {

// T must have no padding, since memcmp would compare those bytes as well; that is why states are
// compared field by field and not whole.
template <typename T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Row and column 0 are filled too, so a stray write there also shows. With base 11.0, cell [2][3]
// gets 11.0 + 0.002 + 0.0000003 = 11.0020003.
template <typename Table>
void fill(Table& table, double base) {
  for (std::size_t i = 0; i < table.size(); ++i)
    for (std::size_t j = 0; j < table[i].size(); ++j)
      table[i][j] = base + static_cast<double>(i) * 0.001 + static_cast<double>(j) * 1e-7;
}

// As a non-template, this overload is the one chosen for a VarVector, whose elements are plain
// numbers without the size() that the table version asks for.
void fill(VarVector& v, double base) {
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = base + static_cast<double>(i) * 0.25;
}

AnalysisState make_prior() {
  // Value-initialised, so a field that is not set below still starts from a fixed value.
  AnalysisState s{};
  s.file_mode = kFileRead;
  s.data_state = kHasResults;
  fill(s.s_mat, 11.0);
  s.var_count = 3;
  s.det_val = 0.0625;
  fill(s.inv_mat, 12.0);
  fill(s.eig_val, 13.0);
  fill(s.eig_vec, 14.0);
  fill(s.cum_contrib, 15.0);
  s.matrix_kind = kCorrelation;
  fill(s.contrib, 16.0);
  fill(s.pc_score, 17.0);
  fill(s.x_raw, 18.0);
  fill(s.x_std, 19.0);
  fill(s.x_dev, 20.0);
  s.sample_count = 4;
  return s;
}

struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
    // The process id keeps fuzz processes running side by side out of each other's files.
    path = (base / ("tesmera-fuzz-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(path, ec);
    // The error code is tested, not the return value, because create_directories also returns
    // false when the folder is already there.
    check(!ec, "cannot create the scratch folder");
  }
  ~ScratchFolder() {
    std::error_code ec;
    // The overload with an error code reports a failure without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const AnalysisState& prior_state() {
  static const AnalysisState prior = make_prior();
  return prior;
}

const char* first_difference(const AnalysisState& a, const AnalysisState& b) {
  return testing::first_difference(a, b);
}

const char* first_difference_outside_data(const AnalysisState& a, const AnalysisState& b) {
  // The fields a successful read replaces are left out; of x_raw only the cells outside the
  // data read (1..m x 1..n of the new counts) are compared.
  const char* first = nullptr;
  testing::for_each_field(a, b, [&](const char* name, const auto& x, const auto& y) {
    // As a string_view, the name is compared by its characters; == on two char pointers would
    // compare addresses.
    const std::string_view field = name;
    if (first != nullptr || field == "x_raw" || field == "sample_count" ||
        field == "var_count" || field == "data_state")
      return;
    if (!same_bytes(x, y)) first = name;
  });
  if (first != nullptr) return first;
  // The counts come from b, so the state after the read has to be the second argument.
  const int m = b.sample_count, n = b.var_count;
  for (std::size_t s = 0; s < a.x_raw.size(); ++s)
    for (std::size_t v = 0; v < a.x_raw[s].size(); ++v) {
      // With m = 2 and n = 3, rows 1..2 of columns 1..3 are skipped, while [0][1], [1][0] and
      // [3][1] must still match.
      bool data_cell = s >= 1 && static_cast<int>(s) <= m && v >= 1 && static_cast<int>(v) <= n;
      if (!data_cell && !same_bytes(a.x_raw[s][v], b.x_raw[s][v])) return "x_raw outside 1..m x 1..n";
    }
  return nullptr;
}

const std::string& scratch_folder() {
  static const ScratchFolder folder;
  return folder.path;
}

void write_bytes(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  check(f != nullptr, "cannot create a scratch file");
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // fclose comes first in the expression so that the file is closed even after a short write; its
  // result counts because buffered bytes may fail only then.
  ok = (std::fclose(f) == 0) && ok;
  check(ok, "cannot write a scratch file");
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  check(static_cast<bool>(in), "cannot open a written file");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines are views into `text`, so the caller must keep that text alive. "a\r\n\r\n" gives "a"
// and an empty line.
std::vector<std::string_view> crlf_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  check(text.empty() || text.ends_with("\r\n"), "text does not end with CR LF");
  while (!text.empty()) {
    std::size_t end = text.find("\r\n");
    std::string_view line = text.substr(0, end);
    // The line stops at the first CR LF, so a CR or LF left in it stands alone: "a\r\r\n" yields
    // "a\r" and fails here.
    check(line.find_first_of("\r\n") == std::string_view::npos, "a lone CR or LF inside a line");
    lines.push_back(line);
    text.remove_prefix(end + 2);
  }
  return lines;
}

// Gives one field more than there are commas, empty ones included: "1,,2" gives three fields and
// an empty row gives one. The fields are views into the row's text.
std::vector<std::string_view> comma_fields(std::string_view row) {
  std::vector<std::string_view> fields;
  for (;;) {
    std::size_t comma = row.find(',');
    fields.push_back(row.substr(0, comma));
    if (comma == std::string_view::npos) break;
    row.remove_prefix(comma + 1);
  }
  return fields;
}

}  // namespace tesmera::fuzz
