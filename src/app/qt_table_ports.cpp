/*
 * Puts the table commands' questions to the user through modal Qt dialogs and the clipboard,
 * handing paths and text back as UTF-8, with an empty string when a file dialog is cancelled.
 */
#include "app/qt_table_ports.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>

#include "files/frm_import.h"

namespace tesmera {

namespace {

// Asked for each time: the translators are installed after the program starts.
QString xlsx_filter() {
  return QCoreApplication::translate("tesmera::QtTablePorts", "Excel ブック (*.xlsx)");
}
QString csv_filter() {
  return QCoreApplication::translate("tesmera::QtTablePorts", "CSV (コンマ区切り) (*.csv)");
}

}  // namespace

std::string QtTablePorts::open_table_file_name() {
  const QString path = QFileDialog::getOpenFileName(
      parent_, QCoreApplication::translate("tesmera::QtTablePorts", "表を読み込む"), QString(),
      QCoreApplication::translate("tesmera::QtTablePorts",
                                  "表 (*.csv *.tsv *.txt);;CSV (*.csv);;TSV (*.tsv);;"
                                  "テキスト (*.txt);;すべてのファイル (*)"));
  return path.toStdString();
}

std::string QtTablePorts::clipboard_text() {
  // Also empty when the clipboard holds no text, such as an image.
  return QApplication::clipboard()->text().toStdString();
}

bool QtTablePorts::import_table(std::string bytes, ImportSource source) {
  FrmImport dialog(state_, names_, parent_);
  // Loaded before exec(), which blocks until the dialog closes.
  dialog.load(std::move(bytes), source);
  return dialog.exec() == QDialog::Accepted;
}

std::string QtTablePorts::export_file_name() {
  const QString xlsx = xlsx_filter();
  const QString csv = csv_filter();
  // Preselects the Excel filter and then receives the one the user picked, which is compared with
  // `csv` below.
  QString filter = xlsx;
  QString path = QFileDialog::getSaveFileName(
      parent_, QCoreApplication::translate("tesmera::QtTablePorts", "結果を書き出す"), QString(),
      xlsx + ";;" + csv, &filter);
  // Without this return a cancelled dialog would yield the bare name ".xlsx".
  if (path.isEmpty()) return {};
  // A name typed without its ending gets the one of the kind chosen.
  const QString suffix = QFileInfo(path).suffix().toLower();
  // A typed ending wins over the filter: "a.CSV" stays as it is even under Excel, while
  // "result.v2" has the suffix "v2" and becomes "result.v2.xlsx".
  if (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("csv")) {
    path += filter == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
  }
  return path.toStdString();
}

}  // namespace tesmera
