#pragma once
// frmInvMat, the main window: every command of the program as a button, the two option groups
// (number of variables, kind of matrix) and the text area of the listings. The slots read the
// option groups and hand over to the plain commands (app/main_commands.h) through QtPorts; the
// window keeps no state of its own.
//
// Controls carry their names as objectName; the elements of the option groups and the matrix
// frame are named as control arrays: "optMat(0)".."optMat(8)", "fraMatrix(0)",
// "optMatrix(0)", "optMatrix(1)".

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/analysis_state.h"

class QCloseEvent;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tesmera {

class QtPorts;
class UiPorts;

class FrmInvMat : public QWidget {
  Q_OBJECT

 public:
  explicit FrmInvMat(AnalysisState& state, QWidget* parent = nullptr);
  ~FrmInvMat() override;

  /// The ports the commands use; START uses them too.
  UiPorts& ports();

  /// What cmdRead, cmdWrite and cmdInvWrite call after setting file_mode: shows the file window
  /// afresh or brings it to the front.
  void set_file_window_opener(std::function<void()> opener);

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

 protected:
  /// Closing the main window ends the program, other windows (the file window) with it.
  void closeEvent(QCloseEvent* event) override;

 private:
  AnalysisState& state_;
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
};

}  // namespace tesmera
