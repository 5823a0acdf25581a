#pragma once
// The variables file: one data set as comma-separated text. First line "m,n", then one line per
// sample with its n values, lines ended by CR LF, numbers in the locale-free form of
// number_text.h. The reader takes fields in order however they are spread over lines, reads
// full-width digits, signs, point and exponent (UTF-8 or CP932) as their ASCII forms, and on a
// failure tells where it stopped and what it found there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"
#include "files/file_errors.h"

namespace tesmera {

/// Where the reader gets its bytes, a buffer at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to `size` bytes into `data`: the count read, 0 at the end, or -errno.
  virtual long read(char* data, std::size_t size) = 0;
};

/// A text in memory, handed out `chunk` bytes at a time (tests cut it at every boundary).
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::string_view text, std::size_t chunk = 65536)
      : text_(text), chunk_(chunk == 0 ? 1 : chunk) {}
  long read(char* data, std::size_t size) override;

 private:
  std::string_view text_;
  std::size_t chunk_;
};

/// A data set read from a variables file, not yet part of the state.
struct VariablesData {
  int16_t sample_count = 0;
  int16_t var_count = 0;
  std::vector<double> values;  ///< m * n values, sample by sample
};

/// Longest field the reader takes; a longer one is not a number (code 13). Keeps the memory of
/// a read bounded whatever the file holds.
inline constexpr std::size_t kMaxFieldLength = 4096;

/// The file text of the data set in `state`.
std::string variables_file_text(const AnalysisState& state);

/// Reads a variables file from `source` into `out`. Returns 0, or the file error code: 62 too
/// few fields, 13 a field that is not a number, 6 a count that does not fit 16 bits, 9 a sample
/// count outside 2..1000 or a variable count above 10, 340 a variable count below 2, or the
/// code of a read error. Reads no further than the fields it needs.
int parse_variables(ByteSource& source, VariablesData& out);

/// The same, and on failure where it stopped and what it found there (a field that is not a
/// number with its line, place and text; a count outside its range; a header row), for the
/// message. Reading on to judge a header row stays within line 1.
int parse_variables(ByteSource& source, VariablesData& out, FileErrorDetail& detail);

/// Makes a parsed data set the current one: counts, values and data_state 1.
void commit_variables(const VariablesData& data, AnalysisState& state);

/// parse_variables on a text, committed on success; on failure the state is unchanged.
int read_variables_text(std::string_view text, AnalysisState& state);

}  // namespace tesmera
