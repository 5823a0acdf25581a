// The main window under the offscreen platform: its controls, captions, layout and focus order,
// the commands through the real buttons, the prompt and message boxes (answered from a polling
// timer on the active modal widget), the busy marker in a private TEMP, and the listings in txtMat.

#include "windows/frm_inv_mat.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"
#include "windows/qt_ports.h"
#include "core/table_index.h"
#include "modal_answerer.h"
#include "qt_test_support.h"
#include "temp_folder.h"


namespace fs = std::filesystem;

namespace tesmera {
namespace {

[[maybe_unused]] const auto* const kQtEnvironment =
    testing::add_qt_environment<QApplication>("test_frm_inv_mat");

QString u(const char* text) { return QString::fromUtf8(text); }

using testing::ModalAnswerer;
using Seen = testing::SeenBox;

class FrmInvMatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = std::make_unique<AnalysisState>();
    window = std::make_unique<FrmInvMat>(*state);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  template <typename W = QWidget>
  W* control(const char* name) {
    W* w = window->findChild<W*>(u(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void click(const char* name) {
    QPushButton* b = control<QPushButton>(name);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  QStringList text_lines() {
    return control<QPlainTextEdit>("txtMat")->toPlainText().split(u'\n');
  }
  // Types the four-sample example through the prompt boxes.
  void enter_four_samples() {
    for (const char* a : {"4", "1", "2", "2", "1", "3", "3", "4", "6"}) answerer.answers.push_back(u(a));
    click("cmdInput");
    EXPECT_TRUE(answerer.answers.empty());
  }

  testing::TempEnvFolder temp;  // a private TEMP for the busy marker
  // The companions the window starts speak Japanese whatever the machine's locale.
  testing::ScopedEnv locale{"LC_ALL", "C.UTF-8"};
  ModalAnswerer answerer;
  std::unique_ptr<AnalysisState> state;
  std::unique_ptr<FrmInvMat> window;
};

struct ControlRow {
  const char* name;
  const char* parent;
  const char* caption;
  const char* tooltip;
};

// The controls in their keyboard focus order, with what each shows.
const ControlRow kControls[] = {
    {"fraMat", "clientArea", "説明変量の個数", ""},
    {"optMat(0)", "fraMat", "2", ""},
    {"optMat(1)", "fraMat", "3", ""},
    {"optMat(2)", "fraMat", "4", ""},
    {"optMat(3)", "fraMat", "5", ""},
    {"optMat(4)", "fraMat", "6", ""},
    {"optMat(5)", "fraMat", "7", ""},
    {"optMat(6)", "fraMat", "8", ""},
    {"optMat(7)", "fraMat", "9", ""},
    {"optMat(8)", "fraMat", "10", ""},
    {"cmdInput", "clientArea", "変量入力", "変量の入力"},
    {"cmdDisplay", "clientArea", "変量確認", "変量の確認"},
    {"cmdRead", "clientArea", "変量読込", "変量の読込"},
    {"cmdWrite", "clientArea", "変量保存", "変量の書出"},
    {"cmdInvMat", "clientArea", "解の計算", "Tesmera諸元の計算"},
    {"cmdInvDisplay", "clientArea", "解の確認", "解の確認"},
    {"cmdInvWrite", "clientArea", "解の保存", "解の書出"},
    {"cmdQuit", "clientArea", "終了", "終了"},
    {"cmdHelp", "clientArea", "help", "説明書の表示"},
    {"cmdVersion", "clientArea", "version", "ﾊﾞｰｼﾞｮﾝの表示"},
    {"fraMatrix(0)", "clientArea", "行列", "固有値・固有ﾍﾞｸﾄﾙ」の計算"},
    {"optMatrix(0)", "fraMatrix(0)", "共分散", "素変量"},
    {"optMatrix(1)", "fraMatrix(0)", "相関", "標準化変量"},
    {"txtMat", "clientArea", "", ""},
};

QString caption_of(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText();
  return u("<no caption>");
}

TEST_F(FrmInvMatTest, EveryControlWithCaptionAndTooltip) {
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.name);
    QWidget* w = control(row.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), u(row.parent));
    EXPECT_EQ(caption_of(w), u(row.caption));
    EXPECT_EQ(w->toolTip(), u(row.tooltip));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
  }
}

// What a user sees of a control: an option button's mark and caption (its rectangle reaches
// further: the option buttons of a row are laid 480 twips apart but 495 wide), or the whole
// rectangle of any other control.
QRect visible_part(QWidget* w) {
  QRect r = w->geometry();
  if (auto* option = qobject_cast<QRadioButton*>(w)) {
    const QStyle* style = option->style();
    const int mark = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, option) +
                     style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, option);
    r.setWidth(std::min(r.width(), mark + option->fontMetrics().horizontalAdvance(option->text())));
  }
  return r;
}

