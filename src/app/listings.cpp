/*
 * Turns the analysis state into text by appending to one string, without changing the state. Both
 * listings bound their loops by the clamped counts and walk the tables from index 1. The results
 * listing computes nothing, so the commands check data_state before asking for it.
 */
#include "app/listings.h"

#include <algorithm>
#include <string_view>

#include "core/number_text.h"
#include "core/table_index.h"

namespace tesmera {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Appends the value part of a line: " ... [" value "]" and the line end.
void append_value(std::string& text, double value) {
  text += " ... [";
  text += real_to_text(value);
  text += "]";
  text += kCrLf;
}

void append_line(std::string& text, std::string_view line) {
  text += line;
  text += kCrLf;
}

// Clamped because the count bounds loops over the state's tables; a negative count becomes 0 and
// gives no lines.
int listed_samples(const AnalysisState& state) {
  return std::clamp<int>(state.sample_count, 0, kMaxSamples);
}

int listed_vars(const AnalysisState& state) {
  return std::clamp<int>(state.var_count, 0, kMaxVars);
}

}  // namespace

std::string variables_listing(const AnalysisState& state) {
  const int m = listed_samples(state);
  const int n = listed_vars(state);
  std::string text;
  // An estimate of 40 bytes a line that only spares reallocations; longer text still fits.
  text.reserve(ix(m) * ix(n) * 40);
  for (int s = 1; s <= m; ++s) {
    for (int v = 1; v <= n; ++v) {
      text += 'x';
      text += integer_to_text(s);
      text += integer_to_text(v);
      append_value(text, state.x_raw[ix(s)][ix(v)]);
    }
  }
  return text;
}

std::string results_listing(const AnalysisState& state) {
  const int m = listed_samples(state);
  const int n = listed_vars(state);
  std::string text;
  // The product counts the value lines, 256 covers the headings: n = 2, m = 3 gives (4 + 3 + 3) *
  // 2 = 20, that is 4 + 6 + 4 + 6.
  text.reserve(256 + ix(2 * n + 3 + m) * ix(n) * 48);

  append_line(text, state.matrix_kind == kCorrelation ? "相関行列" : "分散共分散行列");
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      text += "S";
      text += integer_to_text(i);
      text += integer_to_text(j);
      append_value(text, state.s_mat[ix(i)][ix(j)]);
    }
  }

  append_line(text, "");
  append_line(text, "固有値・寄与率・累積寄与率");
  for (int k = 1; k <= n; ++k) {
    const std::string index = integer_to_text(k);
    text += "固有値=";
    text += index;
    append_value(text, state.eig_val[ix(k)]);
    text += "寄与率=";
    text += index;
    append_value(text, state.contrib[ix(k)]);
    text += "累積寄与率=";
    text += index;
    append_value(text, state.cum_contrib[ix(k)]);
  }

  append_line(text, "");
  append_line(text, "固有ﾍﾞｸﾄﾙ(主成分負荷量)");
  for (int k = 1; k <= n; ++k) {
    for (int v = 1; v <= n; ++v) {
      text += "主成分(";
      text += integer_to_text(k);
      text += ") ";
      text += integer_to_text(v);
      // Components are the columns of eig_vec, so k is the second subscript though it is the outer
      // loop.
      append_value(text, state.eig_vec[ix(v)][ix(k)]);
    }
  }

  append_line(text, "");
  append_line(text, "主成分得点");
  // With n = 2 and m = 3, component 1's three scores come before component 2's.
  for (int k = 1; k <= n; ++k) {
    for (int s = 1; s <= m; ++s) {
      text += "ｻﾝﾌﾟﾙ(";
      text += integer_to_text(k);
      text += ") ";
      text += integer_to_text(s);
      append_value(text, state.pc_score[ix(s)][ix(k)]);
    }
  }
  return text;
}

}  // namespace tesmera
