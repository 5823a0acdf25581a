#include "app/qt_table_ports.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>

#include "files/frm_import.h"

namespace tesmera {

namespace {

const QString kXlsxFilter = QStringLiteral("Excel ブック (*.xlsx)");
const QString kCsvFilter = QStringLiteral("CSV (コンマ区切り) (*.csv)");

}  // namespace

std::string QtTablePorts::open_table_file_name() {
  const QString path = QFileDialog::getOpenFileName(
      parent_, QStringLiteral("表を読み込む"), QString(),
      QStringLiteral("表 (*.csv *.tsv *.txt);;CSV (*.csv);;TSV (*.tsv);;テキスト (*.txt);;"
                     "すべてのファイル (*)"));
  return path.toStdString();
}

std::string QtTablePorts::clipboard_text() {
  return QApplication::clipboard()->text().toStdString();
}

bool QtTablePorts::import_table(std::string bytes, ImportSource source) {
  FrmImport dialog(state_, names_, parent_);
  dialog.load(std::move(bytes), source);
  return dialog.exec() == QDialog::Accepted;
}

std::string QtTablePorts::export_file_name() {
  QString filter = kXlsxFilter;
  QString path = QFileDialog::getSaveFileName(parent_, QStringLiteral("結果を書き出す"),
                                              QString(), kXlsxFilter + ";;" + kCsvFilter,
                                              &filter);
  if (path.isEmpty()) return {};
  // A name typed without its ending gets the one of the kind chosen.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("csv")) {
    path += filter == kCsvFilter ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
  }
  return path.toStdString();
}

}  // namespace tesmera
