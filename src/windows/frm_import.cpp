/*
 * Builds the import dialog and keeps it a view of model_. Each user change goes to one setter of
 * the model, after which refresh() redraws the widgets from what the model then holds, so no
 * choice lives in a widget alone. Because the redrawing itself raises some of the signals that
 * report user changes, refreshing_ tells the two apart. OK asks the large-table hooks first and
 * falls back to the model's own accept(), and the dialog closes only when the one that ran reports
 * success.
 */
#include "windows/frm_import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

#include "qt_common/qt_look.h"
#include "qt_common/qt_texts.h"

namespace tesmera {

namespace {

// Cell texts and column names: data, shown as they are.
QString text_of(const std::string& text) { return QString::fromStdString(text); }

// The order here is the order of the combo items: the constructor adds items by walking these
// arrays, the handlers use the item number as an index into them, and index_of() goes back from
// value to item. Item 2 of the separators is therefore semicolon in all three places, and an entry
// can be added or moved here alone.
const Separator kSeparators[] = {Separator::comma, Separator::tab, Separator::semicolon};
const DecimalMark kDecimalMarks[] = {DecimalMark::point, DecimalMark::comma};
const TableEncoding kEncodings[] = {TableEncoding::utf8, TableEncoding::cp932};

// The combo box's item for `value` among `values` (their order is the items' order).
template <typename T, std::size_t N>
int index_of(const T (&values)[N], T value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (values[i] == value) return static_cast<int>(i);
  }
  // A value that is not in the list shows as the first item.
  return 0;
}

QComboBox* combo(const char* name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromUtf8(name));
  return box;
}

}  // namespace