// The layout as a user sees it: every control wholly inside its parent, none covering what
// another shows, every caption readable in its control, and the text area the widest and
// tallest control, 4815 x 5535 twips.
TEST_F(FrmInvMatTest, ControlsInsideTheirParentsAndApart) {
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.name);
    QWidget* w = control(row.name);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->geometry().isEmpty());
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
        << ::testing::PrintToString(w->geometry());
    for (const ControlRow& other : kControls) {
      if (&other == &row || std::string_view(other.parent) != row.parent) continue;
      EXPECT_FALSE(visible_part(w).intersects(visible_part(control(other.name)))) << other.name;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << "caption cut";
    }
  }
  QWidget* txt = control("txtMat");
  EXPECT_EQ(txt->size(), QSize(321, 369));
  for (const ControlRow& row : kControls) {
    if (std::string_view(row.parent) != "clientArea" || std::string_view(row.name) == "txtMat")
      continue;
    EXPECT_LE(control(row.name)->width(), txt->width()) << row.name;
    EXPECT_LT(control(row.name)->height(), txt->height()) << row.name;
  }
}

// The fixed layout in logical pixels (twips / 15, the remainder dropped) of the frames and the
// options inside them.
TEST_F(FrmInvMatTest, FramesAndOptionsAtTheirPlaces) {
  EXPECT_EQ(control("fraMat")->geometry(), QRect(8, 8, 321, 41));
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "optMat(" + std::to_string(i) + ")";
    EXPECT_EQ(control(name.c_str())->geometry(), QRect(16 + 32 * i, 16, i == 8 ? 41 : 33, 17));
  }
  EXPECT_EQ(control("fraMatrix(0)")->geometry(), QRect(176, 139, 153, 39));
  EXPECT_EQ(control("optMatrix(0)")->geometry(), QRect(16, 16, 65, 12));
  EXPECT_EQ(control("optMatrix(1)")->geometry(), QRect(88, 16, 49, 12));
}

// A frame's top border runs through its caption, above the options, and stops short of the
// caption's text instead of striking it through.
TEST_F(FrmInvMatTest, FrameBorderRunsThroughTheCaptionAboveTheOptions) {
  for (const char* name : {"fraMat", "fraMatrix(0)"}) {
    SCOPED_TRACE(name);
    auto* frame = control<QGroupBox>(name);
    ASSERT_NE(frame, nullptr);
    const QImage image = frame->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) {
      return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
    };
    // Down the right edge, clear of every option: the first row that is not background.
    const int x = frame->width() - 4;
    const QColor background = pixel(x, 0);
    int border = 0;
    while (border < frame->height() && pixel(x, border) == background) ++border;
    const int caption_height = frame->fontMetrics().height();
    EXPECT_GT(border, 0);
    EXPECT_LT(border, caption_height);  // within the caption's line
    int lowest_option = frame->height();
    for (QRadioButton* option : frame->findChildren<QRadioButton*>())
      lowest_option = std::min(lowest_option, option->y());
    EXPECT_LT(border, lowest_option);
    // Along that row under the caption: hardly any of the border's colour.
    const QColor line = pixel(x, border);
    const int caption_width = frame->fontMetrics().horizontalAdvance(frame->title());
    int struck = 0;
    for (int cx = 10; cx < 10 + caption_width; ++cx) struck += pixel(cx, border) == line ? 1 : 0;
    EXPECT_LT(struck, caption_width / 4);
  }
}

