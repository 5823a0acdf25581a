#pragma once
// frmImport: the import dialog of a table, from a file or the clipboard. Shows the first rows,
// the format found (each part changeable, which reads the bytes again), the columns with a tick
// for each variable, the label and group columns and a summary of what OK reads. OK reads the
// table into the state and the names and closes; when the choice cannot be read it stays open
// with the reason in red. The logic is ImportModel (files/import_model.h); this class shows it.
//
// Object names: "frmImport", "tblPreview", "cboSeparator", "cboDecimalMark", "cboEncoding",
// "chkHeader", "lstColumns", "cboLabel", "cboGroup", "lblSummary", "cmdOK", "cmdCancel".

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "core/analysis_state.h"
#include "core/data_names.h"
#include "files/import_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;

namespace tesmera {

/// A table beyond the exact engine's limits: the summary said for it (nullopt: the exact engine
/// reads the choice) and the run that reads it instead (false, with the line to show, an error
/// or not, when it did not: a cancelled run is no error).
struct LargeImportHooks {
  std::function<std::optional<ImportSummary>(const ImportModel&)> summary;
  std::function<bool(const ImportModel&, ImportSummary& outcome)> run;
};

class FrmImport : public QDialog {
  Q_OBJECT

 public:
  FrmImport(AnalysisState& state, DataNames& names, QWidget* parent = nullptr);

  /// Takes a table's bytes and shows what was found in them.
  void load(std::string bytes, ImportSource source);

  const ImportModel& model() const { return model_; }

  /// What OK does for a table beyond the limits; without hooks such a table is refused.
  void set_large_hooks(LargeImportHooks hooks);

 public slots:
  /// Reads the table into the state and names and closes, or shows why it cannot.
  void accept() override;

 private:
  void refresh();
  void column_ticked(QListWidgetItem* item);

  AnalysisState& state_;
  DataNames& names_;
  ImportModel model_;
  LargeImportHooks large_;
  bool refreshing_ = false;
  QTableWidget* tblPreview_;
  QComboBox* cboSeparator_;
  QComboBox* cboDecimalMark_;
  QComboBox* cboEncoding_;
  QCheckBox* chkHeader_;
  QListWidget* lstColumns_;
  QComboBox* cboLabel_;
  QComboBox* cboGroup_;
  QLabel* lblSummary_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;
};

}  // namespace tesmera