FrmImport::FrmImport(AnalysisState& state, DataNames& names, QWidget* parent)
    : QDialog(parent), state_(state), names_(names) {
  setObjectName(QStringLiteral("frmImport"));
  setWindowTitle(tr("表の読み込み"));
  setFont(program_font(9, false));  // plain: a dialog of many cells reads better unbolded
  resize(720, 560);

  tblPreview_ = new QTableWidget(this);
  tblPreview_->setObjectName(QStringLiteral("tblPreview"));
  tblPreview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tblPreview_->setSelectionMode(QAbstractItemView::NoSelection);
  // The row height comes from the dialog's font, so setFont has to be called before this.
  tblPreview_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

  cboSeparator_ = combo("cboSeparator", this);
  for (Separator s : kSeparators) cboSeparator_->addItem(core_text(separator_display_name(s)));
  cboDecimalMark_ = combo("cboDecimalMark", this);
  for (DecimalMark m : kDecimalMarks) {
    cboDecimalMark_->addItem(core_text(decimal_mark_display_name(m)));
  }
  cboEncoding_ = combo("cboEncoding", this);
  for (TableEncoding e : kEncodings) cboEncoding_->addItem(core_text(encoding_display_name(e)));
  chkHeader_ = new QCheckBox(tr("1行目は見出し"), this);
  chkHeader_->setObjectName(QStringLiteral("chkHeader"));

  lstColumns_ = new QListWidget(this);
  lstColumns_->setObjectName(QStringLiteral("lstColumns"));
  cboLabel_ = combo("cboLabel", this);
  cboGroup_ = combo("cboGroup", this);

  lblSummary_ = new QLabel(this);
  lblSummary_->setObjectName(QStringLiteral("lblSummary"));
  lblSummary_->setWordWrap(true);
  // Left to itself a QLabel guesses the format, and a sentence with something like a tag in it
  // would be drawn as rich text.
  lblSummary_->setTextFormat(Qt::PlainText);

  cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  cmdOK_->setDefault(true);
  cmdCancel_ = new QPushButton(tr("キャンセル"), this);
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));

  auto* format = new QFormLayout;
  format->addRow(tr("区切り:"), cboSeparator_);
  format->addRow(tr("小数点:"), cboDecimalMark_);
  format->addRow(tr("文字コード:"), cboEncoding_);
  format->addRow(QString(), chkHeader_);
  auto* names_form = new QFormLayout;
  names_form->addRow(tr("サンプル名の列:"), cboLabel_);
  names_form->addRow(tr("グループの列:"), cboGroup_);
  auto* right = new QVBoxLayout;
  right->addLayout(format);
  right->addLayout(names_form);
  right->addStretch();
  auto* columns = new QVBoxLayout;
  columns->addWidget(new QLabel(tr("変数にする列:"), this));
  columns->addWidget(lstColumns_);
  auto* middle = new QHBoxLayout;
  middle->addLayout(columns, 1);
  middle->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("先頭の行:"), this));
  layout->addWidget(tblPreview_, 3);
  layout->addLayout(middle, 2);
  layout->addWidget(lblSummary_);
  layout->addLayout(buttons);

  // activated is raised by the user's choice only, not by setCurrentIndex, so the combo handlers
  // need no test of refreshing_.
  connect(cboSeparator_, &QComboBox::activated, this, [this](int i) {
    model_.set_separator(kSeparators[static_cast<std::size_t>(i)]);
    refresh();
  });
  connect(cboDecimalMark_, &QComboBox::activated, this, [this](int i) {
    model_.set_decimal_mark(kDecimalMarks[static_cast<std::size_t>(i)]);
    refresh();
  });
  connect(cboEncoding_, &QComboBox::activated, this, [this](int i) {
    model_.set_encoding(kEncodings[static_cast<std::size_t>(i)]);
    refresh();
  });
  connect(chkHeader_, &QCheckBox::toggled, this, [this](bool on) {
    // toggled is raised by setChecked too, so without this test the box set in refresh() would
    // start another refresh().
    if (refreshing_) return;
    model_.set_header(on);
    refresh();
  });
  connect(lstColumns_, &QListWidget::itemChanged, this, &FrmImport::column_ticked);
  connect(cboLabel_, &QComboBox::activated, this, [this](int i) {
    // Item 0 is the entry for no column, so column c is item c + 1: picking item 3 sets column 2,
    // picking item 0 sets nullopt.
    model_.set_label_column(i > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(i - 1))
                                  : std::nullopt);
    refresh();
  });
  connect(cboGroup_, &QComboBox::activated, this, [this](int i) {
    model_.set_group_column(i > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(i - 1))
                                  : std::nullopt);
    refresh();
  });
  connect(cmdOK_, &QPushButton::clicked, this, &FrmImport::accept);
  connect(cmdCancel_, &QPushButton::clicked, this, &FrmImport::reject);
  // Has to come after all widgets exist, as refresh() touches nearly all of them; here it shows
  // the model before any bytes are loaded.
  refresh();
}

void FrmImport::load(std::string bytes, ImportSource source) {
  model_.load(std::move(bytes), source);
  refresh();
}

// May be called before or after load(): both end in refresh(), so the summary and the state of OK
// follow the hooks now set.
void FrmImport::set_large_hooks(LargeImportHooks hooks) {
  large_ = std::move(hooks);
  refresh();
}

void FrmImport::column_ticked(QListWidgetItem* item) {
  // refresh() fills the list item by item, and each flag or tick it sets can arrive here. Passing
  // those on would clear the list while it is being filled.
  if (refreshing_ || item == nullptr) return;
  // The list has one item per column in column order, so the row is the column index. Row and tick
  // are read before refresh(), which deletes the item.
  model_.set_variable_checked(static_cast<std::size_t>(lstColumns_->row(item)),
                              item->checkState() == Qt::Checked);
  refresh();
}

