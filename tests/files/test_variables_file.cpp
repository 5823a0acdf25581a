#include "files/variables_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <locale>
#include <optional>
#include <string>

#include "core/number_text.h"
#include "core/table_index.h"
#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files_support.h"

namespace tesmera {
namespace {

using testing::crlf_lines;
using testing::earlier_state;
using testing::fixture;
using testing::changed_field;
using testing::TempFolder;

// Switches the C and C++ locales for one test and puts them back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    old_c_ = std::setlocale(LC_ALL, nullptr);
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
    if (ok_) old_cpp_ = std::locale::global(std::locale(name));
  }
  ~ScopedLocale() {
    std::setlocale(LC_ALL, old_c_.c_str());
    if (ok_) std::locale::global(old_cpp_);
  }
  bool ok() const { return ok_; }

 private:
  std::string old_c_;
  std::locale old_cpp_;
  bool ok_ = false;
};

std::unique_ptr<AnalysisState> state_with(int m, int n, double (*value)(int s, int v)) {
  auto state = std::make_unique<AnalysisState>();
  state->sample_count = static_cast<int16_t>(m);
  state->var_count = static_cast<int16_t>(n);
  state->data_state = kHasData;
  for (int s = 1; s <= m; ++s) {
    for (int v = 1; v <= n; ++v) state->x_raw[ix(s)][ix(v)] = value(s, v);
  }
  return state;
}

// Values of every kind the writer has to get right: integers, fractions, signs, 15-digit
// fractions, exponent forms in both directions, and zero.
double awkward_value(int s, int v) {
  const double values[] = {1.0,      -2.5,     1.0 / 3.0, 123456.789, -0.001, 1e-7,
                           6.02e23, -1.5e-300, 0.0,       1e15,       99999.0, 0.1};
  return values[(s * 7 + v * 5) % 12] * (s + v);
}

TEST(VariablesFile, WriterLayout) {
  auto state = state_with(2, 3, [](int s, int v) {
    const double rows[2][3] = {{1, 2.5, -3}, {4, 5, 6}};
    return rows[s - 1][v - 1];
  });
  EXPECT_EQ(variables_file_text(*state), "2,3\r\n1,2.5,-3\r\n4,5,6\r\n");
}

void expect_round_trip() {
  auto written = state_with(7, 10, awkward_value);
  std::string text = variables_file_text(*written);
  for (char c : text) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "non-ASCII byte in the file";
  EXPECT_EQ(text.find(' '), std::string::npos);

  auto read = earlier_state();
  ASSERT_EQ(read_variables_text(text, *read), 0);
  EXPECT_EQ(read->sample_count, 7);
  EXPECT_EQ(read->var_count, 10);
  EXPECT_EQ(read->data_state, kHasData);
  for (std::size_t s = 1; s <= 7; ++s) {
    for (std::size_t v = 1; v <= 10; ++v) {
      // The file keeps 15 significant digits: the value comes back as its 15-digit rounding.
      double expected = parse_leading_number(real_to_text(written->x_raw[s][v]));
      EXPECT_EQ(read->x_raw[s][v], expected) << "x" << s << v;
      EXPECT_NEAR(read->x_raw[s][v], written->x_raw[s][v],
                  std::fabs(written->x_raw[s][v]) * 1e-14);
    }
  }
}

TEST(VariablesFile, RoundTrip) { expect_round_trip(); }

TEST(VariablesFile, RoundTripInGermanLocale) {
  ScopedLocale german("de_DE.UTF-8");
  if (!german.ok()) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps makes it)";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  auto state = state_with(2, 2, [](int s, int v) { return s + v / 4.0; });
  EXPECT_EQ(variables_file_text(*state), "2,2\r\n1.25,1.5\r\n2.25,2.5\r\n");
  expect_round_trip();
}

