/*
 * Keeps a table's raw bytes together with the format choices forced so far, and parses the whole
 * table again whenever one of them changes. load and the format setters all end in parse, which
 * refreshes the table, the error and the shown format and then resets the column choices through
 * choose_defaults. The column setters work on the parsed table as it stands, so ticks and the
 * label or group column last only until the next parse. summary and accept both go through choose,
 * so the sentence shown and the data taken come from the same selection.
 */
#include "files/import_model.h"

#include <algorithm>
#include <utility>

#include "core/texts.h"

namespace tesmera {

void ImportModel::load(std::string bytes, ImportSource source) {
  bytes_ = std::move(bytes);
  // Choices forced for the previous table must not carry over. From here on each setter adds its
  // own to forced_, and the earlier ones stay in force until the next load.
  forced_ = {};
  if (source == ImportSource::clipboard) {
    // The clipboard's text is Unicode already; spreadsheets put their cells on it with tabs.
    forced_.encoding = TableEncoding::utf8;
    // Without a tab, as when a single column was copied, the separator stays unforced and
    // parse_table settles it.
    if (bytes_.find('\t') != std::string::npos) forced_.separator = Separator::tab;
  }
  parse();
}

void ImportModel::set_separator(Separator separator) {
  forced_.separator = separator;
  parse();
}

void ImportModel::set_decimal_mark(DecimalMark mark) {
  forced_.decimal_mark = mark;
  parse();
}

void ImportModel::set_encoding(TableEncoding encoding) {
  forced_.encoding = encoding;
  parse();
}

void ImportModel::set_header(bool header) {
  forced_.header = header;
  parse();
}

void ImportModel::parse() {
  Table table;
  parse_error_ = parse_table(bytes_, forced_, table);
  // After a failure the table is empty, so column_count() is 0 and choose_defaults below drops
  // every tick, label and group that pointed into the old columns.
  table_ = parse_error_.ok() ? std::move(table) : Table{};
  // What failed to parse still shows the choices that were forced, the rest as they were.
  if (parse_error_.ok()) {
    format_ = table_.format;
  } else {
    if (forced_.separator) format_.separator = *forced_.separator;
    if (forced_.decimal_mark) format_.decimal_mark = *forced_.decimal_mark;
    if (forced_.encoding) format_.encoding = *forced_.encoding;
    if (forced_.header) format_.header = *forced_.header;
  }
  choose_defaults();
}

// The choices the reader makes by itself: every numeric column, the first text column whose
// values are all different as the label, no group.
void ImportModel::choose_defaults() {
  const std::size_t n = table_.columns.size();
  checked_.assign(n, false);
  label_.reset();
  group_.reset();
  // With columns of kind text (all different), numeric and mixed, the ticks become false, true,
  // true and the label is column 0. A second such text column is passed over because label_ is
  // already set.
  for (std::size_t c = 0; c < n; ++c) {
    const TableColumn& column = table_.columns[c];
    if (column.kind == ColumnKind::numeric || column.kind == ColumnKind::mixed) {
      checked_[c] = true;
    } else if (!label_ && column.kind == ColumnKind::text && column.all_distinct) {
      label_ = c;
    }
  }
}

// at() throws for a column out of range, where can_be_variable and variable_checked answer false.
const std::string& ImportModel::column_name(std::size_t column) const {
  return table_.columns.at(column).name;
}

std::vector<std::vector<std::string>> ImportModel::preview_rows() const {
  std::vector<std::vector<std::string>> rows;
  const std::size_t count = std::min(table_.rows.size(), kPreviewRows);
  for (std::size_t r = 0; r < count; ++r) {
    std::vector<std::string> texts;
    for (const TableCell& cell : table_.rows[r]) texts.push_back(cell.text);
    rows.push_back(std::move(texts));
  }
  return rows;
}

bool ImportModel::can_be_variable(std::size_t column) const {
  if (column >= table_.columns.size()) return false;
  const ColumnKind kind = table_.columns[column].kind;
  return kind == ColumnKind::numeric || kind == ColumnKind::mixed;
}

bool ImportModel::variable_checked(std::size_t column) const {
  return column < checked_.size() && checked_[column];
}

void ImportModel::set_variable_checked(std::size_t column, bool checked) {
  if (column >= checked_.size()) return;
  checked_[column] = checked;
  // An empty optional never equals a column number, so "no label" needs no test of its own.
  if (checked && label_ == column) label_.reset();
  if (checked && group_ == column) group_.reset();
}

std::vector<std::size_t> ImportModel::variables() const {
  std::vector<std::size_t> columns;
  for (std::size_t c = 0; c < checked_.size(); ++c) {
    if (checked_[c]) columns.push_back(c);
  }
  return columns;
}

void ImportModel::set_label_column(std::optional<std::size_t> column) {
  // An empty choice passes this test and clears the label, while an index past the table is
  // ignored and the old label stays. A column that stops being the label is not ticked again.
  if (column && *column >= checked_.size()) return;
  label_ = column;
  if (column) checked_[*column] = false;
}

void ImportModel::set_group_column(std::optional<std::size_t> column) {
  if (column && *column >= checked_.size()) return;
  group_ = column;
  if (column) checked_[*column] = false;
}

ColumnChoice ImportModel::choice() const {
  ColumnChoice choice;
  choice.variables = variables();
  choice.label = label_ ? LabelChoice::column : LabelChoice::none;
  // The 0 only fills the field when there is no label; LabelChoice::none tells that case from a
  // real label in column 0.
  choice.label_column = label_.value_or(0);
  choice.group_column = group_;
  return choice;
}

TableError ImportModel::choose(TableData& data) const {
  // The table is empty after a failed parse, so the parse error goes first: it names the real
  // cause.
  if (!parse_error_.ok()) return parse_error_;
  return choose_columns(table_, choice(), data);
}

ImportSummary ImportModel::summary() const {
  // The choice is carried out in full on a local TableData, so the counts shown are those of the
  // data as read and the model does not change.
  TableData data;
  if (TableError e = choose(data); !e.ok()) {
    return ImportSummary{{e.what}, true};
  }
  ImportSummary summary;
  summary.sentences.push_back(message(TESMERA_TR_NOOP("tesmera", "サンプル %1、変数 %2。"),
                                      {std::to_string(data.data.sample_count),
                                       std::to_string(data.variable_columns.size())}));
  if (!data.names.excluded_rows.empty()) summary.sentences.push_back(excluded_rows_message(data.names));
  return summary;
}

std::string ImportSummary::text() const {
  std::string joined;
  for (const Message& sentence : sentences) {
    if (!joined.empty()) joined += ' ';
    joined += sentence.japanese();
  }
  return joined;
}

TableError ImportModel::accept(AnalysisState& state, DataNames& names) const {
  // Filling a local TableData and committing it only after success is what leaves state and names
  // untouched on an error.
  TableData data;
  if (TableError e = choose(data); !e.ok()) return e;
  commit_table(data, state, names);
  return {};
}

const char* separator_display_name(Separator separator) {
  switch (separator) {
    case Separator::comma: return TESMERA_TR_NOOP("tesmera", "コンマ (,)");
    case Separator::tab: return TESMERA_TR_NOOP("tesmera", "タブ");
    case Separator::semicolon: return TESMERA_TR_NOOP("tesmera", "セミコロン (;)");
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new separator lacks its name.
  return "";
}

const char* decimal_mark_display_name(DecimalMark mark) {
  return mark == DecimalMark::point ? TESMERA_TR_NOOP("tesmera", "ピリオド (1.5)")
                                    : TESMERA_TR_NOOP("tesmera", "コンマ (1,5)");
}

const char* encoding_display_name(TableEncoding encoding) {
  return encoding == TableEncoding::utf8 ? "UTF-8" : "Shift_JIS (CP932)";
}

}  // namespace tesmera