// Every widget shown afresh from the model; their signals are not taken for the user's changes.
void FrmImport::refresh() {
  // Stays set until the last line of this method; a return in between would leave the ticks and
  // the header box without effect.
  refreshing_ = true;
  const TableFormat& format = model_.format();
  cboSeparator_->setCurrentIndex(index_of(kSeparators, format.separator));
  cboDecimalMark_->setCurrentIndex(index_of(kDecimalMarks, format.decimal_mark));
  cboEncoding_->setCurrentIndex(index_of(kEncodings, format.encoding));
  chkHeader_->setChecked(format.header);

  const std::size_t n = model_.column_count();
  const auto rows = model_.preview_rows();
  tblPreview_->clear();
  tblPreview_->setColumnCount(static_cast<int>(n));
  tblPreview_->setRowCount(static_cast<int>(rows.size()));
  QStringList headers;
  for (std::size_t c = 0; c < n; ++c) headers << text_of(model_.column_name(c));
  tblPreview_->setHorizontalHeaderLabels(headers);
  const std::vector<int>& file_rows = model_.table().file_rows;
  QStringList row_headers;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // The number comes from file_rows where it has an entry, else from the position counted from
    // 1: with four entries, r = 4 is shown as 5.
    row_headers << QString::number(r < file_rows.size() ? file_rows[r] : static_cast<int>(r + 1));
    // Rows may differ in length from the column count: with n = 3, a row of five cells shows its
    // first three, and a row of two leaves the last cell empty.
    for (std::size_t c = 0; c < rows[r].size() && c < n; ++c) {
      tblPreview_->setItem(static_cast<int>(r), static_cast<int>(c),
                           new QTableWidgetItem(text_of(rows[r][c])));
    }
  }
  tblPreview_->setVerticalHeaderLabels(row_headers);

  lstColumns_->clear();
  cboLabel_->clear();
  cboGroup_->clear();
  cboLabel_->addItem(tr("(なし: 行番号)"));
  cboGroup_->addItem(tr("(なし)"));
  for (std::size_t c = 0; c < n; ++c) {
    // Giving the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(headers[static_cast<int>(c)], lstColumns_);
    if (model_.can_be_variable(c)) {
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    } else {
      item->setFlags(Qt::ItemIsUserCheckable);  // shown, not tickable: not numbers
    }
    item->setCheckState(model_.variable_checked(c) ? Qt::Checked : Qt::Unchecked);
    cboLabel_->addItem(headers[static_cast<int>(c)]);
    cboGroup_->addItem(headers[static_cast<int>(c)]);
  }
  cboLabel_->setCurrentIndex(model_.label_column() ? static_cast<int>(*model_.label_column()) + 1 : 0);
  cboGroup_->setCurrentIndex(model_.group_column() ? static_cast<int>(*model_.group_column()) + 1 : 0);

  std::optional<ImportSummary> large_summary;
  if (large_.summary) large_summary = large_.summary(model_);
  const ImportSummary summary = large_summary ? *large_summary : model_.summary();
  QStringList sentences;
  for (const Message& sentence : summary.sentences) sentences << core_text(sentence);
  lblSummary_->setText(sentences.join(QLatin1Char(' ')));
  // The empty style sheet takes away the red that an earlier error left.
  lblSummary_->setStyleSheet(summary.error ? QStringLiteral("color: red;") : QString());
  // This stops only what the summary already reports; accept() can still fail and then shows the
  // reason itself.
  cmdOK_->setEnabled(!summary.error);
  refreshing_ = false;
}

void FrmImport::accept() {
  // Asks the same hook as refresh(), so OK takes the route whose summary is on display. Both hooks
  // must be set; with the summary hook alone the model's own accept() runs.
  if (large_.summary && large_.run && large_.summary(model_)) {
    ImportSummary outcome;
    if (large_.run(model_, outcome)) {
      // The class name is needed: a plain accept() would call this method again.
      QDialog::accept();
    } else {
      QStringList sentences;
      for (const Message& sentence : outcome.sentences) sentences << core_text(sentence);
      lblSummary_->setText(sentences.join(QLatin1Char(' ')));
      lblSummary_->setStyleSheet(outcome.error ? QStringLiteral("color: red;") : QString());
    }
    return;
  }
  // On failure the reason replaces the summary until the next refresh() writes a new one, so the
  // user can change a setting and press OK again.
  const TableError e = model_.accept(state_, names_);
  if (!e.ok()) {
    lblSummary_->setText(core_text(e.what));
    lblSummary_->setStyleSheet(QStringLiteral("color: red;"));
    return;
  }
  QDialog::accept();
}

}  // namespace tesmera
