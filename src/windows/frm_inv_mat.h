#pragma once
// frmInvMat, the main window: every command of the program as a button, the two option groups
// (number of variables, kind of matrix) and the text area of the listings. The slots read the
// option groups and hand over to the plain commands (app/main_commands.h) through QtPorts; the
// window keeps no state of its own.
//
// Controls carry their names as objectName; the elements of the option groups and the matrix
// frame are named as control arrays: "optMat(0)".."optMat(8)", "fraMatrix(0)",
// "optMatrix(0)", "optMatrix(1)". The controls live in "clientArea", below the menu bar
// ("mnuBar": the file menu "mnuFile" with "mnuOpenTable", "mnuPasteTable" and "mnuExport", then
// the chart item "mnuChart").

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/large_run.h"
#include "core/analysis_state.h"
#include "core/data_names.h"
#include "matrix/eigen_jacobi.h"

class QAction;
class QCloseEvent;
class QMenuBar;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tesmera {

class QtPorts;
class TablePorts;
class UiPorts;

class FrmInvMat : public QWidget {
  Q_OBJECT

 public:
  explicit FrmInvMat(AnalysisState& state, QWidget* parent = nullptr);
  /// With the names that go with the state: the table commands set them, data entry keeps them.
  FrmInvMat(AnalysisState& state, DataNames& names, QWidget* parent = nullptr);
  ~FrmInvMat() override;

  /// The ports the commands use; START uses them too.
  UiPorts& ports();

  /// What cmdRead, cmdWrite and cmdInvWrite call after setting file_mode: shows the file window
  /// afresh or brings it to the front.
  void set_file_window_opener(std::function<void()> opener);

  /// What the chart menu item calls when there are results (show the chart window or bring it
  /// to the front), what every successful run calls so that the chart window follows it, and
  /// what is called when the results stop belonging to the data.
  void set_chart_window(
      std::function<void()> opener,
      std::function<void(const AnalysisState&, const JacobiDiagnostics&)> follower,
      std::function<void()> clearer = {});

  /// What the table commands ask through (Qt's file dialogs, the clipboard and the import
  /// dialog until replaced; tests answer through their own).
  void set_table_ports(std::unique_ptr<TablePorts> ports);

  /// The large engine's results beside the state (a table beyond the exact engine's limits).
  LargeSession& large_session() { return large_; }

  /// Sets optMat(var_count - 2), as a successful file read does; other counts change nothing.
  void set_var_count_option(int16_t var_count);
  /// The variable count that the first set element of optMat stands for.
  int16_t var_count_option() const;
  /// True when optMatrix(1), the correlation matrix, is set.
  bool correlation_option() const;

 public slots:
  void cmdInput_Click();
  void cmdDisplay_Click();
  void cmdRead_Click();
  void cmdWrite_Click();
  void cmdInvMat_Click();
  void cmdInvDisplay_Click();
  void cmdInvWrite_Click();
  void cmdQuit_Click();
  void cmdHelp_Click();
  void cmdVersion_Click();
  void mnuChart_Click();
  void mnuOpenTable_Click();
  void mnuPasteTable_Click();
  void mnuExport_Click();

 protected:
  /// Closing the main window ends the program, other windows (the file window) with it.
  void closeEvent(QCloseEvent* event) override;

 private:
  /// Runs `command` for the large results when there are some (true), else leaves it.
  bool large_handles(LargeCommand command);

  DataNames own_names_;  ///< the names when the creator keeps none
  AnalysisState& state_;
  DataNames& names_;
  QMenuBar* menuBar_;
  QAction* mnuOpenTable_;
  QAction* mnuPasteTable_;
  QAction* mnuExport_;
  QAction* mnuChart_;
  QWidget* client_;  ///< the area below the menu bar, parent of every control
  QGroupBox* fraMat_;
  std::array<QRadioButton*, 9> optMat_{};
  QPushButton* cmdInput_;
  QPushButton* cmdDisplay_;
  QPushButton* cmdRead_;
  QPushButton* cmdWrite_;
  QPushButton* cmdInvMat_;
  QPushButton* cmdInvDisplay_;
  QPushButton* cmdInvWrite_;
  QPushButton* cmdQuit_;
  QPushButton* cmdHelp_;
  QPushButton* cmdVersion_;
  QGroupBox* fraMatrix_;
  std::array<QRadioButton*, 2> optMatrix_{};
  QPlainTextEdit* txtMat_;
  std::unique_ptr<QtPorts> ports_;
  std::unique_ptr<TablePorts> table_ports_;
  LargeSession large_;
  std::unique_ptr<LargePorts> large_ports_;
};

}  // namespace tesmera