// Rounded to 15 digits, the largest doubles would step past the range of a double; what the
// writer writes must still read back, and stay the same when written again.
TEST(VariablesFile, LargestDoublesReadBack) {
  auto state = state_with(2, 2, [](int s, int v) {
    const double big = std::numeric_limits<double>::max();
    const double values[2][2] = {{big, -big}, {std::nextafter(big, 0.0), 1e308}};
    return values[s - 1][v - 1];
  });
  std::string text = variables_file_text(*state);
  auto back = std::make_unique<AnalysisState>();
  ASSERT_EQ(read_variables_text(text, *back), 0) << text;
  EXPECT_EQ(variables_file_text(*back), text);
  EXPECT_NEAR(back->x_raw[1][1] / std::numeric_limits<double>::max(), 1.0, 1e-14);
  EXPECT_NEAR(back->x_raw[1][2] / std::numeric_limits<double>::max(), -1.0, 1e-14);
  for (const char* beyond : {"1.8e308", "-2e308", "1e400"}) {
    EXPECT_EQ(read_variables_text(std::string("2,2,1,2,3,") + beyond, *back), kErrTypeMismatch)
        << beyond;
  }
}

TEST(VariablesFile, RoundTripThroughAFile) {
  TempFolder folder;
  auto written = state_with(5, 3, awkward_value);
  const std::string path = folder.file("data.csv");
  ASSERT_EQ(write_variables_file(path, *written), 0);
  EXPECT_EQ(testing::read_bytes(path), variables_file_text(*written));
  auto read = std::make_unique<AnalysisState>();
  ASSERT_EQ(read_variables_file(path, *read), 0);
  EXPECT_EQ(variables_file_text(*read), variables_file_text(*written));
}

// The same four samples however the fields are spread over lines, with extra values after them.
TEST(VariablesFile, FieldsInAnyLayout) {
  const double expected[4][2] = {{1, 2}, {2, 1}, {3, 3}, {4, 6}};
  for (const char* name : {"four_samples.csv", "four_samples_one_line.csv",
                           "four_samples_one_per_line.csv", "four_samples_extra_values.csv"}) {
    SCOPED_TRACE(name);
    auto state = earlier_state();
    ASSERT_EQ(read_variables_file(fixture(name), *state), 0);
    EXPECT_EQ(state->sample_count, 4);
    EXPECT_EQ(state->var_count, 2);
    EXPECT_EQ(state->data_state, kHasData);
    for (std::size_t s = 1; s <= 4; ++s) {
      for (std::size_t v = 1; v <= 2; ++v) EXPECT_EQ(state->x_raw[s][v], expected[s - 1][v - 1]);
    }
    // Cells outside the new data set keep what they held.
    EXPECT_EQ(state->x_raw[5][1], 501.5);
    EXPECT_EQ(state->x_raw[1][3], 103.5);
  }
}

// Spaces before and after fields, an empty field, an empty line, LF-only line ends, a quoted
// value.
TEST(VariablesFile, LooseFields) {
  auto state = std::make_unique<AnalysisState>();
  ASSERT_EQ(read_variables_file(fixture("loose_fields.csv"), *state), 0);
  ASSERT_EQ(state->sample_count, 3);
  ASSERT_EQ(state->var_count, 2);
  const double expected[3][2] = {{1, 2.5}, {0, -3}, {4, 5}};
  for (std::size_t s = 1; s <= 3; ++s) {
    for (std::size_t v = 1; v <= 2; ++v) EXPECT_EQ(state->x_raw[s][v], expected[s - 1][v - 1]);
  }
}

TEST(VariablesFile, FourVariables) {
  auto state = std::make_unique<AnalysisState>();
  ASSERT_EQ(read_variables_file(fixture("four_variables.csv"), *state), 0);
  EXPECT_EQ(state->var_count, 4);
  EXPECT_EQ(state->sample_count, 2);
  EXPECT_EQ(state->x_raw[2][4], 8.0);
}

