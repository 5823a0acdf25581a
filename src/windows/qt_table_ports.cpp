#include "windows/qt_table_ports.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>

#include "windows/frm_import.h"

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
  return QApplication::clipboard()->text().toStdString();
}

bool QtTablePorts::import_table(std::string bytes, ImportSource source) {
  FrmImport dialog(state_, names_, parent_);
  ImportOrigin origin = std::move(origin_);
  origin_ = {};  // told afresh before each import
  // A pasted table has no file to read again: the large engine reads the pasted text (all of
  // it when the dialog is shown its first part).
  std::string pasted = std::move(origin.pasted);
  origin.pasted.clear();
  if (pasted.empty() && origin.path.empty() && large_runner_ != nullptr) pasted = bytes;
  dialog.load(std::move(bytes), source);
  if (large_session_ != nullptr && large_runner_ != nullptr) {
    LargeImportHooks hooks;
    hooks.summary = [&origin](const ImportModel& model) {
      return large_import_summary(model, origin);
    };
    hooks.run = [this, &origin, &pasted](const ImportModel& model, ImportSummary& outcome) {
      const bool correlation = correlation_ && correlation_();
      const LargeRequest request = large_request_for(model, origin, pasted, correlation);
      auto data = std::make_unique<LargeData>();
      const LargeRunResult run = large_runner_->run(request, *data);
      if (run.status != LargeRunStatus::done) {
        outcome = ImportSummary{{run.what}, run.status != LargeRunStatus::cancelled};
        return false;
      }
      large_session_->set_pending(std::move(data));
      return true;
    };
    dialog.set_large_hooks(std::move(hooks));
  } else if (!origin.whole) {
    // Only the first part of the file is at hand: without the large engine, nothing to read.
    LargeImportHooks hooks;
    hooks.summary = [](const ImportModel&) {
      return std::optional<ImportSummary>(ImportSummary{{message(kTooLargeText)}, true});
    };
    dialog.set_large_hooks(std::move(hooks));
  }
  return dialog.exec() == QDialog::Accepted;
}

std::string QtTablePorts::export_file_name() {
  const QString xlsx = xlsx_filter();
  const QString csv = csv_filter();
  QString filter = xlsx;
  QString path = QFileDialog::getSaveFileName(
      parent_, QCoreApplication::translate("tesmera::QtTablePorts", "結果を書き出す"), QString(),
      xlsx + ";;" + csv, &filter);
  if (path.isEmpty()) return {};
  // A name typed without its ending gets the one of the kind chosen.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QStringLiteral("xlsx") && suffix != QStringLiteral("csv")) {
    path += filter == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
  }
  return path.toStdString();
}

}  // namespace tesmera
