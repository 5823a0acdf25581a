#pragma once
// The names that go with the data set: what the variables are called, what the samples are
// called, an optional group per sample (the charts colour by it) and the data rows of a table
// that were left out for a missing value. Kept beside AnalysisState, which holds numbers only.

#include <optional>
#include <string>
#include <vector>

namespace tesmera {

struct DataNames {
  std::vector<std::string> variable_names;  ///< one per variable, in the state's order (UTF-8)
  std::vector<std::string> sample_labels;   ///< one per sample, in the state's order (UTF-8)
  std::optional<std::vector<std::string>> groups;  ///< one per sample, or none
  std::vector<int> excluded_rows;  ///< data row numbers of the table left out, ascending
  /// The data set came from a table: it takes the table test and the sign rule of every table
  /// size (analysis/table_analysis.h); the prompts and a variables file keep the exact run.
  bool from_table = false;
};

/// The names a variables file or the prompts give: x1..xn and 1..m, no groups, nothing left out.
DataNames default_names(int sample_count, int var_count);

/// True when the record holds exactly one name per variable and one label (and group, if any)
/// per sample.
bool names_fit(const DataNames& names, int sample_count, int var_count);

/// After the values were corrected through the prompts: the names stay when the counts did,
/// otherwise they become the defaults.
void keep_names_if_counts_stay(DataNames& names, int sample_count, int var_count);

/// The name of variable `v` (1-based); "x<v>" when the record has none for it.
std::string variable_name(const DataNames& names, int v);

/// The label of sample `s` (1-based); "<s>" when the record has none for it.
std::string sample_label(const DataNames& names, int s);

}  // namespace tesmera
