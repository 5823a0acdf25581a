#pragma once
// What the table commands need from the user interface besides UiPorts: a file to read a table
// from, the clipboard's text, the import dialog and a file name to export the results to. The
// main window implements them with Qt; tests with a script.

#include <string>

#include "files/import_model.h"

namespace tesmera {

class TablePorts {
 public:
  virtual ~TablePorts() = default;

  /// The table file the user picked; "" when cancelled.
  virtual std::string open_table_file_name() = 0;

  /// The clipboard's text (UTF-8); "" when it holds none.
  virtual std::string clipboard_text() = 0;

  /// Shows the import dialog on `bytes`; true when the user read the table with OK (the dialog
  /// has then put it into the state and the names), false when cancelled.
  virtual bool import_table(std::string bytes, ImportSource source) = 0;

  /// The file to write the results to (ending in .xlsx or .csv); "" when cancelled.
  virtual std::string export_file_name() = 0;
};

}  // namespace tesmera