TEST_F(FrmInvMatTest, WindowFixedWithCloseBoxOnlyAndIcon) {
  EXPECT_EQ(window->objectName(), u("frmInvMat"));
  EXPECT_EQ(window->windowTitle(), u("Tesmera"));
  // The area below the menu bar keeps 5055 x 8595 twips; the window grows by the menu bar.
  QWidget* area = control("clientArea");
  auto* menu = control<QMenuBar>("mnuBar");
  const int menu_height = menu->height();
  EXPECT_GT(menu_height, 0);
  EXPECT_EQ(area->geometry(), QRect(0, menu_height, 337, 573));
  EXPECT_EQ(window->geometry(), QRect(123, 144, 337, 573 + menu_height));
  EXPECT_EQ(window->minimumSize(), QSize(337, 573 + menu_height));
  EXPECT_EQ(window->maximumSize(), QSize(337, 573 + menu_height));
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(window->windowIcon().isNull());
  EXPECT_TRUE(window->windowIcon().availableSizes().contains(QSize(32, 32)));
}

TEST_F(FrmInvMatTest, FontsColoursAndInitialOptions) {
  const QStringList families{u("ＭＳ Ｐゴシック"), u("MS PGothic"), u("IPAPGothic"),
                             u("Noto Sans CJK JP")};
  for (const char* name : {"cmdInput", "optMat(8)", "fraMat", "txtMat", "fraMatrix(0)"}) {
    SCOPED_TRACE(name);
    const QFont f = control(name)->font();
    EXPECT_EQ(f.families(), families);
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 9.0);
    EXPECT_TRUE(f.bold());
  }
  for (const char* name : {"optMatrix(0)", "optMatrix(1)"}) {
    SCOPED_TRACE(name);
    QWidget* w = control(name);
    EXPECT_EQ(w->font().families(), families);
    EXPECT_DOUBLE_EQ(w->font().pointSizeF(), 8.25);
    EXPECT_TRUE(w->font().bold());
    EXPECT_EQ(w->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(w->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
  }
  auto* txt = control<QPlainTextEdit>("txtMat");
  EXPECT_EQ(txt->palette().color(QPalette::Text), QColor(Qt::blue));
  EXPECT_EQ(txt->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_TRUE(txt->toPlainText().isEmpty());
  EXPECT_FALSE(txt->isReadOnly());  // the user may type; it changes nothing else

  EXPECT_TRUE(control<QRadioButton>("optMat(0)")->isChecked());
  EXPECT_TRUE(control<QRadioButton>("optMatrix(0)")->isChecked());
  EXPECT_FALSE(control<QRadioButton>("optMatrix(1)")->isChecked());
  EXPECT_EQ(window->var_count_option(), 2);
  EXPECT_FALSE(window->correlation_option());
}

TEST_F(FrmInvMatTest, FocusOrderFollowsTheTable) {
  QStringList expected;
  for (const ControlRow& row : kControls) {
    QWidget* w = control(row.name);
    if (!qobject_cast<QGroupBox*>(w)) expected << u(row.name);
  }
  ASSERT_EQ(expected.size(), 22);  // every control but the two frames
  // Tab reaches an option group at its set element, as in any option group.
  EXPECT_TRUE(control("optMat(0)")->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(control("optMatrix(0)")->focusPolicy() & Qt::TabFocus);
  QStringList chain;
  QWidget* w = window.get();
  do {
    w = w->nextInFocusChain();
    if (expected.contains(w->objectName())) chain << w->objectName();
  } while (w != window.get());
  EXPECT_EQ(chain, expected);
}

// Tab and Shift+Tab leave the text area as they leave every other control; the listing, even
// wholly selected, stays as it is.
TEST_F(FrmInvMatTest, TabInTheTextAreaMovesTheFocus) {
  enter_four_samples();
  click("cmdDisplay");
  auto* txt = control<QPlainTextEdit>("txtMat");
  const QString listing = txt->toPlainText();
  ASSERT_FALSE(listing.isEmpty());
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Forward to the first control (the focus order wraps), backward into the matrix option group.
  struct Case {
    Qt::KeyboardModifiers modifiers;
    const char* lands_in;
  };
  for (const Case& c : {Case{Qt::NoModifier, "fraMat"}, Case{Qt::ShiftModifier, "fraMatrix(0)"}}) {
    SCOPED_TRACE(c.lands_in);
    txt->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(txt->hasFocus());
    txt->selectAll();
    QTest::keyClick(txt, Qt::Key_Tab, c.modifiers);
    EXPECT_FALSE(txt->hasFocus());
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(now)) << now->objectName().toStdString();
    EXPECT_EQ(now->parentWidget(), control(c.lands_in)) << now->objectName().toStdString();
    EXPECT_EQ(txt->toPlainText(), listing);
  }
  EXPECT_FALSE(txt->isReadOnly());  // other keys still type
  txt->setFocus(Qt::OtherFocusReason);
  txt->moveCursor(QTextCursor::End);
  QTest::keyClicks(txt, u("x"));
  EXPECT_EQ(txt->toPlainText(), listing + u("x"));
}

TEST_F(FrmInvMatTest, RefusalsRightAfterStart) {
  for (const char* name : {"cmdDisplay", "cmdWrite", "cmdInvMat", "cmdInvDisplay", "cmdInvWrite"})
    click(name);
  const std::vector<Seen> boxes = answerer.messages();
  ASSERT_EQ(boxes.size(), 5u);
  const QString expected[] = {u("変量がありません。"), u("変量がありません。"), u("変量がありません。"),
                              u("解がありません。"), u("解がありません。")};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_EQ(boxes[i].text, expected[i]);
    EXPECT_EQ(boxes[i].title, u("information"));
    EXPECT_EQ(boxes[i].icon, QMessageBox::Information);
  }
  EXPECT_FALSE(temp.marker_present());
}

TEST_F(FrmInvMatTest, RealPromptBoxesWithTitlesDefaultsAndErrorBox) {
  answerer.answers = {u("abc"), u(" 2 "), u("1.5"), u("x"), u("-2"), std::nullopt};
  click("cmdInput");
  // count "abc" refused, count " 2 ", x11 1.5, x12 "x" refused, x12 -2, x21 cancelled.
  ASSERT_EQ(answerer.seen.size(), 8u);
  const Seen& first = answerer.seen[0];
  EXPECT_EQ(first.kind, u("input"));
  EXPECT_EQ(first.title, u("サンプルの個数"));
  EXPECT_EQ(first.text, u("サンプルの個数"));
  EXPECT_EQ(first.default_text, u("0"));
  const Seen& refused = answerer.seen[1];
  EXPECT_EQ(refused.kind, u("message"));
  EXPECT_EQ(refused.text, u("サンプルの個数が不正です。"));
  EXPECT_EQ(refused.title, u("error"));
  EXPECT_EQ(refused.icon, QMessageBox::Critical);
  EXPECT_EQ(answerer.seen[2].text, u("サンプルの個数"));
  EXPECT_EQ(answerer.seen[3].text, u("x11="));
  EXPECT_EQ(answerer.seen[3].title, u("変量"));
  EXPECT_EQ(answerer.seen[3].default_text, u("0"));
  EXPECT_EQ(answerer.seen[4].text, u("x12="));
  EXPECT_EQ(answerer.seen[5].text, u("変量が不正です。"));
  EXPECT_EQ(answerer.seen[5].icon, QMessageBox::Critical);
  EXPECT_EQ(answerer.seen[6].text, u("x12="));
  EXPECT_EQ(answerer.seen[7].text, u("x21="));
  EXPECT_TRUE(answerer.answers.empty());
  EXPECT_EQ(state->sample_count, 2);
  EXPECT_EQ(state->x_raw[1][1], 1.5);
  EXPECT_EQ(state->data_state, kNoData);
}

// Typed with the input method on: full-width digits, signs, point, exponent and spaces are read
// as their ASCII forms, and so is the minus sign U+2212; other look-alikes are still refused.
TEST_F(FrmInvMatTest, FullWidthAnswersAreReadAsTheirAsciiForms) {
  answerer.answers = {u("２"),   u("１２"),     u("－３．５"), u("１０²"),
                      u("\u2212１．５Ｅ＋２"), u("①"), u("　＋７　")};
  click("cmdInput");
  EXPECT_TRUE(answerer.answers.empty());
  EXPECT_EQ(state->sample_count, 2);
  EXPECT_EQ(state->x_raw[1][1], 12.0);
  EXPECT_EQ(state->x_raw[1][2], -3.5);
  EXPECT_EQ(state->x_raw[2][1], -150.0);
  EXPECT_EQ(state->x_raw[2][2], 7.0);
  EXPECT_EQ(state->data_state, kHasData);
  const std::vector<Seen> boxes = answerer.messages();
  ASSERT_EQ(boxes.size(), 2u);  // "１０²" and "①": a superscript or a circled digit is no digit
  for (const Seen& box : boxes) EXPECT_EQ(box.text, u("変量が不正です。"));
}

TEST_F(FrmInvMatTest, FourSampleExampleThroughTheButtons) {
  enter_four_samples();
  EXPECT_EQ(state->data_state, kHasData);
  click("cmdDisplay");
  EXPECT_EQ(text_lines().mid(0, 3), (QStringList{u("x11 ... [1]"), u("x12 ... [2]"), u("x21 ... [2]")}));

  click("cmdInvMat");
  EXPECT_TRUE(answerer.messages().empty());
  EXPECT_FALSE(temp.marker_present());
  click("cmdInvDisplay");
  const QStringList lines = text_lines();
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines.mid(0, 7),
            (QStringList{u("分散共分散行列"), u("S11 ... [1.25]"), u("S12 ... [1.75]"),
                         u("S21 ... [1.75]"), u("S22 ... [3.5]"), u(""),
                         u("固有値・寄与率・累積寄与率")}));
  EXPECT_TRUE(lines[7].startsWith(u("固有値=1 ... [4.45541"))) << lines[7].toStdString();
  EXPECT_EQ(lines.size(), 1 + 4 + 2 + 6 + 2 + 4 + 2 + 8 + 1);  // last line end, then nothing

  click("cmdDisplay");  // the variables listing replaces the results entirely
  EXPECT_EQ(text_lines().size(), 9);
  EXPECT_TRUE(answerer.messages().empty());
}

