/*
 * Looks up names by 1-based number, falling back to a generated one, and builds or checks whole
 * records against given counts. Default records come from the same lookups, so both spell a
 * missing name alike.
 */
#include "core/data_names.h"

#include "core/number_text.h"

#include <cstddef>

namespace tesmera {

std::string variable_name(const DataNames& names, int v) {
  if (v >= 1 && static_cast<std::size_t>(v) <= names.variable_names.size()) {
    return names.variable_names[static_cast<std::size_t>(v - 1)];
  }
  return prefixed_number("x", v);
}

std::string sample_label(const DataNames& names, int s) {
  if (s >= 1 && static_cast<std::size_t>(s) <= names.sample_labels.size()) {
    return names.sample_labels[static_cast<std::size_t>(s - 1)];
  }
  return std::to_string(s);
}

DataNames default_names(int sample_count, int var_count) {
  DataNames names;
  const DataNames none;
  for (int v = 1; v <= var_count; ++v) names.variable_names.push_back(variable_name(none, v));
  for (int s = 1; s <= sample_count; ++s) names.sample_labels.push_back(sample_label(none, s));
  return names;
}

bool names_fit(const DataNames& names, int sample_count, int var_count) {
  // Checked before the casts, which would turn -1 into a huge size.
  if (sample_count < 0 || var_count < 0) return false;
  const auto m = static_cast<std::size_t>(sample_count);
  const auto n = static_cast<std::size_t>(var_count);
  return names.variable_names.size() == n && names.sample_labels.size() == m &&
         (!names.groups || names.groups->size() == m);
}

void keep_names_if_counts_stay(DataNames& names, int sample_count, int var_count) {
  if (!names_fit(names, sample_count, var_count)) {
    // The whole record is replaced, so groups, excluded rows and the table flag are dropped too.
    names = default_names(sample_count, var_count);
  }
}

}  // namespace tesmera
