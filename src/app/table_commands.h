#pragma once
// The main window's commands for tables and names as plain functions: the data entry that keeps
// the names, reading a table from a file or the clipboard through the import dialog, and the
// results written out for a spreadsheet.

#include <cstdint>
#include <functional>

#include "app/table_ports.h"
#include "app/ui_ports.h"
#include "core/texts.h"
#include "core/analysis_state.h"
#include "core/data_names.h"
#include "results/results.h"

namespace tesmera {

class LargeSession;

/// What a successful table read calls with the new variable count (the option group follows).
using VarCountFollower = std::function<void(int16_t var_count)>;

/// Data entry through the prompts (cmdInput); the names stay when the counts did, otherwise
/// they become the defaults. A completed entry is the current data set: the text area, which
/// showed another's listing, is emptied. True when the entry was completed.
bool enter_data_keeping_names(AnalysisState& state, DataNames& names, UiPorts& ports,
                              const std::function<int16_t()>& var_count_option);

/// 表を読み込む: a table file through the import dialog. A table the dialog read with the
/// large engine leaves its results pending in `large`: they become the current ones.
void mnuOpenTable_Click(const AnalysisState& state, UiPorts& ui, TablePorts& tables,
                        const VarCountFollower& follow, LargeSession* large = nullptr);

/// 表を貼り付け: the clipboard's table through the import dialog.
void mnuPasteTable_Click(const AnalysisState& state, UiPorts& ui, TablePorts& tables,
                         const VarCountFollower& follow, LargeSession* large = nullptr);

/// 結果を書き出す: the results as XLSX or CSV (needs results).
void mnuExport_Click(const AnalysisState& state, const DataNames& names, UiPorts& ui,
                     TablePorts& tables);

/// The export of `results` of either analysis, with the interpretation the chart window shows
/// (its K and rotation: loadings, communalities, rotation, rotated scores), else the default
/// one with the parallel-analysis line, as tesmera-cli --export writes it.
void export_results(const Results& results, UiPorts& ui, TablePorts& tables);

inline constexpr const char* kNoClipboardTableText =
    TESMERA_TR_NOOP("tesmera", "クリップボードに表がありません。");

}  // namespace tesmera