TEST_F(FrmInvMatTest, CorrelationOptionIsReadAtTheRunNotAtTheListing) {
  enter_four_samples();
  QTest::mouseClick(control("optMatrix(1)"), Qt::LeftButton);
  ASSERT_TRUE(window->correlation_option());
  click("cmdInvMat");
  QTest::mouseClick(control("optMatrix(0)"), Qt::LeftButton);
  ASSERT_FALSE(window->correlation_option());
  click("cmdInvDisplay");
  EXPECT_EQ(text_lines().at(0), u("相関行列"));
  click("cmdInvMat");
  click("cmdInvDisplay");
  EXPECT_EQ(text_lines().at(0), u("分散共分散行列"));
}

// No busy window stands over the box: the marker is gone before it is shown.
TEST_F(FrmInvMatTest, SingularRunRemovesTheMarkerBeforeItsBox) {
  for (const char* a : {"3", "1", "2", "2", "4", "3", "6"}) answerer.answers.push_back(u(a));
  click("cmdInput");
  bool marker_during_box = true;
  answerer.on_box = [&](const Seen&) { marker_during_box = temp.marker_present(); };
  click("cmdInvMat");
  const std::vector<Seen> boxes = answerer.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u("行列式の値が[0]です。"));
  EXPECT_EQ(boxes[0].title, u("information"));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  EXPECT_FALSE(marker_during_box);
  EXPECT_FALSE(temp.marker_present());
  EXPECT_EQ(state->data_state, kHasData);
}

