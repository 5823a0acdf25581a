#pragma once
// The desktop's side of the large engine (large/): a table beyond the exact engine's limits
// read and analysed in one run (moments, eigenpairs, then a second pass for the scores of the
// rows the charts draw), the results kept beside the state in a session of their own, and the
// main window's commands as they apply to such results. AnalysisState is left as it is: the
// commands look at the session first.
//
// The run is plain C++ and blocking; the window runs it on a worker thread behind a progress
// dialog (LargePorts), tests call it directly.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/table_ports.h"
#include "app/ui_ports.h"
#include "core/texts.h"
#include "files/import_model.h"
#include "large/large_analysis.h"
#include "large/large_table.h"

namespace tesmera {

inline constexpr const char* kTooLargeText =
    TESMERA_TR_NOOP("tesmera", "データが大きすぎるため、この操作はできません。");
inline constexpr const char* kLargeCancelledText =
    TESMERA_TR_NOOP("tesmera", "読み込みを取り消しました。");

/// Where a large table is read from: the file at `path`, or else `bytes` (a pasted table).
struct LargeRequest {
  std::string path;
  std::string bytes;
  large::TableChoice choice;
  bool correlation = false;
  unsigned threads = 0;  ///< 0: the CPUs the process may use
  std::size_t block_bytes = large::kDefaultBlockBytes;
};

/// The results of a run and what its charts draw.
struct LargeData {
  LargeRequest request;  ///< to run again with the other kind of matrix
  Results results;  ///< with the scores of every row, or of the plot sample
};

enum class LargeRunStatus { done, failed, refused, cancelled };

struct LargeRunResult {
  LargeRunStatus status = LargeRunStatus::done;
  Message what;  ///< why it failed, was refused or cancelled
};

/// The passes over the table, for a progress display.
enum class LargeStage { moments, scores };

/// Called from the reading threads (never two at a time) with the stage and the bytes done.
using LargeProgress = std::function<void(LargeStage stage, std::uint64_t done, std::uint64_t total)>;

/// Reads and analyses the table of `request`; `out` is complete only when done. `cancel`, when
/// set, stops the run between blocks.
LargeRunResult run_large(const LargeRequest& request, const LargeProgress& progress,
                         const std::atomic<bool>* cancel, LargeData& out);

/// The results beside the state: the current ones, and those of an import not yet taken up.
class LargeSession {
 public:
  bool active() const { return current_ != nullptr; }
  const LargeData* current() const { return current_.get(); }
  /// What the import dialog's run leaves until the table command takes it up.
  void set_pending(std::unique_ptr<LargeData> data) { pending_ = std::move(data); }
  bool has_pending() const { return pending_ != nullptr; }
  /// The pending results become the current ones (the listener hears of them).
  void adopt_pending();
  /// Replaces the current results (a run again with the other kind of matrix).
  void replace(std::unique_ptr<LargeData> data);
  /// Drops the current results (the listener hears of it when there were any); pending ones
  /// stay for adopt_pending, as the import drops the former data before it takes them up.
  void clear();
  /// Told of every change: the new results, or nullptr when they are gone.
  void set_listener(std::function<void(const LargeData*)> listener) {
    listener_ = std::move(listener);
  }

 private:
  std::unique_ptr<LargeData> current_;
  std::unique_ptr<LargeData> pending_;
  std::function<void(const LargeData*)> listener_;
};

/// What runs the engine for the windows: the Qt side behind a progress dialog with a cancel
/// button, tests at once.
class LargePorts {
 public:
  virtual ~LargePorts() = default;
  virtual LargeRunResult run(const LargeRequest& request, LargeData& out) = 0;
};

/// Files above this size are shown by their first part only: the large engine reads them.
inline constexpr std::uint64_t kWholeImportBytes = std::uint64_t{8} << 20;

/// The bytes the import dialog shows for the table file at `path`: all of it up to
/// kWholeImportBytes, else its first part cut at a line end.
TableError read_import_bytes(const std::string& path, std::string& bytes, ImportOrigin& origin);

/// The first part of a table's text that the dialog is shown when the whole is too long:
/// up to large::kHeadBytes, cut after its last line end.
std::string_view first_part(std::string_view text);

/// True when the dialog's choice goes beyond the exact engine (more than 1000 rows kept or more
/// than 10 variables) but within the large engine's (up to 500 variables), or when the dialog
/// holds only the first part of the file.
bool import_needs_large_engine(const ImportModel& model, const ImportOrigin& origin);

/// The dialog's summary for such a choice; nullopt when the exact engine reads it.
std::optional<ImportSummary> large_import_summary(const ImportModel& model,
                                                  const ImportOrigin& origin);

/// The run that reads the dialog's choice; `bytes` are the dialog's when there is no path.
LargeRequest large_request_for(const ImportModel& model, const ImportOrigin& origin,
                               std::string bytes, bool correlation);

/// The main window's commands while large results are current.
enum class LargeCommand {
  display,      ///< 変量確認
  write,        ///< 変量保存
  inv_mat,      ///< 解の計算: the engine again, on the matrix the option names
  inv_display,  ///< 解の確認: the summary listing
  inv_write,    ///< 解の保存: the report is the exact engine's
  chart,        ///< グラフ
  export_results,  ///< 結果を書き出す: the large engine's tables
};

/// Runs `command` for the current large results; false (nothing done) when there are none, so
/// that the exact engine's command runs.
bool large_command(LargeCommand command, LargeSession& session, UiPorts& ui, TablePorts& tables,
                   LargePorts& runner, bool correlation_option);

/// After the import dialog closed with OK: the pending large results become the current ones
/// and their summary listing fills the text area; true when there were any.
bool adopt_large_import(LargeSession& session, UiPorts& ui);

}  // namespace tesmera
