#include "busy_window.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QVBoxLayout>

#include "qt_common/qt_look.h"

namespace tesmera {

std::unique_ptr<QWidget> make_busy_window(QPoint where) {
  // Tool: a utility window, which window managers keep out of the focus order; it keeps its
  // title bar. DoesNotAcceptFocus clears the input hint, so no click or map gives it the keys.
  auto window = std::make_unique<QWidget>(
      nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  window->setObjectName(QStringLiteral("frmPelmo"));
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->setFocusPolicy(Qt::NoFocus);
  window->setWindowTitle(QStringLiteral("Tesmera"));
  window->setFont(program_font(9));
  auto* layout = new QVBoxLayout(window.get());
  auto* label = new QLabel(QCoreApplication::translate("tesmera::BusyWindow", "計算中です。"), window.get());
  label->setAlignment(Qt::AlignCenter);
  auto* bar = new QProgressBar(window.get());
  bar->setObjectName(QStringLiteral("barBusy"));
  bar->setRange(0, 0);  // no end known: a running bar
  bar->setTextVisible(false);
  layout->addWidget(label);
  layout->addWidget(bar);
  window->setGeometry(where.x(), where.y(), 240, 72);
  window->setFixedSize(240, 72);
  return window;
}

}  // namespace tesmera
