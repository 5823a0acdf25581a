#pragma once
// AnalysisState compared field by field, from one list of its fields. The list is checked
// against the struct itself: a structured binding with one name per field (a field added or
// taken away stops the build) and offsets that rise in the order listed (a field out of order
// stops it too). Bytes are compared, so the padding between fields plays no part while -0.0
// and NaN payloads do.

#include <cstddef>
#include <cstring>
#include <string>

#include "core/analysis_state.h"

// X(field) for every field of AnalysisState, in declaration order, SEP() between two.
#define TESMERA_STATE_FIELDS(X, SEP)                                                        \
  X(file_mode) SEP() X(data_state) SEP() X(s_mat) SEP() X(var_count) SEP() X(det_val) SEP() \
  X(inv_mat) SEP() X(eig_val) SEP() X(eig_vec) SEP() X(cum_contrib) SEP() X(matrix_kind)    \
  SEP() X(contrib) SEP() X(pc_score) SEP() X(x_raw) SEP() X(x_std) SEP() X(x_dev) SEP()     \
  X(sample_count)

namespace tesmera::testing {

namespace state_fields_detail {

#define TESMERA_FIELD_NAME(field) field
#define TESMERA_FIELD_COMMA() ,
#define TESMERA_FIELD_OFFSET(field) offsetof(AnalysisState, field)

// Never called: it only has to compile.
inline void every_field_is_listed(const AnalysisState& state) {
  [[maybe_unused]] const auto& [TESMERA_STATE_FIELDS(TESMERA_FIELD_NAME, TESMERA_FIELD_COMMA)] =
      state;
}

inline constexpr std::size_t kOffsets[] = {
    TESMERA_STATE_FIELDS(TESMERA_FIELD_OFFSET, TESMERA_FIELD_COMMA)};

constexpr bool offsets_rise() {
  for (std::size_t i = 1; i < std::size(kOffsets); ++i)
    if (kOffsets[i] <= kOffsets[i - 1]) return false;
  return true;
}
static_assert(offsets_rise(), "list the fields of AnalysisState in their declaration order");

#undef TESMERA_FIELD_NAME
#undef TESMERA_FIELD_COMMA
#undef TESMERA_FIELD_OFFSET

template <typename T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace state_fields_detail

/// Calls visit(name, field of a, field of b) for every field, in declaration order.
template <typename Visit>
void for_each_field(const AnalysisState& a, const AnalysisState& b, Visit&& visit) {
#define TESMERA_VISIT_FIELD(field) visit(#field, a.field, b.field)
#define TESMERA_FIELD_SEMICOLON() ;
  TESMERA_STATE_FIELDS(TESMERA_VISIT_FIELD, TESMERA_FIELD_SEMICOLON);
#undef TESMERA_VISIT_FIELD
#undef TESMERA_FIELD_SEMICOLON
}

/// Name of the first field whose bytes differ, nullptr when every field is the same.
inline const char* first_difference(const AnalysisState& a, const AnalysisState& b) {
  const char* first = nullptr;
  for_each_field(a, b, [&](const char* name, const auto& x, const auto& y) {
    if (first == nullptr && !state_fields_detail::same_bytes(x, y)) first = name;
  });
  return first;
}

/// The same as a string, "" when none differs (reads well in EXPECT_EQ(changed_field(a, b), "")).
inline std::string changed_field(const AnalysisState& a, const AnalysisState& b) {
  const char* field = first_difference(a, b);
  return field ? field : "";
}

}  // namespace tesmera::testing
