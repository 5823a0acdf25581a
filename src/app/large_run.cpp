/*
 * Analyses tables beyond the ordinary limits by streaming them, and ties that analysis to the
 * import dialog and the main commands. An import is judged on its whole text, or on the head of a
 * big file, to decide whether it needs this engine; its choices then become a request. run_large
 * turns a request into results in two passes over the table, moments and then scores. The session
 * holds the current results and a pending set; commands act on the current one, whose stored
 * request lets the matrix command run again.
 */
#include "app/large_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "core/analysis_state.h"
#include "files/file_errors.h"
#include "files/results_export.h"
#include "app/table_commands.h"
#include "files/results_listing.h"
#include "large/score_pass.h"
#include "matrix/usable_cpus.h"

namespace tesmera {

namespace {

constexpr const char* kInformationTitle = "information";
constexpr const char* kErrorTitle = "error";

LargeRunResult failed(const TableError& e) { return {LargeRunStatus::failed, e.what}; }
LargeRunResult refused(Message what) { return {LargeRunStatus::refused, std::move(what)}; }

// The reason of a run that did not end in results, in a box of its kind.
void show_reason(const LargeRunResult& run, UiPorts& ui) {
  const bool refusal = run.status == LargeRunStatus::refused;
  refusal ? ui.information_box(run.what, kInformationTitle) : ui.error_box(run.what, kErrorTitle);
}

std::string megabytes(std::uint64_t bytes) {
  // One decimal, in units of 1024 * 1024 bytes: 1572864 gives "1.5". The largest 64-bit count
  // needs 16 characters, so the buffer has room and the error code of to_chars is not read.
  std::array<char, 32> buf{};
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), mb,
                                 std::chars_format::fixed, 1).ptr;
  return std::string(buf.data(), end);
}

}  // namespace

// The results are built aside and moved into out only after both passes, so a failed, refused or
// cancelled run leaves out as it was. An empty path means that the table's text travels in the
// request itself.
LargeRunResult run_large(const LargeRequest& request, const LargeProgress& progress,
                         const std::atomic<bool>* cancel, LargeData& out) {
  large::TableSource source;
  if (!request.path.empty()) {
    if (TableError e = large::TableSource::open_file(request.path, source); !e.ok()) {
      return failed(e);
    }
  } else {
    source = large::TableSource::from_bytes(request.bytes);
  }
  large::LargeTable table;
  if (TableError e = large::open_large_table(std::move(source), request.choice, table); !e.ok()) {
    return failed(e);
  }
  // Checked before the first pass, so a table that is too wide is refused without being streamed.
  if (table.variables.size() > large::kMaxLargeVariables) {
    return refused(message(
        TESMERA_TR_NOOP("tesmera", "変数に選んだ列が %1 列あります。大きな表の変数は %2 個までです。"),
        {std::to_string(table.variables.size()), std::to_string(large::kMaxLargeVariables)}));
  }

  large::StreamOptions stream;
  stream.threads = request.threads != 0 ? request.threads : usable_cpus();
  stream.block_bytes = request.block_bytes;
  stream.cancel = cancel;
  if (progress) {
    // Capturing by reference is enough: the stream options are local and end before the caller's
    // progress does.
    stream.progress = [&progress](std::uint64_t done, std::uint64_t total) {
      progress(LargeStage::moments, done, total);
    };
  }
  large::StreamSummary summary;
  TableError error;
  switch (large::stream_moments(table, stream, summary, error)) {
    case large::StreamStatus::ok: break;
    case large::StreamStatus::cancelled: return {LargeRunStatus::cancelled, message(kLargeCancelledText)};
    case large::StreamStatus::failed: return failed(error);
  }

  auto data = std::make_unique<LargeData>();
  data->request = request;
  // Built in the order of table.variables, so name i belongs to the i-th chosen variable, not to
  // column i of the table.
  std::vector<std::string> names;
  for (std::size_t c : table.variables) names.push_back(table.column_names[c]);
  const large::LargeRun run =
      large::analyse_moments(summary, names, request.correlation, stream.threads, data->results);
  if (run.outcome != large::LargeOutcome::done) return refused(run.what);
  data->results.has_groups = table.group_column.has_value();

  if (progress) {
    // The same options serve the second pass, so the callback is replaced; otherwise the scores
    // would be reported as the moments stage.
    stream.progress = [&progress](std::uint64_t done, std::uint64_t total) {
      progress(LargeStage::scores, done, total);
    };
  }
  switch (large::score_pass(table, stream, data->results, {}, error)) {
    case large::StreamStatus::ok: break;
    case large::StreamStatus::cancelled: return {LargeRunStatus::cancelled, message(kLargeCancelledText)};
    case large::StreamStatus::failed: return failed(error);
  }
  out = std::move(*data);
  return {};
}