TEST(VariablesFile, FieldRules) {
  struct Case {
    const char* text;
    int code;
    double first, second;  // x11, x12 of a 2 x 2 set
  };
  const Case cases[] = {
      {"2,2\r\n1,2\r\n3,4\r\n", 0, 1, 2},
      {"2,2,1,2,3,4", 0, 1, 2},                    // no line end at all
      {"2,2\r5,\r\n3,4\r\n", 0, 5, 0},             // lone CR; empty field before a line end
      {"2,2\r\n,5\r\n3,4\r\n", 0, 0, 5},           // empty field before a comma
      {"2,2\n\n\n  7 , -8 \n3,4\n", 0, 7, -8},     // empty lines hold no field
      {"\xEF\xBB\xBF" "2,2\r\n1e3,.5\r\n3,4", 0, 1000, 0.5},  // byte order mark
      {"2.5,2\r\n1,2\r\n3,4\r\n", 0, 1, 2},        // a count of 2.5 rounds to 2
      {"2,2\r\n\"1,5\"x,2\r\n3,4", kErrTypeMismatch, 0, 0},  // text after the quotes
      {"2,2\r\n\"1,5\",2\r\n3,4", kErrTypeMismatch, 0, 0},   // a decimal comma is no number
      {"2,2\r\n1 2,3\r\n3,4", kErrTypeMismatch, 0, 0},        // two numbers in one field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto state = std::make_unique<AnalysisState>();
    ASSERT_EQ(read_variables_text(c.text, *state), c.code);
    if (c.code != 0) continue;
    EXPECT_EQ(state->sample_count, 2);
    EXPECT_EQ(state->x_raw[1][1], c.first);
    EXPECT_EQ(state->x_raw[1][2], c.second);
  }
  // Half to even: 3.5 samples are 4.
  auto state = std::make_unique<AnalysisState>();
  ASSERT_EQ(read_variables_text("3.5,2,1,2,3,4,5,6,7,8", *state), 0);
  EXPECT_EQ(state->sample_count, 4);
  // A final comma promises one more field, empty, so 0.
  state->x_raw[2][2] = 9;
  ASSERT_EQ(read_variables_text("2,2\r\n1,2\r\n3,", *state), 0);
  EXPECT_EQ(state->x_raw[2][1], 3);
  EXPECT_EQ(state->x_raw[2][2], 0);
  EXPECT_EQ(read_variables_text("2,2\r\n1,2\r\n3", *state), kErrPastEnd);
}

// The parser sees its input in pieces of any size: the result must not depend on where the
// pieces end.
TEST(VariablesFile, ResultDoesNotDependOnBufferBoundaries) {
  const std::string text = "\xEF\xBB\xBF" "3, 2\r\n 1.5,\"-2\"\r\n\r\n,1e-3\n4 ,5\r\n9,9";
  for (std::size_t chunk : {1u, 2u, 3u, 5u, 7u, 64u}) {
    SCOPED_TRACE(chunk);
    TextSource source(text, chunk);
    VariablesData data;
    ASSERT_EQ(parse_variables(source, data), 0);
    EXPECT_EQ(data.sample_count, 3);
    EXPECT_EQ(data.var_count, 2);
    EXPECT_EQ(data.values, (std::vector<double>{1.5, -2, 0, 1e-3, 4, 5}));
  }
}

struct FailureCase {
  const char* fixture;
  int code;
};

class VariablesFileFailure : public ::testing::TestWithParam<FailureCase> {};

// Every failure leaves the whole state as it was: counts, values and data_state.
TEST_P(VariablesFileFailure, LeavesStateUnchanged) {
  auto state = earlier_state();
  auto before = std::make_unique<AnalysisState>(*state);
  EXPECT_EQ(read_variables_file(fixture(GetParam().fixture), *state), GetParam().code);
  EXPECT_EQ(changed_field(*state, *before), "");
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, VariablesFileFailure,
    ::testing::Values(FailureCase{"cut_short_3x2.csv", kErrPastEnd},
                      FailureCase{"no_counts.csv", kErrPastEnd},
                      FailureCase{"count_overflow.csv", kErrOverflow},
                      FailureCase{"count_not_a_number.csv", kErrTypeMismatch},
                      FailureCase{"value_not_a_number.csv", kErrTypeMismatch},
                      FailureCase{"too_many_variables.csv", kErrOutOfRange},
                      FailureCase{"one_sample.csv", kErrOutOfRange},
                      FailureCase{"negative_samples.csv", kErrOutOfRange},
                      FailureCase{"one_variable.csv", kErrNoSuchOption},
                      FailureCase{"no_such_file.csv", kErrFileNotFound}),
    [](const ::testing::TestParamInfo<FailureCase>& case_info) {
      std::string name = case_info.param.fixture;
      return name.substr(0, name.find('.'));
    });

