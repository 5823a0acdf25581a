#pragma once
// The Qt side of TablePorts: Qt's file dialogs, the clipboard and the import dialog over the
// main window.

#include "app/table_ports.h"
#include "core/analysis_state.h"
#include "core/data_names.h"

class QWidget;

namespace tesmera {

class QtTablePorts : public TablePorts {
 public:
  /// Dialogs are shown over `parent`; the import dialog reads into `state` and `names`.
  QtTablePorts(QWidget* parent, AnalysisState& state, DataNames& names)
      : parent_(parent), state_(state), names_(names) {}

  std::string open_table_file_name() override;
  std::string clipboard_text() override;
  bool import_table(std::string bytes, ImportSource source) override;
  std::string export_file_name() override;

 private:
  QWidget* parent_;
  AnalysisState& state_;
  DataNames& names_;
};

}  // namespace tesmera