TEST_F(FrmInvMatTest, PlantedLinkAtTheMarkerIsNotFollowed) {
  QTemporaryDir elsewhere;
  const fs::path victim = fs::path(elsewhere.path().toStdString()) / "victim.txt";
  { std::ofstream(victim) << "precious"; }
  fs::create_symlink(victim, temp.marker());
  enter_four_samples();
  click("cmdInvMat");
  EXPECT_EQ(state->data_state, kHasResults);  // the run goes on without the marker
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_TRUE(fs::is_symlink(temp.marker()));
}

TEST_F(FrmInvMatTest, FullResultsListingShownAtOnce) {
  state->sample_count = 1000;
  state->var_count = 10;
  for (int s = 1; s <= 1000; ++s)
    for (int v = 1; v <= 10; ++v) state->pc_score[ix(s)][ix(v)] = s + v / 100.0;
  state->data_state = kHasResults;
  click("cmdInvDisplay");
  auto* txt = control<QPlainTextEdit>("txtMat");
  EXPECT_EQ(txt->document()->blockCount(), 10237 + 1);  // the last line end opens an empty block
  EXPECT_EQ(txt->document()->lastBlock().previous().text(), u("ｻﾝﾌﾟﾙ(10) 1000 ... [1000.1]"));
}

TEST_F(FrmInvMatTest, ChartMenuRefusesWithoutResultsThenOpensAndFollowsRuns) {
  auto* menu = control<QMenuBar>("mnuBar");
  // The file menu first (test_frm_import looks at it), then the chart menu.
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[1]->text(), u("グラフ(&G)"));
  QAction* item = window->findChild<QAction*>(u("mnuChart"));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), u("グラフを表示(&S)..."));
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));

  int opened = 0;
  std::vector<int16_t> followed;  // data_state of each run the chart window was told of
  window->set_chart_window([&] { ++opened; },
                           [&](const AnalysisState& results, const JacobiDiagnostics& d) {
                             followed.push_back(results.data_state);
                             EXPECT_GT(d.rotations, 0);
                           });
  item->trigger();
  ASSERT_EQ(answerer.messages().size(), 1u);
  EXPECT_EQ(answerer.messages()[0].text, u("解がありません。"));
  EXPECT_EQ(answerer.messages()[0].title, u("information"));
  EXPECT_EQ(opened, 0);

  enter_four_samples();
  click("cmdInvMat");
  EXPECT_EQ(followed, std::vector<int16_t>{kHasResults});
  QApplication::setActiveWindow(window.get());  // shortcuts go to the active window
  QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(answerer.messages().size(), 1u);
}

