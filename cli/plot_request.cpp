/*
 * Packs a chart request with its results into one byte string and unpacks it again on the other
 * side of the pipe. A fixed header comes first, then the results as a plain sequence of values,
 * counts and items. Nothing in the bytes names a field, so encoder and decoder must list the
 * fields in the same order with the same widths, and a change to one needs the same change to the
 * other. Numbers are raw memory copies, so both sides must share byte order and struct layout. The
 * decoder accepts the bytes only as a whole: one failed check gives nullopt.
 */
#include "cli/plot_request.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace tesmera::cli {

namespace {

class Writer {
 public:
  template <typename T>
  void put(T value) {
    // Raw bytes mean something to the other process only for plain values. Callers name a
    // fixed-width type where the field's own type could differ in size.
    static_assert(std::is_trivially_copyable_v<T>);
    out_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void text(const std::string& s) {
    put<std::uint64_t>(s.size());
    out_ += s;
  }
  // A count, then the items; strings carry their own length too. {"ab", "c"} takes 8 + (8 + 2) +
  // (8 + 1) = 27 bytes.
  template <typename T>
  void list(const std::vector<T>& items) {
    put<std::uint64_t>(items.size());
    for (const T& item : items) {
      if constexpr (std::is_same_v<T, std::string>) {
        text(item);
      } else {
        put<T>(item);
      }
    }
  }
  // Moves the buffer out, so it is the writer's last call.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Takes values off the front of a view that it does not own: the bytes must outlive it. A failed
// read may already have consumed a length or a flag byte, so decoding has to stop at the first
// false.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  template <typename T>
  bool get(T& value) {
    if (in_.size() < sizeof value) return false;
    // Copied rather than cast, as a value can start at any offset, for instance after a text of
    // odd length.
    std::memcpy(&value, in_.data(), sizeof value);
    in_.remove_prefix(sizeof value);
    return true;
  }
  bool flag(bool& value) {
    std::uint8_t byte = 0;
    // Only 0 and 1 are flags; any other byte marks the input as malformed.
    if (!get(byte) || byte > 1) return false;
    value = byte == 1;
    return true;
  }
  bool text(std::string& s) {
    std::uint64_t size = 0;
    if (!get(size) || size > in_.size()) return false;
    s.assign(in_.substr(0, size));
    in_.remove_prefix(size);
    return true;
  }
  // A count is checked against the bytes left before anything is allocated for it: each item
  // takes at least `least` bytes.
  template <typename T>
  bool list(std::vector<T>& items) {
    std::uint64_t count = 0;
    constexpr std::size_t least = std::is_same_v<T, std::string> ? sizeof(std::uint64_t) : sizeof(T);
    // Divided, not multiplied, so a huge count cannot wrap past the check. With 20 bytes left
    // after the count, at most 20 / 8 = 2 doubles are accepted.
    if (!get(count) || count > in_.size() / least) return false;
    items.assign(count, T{});
    for (T& item : items) {
      if constexpr (std::is_same_v<T, std::string>) {
        if (!text(item)) return false;
      } else {
        if (!get(item)) return false;
      }
    }
    return true;
  }
  bool done() const { return in_.empty(); }

 private:
  std::string_view in_;
};

}  // namespace

// Writes flags as one byte and sizes as 64 bits, in the order decode_plot_results reads them.
std::string encode_plot_results(const Results& r) {
  Writer w;
  w.put<std::uint8_t>(r.engine == ResultsEngine::large ? 1 : 0);
  w.put<std::uint8_t>(r.correlation ? 1 : 0);
  w.put<std::uint64_t>(r.n);
  w.put<std::uint64_t>(r.sample_count);
  w.put<std::uint8_t>(r.has_groups ? 1 : 0);
  w.list(r.variable_names);
  w.list(r.eigenvalues);
  w.list(r.contributions);
  w.list(r.cumulative);
  w.list(r.eigenvectors);
  w.list(r.dispersion);
  w.list(r.score_means);

  // The drawn rows alone: the helper draws no more.
  const std::vector<std::size_t> drawn = plotted_rows(r);
  const ScoreRows& s = r.scores;
  std::vector<std::uint64_t> rows;
  std::vector<std::string> labels;
  std::vector<std::string> groups;
  std::vector<double> values;
  rows.reserve(drawn.size());
  values.reserve(drawn.size() * r.n);
  for (std::size_t i : drawn) {
    rows.push_back(s.rows[i]);
    // A row without a label gets its number counted from 1: row index 4 becomes "5".
    labels.push_back(i < s.labels.size() ? s.labels[i] : std::to_string(s.rows[i] + 1));
    // An empty string stands in for a missing group, which keeps groups as long as rows; without
    // groups the list stays empty. The decoder checks both cases.
    if (r.has_groups) groups.push_back(i < s.groups.size() ? s.groups[i] : std::string());
    // Row after row, n scores each.
    for (std::size_t k = 0; k < r.n; ++k) values.push_back(r.score(i, k));
  }
  // Complete only if the scores were and no row was dropped for drawing.
  w.put<std::uint8_t>(s.complete && drawn.size() == s.size() ? 1 : 0);
  w.list(rows);
  w.list(labels);
  w.list(groups);
  w.list(values);

  // The flag tells the decoder whether the line's fields follow.
  w.put<std::uint8_t>(r.parallel ? 1 : 0);
  if (r.parallel) {
    w.text(r.parallel->method);
    w.put<std::uint64_t>(r.parallel->seed);
    w.put<std::int32_t>(r.parallel->draws);
    w.put<std::int32_t>(r.parallel->percent);
    w.list(r.parallel->threshold);
  }
  return w.take();
}

// Reads everything first, then checks that the sizes agree, so drawing code can index the lists by
// n and by row.
std::optional<Results> decode_plot_results(std::string_view bytes) {
  Reader in(bytes);
  Results r;
  bool large = false;
  std::uint64_t n = 0;
  if (!in.flag(large) || !in.flag(r.correlation) || !in.get(n) || !in.get(r.sample_count) ||
      !in.flag(r.has_groups)) {
    return std::nullopt;
  }
  r.engine = large ? ResultsEngine::large : ResultsEngine::exact;
  // The solver is not sent; its method is set to match the engine.
  r.solver.method = r.engine;
  ScoreRows& s = r.scores;
  bool has_line = false;
  if (!in.list(r.variable_names) || !in.list(r.eigenvalues) || !in.list(r.contributions) ||
      !in.list(r.cumulative) || !in.list(r.eigenvectors) || !in.list(r.dispersion) ||
      !in.list(r.score_means) || !in.flag(s.complete) || !in.list(s.rows) ||
      !in.list(s.labels) || !in.list(s.groups) || !in.list(s.values) || !in.flag(has_line)) {
    return std::nullopt;
  }
  if (has_line) {
    ParallelLine line;
    if (!in.text(line.method) || !in.get(line.seed) || !in.get(line.draws) ||
        !in.get(line.percent) || !in.list(line.threshold)) {
      return std::nullopt;
    }
    r.parallel = std::move(line);
  }
  // Bytes left over mean the two sides disagree on the layout.
  if (!in.done()) return std::nullopt;
  // The counts must agree with one another (n first: n * n must not wrap).
  if (n > (std::uint64_t{1} << 20)) return std::nullopt;
  r.n = static_cast<std::size_t>(n);
  // For n = 3 and 5 rows: 3 names and eigenvalues, 9 eigenvector entries, 5 labels and 15 values.
  if (r.variable_names.size() != n || r.eigenvalues.size() != n || r.contributions.size() != n ||
      r.cumulative.size() != n || r.score_means.size() != n || r.eigenvectors.size() != n * n ||
      r.dispersion.size() != n * n || s.labels.size() != s.rows.size() ||
      s.values.size() != s.rows.size() * n || s.rows.size() > kMaxPlotPoints ||
      (r.has_groups ? s.groups.size() != s.rows.size() : !s.groups.empty()) ||
      (r.parallel && r.parallel->threshold.size() != n)) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < s.rows.size(); ++i) {
    // Row indices must rise strictly and stay below sample_count, so 0, 3, 3 is refused as a
    // duplicate.
    if (s.rows[i] >= r.sample_count || (i > 0 && s.rows[i] <= s.rows[i - 1])) return std::nullopt;
  }
  r.data_rows = r.sample_count;
  return r;
}