void LargeSession::adopt_pending() {
  if (!pending_) return;
  // The move empties pending_, so a second call does nothing. The listener runs once current_
  // holds the new results, and the pointer it gets stays owned by the session.
  current_ = std::move(pending_);
  if (listener_) listener_(current_.get());
}

void LargeSession::replace(std::unique_ptr<LargeData> data) {
  current_ = std::move(data);
  if (listener_) listener_(current_.get());
}

void LargeSession::clear() {
  // With nothing held the listener is not called. Otherwise current_ is emptied first, so a
  // listener that asks the session finds the same null it is given.
  if (!current_) return;
  current_.reset();
  if (listener_) listener_(nullptr);
}

TableError read_import_bytes(const std::string& path, std::string& bytes, ImportOrigin& origin) {
  large::TableSource source;
  if (TableError e = large::TableSource::open_file(path, source); !e.ok()) return e;
  origin.path = path;
  origin.size = static_cast<std::size_t>(source.size());
  // Decides what bytes will hold: the complete file up to kWholeImportBytes, beyond that only its
  // leading complete lines. In the second case bytes serves to judge the table, and the run itself
  // opens origin.path again.
  origin.whole = source.size() <= kWholeImportBytes;
  if (origin.whole) return source.read_all(bytes);
  std::string head;
  if (TableError e = source.read(0, large::kHeadBytes, head); !e.ok()) return e;
  bytes.assign(first_part(head));
  return {};
}

// The first part, up to its last line end, is what the dialog judges the table on.
std::string_view first_part(std::string_view text) {
  std::string_view head = text.substr(0, large::kHeadBytes);
  // Keeps a row cut off by the size limit from being judged as a short one: "1,2\n3,4\n5" becomes
  // "1,2\n3,4\n". Text without a line end is kept up to the limit. The result is a view into the
  // caller's text.
  if (const std::size_t end = head.find_last_of("\r\n"); end != std::string_view::npos) {
    head = head.substr(0, end + 1);
  }
  return head;
}

namespace {

ColumnChoice choice_of(const ImportModel& model) {
  ColumnChoice choice;
  choice.variables = model.variables();
  choice.label = model.label_column() ? LabelChoice::column : LabelChoice::none;
  // The 0 is only a filler when there is no label column; label then says none.
  choice.label_column = model.label_column().value_or(0);
  choice.group_column = model.group_column();
  return choice;
}

}  // namespace

bool import_needs_large_engine(const ImportModel& model, const ImportOrigin& origin) {
  if (!model.parsed()) return false;
  const std::size_t vars = model.variables().size();
  if (vars < 2 || vars > large::kMaxLargeVariables) return false;
  // Too many variables for the ordinary analysis settles it, whatever the number of rows or the
  // content of the cells.
  if (vars > static_cast<std::size_t>(kMaxVars)) return true;
  TableData data;
  const TableError e = choose_columns(model.table(), choice_of(model), data);
  // Rows from the head do not tell how long the file is, so neither too many nor too few of them
  // speaks against the large engine here.
  if (!origin.whole) {
    // A bad cell among the first rows is said now, by the dialog's own summary.
    return e.ok() || e.code == TableErrorCode::too_many_rows ||
           e.code == TableErrorCode::too_few_rows;
  }
  // For a table read whole the row count is final: only an excess of rows sends it to the large
  // engine, and other errors do not.
  return e.code == TableErrorCode::too_many_rows;
}