TEST_F(FrmInvMatTest, FileCommandsUseTheOpener) {
  int opened = 0;
  window->set_file_window_opener([&] { ++opened; });
  click("cmdRead");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(state->file_mode, kFileRead);

  window->set_var_count_option(4);  // as a read of a 4-variable file does
  EXPECT_TRUE(control<QRadioButton>("optMat(2)")->isChecked());
  EXPECT_EQ(window->var_count_option(), 4);
}

TEST_F(FrmInvMatTest, VersionBox) {
  click("cmdVersion");
  const std::vector<Seen> boxes = answerer.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, u("version"));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  const QStringList lines = boxes[0].text.split(u'\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], u("Tesmera 1.00"));
}

TEST_F(FrmInvMatTest, QuitClosesEveryWindow) {
  QWidget other;  // stands for the file window
  other.show();
  click("cmdQuit");
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(other.isVisible());
}

TEST_F(FrmInvMatTest, ClosingTheMainWindowClosesTheOthers) {
  QWidget other;
  other.show();
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(other.isVisible());
}

// The help text's window when the desktop cannot open kanvo.txt: the launcher stands in by a
// program that fails (exit status 1), or by one that is not there at all.
TEST_F(FrmInvMatTest, HelpWithoutAnEditorIsShownInTheProgramsOwnWindow) {
  const QString previous = QDir::currentPath();
  QTemporaryDir here;  // no kanvo.txt here: the build's data folder has it
  ASSERT_TRUE(QDir::setCurrent(here.path()));
  QFile data(QtPorts::help_file());
  ASSERT_TRUE(data.open(QIODevice::ReadOnly));
  const QString expected = QString::fromUtf8(data.readAll());  // the help text is UTF-8
  ASSERT_TRUE(expected.contains(u("説明書")));
  auto& ports = dynamic_cast<QtPorts&>(window->ports());
  for (const QString& opener : {QStandardPaths::findExecutable(u("false")),
                                here.filePath(u("no-such-launcher"))}) {
    SCOPED_TRACE(opener.toStdString());
    ports.set_document_opener(opener);
    click("cmdHelp");
    QPlainTextEdit* help = nullptr;
    ASSERT_TRUE(testing::wait_until([&] {
      help = window->findChild<QPlainTextEdit*>(u("frmText"));
      return help && help->isVisible();
    }));
    EXPECT_EQ(window->findChildren<QPlainTextEdit*>(u("frmText")).size(), 1);  // one window
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->windowTitle(), u("kanvo.txt"));
    EXPECT_TRUE(help->isReadOnly());
    EXPECT_EQ(help->toPlainText(), expected);
    // A face that draws Japanese, in columns: a kanji takes two digits' width, as the help
    // text's layout assumes.
    const QFontMetrics metrics(help->font());
    EXPECT_TRUE(metrics.inFontUcs4(U'説'));
    EXPECT_EQ(metrics.horizontalAdvance(u("終了")), 4 * metrics.horizontalAdvance(QLatin1Char('0')));
    EXPECT_GE(help->font().pointSizeF(), 10.0);
    EXPECT_FALSE(help->font().bold());
    EXPECT_TRUE(help->font().families().contains(u("IPAPGothic")));  // the program's faces behind
    EXPECT_GE(help->width(), 80 * metrics.horizontalAdvance(QLatin1Char('0')));
    help->setPlainText(QString());  // the next click puts the text back
    help->hide();
  }
  QDir::setCurrent(previous);
}

