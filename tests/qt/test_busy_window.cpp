// pelmo's window under the offscreen platform: what it shows, where, and that it never asks for
// the keyboard focus, so the box a run ends with gets the keys. (The offscreen platform
// activates every window it shows; what a window manager does with these flags is seen under X.)

#include "busy_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QWidget>
#include <memory>

#include "qt_test_support.h"

namespace tesmera {
namespace {

[[maybe_unused]] const auto* const kQtEnvironment =
    testing::add_qt_environment<QApplication>("test_busy_window");

TEST(BusyWindowTest, ShowsTheTextAndARunningBarWhereTold) {
  const std::unique_ptr<QWidget> window = make_busy_window(QPoint(233, 433));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->objectName(), QStringLiteral("frmPelmo"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Tesmera"));
  EXPECT_EQ(window->geometry(), QRect(233, 433, 240, 72));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  const QList<QLabel*> labels = window->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), QStringLiteral("計算中です。"));
  EXPECT_TRUE(labels[0]->isVisible());
  auto* bar = window->findChild<QProgressBar*>(QStringLiteral("barBusy"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->minimum(), 0);  // 0..0: a bar that runs without an end
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(window->font().families().contains(QStringLiteral("IPAPGothic")));
}

// What keeps it from the focus: shown without activation, the input hint cleared, a utility
// window that window managers skip, and nothing inside that takes the focus by itself.
TEST(BusyWindowTest, NeverTakesTheFocus) {
  const std::unique_ptr<QWidget> window = make_busy_window(QPoint(0, 0));
  EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_EQ(window->windowType(), Qt::Tool);
  EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));  // over the main window while it works
  EXPECT_EQ(window->focusPolicy(), Qt::NoFocus);
  for (QWidget* child : window->findChildren<QWidget*>()) {
    EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
  }
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_NE(window->windowHandle(), nullptr);
  EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_EQ(window->focusWidget(), nullptr);
}

}  // namespace
}  // namespace tesmera
