#pragma once
// What the table commands need from the user interface besides UiPorts: a file to read a table
// from, the clipboard's text, the import dialog and a file name to export the results to. The
// main window implements them with Qt; tests with a script.

#include <cstdint>
#include <string>

#include "files/import_model.h"

namespace tesmera {

/// Where the import dialog's bytes came from: a file's path (and whether the bytes are all of
/// it or only its first part), or the clipboard.
struct ImportOrigin {
  std::string path;  ///< "" for the clipboard
  bool whole = true;
  std::uint64_t size = 0;  ///< the file's (or the pasted text's) size in bytes
  /// A pasted table's whole text when the dialog is shown only its first part.
  std::string pasted;
};

class TablePorts {
 public:
  virtual ~TablePorts() = default;

  /// The table file the user picked; "" when cancelled.
  virtual std::string open_table_file_name() = 0;

  /// The clipboard's text (UTF-8); "" when it holds none.
  virtual std::string clipboard_text() = 0;

  /// Told where the bytes of the next import_table come from (a table beyond the exact
  /// engine's limits is read again from there by the large engine).
  virtual void table_origin(const ImportOrigin& /*origin*/) {}

  /// Shows the import dialog on `bytes`; true when the user read the table with OK (the dialog
  /// has then put it into the state and the names), false when cancelled.
  virtual bool import_table(std::string bytes, ImportSource source) = 0;

  /// The file to write the results to (ending in .xlsx or .csv); "" when cancelled.
  virtual std::string export_file_name() = 0;
};

}  // namespace tesmera