TEST_F(FrmInvMatTest, HelpOpenedByTheDesktopShowsNoWindowOfOurOwn) {
  const QString previous = QDir::currentPath();
  QTemporaryDir here;
  ASSERT_TRUE(QDir::setCurrent(here.path()));
  { QFile local(here.filePath(u("kanvo.txt"))); ASSERT_TRUE(local.open(QIODevice::WriteOnly)); }
  // The stand-in launcher notes what it was given and succeeds.
  const QString launcher = here.filePath(u("launcher"));
  {
    QFile script(launcher);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.given\"\n");
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  dynamic_cast<QtPorts&>(window->ports()).set_document_opener(launcher);
  click("cmdHelp");
  // Watched until it ends, then let go.
  ASSERT_TRUE(testing::wait_until([&] { return window->findChildren<QProcess*>().isEmpty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(window->findChild<QPlainTextEdit*>(u("frmText")), nullptr);
  QFile given(launcher + u(".given"));
  ASSERT_TRUE(given.open(QIODevice::ReadOnly));
  EXPECT_EQ(QFile::decodeName(given.readAll()), QDir(here.path()).absoluteFilePath(u("kanvo.txt")));
  QDir::setCurrent(previous);
}

TEST(QtPortsTest, HelpTextFromCurrentFolderThenDataFolder) {
  const QString previous = QDir::currentPath();
  QTemporaryDir here;
  ASSERT_TRUE(QDir::setCurrent(here.path()));
  // The build puts the help text where an installed program finds it: bin/../share/tesmera.
  const QString data_copy =
      QFileInfo(QCoreApplication::applicationDirPath() + u("/../share/tesmera/kanvo.txt"))
          .canonicalFilePath();
  EXPECT_FALSE(data_copy.isEmpty());
  EXPECT_EQ(QtPorts::help_file(), data_copy);
  {
    QFile local(here.filePath(u("kanvo.txt")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(QtPorts::help_file(), QDir(here.path()).absoluteFilePath(u("kanvo.txt")));
  QDir::setCurrent(previous);
}

TEST(QtPortsTest, CompanionsComeFromTheProgramsOwnFolder) {
  const QString previous = QDir::currentPath();
  QTemporaryDir here;
  ASSERT_TRUE(QDir::setCurrent(here.path()));
  EXPECT_EQ(QtPorts::companion_path(u("pelmo")),
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u("pelmo")));
  QDir::setCurrent(previous);
}

TEST(QtPortsTest, WidthFoldingOfPromptAnswers) {
  const std::pair<const char*, const char*> cases[] = {
      {"１２", "12"},
      {"－３．５", "-3.5"},
      {"＋１．５ｅ－３", "+1.5e-3"},
      {"１Ｅ１０", "1E10"},
      {"\u2212" "2", "-2"},          // the minus sign
      {"\u2212" "２", "-2"},
      {"　１２　", " 12 "},           // ideographic spaces
      {"12", "12"},                   // plain text stays
      {"abc", "abc"},
      {"10²", "10²"},                 // a superscript is not width: not folded to 102
      {"①", "①"},
      {"½", "½"},
      {"ー１", "ー1"},                 // the prolonged sound mark is no minus: kept, so refused
      {"", ""},
  };
  for (const auto& [typed, read] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(fold_width(u(typed)), u(read));
  }
}

TEST(QtPortsTest, LineEndsForDisplay) {
  EXPECT_EQ(to_display_text("a\r\nb\r\n"), u("a\nb\n"));
}

}  // namespace
}  // namespace tesmera
