#pragma once
// What every Qt test program here needs: one application object for the whole program (offscreen
// unless the caller chose a platform, to watch the windows say), readable Qt strings in failure
// messages, and a wait that handles events until a condition holds (header only: only the Qt
// tests include it; the answerer of modal boxes is in modal_answerer.h).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << 'x' << s.height(); }
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y();
}

namespace tesmera::testing {

/// Registers one `App` (QApplication or QCoreApplication) for the test program named `name`.
template <typename App>
class QtTestEnvironment : public ::testing::Environment {
 public:
  explicit QtTestEnvironment(std::string name) : name_(std::move(name)) {}

  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = name_.data();
    app_ = std::make_unique<App>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::string name_;
  int argc_ = 1;  // Qt keeps references to argc and argv for the application's life
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<App> app_;
};

template <typename App>
::testing::Environment* add_qt_environment(const char* name) {
  return ::testing::AddGlobalTestEnvironment(new QtTestEnvironment<App>(name));
}

/// Handles events until `done` holds; false when `timeout_ms` passes first.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace tesmera::testing
