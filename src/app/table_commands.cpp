#include "app/table_commands.h"

#include "analysis/refusals.h"
#include "app/data_entry.h"
#include "app/large_run.h"
#include "core/texts.h"
#include "files/file_errors.h"
#include "files/results_export.h"
#include "files/table_reader.h"
#include "results/parallel_line.h"
#include "results/results_from_state.h"

namespace tesmera {

namespace {

constexpr const char* kInformationTitle = TESMERA_TR_NOOP("tesmera", "information");
constexpr const char* kErrorTitle = TESMERA_TR_NOOP("tesmera", "error");

void import_and_follow(const AnalysisState& state, UiPorts& ui, TablePorts& tables,
                       std::string bytes, ImportSource source, const VarCountFollower& follow,
                       LargeSession* large) {
  if (!tables.import_table(std::move(bytes), source)) return;
  ui.results_cleared();  // the table's data is the current data now
  if (large != nullptr && adopt_large_import(*large, ui)) {
    // The state is left as it was; the option group shows the table's count where it can.
    if (follow && large->current()->results.n <= static_cast<std::size_t>(kMaxVars)) {
      follow(static_cast<int16_t>(large->current()->results.n));
    }
    return;
  }
  ui.set_text_area("");  // it listed another data set
  if (follow) follow(state.var_count);
}

}  // namespace

bool enter_data_keeping_names(AnalysisState& state, DataNames& names, UiPorts& ports,
                              const std::function<int16_t()>& var_count_option) {
  const bool completed = enter_data(state, ports, var_count_option);
  keep_names_if_counts_stay(names, state.sample_count, state.var_count);
  if (completed) ports.set_text_area("");
  return completed;
}

void mnuOpenTable_Click(const AnalysisState& state, UiPorts& ui, TablePorts& tables,
                        const VarCountFollower& follow, LargeSession* large) {
  const std::string path = tables.open_table_file_name();
  if (path.empty()) return;
  std::string bytes;
  ImportOrigin origin;
  if (const TableError e = read_import_bytes(path, bytes, origin); !e.ok()) {
    ui.error_box(e.what, kErrorTitle);
    return;
  }
  tables.table_origin(origin);
  import_and_follow(state, ui, tables, std::move(bytes), ImportSource::file, follow, large);
}

void mnuPasteTable_Click(const AnalysisState& state, UiPorts& ui, TablePorts& tables,
                         const VarCountFollower& follow, LargeSession* large) {
  std::string text = tables.clipboard_text();
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    ui.information_box(kNoClipboardTableText, kInformationTitle);
    return;
  }
  // The size is taken before any cut, so it stays that of the whole paste.
  ImportOrigin origin{"", true, text.size(), {}};
  if (text.size() > kWholeImportBytes) {
    // The dialog judges a long paste on its first part; the large engine reads the whole.
    std::string head(first_part(text));
    // The head is already copied out, so the full text can be moved away and then replaced by it.
    origin.whole = false;
    origin.pasted = std::move(text);
    text = std::move(head);
  }
  tables.table_origin(origin);
  import_and_follow(state, ui, tables, std::move(text), ImportSource::clipboard, follow, large);
}

void mnuExport_Click(const AnalysisState& state, const DataNames& names, UiPorts& ui,
                     TablePorts& tables) {
  if (state.data_state <= kHasData) {
    ui.information_box(kNoResultsText, kInformationTitle);
    return;
  }
  // The export shows no solver report: the run's own is not kept beside the state.
  export_results(results_from_state(state, JacobiDiagnostics{}, names), ui, tables);
}

void export_results(const Results& results, UiPorts& ui, TablePorts& tables) {
  const std::string path = tables.export_file_name();
  if (path.empty()) return;
  const Interpretation* shown = ui.shown_interpretation();
  std::optional<Interpretation> own;
  if (shown == nullptr) {
    // The line the results carry, else one drawn for them; the results themselves are not
    // copied for it (they may hold every row's scores).
    const std::optional<ParallelAnalysisResult> line = parallel_line_for(results);
    own = interpret(results, line ? &*line : nullptr, {});
  }
  const Interpretation* interpretation = shown != nullptr ? shown : own ? &*own : nullptr;
  if (const int code = write_results_export(path, results, {}, interpretation, Texts(ui.language()));
      code != 0) {
    ui.error_box(file_error_message(code), kErrorTitle);
  }
}

}  // namespace tesmera