std::optional<ImportSummary> large_import_summary(const ImportModel& model,
                                                  const ImportOrigin& origin) {
  if (!import_needs_large_engine(model, origin)) return std::nullopt;
  const std::string variables = std::to_string(model.variables().size());
  const std::string limits[] = {std::to_string(kMaxSamples), std::to_string(kMaxVars)};
  // Only a table read whole has a known row count; otherwise the file size is shown in its place.
  Message text =
      origin.whole
          ? message(TESMERA_TR_NOOP("tesmera",
                                      "表の行 %1、変数 %2。サンプル %3・変数 %4 を超えるため、OK で"
                                      "大きな表の計算をします(欠損値のある行は除きます)。"),
                      {std::to_string(model.table().rows.size()), variables, limits[0], limits[1]})
          : message(TESMERA_TR_NOOP("tesmera",
                                      "ファイル %1 MB、変数 %2。サンプル %3・変数 %4 を超えるため、"
                                      "OK で大きな表の計算をします(欠損値のある行は除きます)。"),
                      {megabytes(origin.size), variables, limits[0], limits[1]});
  return ImportSummary{{std::move(text)}, false};
}

LargeRequest large_request_for(const ImportModel& model, const ImportOrigin& origin,
                               std::string bytes, bool correlation) {
  LargeRequest request;
  request.path = origin.path;
  // The text is carried only when there is no file to read again. With a path, bytes may be just
  // the head, and run_large reads from the file.
  if (origin.path.empty()) request.bytes = std::move(bytes);
  std::vector<std::string> columns;
  for (std::size_t c : model.variables()) columns.push_back(model.column_name(c));
  request.choice.columns = std::move(columns);
  if (model.label_column()) {
    request.choice.label = model.column_name(*model.label_column());
  } else {
    request.choice.no_label = true;
  }
  if (model.group_column()) request.choice.group = model.column_name(*model.group_column());
  // The dialog's header choice (judged or the user's) holds for the whole file too.
  request.choice.header = model.format().header;
  request.correlation = correlation;
  return request;
}

bool large_command(LargeCommand command, LargeSession& session, UiPorts& ui, TablePorts& tables,
                   LargePorts& runner, bool correlation_option) {
  const LargeData* current = session.current();
  // False tells the caller that no large results are held and nothing was done. True means the
  // command was dealt with here, even if its run was refused, failed or cancelled.
  if (current == nullptr) return false;
  switch (command) {
    case LargeCommand::display:
    case LargeCommand::write:
    case LargeCommand::inv_write:
      ui.information_box(kTooLargeText, kInformationTitle);
      break;
    case LargeCommand::inv_display:
      ui.set_text_area(results_listing_text(current->results, Texts(ui.language())));
      break;
    case LargeCommand::inv_mat: {
      // Works on a copy, so the held results keep the request they were computed from, with its
      // own matrix choice, unless the new run succeeds.
      LargeRequest request = current->request;
      request.correlation = correlation_option;
      auto data = std::make_unique<LargeData>();
      const LargeRunResult run = runner.run(request, *data);
      if (run.status == LargeRunStatus::done) {
        // The listing is made before the move, which leaves data null.
        const std::string summary = results_listing_text(data->results, Texts(ui.language()));
        session.replace(std::move(data));
        ui.set_text_area(summary);
      } else if (run.status != LargeRunStatus::cancelled) {
        show_reason(run, ui);
      }  // cancelled: the former results stay
      break;
    }
    case LargeCommand::chart:
      ui.show_chart_window();
      break;
    case LargeCommand::export_results:
      export_results(current->results, ui, tables);
      break;
  }
  return true;
}

bool adopt_large_import(LargeSession& session, UiPorts& ui) {
  if (!session.has_pending()) return false;
  session.adopt_pending();
  // current() is not null here: has_pending was true, and adopt_pending has just made that set the
  // current one.
  ui.set_text_area(results_listing_text(session.current()->results, Texts(ui.language())));
  return true;
}

}  // namespace tesmera