TEST(VariablesFile, CountCodes) {
  struct Case {
    std::string text;
    int code;
  };
  std::string thousand_and_one = "1001,2";
  for (int i = 0; i < 2002; ++i) thousand_and_one += ",1";
  std::string thousand = "1000,2";
  for (int i = 0; i < 2000; ++i) thousand += ",1";
  const Case cases[] = {
      {thousand, 0},
      {thousand_and_one, kErrOutOfRange},
      {"1001,2,1,2", kErrPastEnd},      // the file ends before the sample beyond the tables
      {"32767,2", kErrPastEnd},
      {"32768,2", kErrOverflow},
      {"2,-32769", kErrOverflow},
      {"0,0", kErrNoSuchOption},
      {"2,0", kErrNoSuchOption},
      {"5000,-1", kErrNoSuchOption},    // no value at all to read
      {"0,11", kErrOutOfRange},
      {"2,2,1,2,3,inf", kErrTypeMismatch},
      {"2,2,1,2,3,0x10", kErrTypeMismatch},
      {"2,2,1,2,3,1e400", kErrTypeMismatch},
      {"2,2,1,2,3,\"4", kErrPastEnd},   // the file ends inside quotes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30));
    auto state = earlier_state();
    auto before = std::make_unique<AnalysisState>(*state);
    EXPECT_EQ(read_variables_text(c.text, *state), c.code);
    if (c.code != 0) {
      EXPECT_EQ(changed_field(*state, *before), "");
    }
  }
}

// A source of endless digits after a given head: counts how much the reader asked for.
class EndlessSource : public ByteSource {
 public:
  explicit EndlessSource(std::string head) : head_(std::move(head)) {}
  long read(char* data, std::size_t size) override {
    std::size_t n = std::min(size, head_.size());
    std::memcpy(data, head_.data(), n);
    head_.erase(0, n);
    std::memset(data + n, '7', size - n);
    delivered_ += size;
    return static_cast<long>(size);
  }
  std::size_t delivered() const { return delivered_; }

 private:
  std::string head_;
  std::size_t delivered_ = 0;
};

TEST(VariablesFile, EndlessFieldIsNotANumberAndReadsBoundedInput) {
  EndlessSource source("2,2\r\n1,");
  VariablesData data;
  EXPECT_EQ(parse_variables(source, data), kErrTypeMismatch);
  EXPECT_LE(source.delivered(), 2 * kMaxFieldLength + 2 * 65536);
}

TEST(VariablesFile, StopsAfterTheFieldsItNeeds) {
  EndlessSource source("2,2\r\n1,2\r\n3,4\r\n");
  VariablesData data;
  EXPECT_EQ(parse_variables(source, data), 0);
  EXPECT_EQ(data.values, (std::vector<double>{1, 2, 3, 4}));
  EXPECT_LE(source.delivered(), 65536u);
}

TEST(VariablesFile, ReadErrorLeavesStateUnchanged) {
  FileOps ops;
  int calls = 0;
  // The first read hands over part of the file, the second fails as a bad disk would.
  ops.read = [&calls](int fd, void* data, std::size_t) -> ssize_t {
    if (++calls == 1) return ::read(fd, data, 8);
    errno = EIO;
    return -1;
  };
  auto state = earlier_state();
  auto before = std::make_unique<AnalysisState>(*state);
  EXPECT_EQ(read_variables_file(fixture("four_samples.csv"), *state, ops), kErrDeviceIo);
  EXPECT_EQ(changed_field(*state, *before), "");
}

TEST(VariablesFile, OpenFailures) {
  TempFolder folder;
  auto state = earlier_state();
  auto before = std::make_unique<AnalysisState>(*state);
  EXPECT_EQ(read_variables_file(folder.file("missing.csv"), *state), kErrFileNotFound);
  EXPECT_EQ(read_variables_file(folder.file("no/such/folder/data.csv"), *state),
            kErrPathNotFound);
  EXPECT_EQ(read_variables_file(folder.path().string(), *state), kErrPathAccess);
  EXPECT_EQ(read_variables_file("", *state), kErrBadFileName);
  testing::write_bytes(folder.file("plain"), "x");
  EXPECT_EQ(read_variables_file(folder.file("plain") + "/data.csv", *state), kErrPathNotFound);
  EXPECT_EQ(changed_field(*state, *before), "");
}

