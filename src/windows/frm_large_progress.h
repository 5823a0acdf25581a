#pragma once
// frmLargeProgress: the large engine's run behind a progress bar and a cancel button. run()
// starts the engine on a worker thread and shows the dialog modally; the worker reports the
// percent of the file read through queued calls, so the windows stay responsive, and the
// cancel button (or closing the dialog) sets the engine's cancel flag; the dialog closes when
// the worker has finished, never before.
//
// Object names: "frmLargeProgress", "lblStage", "prgRead", "cmdCancelRun".

#include <QDialog>
#include <atomic>
#include <functional>

#include "app/large_run.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tesmera {

/// What the dialog runs on its worker: run_large unless a test holds the engine mid-way.
using LargeEngine = std::function<LargeRunResult(const LargeRequest&, const LargeProgress&,
                                                 const std::atomic<bool>*, LargeData&)>;

class FrmLargeProgress : public QDialog {
  Q_OBJECT

 public:
  explicit FrmLargeProgress(QWidget* parent = nullptr);

  void set_engine(LargeEngine engine) { engine_ = std::move(engine); }

  /// Runs `request` into `out` while the dialog is shown; returns when the run has ended.
  LargeRunResult run(const LargeRequest& request, LargeData& out);

  /// True once the cancel button was pressed (or the dialog closed) during the run.
  bool cancel_requested() const { return cancel_.load(); }

 public slots:
  void reject() override;

 private:
  void show_progress(LargeStage stage, int percent);

  LargeEngine engine_ = run_large;
  std::atomic<bool> cancel_{false};
  bool running_ = false;
  QLabel* lblStage_;
  QProgressBar* prgRead_;
  QPushButton* cmdCancelRun_;
};

/// LargePorts over the progress dialog, shown over `parent`.
class QtLargePorts : public LargePorts {
 public:
  explicit QtLargePorts(QWidget* parent, LargeEngine engine = run_large)
      : parent_(parent), engine_(std::move(engine)) {}
  LargeRunResult run(const LargeRequest& request, LargeData& out) override;

 private:
  QWidget* parent_;
  LargeEngine engine_;
};

}  // namespace tesmera
