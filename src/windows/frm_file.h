#pragma once
// frmFile: the program's own file chooser for its three file operations. The main window sets
// file_mode and calls open_window(); the user picks a drive, a folder and a file (or types a
// path) and presses OK, which runs the operation of the file_mode in force at that moment and
// closes the window; a failure shows the file error box and leaves the window open with its
// path. The title names the operation OK will carry out, and a save over an existing file asks
// first. Paths are kept as the bytes the file system gave, from the lists to the operation;
// their text is only shown. The window is not modal and never changes the program's current
// folder. Listing, the path's bytes and the OK command are plain logic (files/file_window.h);
// this class only shows them.

#include <QHash>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/analysis_state.h"

class QComboBox;
class QKeyEvent;
class QListWidget;
class QListWidgetItem;
class QLineEdit;
class QPushButton;
class QCloseEvent;

namespace tesmera {

class FrmFile : public QWidget {
  Q_OBJECT

 public:
  /// `on_read_success` is called with the variable count after a successful read.
  FrmFile(AnalysisState& state, std::function<void(int16_t var_count)> on_read_success,
          QWidget* parent = nullptr);

  /// Shows the window afresh (the program's current folder, empty txtFile, the drive list
  /// focused) when it is closed; brings it to the front, as it is, when it is open. Either way
  /// the title shows the file_mode now in force.
  void open_window();

  /// The folder the lists show, as text.
  QString folder() const { return folder_; }
  /// The same folder as the bytes the file system gave.
  const std::string& folder_bytes() const { return folder_bytes_; }

 public slots:
  void drvFile_Change(int index);
  void dirFile_Change();
  void filFile_Click();
  void cmdCancel_Click();
  void cndOK_Click();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// Moves the lists to `path` (bytes) and raises dirFile_Change; a folder that cannot be
  /// listed leaves everything as it was. Returns 0 or the file error code; shows nothing.
  int change_folder(const std::string& path);
  /// change_folder, showing the error box on failure.
  bool change_folder_or_report(const std::string& path);
  void fill_drives();
  void select_drive_of(const std::string& path);
  void show_file_error(int code);
  /// The bytes of the path in txtFile.
  std::string path_bytes() const;

  AnalysisState& state_;
  std::function<void(int16_t)> on_read_success_;

  QComboBox* drvFile_;
  QListWidget* dirFile_;
  QListWidget* filFile_;
  QLineEdit* txtFile_;
  QPushButton* cmdCancel_;
  QPushButton* cndOK_;

  QString folder_;                         ///< folder_bytes_ as shown
  std::string folder_bytes_;
  std::string chosen_file_;                ///< bytes of the path last chosen in filFile
  std::vector<std::string> files_;         ///< the files of folder_, for filFile
  int drive_index_ = -1;
  QHash<QString, QByteArray> drive_folders_;  ///< last folder shown on each drive, by root
};

}  // namespace tesmera