// What a read in a child process gave: its code and whether the state stayed as it was.
struct ChildRead {
  int code = -1;
  int state_unchanged = 0;
};

// Reads `path` in a child process so that a read that blocks fails the test instead of hanging
// it: nothing when the child gave no answer within the limit (it is then killed).
std::optional<ChildRead> read_in_child(const std::string& path) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    auto state = earlier_state();
    const auto before = std::make_unique<AnalysisState>(*state);
    ChildRead result{read_variables_file(path, *state), changed_field(*state, *before).empty() ? 1 : 0};
    (void)!::write(channel[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::optional<ChildRead> answer;
  pollfd waiting{channel[0], POLLIN, 0};
  constexpr int kLimitMs = 10000;  // far beyond any read that does not block
  if (child > 0 && ::poll(&waiting, 1, kLimitMs) == 1) {
    ChildRead result;
    if (::read(channel[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result)) {
      answer = result;
    }
  }
  ::close(channel[0]);
  if (child > 0) {
    if (!answer) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  return answer;
}

// A listening unix socket at `path`, closed with the object.
class UnixSocket {
 public:
  explicit UnixSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    bound_ = fd_ >= 0 &&
             ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(fd_, 1) == 0;
  }
  ~UnixSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  UnixSocket(const UnixSocket&) = delete;
  UnixSocket& operator=(const UnixSocket&) = delete;
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

struct NotAFileCase {
  const char* name;
  // Makes the thing to read in `folder` and gives its path ("" when that failed); a socket is
  // kept open in `socket` while the read runs.
  std::function<std::string(const TempFolder& folder, std::unique_ptr<UnixSocket>& socket)> make;
};

const NotAFileCase kNotAFile[] = {
    {"pipe with no writer",
     [](const TempFolder& f, auto&) {
       const std::string p = f.file("pipe.csv");
       return ::mkfifo(p.c_str(), 0600) == 0 ? p : "";
     }},
    {"link to a pipe",
     [](const TempFolder& f, auto&) {
       const std::string p = f.file("pipe");
       if (::mkfifo(p.c_str(), 0600) != 0) return std::string();
       std::filesystem::create_symlink(p, f.file("data.csv"));
       return f.file("data.csv");
     }},
    {"unix socket",
     [](const TempFolder& f, std::unique_ptr<UnixSocket>& socket) {
       socket = std::make_unique<UnixSocket>(f.file("socket.csv"));
       return socket->bound() ? f.file("socket.csv") : "";
     }},
    {"/dev/null",
     [](const TempFolder&, auto&) { return std::string(::access("/dev/null", R_OK) == 0 ? "/dev/null" : ""); }},
    {"/dev/zero",
     [](const TempFolder&, auto&) { return std::string(::access("/dev/zero", R_OK) == 0 ? "/dev/zero" : ""); }},
    {"folder", [](const TempFolder& f, auto&) { return f.path().string(); }},
};

// A pipe, a socket or a device would make the read wait for ever or read endless bytes; each is
// refused at once, as a folder is, and the state stays as it was.
TEST(VariablesFile, WhatIsNotARegularFileIsRefusedAtOnce) {
  for (const NotAFileCase& c : kNotAFile) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::unique_ptr<UnixSocket> socket;
    const std::string path = c.make(folder, socket);
    ASSERT_FALSE(path.empty()) << "could not make it here";
    const std::optional<ChildRead> read = read_in_child(path);
    if (!read) {
      ADD_FAILURE() << "the read blocked";
      continue;
    }
    EXPECT_EQ(read->code, kErrPathAccess);
    EXPECT_EQ(read->state_unchanged, 1);
  }
}

// Standard input ("-" in tesmera-cli) is read from its descriptor, and a pipe there is fine.
TEST(VariablesFile, PipeGivenAsADescriptorIsRead) {
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const std::string text = "3,2\r\n1,2\r\n2,1\r\n4,6\r\n";
  ASSERT_EQ(::write(channel[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(channel[1]);
  auto state = earlier_state();
  EXPECT_EQ(read_variables_fd(channel[0], *state), 0);
  ::close(channel[0]);
  EXPECT_EQ(state->sample_count, 3);
  EXPECT_EQ(state->x_raw[3][2], 6.0);
  EXPECT_EQ(state->data_state, kHasData);
}

TEST(VariablesFile, FileOperationByMode) {
  TempFolder folder;
  auto state = earlier_state();
  state->file_mode = kFileSaveVariables;
  ASSERT_EQ(perform_file_operation(*state, folder.file("saved.csv")), 0);
  EXPECT_EQ(crlf_lines(testing::read_bytes(folder.file("saved.csv"))).front(), "3,2");

  state->file_mode = kFileRead;
  ASSERT_EQ(perform_file_operation(*state, fixture("four_samples.csv")), 0);
  EXPECT_EQ(state->sample_count, 4);
  EXPECT_EQ(state->data_state, kHasData);

  state->file_mode = 0;
  EXPECT_EQ(perform_file_operation(*state, folder.file("x")), kErrGeneral);
  EXPECT_EQ(folder.names().size(), 1u);
}

// What a failed read reports beside its code: where it stopped and what it found, as data.
TEST(VariablesFile, FailureDetail) {
  using Kind = FileErrorDetail::Kind;
  struct Case {
    const char* what;
    std::string text;
    int code;
    Kind kind;
    int line, field;
    std::string found;
  };
  std::string thousand_and_one = "1001,2";
  for (int i = 0; i < 2002; ++i) thousand_and_one += ",1";
  const Case cases[] = {
      {"a word among values", "2,2\r\n1,2\r\n3,abc\r\n", kErrTypeMismatch, Kind::not_a_number,
       3, 2, "abc"},
      {"empty lines are lines", "2,2\n\n1,x\n", kErrTypeMismatch, Kind::not_a_number, 3, 2, "x"},
      {"all on one line", "2,2,1,2,3,abc", kErrTypeMismatch, Kind::not_a_number, 1, 6, "abc"},
      {"lone CR ends lines", "2,2\r1,2\r\r,y", kErrTypeMismatch, Kind::not_a_number, 4, 2, "y"},
      {"a quoted field spans lines", "2,2\r\n1,\"x\r\ny\"\r\n3,4", kErrTypeMismatch,
       Kind::not_a_number, 2, 2, "x\r\ny"},
      {"full-width text stays as written", "2,2\r\n１，５,2\r\n3,4", kErrTypeMismatch,
       Kind::not_a_number, 2, 1, "１，５"},
      {"a count that is a word", "two,2\r\n1,2\r\n3,4", kErrTypeMismatch, Kind::not_a_number, 1,
       1, "two"},
      {"a single name is no header", "x\r\n1,2", kErrTypeMismatch, Kind::not_a_number, 1, 1, "x"},
      {"a header row", "x,y\r\n1,2\r\n3,4", kErrTypeMismatch, Kind::header_row, 1, 1, "x"},
      {"Japanese names", "名前,身長,体重\r\nA,170,60", kErrTypeMismatch, Kind::header_row, 1, 1,
       "名前"},
      {"names in CP932", "\x96\xBC\x91\x4F,x\r\n1,2", kErrTypeMismatch, Kind::header_row, 1, 1,
       "\x96\xBC\x91\x4F"},
      {"an empty corner cell, as R writes", "\"\",\"x\",\"y\"\r\n\"1\",1,2", kErrTypeMismatch,
       Kind::header_row, 1, 2, "x"},
      {"a number on line 1 is no header", "x,y,3\r\n1,2", kErrTypeMismatch, Kind::not_a_number,
       1, 1, "x"},
      {"a count before the word is no header", "3,y\r\n1,2", kErrTypeMismatch,
       Kind::not_a_number, 1, 2, "y"},
      {"1001 samples", thousand_and_one, kErrOutOfRange, Kind::sample_count, 1, 1, "1001"},
      {"one sample", "1,2\r\n1,2", kErrOutOfRange, Kind::sample_count, 1, 1, "1"},
      {"negative samples", "-5,2", kErrOutOfRange, Kind::sample_count, 1, 1, "-5"},
      {"eleven variables", "2,11\r\n1,2,3,4,5,6,7,8,9,10,11", kErrOutOfRange, Kind::var_count,
       1, 2, "11"},
      {"one variable", "2,1\r\n1\r\n2", kErrNoSuchOption, Kind::var_count, 1, 2, "1"},
      {"an empty count reads as 0", "2,\r\n", kErrNoSuchOption, Kind::var_count, 1, 2, "0"},
      {"counts on lines of their own", "2\r\n1\r\n5\r\n6", kErrNoSuchOption, Kind::var_count, 2,
       1, "1"},
      {"a count beyond 16 bits", "70000,2", kErrOverflow, Kind::sample_count, 1, 1, "70000"},
      {"a variable count beyond 16 bits", "2,40000", kErrOverflow, Kind::var_count, 1, 2,
       "40000"},
      {"too few values", "2,2,1,2,3", kErrPastEnd, Kind::none, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::size_t chunk : {1u, 65536u}) {
      TextSource source(c.text, chunk);
      VariablesData data;
      FileErrorDetail detail;
      EXPECT_EQ(parse_variables(source, data, detail), c.code);
      EXPECT_EQ(detail.kind, c.kind);
      EXPECT_EQ(detail.line, c.line);
      EXPECT_EQ(detail.field, c.field);
      EXPECT_EQ(detail.text, c.found);
    }
  }
}

TEST(VariablesFile, FieldTooLongIsReportedByItsBeginning) {
  const std::string text = "2,2\r\n1," + std::string(kMaxFieldLength + 10, '7');
  TextSource source(text);
  VariablesData data;
  FileErrorDetail detail;
  EXPECT_EQ(parse_variables(source, data, detail), kErrTypeMismatch);
  EXPECT_EQ(detail.kind, FileErrorDetail::Kind::not_a_number);
  EXPECT_EQ(detail.line, 2);
  EXPECT_EQ(detail.field, 2);
  EXPECT_EQ(detail.text, std::string(kMaxFieldLength, '7'));
}

// Digits, signs, point and exponent as an input method types them, in either encoding of a
// file: read as the ASCII forms. Other full-width text is still no number.
TEST(VariablesFile, FullWidthNumbersReadAsTheirAsciiForms) {
  struct Case {
    const char* what;
    std::string values;  // four values of a 2 x 2 data set
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"UTF-8", "１２,－３．５\r\n１Ｅ３,＋４ｅ－２", {12, -3.5, 1000, 0.04}},
      {"minus sign and ideographic space", "−3,　１２\r\n1２,.５", {-3, 12, 12, 0.5}},
      {"CP932", "\x82\x50\x82\x51,\x81\x7c\x82\x52\x81\x44\x82\x54\r\n"
                "\x82\x50\x82\x64\x82\x52,\x81\x7b\x82\x53\x82\x85\x81\x7c\x82\x51",
       {12, -3.5, 1000, 0.04}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto state = std::make_unique<AnalysisState>();
    ASSERT_EQ(read_variables_text("２,２\r\n" + c.values, *state), 0);
    EXPECT_EQ(state->sample_count, 2);
    EXPECT_EQ(state->var_count, 2);
    EXPECT_EQ((std::vector<double>{state->x_raw[1][1], state->x_raw[1][2], state->x_raw[2][1],
                                   state->x_raw[2][2]}),
              c.expected);
  }
  for (const char* not_numbers : {"１，５", "Ｘ", "１２ａ", "１ ２", "∞", "１Ｅ４００"}) {
    SCOPED_TRACE(not_numbers);
    auto state = std::make_unique<AnalysisState>();
    EXPECT_EQ(read_variables_text(std::string("2,2\r\n1,2\r\n3,") + not_numbers, *state),
              kErrTypeMismatch);
  }
}

}  // namespace
}  // namespace tesmera