std::string encode_plot_request(ChartKind kind, ImageFormat format, int pc_x, int pc_y,
                                const Results& results, Language language) {
  const std::string encoded = encode_plot_results(results);
  PlotRequest header{};
  std::memcpy(header.magic, kPlotRequestMagic, sizeof header.magic);
  header.kind = static_cast<std::int32_t>(kind);
  header.format = static_cast<std::int32_t>(format);
  header.pc_x = pc_x;
  header.pc_y = pc_y;
  header.language = static_cast<std::int32_t>(language);
  // Lets the decoder tell a request cut short from a whole one.
  header.results_size = encoded.size();
  std::string out(reinterpret_cast<const char*>(&header), sizeof header);
  out += encoded;
  return out;
}

std::optional<DecodedPlotRequest> decode_plot_request(std::string_view bytes) {
  PlotRequest header{};
  // Checked before the copy, and it also keeps the subtraction of the header's size below from
  // wrapping.
  if (bytes.size() < sizeof header) return std::nullopt;
  std::memcpy(&header, bytes.data(), sizeof header);
  // Kind, format and language are checked as integers before the casts to enums further down. The
  // size must match exactly, neither short nor with extra bytes.
  if (std::memcmp(header.magic, kPlotRequestMagic, sizeof header.magic) != 0 || header.kind < 0 ||
      header.kind > 2 || header.format < 0 || header.format > 1 ||
      (header.language != static_cast<std::int32_t>(Language::japanese) &&
       header.language != static_cast<std::int32_t>(Language::english)) ||
      header.results_size != bytes.size() - sizeof header) {
    return std::nullopt;
  }
  std::optional<Results> results = decode_plot_results(bytes.substr(sizeof header));
  if (!results) return std::nullopt;
  DecodedPlotRequest out;
  out.kind = static_cast<ChartKind>(header.kind);
  out.format = static_cast<ImageFormat>(header.format);
  out.pc_x = header.pc_x;
  out.pc_y = header.pc_y;
  out.language = static_cast<Language>(header.language);
  out.results = std::move(*results);
  return out;
}

}  // namespace tesmera::cli
