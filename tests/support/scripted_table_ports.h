#pragma once
// TablePorts for the logic tests: the file and export names and the clipboard from a script, the
// import dialog as its logic with the choices it finds by itself.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/table_ports.h"
#include "core/analysis_state.h"
#include "core/data_names.h"
#include "files/import_model.h"

namespace tesmera::testing {

// Table ports answered from a script; the import dialog is its logic with the choices it
// finds by itself, OK pressed when `press_ok`.
class ScriptedTables : public TablePorts {
 public:
  ScriptedTables(AnalysisState& state, DataNames& names) : state_(state), names_(names) {}

  std::string open_name;
  std::string clipboard;
  std::string export_name;
  bool press_ok = true;
  int open_asked = 0;
  int export_asked = 0;
  std::vector<std::pair<std::string, ImportSource>> imports;
  std::vector<ImportOrigin> origins;
  /// When set, OK runs this instead of the dialog's own reading (a table for the large engine).
  std::function<bool(const ImportModel& model)> on_ok;

  std::string open_table_file_name() override {
    ++open_asked;
    return open_name;
  }
  std::string clipboard_text() override { return clipboard; }
  void table_origin(const ImportOrigin& origin) override { origins.push_back(origin); }
  bool import_table(std::string bytes, ImportSource source) override {
    imports.emplace_back(bytes, source);
    ImportModel model;
    model.load(std::move(bytes), source);
    if (!press_ok) return false;
    if (on_ok) return on_ok(model);
    return model.accept(state_, names_).ok();
  }
  std::string export_file_name() override {
    ++export_asked;
    return export_name;
  }

 private:
  AnalysisState& state_;
  DataNames& names_;
};

}  // namespace tesmera::testing
