/*
 * Loads a run's data set into the state and its names, by one of two paths. A variables file goes
 * straight to its reader and gets default names. A table is opened as a source and, when small
 * enough, parsed, matched with the columns the command line chose and committed; one that is too
 * big is handed back unread or uncommitted for the other engine. Failures come back as an exit
 * status with their text appended to the messages.
 */
#include "cli/cli_tables.h"

#include <unistd.h>

#include "cli/cli_run.h"
#include "files/file_errors.h"
#include "files/file_operations.h"
#include "files/table_reader.h"

namespace tesmera::cli {

namespace {

// How this program reads a table with a header row, told when a data file turns out to be one.

// The command line's names for the columns, as the reader's choice.
TableError column_choice(const Options& options, const Table& table, ColumnChoice& choice) {
  // An option left out leaves the default of `choice` in place. The names are looked up in the
  // parsed table, so parsing must come first.
  if (options.columns) {
    std::vector<std::size_t> indices;
    if (TableError e = find_columns(table, *options.columns, indices); !e.ok()) return e;
    choice.variables = std::move(indices);
  }
  // no_label wins when both label options are set: the column name is then not even looked up.
  if (options.no_label) {
    choice.label = LabelChoice::none;
  } else if (options.label_column) {
    if (TableError e = find_column(table, *options.label_column, choice.label_column); !e.ok()) {
      return e;
    }
    choice.label = LabelChoice::column;
  }
  if (options.group_column) {
    std::size_t index = 0;
    if (TableError e = find_column(table, *options.group_column, index); !e.ok()) return e;
    choice.group_column = index;
  }
  return {};
}

int table_failure(const TableError& e, std::string& messages, const Texts& texts) {
  messages += "tesmera-cli: " + table_error_text(e, texts) + "\n";
  // An error marked as usage exits with 2, one in the file itself with 3.
  return e.usage ? kExitUsage : kExitFileError;
}

}  // namespace

int read_small_table(const Options& options, std::string_view bytes, AnalysisState& state,
                     DataNames& names, std::string& messages, const Texts& texts) {
  Table table;
  TableError e;
  TableFormatChoice forced;
  forced.header = options.header;
  if (e = parse_table(bytes, forced, table); !e.ok()) return table_failure(e, messages, texts);
  ColumnChoice choice;
  if (e = column_choice(options, table, choice); !e.ok()) return table_failure(e, messages, texts);
  TableData data;
  if (e = choose_columns(table, choice, data); !e.ok()) {
    // Being too big is no failure here: no message is added, and state and names are still
    // untouched, so the caller can start over with the large engine.
    if (e.code == TableErrorCode::too_many_columns || e.code == TableErrorCode::too_many_rows) {
      return kUseLargeEngine;
    }
    return table_failure(e, messages, texts);
  }
  // Committed only after every step that can fail. The message about left-out rows is made from
  // the names this call fills.
  commit_table(data, state, names);
  if (const Message excluded = excluded_rows_message(names); !excluded.empty()) {
    messages += texts.rendered(excluded) + "\n";
  }
  return kExitOk;
}

int read_data_set(const Options& options, AnalysisState& state, DataNames& names,
                  std::string& messages, large::TableSource& large, const Texts& texts) {
  if (!options.table) {
    FileErrorDetail detail;
    const int code = options.data_file == "-"
                         ? read_variables_fd(STDIN_FILENO, state, FileOps{}, &detail)
                         : read_variables_file(options.data_file, state, FileOps{}, &detail);
    if (code != 0) {
      messages += texts.rendered(file_error_message(code, detail, TableHint::batch));
      messages += '\n';
      return kExitFileError;
    }
    names = default_names(state.sample_count, state.var_count);
    return kExitOk;
  }

  large::TableSource source;
  TableError e = options.data_file == "-" ? large::TableSource::open_fd(STDIN_FILENO, source)
                                          : large::TableSource::open_file(options.data_file, source);
  if (!e.ok()) return table_failure(e, messages, texts);
  // A table of exactly 1048576 bytes is still tried here; one byte more skips the attempt.
  if (source.size() <= kSmallTableBytes) {
    std::string bytes;
    if (e = source.read_all(bytes); !e.ok()) return table_failure(e, messages, texts);
    const int status = read_small_table(options, bytes, state, names, messages, texts);
    if (status != kUseLargeEngine) return status;
  }
  // `large` is assigned on this path alone; after any other status it is as the caller passed it.
  large = std::move(source);
  return kUseLargeEngine;
}

}  // namespace tesmera::cli
