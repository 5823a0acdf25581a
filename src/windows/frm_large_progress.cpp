/*
 * Carries one engine run from a worker thread to a modal dialog and back. run() starts the worker
 * and sits in the dialog's event loop, while progress and the final close arrive there as queued
 * calls. The threads share the atomic cancel flag; the result is read only after the join.
 */
#include "windows/frm_large_progress.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <thread>

#include "qt_common/qt_look.h"

namespace tesmera {

FrmLargeProgress::FrmLargeProgress(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLargeProgress"));
  setWindowTitle(tr("大きな表の計算"));
  setFont(program_font(9, false));
  setModal(true);
  lblStage_ = new QLabel(tr("表を読んでいます..."), this);
  lblStage_->setObjectName(QStringLiteral("lblStage"));
  prgRead_ = new QProgressBar(this);
  prgRead_->setObjectName(QStringLiteral("prgRead"));
  prgRead_->setRange(0, 100);
  prgRead_->setValue(0);
  prgRead_->setMinimumWidth(360);
  cmdCancelRun_ = new QPushButton(tr("キャンセル"), this);
  cmdCancelRun_->setObjectName(QStringLiteral("cmdCancelRun"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdCancelRun_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblStage_);
  layout->addWidget(prgRead_);
  layout->addLayout(buttons);
  connect(cmdCancelRun_, &QPushButton::clicked, this, &FrmLargeProgress::reject);
}

// Escape and the window's close button arrive here too. During a run the dialog stays open, since
// the worker still uses run()'s locals.
void FrmLargeProgress::reject() {
  // Closing only asks the worker to stop; the dialog goes when the worker is done.
  if (!running_) {
    QDialog::reject();
    return;
  }
  cancel_.store(true);
  cmdCancelRun_->setEnabled(false);
  lblStage_->setText(tr("取り消しています..."));
}

void FrmLargeProgress::show_progress(LargeStage stage, int percent) {
  // Progress queued before the cancel may still arrive and must not overwrite the cancelling text.
  if (cancel_.load()) return;
  lblStage_->setText(stage == LargeStage::moments ? tr("表を読んでいます... %1%").arg(percent)
                                                  : tr("主成分得点を計算しています... %1%").arg(percent));
  prgRead_->setValue(percent);
}

LargeRunResult FrmLargeProgress::run(const LargeRequest& request, LargeData& out) {
  // A flag left set by an earlier run would cancel this one at once.
  cancel_.store(false);
  cmdCancelRun_->setEnabled(true);
  running_ = true;
  LargeRunResult result;
  QPointer<FrmLargeProgress> self(this);
  // The worker's last percent, so that only changes cross to the window's thread.
  int last = -1;
  LargeStage last_stage = LargeStage::moments;
  std::thread worker([&, self] {
    result = engine_(
        request,
        [&, self](LargeStage stage, std::uint64_t done, std::uint64_t total) {
          if (total == 0) return;
          // Multiplied before the integer division: 3 of 8 gives 37, not 0.
          const int percent = static_cast<int>(done * 100 / total);
          // The stage is compared too, so a new stage starting at the same percent still changes
          // the label.
          if (percent == last && stage == last_stage) return;
          last = percent;
          last_stage = stage;
          QMetaObject::invokeMethod(
              self, [self, stage, percent] {
                if (self) self->show_progress(stage, percent);
              },
              Qt::QueuedConnection);
        },
        &cancel_, out);
    // Posted after the last progress call, so handled after it; done() bypasses reject(), which
    // would refuse while running_ is set.
    QMetaObject::invokeMethod(
        self, [self] {
          if (self) self->done(QDialog::Accepted);
        },
        Qt::QueuedConnection);
  });
  // A worker that finishes early cannot close the dialog too soon: its queued call waits for this
  // event loop.
  exec();
  worker.join();
  running_ = false;
  return result;
}

LargeRunResult QtLargePorts::run(const LargeRequest& request, LargeData& out) {
  FrmLargeProgress dialog(parent_);
  dialog.set_engine(engine_);
  return dialog.run(request, out);
}

}  // namespace tesmera
