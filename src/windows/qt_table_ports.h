#pragma once
// The Qt side of TablePorts: Qt's file dialogs, the clipboard and the import dialog over the
// main window.

#include <functional>

#include "app/large_run.h"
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

  /// A table beyond the exact engine's limits is read by `runner` into `session`'s pending
  /// results, on the kind of matrix `correlation` gives; without these it is refused.
  void set_large(LargeSession* session, LargePorts* runner, std::function<bool()> correlation) {
    large_session_ = session;
    large_runner_ = runner;
    correlation_ = std::move(correlation);
  }

  std::string open_table_file_name() override;
  void table_origin(const ImportOrigin& origin) override { origin_ = origin; }
  std::string clipboard_text() override;
  bool import_table(std::string bytes, ImportSource source) override;
  std::string export_file_name() override;

 private:
  QWidget* parent_;
  AnalysisState& state_;
  DataNames& names_;
  ImportOrigin origin_;
  LargeSession* large_session_ = nullptr;
  LargePorts* large_runner_ = nullptr;
  std::function<bool()> correlation_;
};

}  // namespace tesmera
