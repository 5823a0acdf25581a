// The main window and the file window in each language: under English every caption is English
// and fits its control in the fixed layout, which stays where it is; under Japanese every
// caption, title and box is the one of the untranslated program. The boxes the logic shows
// (prompts, refusals, errors) follow the language; listings do not.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLegendMarker>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <map>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "windows/frm_inv_mat.h"
#include "app/large_run.h"
#include "busy_window.h"
#include "chart/frm_chart.h"
#include "chart/qt_charts.h"
#include "core/data_names.h"
#include "windows/qt_ports.h"
#include "core/analysis_state.h"
#include "windows/frm_file.h"
#include "qt_common/qt_texts.h"
#include "modal_answerer.h"
#include "qt_test_support.h"
#include "results/results_from_state.h"
#include "temp_folder.h"

namespace tesmera {
namespace {

// The initialiser runs during static initialisation, before the tests start, because widgets can
// only be built once a QApplication exists. Nothing reads the pointer afterwards, hence
// maybe_unused.
[[maybe_unused]] const auto* const kQtEnvironment =
    testing::add_qt_environment<QApplication>("test_window_language");

QString u(const char* text) { return QString::fromUtf8(text); }

// The path hangs on the build's TESMERA_BIN_DIR, not on the current directory, so the tests find
// the translations wherever they are started from.
QString folder() { return QString::fromUtf8(TESMERA_BIN_DIR) + u("/../share/tesmera/translations"); }

// Looks at UTF-16 units, so both halves of a surrogate pair count as non-ASCII as well. An empty
// text passes, which is why expect_captions_fit checks for an empty caption separately.
bool is_ascii(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x80) return false;
  }
  return true;
}

// The width a caption may take in its control, as the style draws it: a button's contents (its
// frame left out), an option button's text beside its mark, a frame's width less the caption's
// indent and padding (the main window's frame style: 6 px from the left, 2 px on each side).
int room_for_caption(QWidget* w) {
  const QStyle* style = w->style();
  QStyleOptionButton option;
  // initFrom copies the widget's rectangle, state and font metrics into the option. Without it the
  // style would work out its contents rectangle from an empty one.
  option.initFrom(w);
  if (qobject_cast<QRadioButton*>(w)) {
    return style->subElementRect(QStyle::SE_RadioButtonContents, &option, w).width();
  }
  if (qobject_cast<QCheckBox*>(w)) {
    return style->subElementRect(QStyle::SE_CheckBoxContents, &option, w).width();
  }
  if (qobject_cast<QPushButton*>(w)) {
    return style->subElementRect(QStyle::SE_PushButtonContents, &option, w).width();
  }
  // A frame 100 px wide leaves 100 - 6 - 4 = 90 px for its title.
  if (qobject_cast<QGroupBox*>(w)) return w->width() - 6 - 2 * 2;
  return w->width();
}

// Buttons and group boxes share no common accessor for their text, so each is cast in turn. Any
// other widget gives an empty string; shown_controls still records such a widget for its tooltip
// and geometry.
QString caption_of(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

// Every control with a caption, by name.
std::vector<QWidget*> captioned(QWidget* window) {
  std::vector<QWidget*> out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;  // the menu bar's extension button, say
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w)) out.push_back(w);
  }
  return out;
}

// The geometry is relative to the widget's parent, so a group box that moves shows up in its own
// entry and not in those of the controls inside it.
struct Shown {
  QString caption;
  QString tooltip;
  QRect geometry;
};

// What each named control shows, and where.
std::map<QString, Shown> shown_controls(QWidget* window) {
  std::map<QString, Shown> out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // Names are the keys by which two openings of a window are matched, so unnamed widgets are
    // left out. isVisibleTo depends on the widgets' own hidden flags up to the window, not on
    // whether the window is on screen. Were two widgets to share a name, the later one found would
    // replace the earlier.
    if (w->objectName().isEmpty() || !w->isVisibleTo(window)) continue;
    out[w->objectName()] = {caption_of(w), w->toolTip(), w->geometry()};
  }
  return out;
}

// The search is recursive, so submenus are listed too, and a submenu's text comes up both as its
// own title and as an action of its parent. The order is that of the object tree, which lets two
// lists be compared directly when the menus are built the same way. Separators add empty strings.
QStringList menu_texts(QWidget* window) {
  QStringList out;
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    out << menu->title();
    for (QAction* action : menu->actions()) out << action->text();
  }
  return out;
}

void expect_captions_fit(QWidget* window) {
  for (QWidget* w : captioned(window)) {
    SCOPED_TRACE(w->objectName().toStdString());
    const QString caption = caption_of(w);
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_TRUE(is_ascii(caption)) << caption.toStdString();
    EXPECT_TRUE(is_ascii(w->toolTip())) << w->toolTip().toStdString();
    // The caption is measured as stored, with any "&" of a mnemonic counted in, so the check is
    // slightly stricter than what is drawn. chart_window_texts takes the "&" out first.
    EXPECT_LE(w->fontMetrics().horizontalAdvance(caption), room_for_caption(w))
        << caption.toStdString() << " is cut off";
  }
}

// Members are destroyed in reverse order: the file window, the main window, then the state, the
// locale setting and the private TEMP. The state and the environment therefore outlast the windows
// that are opened on them; keep the declarations in this order.
class WindowLanguageTest : public ::testing::Test {
 protected:
  // The windows as the program makes them, with the translators of `language` installed.
  void open_windows() {
    main_window = std::make_unique<FrmInvMat>(state);
    main_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_window.get()));
    // The mode is set before open_window, and the title tests expect the wording for loading data.
    // A test that wants another mode has to set it after this method and call open_window again.
    state.file_mode = kFileRead;
    file_window = std::make_unique<FrmFile>(state, [](int16_t) {});
    file_window->open_window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file_window.get()));
  }
  // Takes the windows down in the reverse of the order in which they were made. Call it before a
  // second open_windows, which would otherwise build a new main window while the old pair still
  // exists.
  void close_windows() {
    file_window.reset();
    main_window.reset();
  }

  testing::TempEnvFolder temp;  // a private TEMP for the busy marker
  testing::ScopedEnv locale{"LC_ALL", "C.UTF-8"};  // the companions started speak Japanese
  AnalysisState state;
  std::unique_ptr<FrmInvMat> main_window;
  std::unique_ptr<FrmFile> file_window;
};

TEST_F(WindowLanguageTest, EnglishCaptionsFitTheFixedLayout) {
  open_windows();
  // No translator is installed yet, so this is the program's own Japanese text and layout. Only
  // the geometry and the set of names serve as the baseline here.
  const std::map<QString, Shown> japanese_main = shown_controls(main_window.get());
  const std::map<QString, Shown> japanese_file = shown_controls(file_window.get());
  close_windows();

  const Translations english(Language::english, folder());
  // Stops early and names the folder when the translations did not load in full. Otherwise the
  // same cause would surface as a long list of captions that are not ASCII.
  ASSERT_TRUE(english.complete()) << folder().toStdString();
  open_windows();
  expect_captions_fit(main_window.get());
  expect_captions_fit(file_window.get());
  // The same controls at the same places, only the texts changed.
  for (const auto& [window, japanese] :
       {std::pair{static_cast<QWidget*>(main_window.get()), &japanese_main},
        std::pair{static_cast<QWidget*>(file_window.get()), &japanese_file}}) {
    const std::map<QString, Shown> now = shown_controls(window);
    // Equal sizes, together with each name being found in the baseline below, mean that the two
    // sets of names are the same: no control has appeared, gone or been renamed.
    ASSERT_EQ(now.size(), japanese->size());
    for (const auto& [name, shown] : now) {
      SCOPED_TRACE(name.toStdString());
      ASSERT_EQ(japanese->count(name), 1u);
      EXPECT_EQ(shown.geometry, japanese->at(name).geometry);
    }
  }
  // The expected height is read from the window itself, so only the width of 337 is pinned here.
  // The file window is pinned in both directions.
  EXPECT_EQ(main_window->size(), QSize(337, main_window->height()));
  EXPECT_EQ(file_window->size(), QSize(369, 377));
  // Spot checks of the wording.
  EXPECT_EQ(main_window->findChild<QPushButton*>(u("cmdInput"))->text(), u("Enter Data"));
  EXPECT_EQ(main_window->findChild<QPushButton*>(u("cmdInvWrite"))->text(), u("Save Results"));
  EXPECT_EQ(main_window->findChild<QGroupBox*>(u("fraMat"))->title(), u("Number of variables"));
  EXPECT_EQ(file_window->findChild<QPushButton*>(u("cmdCancel"))->text(), u("Cancel"));
  EXPECT_EQ(file_window->windowTitle(), u("Load or Save File (Load Data)"));
  EXPECT_EQ(main_window->windowTitle(), u("Tesmera"));
  // The menus: English, and each title wholly inside the menu bar.
  for (const QString& text : menu_texts(main_window.get())) {
    EXPECT_TRUE(is_ascii(text)) << text.toStdString();
  }
  auto* bar = main_window->findChild<QMenuBar*>(u("mnuBar"));
  ASSERT_NE(bar, nullptr);
  // A menu bar moves titles that do not fit into its extension popup. Checking each action's
  // rectangle against the bar catches English titles that have grown too long for the window's
  // fixed width.
  for (QAction* action : bar->actions()) {
    EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(action))) << action->text().toStdString();
  }
}

TEST_F(WindowLanguageTest, JapaneseIsTheUntranslatedProgram) {
  open_windows();
  const std::map<QString, Shown> main_plain = shown_controls(main_window.get());
  const std::map<QString, Shown> file_plain = shown_controls(file_window.get());
  const QStringList menus_plain = menu_texts(main_window.get());
  const QString title_plain = file_window->windowTitle();
  close_windows();

  const Translations japanese(Language::japanese, folder());
  open_windows();
  for (const auto& [window, plain] :
       {std::pair{static_cast<QWidget*>(main_window.get()), &main_plain},
        std::pair{static_cast<QWidget*>(file_window.get()), &file_plain}}) {
    const std::map<QString, Shown> now = shown_controls(window);
    ASSERT_EQ(now.size(), plain->size());
    for (const auto& [name, shown] : now) {
      SCOPED_TRACE(name.toStdString());
      EXPECT_EQ(shown.caption, plain->at(name).caption);
      EXPECT_EQ(shown.tooltip, plain->at(name).tooltip);
      EXPECT_EQ(shown.geometry, plain->at(name).geometry);
    }
  }
  EXPECT_EQ(menu_texts(main_window.get()), menus_plain);
  EXPECT_EQ(file_window->windowTitle(), title_plain);
  // The comparisons above only show that the two openings agree. These literals tie them to known
  // wording, including the half-width kana and the lower-case "cancel".
  EXPECT_EQ(title_plain, u("ﾌｧｲﾙ読込・保存 (変量読込)"));
  EXPECT_EQ(main_window->findChild<QPushButton*>(u("cmdInput"))->text(), u("変量入力"));
  EXPECT_EQ(file_window->findChild<QPushButton*>(u("cmdCancel"))->text(), u("cancel"));
}

// The strings are UTF-8 and go through u() before they are compared. prompt_title is expected
// twice, as the title of the count prompt and as its text.
struct BoxCase {
  Language language;
  const char* prompt_title;
  const char* refused_title;
  const char* refused_text;
  const char* no_data_title;
  const char* no_data_text;
  const char* version_title;
};

// The prompts and boxes of the main window in each language: titles and texts of the logic
// through the translators, the prompt's own label ("x11=") and the listing as they are.
TEST_F(WindowLanguageTest, PromptsAndBoxesFollowTheLanguage) {
  const BoxCase cases[] = {
      {Language::english, "Number of samples", "Error", "The number of samples is not valid.",
       "Information", "No data.", "Version"},
      {Language::japanese, "サンプルの個数", "error", "サンプルの個数が不正です。", "information",
       "変量がありません。", "version"},
  };
  QStringList listings;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.prompt_title);
    const Translations translations(c.language, folder());
    // Each round has to begin without data: the first click on cmdDisplay must bring up the "no
    // data" box, and the previous round has left the values it entered in the state.
    state.data_state = kNoData;
    open_windows();
    file_window->close();
    // A modal box runs its own event loop inside the click that opens it, so the answerer has to
    // exist before the first click. Otherwise that click would wait for a user.
    testing::ModalAnswerer answerer;
    QTest::mouseClick(main_window->findChild<QPushButton*>(u("cmdDisplay")), Qt::LeftButton);
    // A refused count, then the count and four values; the last prompt's label stays as it is.
    for (const char* a : {"x", "2", "1", "2", "3", "4"}) answerer.answers.push_back(u(a));
    QTest::mouseClick(main_window->findChild<QPushButton*>(u("cmdInput")), Qt::LeftButton);
    QTest::mouseClick(main_window->findChild<QPushButton*>(u("cmdVersion")), Qt::LeftButton);
    // Data now exists, so this click opens no box and the count stays at nine. It fills txtMat,
    // which is read below.
    QTest::mouseClick(main_window->findChild<QPushButton*>(u("cmdDisplay")), Qt::LeftButton);
    ASSERT_EQ(answerer.seen.size(), 9u);
    EXPECT_EQ(answerer.seen[0].title, u(c.no_data_title));
    EXPECT_EQ(answerer.seen[0].text, u(c.no_data_text));
    EXPECT_EQ(answerer.seen[1].kind, u("input"));
    EXPECT_EQ(answerer.seen[1].title, u(c.prompt_title));
    EXPECT_EQ(answerer.seen[1].text, u(c.prompt_title));
    EXPECT_EQ(answerer.seen[2].title, u(c.refused_title));
    EXPECT_EQ(answerer.seen[2].text, u(c.refused_text));
    EXPECT_EQ(answerer.seen[2].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.seen[7].text, u("x22="));
    EXPECT_EQ(answerer.seen[8].title, u(c.version_title));
    EXPECT_TRUE(answerer.seen[8].text.startsWith(u("Tesmera 1.")));
    // Works in both directions: the English version text must be pure ASCII, and the Japanese one
    // must contain at least one character that is not.
    EXPECT_EQ(is_ascii(answerer.seen[8].text), c.language == Language::english);
    listings << main_window->findChild<QPlainTextEdit*>(u("txtMat"))->toPlainText();
    close_windows();
  }
  // The listing is data: the same in both languages.
  ASSERT_EQ(listings.size(), 2);
  // Two empty listings would also be equal, so the comparison means something only once the first
  // is known to hold text.
  EXPECT_FALSE(listings[0].isEmpty());
  EXPECT_EQ(listings[0], listings[1]);
}

// The confirm text carries the bare file name, although the test types a full path. The error text
// carries the code 76 in both languages.
struct FileBoxCase {
  Language language;
  const char* confirm_title;
  const char* confirm_text;
  const char* yes;
  const char* no;
  const char* error_title;
  const char* error_text;
};

// The file window's overwrite question and its error box in each language; the file's name
// and the code come through as they are.
TEST_F(WindowLanguageTest, FileWindowBoxesFollowTheLanguage) {
  const FileBoxCase cases[] = {
      {Language::english, "Confirm", "data.csv already exists. Replace it?", "Yes", "No", "Error",
       "Path not found. (code 76)"},
      {Language::japanese, "確認", "data.csv は既にあります。上書きしますか？", "はい", "いいえ",
       "error", "ﾊﾟｽが見つかりません。(ｺｰﾄﾞ 76)"},
  };
  const testing::TempFolder files;
  const std::string existing = files.write("data.csv", "2,2\r\n1,2\r\n3,4\r\n");
  for (const FileBoxCase& c : cases) {
    SCOPED_TRACE(c.confirm_title);
    const Translations translations(c.language, folder());
    state.data_state = kHasData;
    open_windows();
    // open_windows has just set the mode to loading, so saving is chosen only now, and the window
    // is opened again to take it up.
    state.file_mode = kFileSaveVariables;
    file_window->open_window();
    auto* path = file_window->findChild<QLineEdit*>(u("txtFile"));
    auto* ok = file_window->findChild<QPushButton*>(u("cndOK"));
    ASSERT_NE(path, nullptr);
    ASSERT_NE(ok, nullptr);
    testing::ModalAnswerer answerer;
    // Answers the overwrite question with No, so the file must survive both rounds of the loop.
    // Its bytes are compared after the loop.
    answerer.replies = {QMessageBox::No};
    path->setText(QString::fromStdString(existing));
    ok->click();
    // Nothing exists at this path, so no overwrite question comes up and the save goes straight to
    // the error box. That makes two boxes in all, the question and the error.
    path->setText(QString::fromStdString(files / "no-such-folder/data.csv"));
    ok->click();
    ASSERT_EQ(answerer.seen.size(), 2u);
    EXPECT_EQ(answerer.seen[0].title, u(c.confirm_title));
    EXPECT_EQ(answerer.seen[0].text, u(c.confirm_text));
    EXPECT_TRUE(answerer.seen[0].button_texts.contains(u(c.yes)));
    EXPECT_TRUE(answerer.seen[0].button_texts.contains(u(c.no)));
    EXPECT_EQ(answerer.seen[1].title, u(c.error_title));
    EXPECT_EQ(answerer.seen[1].text, u(c.error_text));
    EXPECT_EQ(answerer.seen[1].icon, QMessageBox::Critical);
    close_windows();
  }
  EXPECT_EQ(testing::read_bytes(existing), "2,2\r\n1,2\r\n3,4\r\n");  // kept: いいえ / No
}

// Every text the chart window shows, tab by tab: its captions and the titles, axes and legends
// of its charts, with whether each fits the room it has.
struct ChartText {
  QString where;
  QString text;
  bool fits = true;
};

// Selects each tab in turn and records the widgets visible at that moment. Widgets outside the
// pages are therefore recorded once per tab. The walk follows the object tree, so two windows
// built alike give lists that can be compared index by index, with the window title always at
// index 0.
std::vector<ChartText> chart_window_texts(FrmChart& window) {
  std::vector<ChartText> out;
  out.push_back({u("window"), window.windowTitle()});
  auto* tabs = window.findChild<QTabWidget*>(u("tabChart"));
  QTabBar* bar = tabs->tabBar();
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    // Lets the layout of the newly shown page run, so that the widths and plot areas measured
    // below are the real ones.
    QApplication::processEvents();
    const QString tab = tabs->tabText(i);
    // Two conditions: the tab is wide enough for its own text, and the whole bar fits the tab
    // widget, so no tab has to be reached by scrolling.
    out.push_back({u("tab"), tab,
                   bar->tabRect(i).width() >= bar->fontMetrics().horizontalAdvance(tab) &&
                       bar->sizeHint().width() <= tabs->width()});
    for (QWidget* w : window.findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      // Buttons that belong to the tab bar itself, such as its scroll arrows, are Qt's own and
      // carry no caption of the program.
      if (qobject_cast<QAbstractButton*>(w) != nullptr && w->parent() != bar) {
        const QString caption = caption_of(w);
        // The "&" marks the mnemonic and is not drawn, so "&Save..." is measured as "Save...". The
        // recorded text keeps it.
        out.push_back({w->objectName(), caption,
                       w->fontMetrics().horizontalAdvance(QString(caption).remove(u("&"))) <=
                           room_for_caption(w)});
        out.push_back({w->objectName() + u(" tip"), w->toolTip()});
      } else if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !label->wordWrap()) {
        out.push_back({w->objectName(), label->text(),
                       label->fontMetrics().horizontalAdvance(label->text()) <= label->width()});
      } else if (auto* table = qobject_cast<QTableWidget*>(w); table != nullptr) {
        for (int c = 0; c < table->columnCount(); ++c) {
          if (QTableWidgetItem* h = table->horizontalHeaderItem(c)) out.push_back({w->objectName(), h->text()});
        }
        for (int r = 0; r < table->rowCount(); ++r) {
          if (QTableWidgetItem* h = table->verticalHeaderItem(r)) out.push_back({w->objectName(), h->text()});
          // Cells are recorded only for tables of exactly two columns, where each row pairs a name
          // with its value. Other tables contribute their headers alone.
          if (QTableWidgetItem* item = table->item(r, 0); item != nullptr && table->columnCount() == 2) {
            out.push_back({w->objectName(), item->text()});
            out.push_back({w->objectName(), table->item(r, 1)->text()});
          }
        }
      } else if (auto* view = qobject_cast<QChartView*>(w); view != nullptr && view->chart()) {
        QChart* chart = view->chart();
        const QFontMetrics title_metrics(chart->titleFont());
        out.push_back({w->objectName() + u(" title"), chart->title(),
                       title_metrics.horizontalAdvance(chart->title()) <= chart->size().width()});
        for (QAbstractAxis* axis : chart->axes()) {
          const QFontMetrics metrics(axis->titleFont());
          // The title of a vertical axis runs along the axis, so its room is the height of the
          // plot area and not the width.
          const qreal room = axis->orientation() == Qt::Horizontal ? chart->plotArea().width()
                                                                   : chart->plotArea().height();
          out.push_back({w->objectName() + u(" axis"), axis->titleText(),
                         metrics.horizontalAdvance(axis->titleText()) <= room});
        }
        for (QLegendMarker* marker : chart->legend()->markers()) {
          if (marker->isVisible()) out.push_back({w->objectName() + u(" legend"), marker->label()});
        }
      }
    }
  }
  return out;
}

AnalysisState chart_data() {
  AnalysisState state;
  const double data[6][3] = {{1, 2, 4}, {2, 1, 3}, {3, 3, 8}, {4, 6, 5}, {5, 4, 9}, {6, 7, 6}};
  state.sample_count = 6;
  state.var_count = 3;
  for (int s = 0; s < 6; ++s) {
    // x_raw is filled from index 1 in both directions: data[0][0] goes to x_raw[1][1] and
    // data[5][2] to x_raw[6][3].
    for (int v = 0; v < 3; ++v) state.x_raw[static_cast<size_t>(s + 1)][static_cast<size_t>(v + 1)] = data[s][v];
  }
  state.data_state = kHasData;
  return state;
}

// The chart window under English: every caption, tab, title, axis, legend and accuracy row in
// English and within its room; under Japanese every one as in the untranslated program.
TEST(ChartWindowLanguage, EnglishUnderEnglishAndAsWrittenUnderJapanese) {
  for (bool correlation : {true, false}) {
    SCOPED_TRACE(correlation ? "correlation" : "covariance");
    AnalysisState state = chart_data();
    const AnalysisRun run = run_analysis(state, correlation);
    ASSERT_EQ(run.outcome, AnalysisOutcome::done);
    const DataNames names = default_names(state.sample_count, state.var_count);
    std::map<Language, std::vector<ChartText>> seen;
    // The run without any translator has to come first, because it fills the baseline that the
    // Japanese and English runs are compared with.
    for (const std::optional<Language> language :
         {std::optional<Language>(), std::optional(Language::japanese), std::optional(Language::english)}) {
      // Declared before the window, so the window is destroyed first and the translators go after
      // it. Both end with the loop body, so each language starts from a clean application.
      std::optional<Translations> translations;
      if (language) {
        translations.emplace(*language, folder());
        ASSERT_TRUE(translations->complete());
      }
      FrmChart window;
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      window.show_results(results_from_state(state, run.solver, names));
      // Waits up to 30 seconds for the pending parallel line, so that the runs being compared are
      // all read in the same finished state.
      ASSERT_TRUE(testing::wait_until([&] { return !window.parallel_line_pending(); }, 30000));
      std::vector<ChartText> texts = chart_window_texts(window);
      // Keeps the loops below from passing on a nearly empty list, should the walk stop finding
      // widgets.
      ASSERT_GT(texts.size(), 30u);
      if (!language) {
        seen[Language::japanese] = texts;  // the program as written
      } else if (*language == Language::japanese) {
        const std::vector<ChartText>& plain = seen[Language::japanese];
        ASSERT_EQ(texts.size(), plain.size());
        for (size_t i = 0; i < texts.size(); ++i) {
          EXPECT_EQ(texts[i].where, plain[i].where);
          EXPECT_EQ(texts[i].text, plain[i].text) << texts[i].where.toStdString();
        }
      } else {
        for (const ChartText& t : texts) {
          SCOPED_TRACE(t.where.toStdString());
          // ASCII, but for the signs of mathematics the English uses too (× · Σ λ √).
          QString text = t.text;
          for (const char16_t sign : {u'\u00D7', u'\u00B7', u'\u03A3', u'\u03BB', u'\u221A'}) {
            text.remove(QChar(sign));
          }
          EXPECT_TRUE(is_ascii(text)) << t.text.toStdString();
          EXPECT_TRUE(t.fits) << t.text.toStdString() << " is cut off";
        }
        // Matches a whole text exactly, so "&Save..." has to be given with its "&".
        const auto has = [&](const char* text) {
          return std::any_of(texts.begin(), texts.end(), [&](const ChartText& t) { return t.text == u(text); });
        };
        EXPECT_TRUE(has("Scree Plot"));
        EXPECT_TRUE(has("&Save..."));
        EXPECT_TRUE(has("Eigenvalue"));
        EXPECT_TRUE(has("Cumulative proportion"));
        EXPECT_TRUE(has(correlation ? "Scree Plot (correlation matrix)" : "Scree Plot (covariance matrix)"));
        EXPECT_TRUE(has(correlation ? "Component scores (correlation matrix)"
                                    : "Component scores (covariance matrix, uncentred scores)"));
        EXPECT_TRUE(has("Matrix"));
      }
      // Japanese and no translator show the same texts, which differ from the English ones.
      if (language && *language == Language::english) {
        const std::vector<ChartText>& plain = seen[Language::japanese];
        ASSERT_EQ(texts.size(), plain.size());
        // Index 0 is the window title. Had the English translator no effect, the two titles would
        // be equal.
        EXPECT_NE(texts[0].text, plain[0].text);
        EXPECT_EQ(plain[0].text, u("グラフ"));
      }
    }
  }
}

// A table beyond the exact analysis (6000 rows of 12 variables, through the table analysis):
// under English its chart titles, axes and legends are English too, the sample's note with them.
TEST(ChartWindowLanguage, LargeTablesChartsInEnglish) {
  std::string csv = "a,b,c,d,e,f,g,h,i,j,k,l\n";
  unsigned x = 7;
  for (int r = 0; r < 6000; ++r) {
    for (int v = 0; v < 12; ++v) {
      // A fixed seed and unsigned wrap-around give the same table on each run. A cell is 0 to 999,
      // and the first six columns also add r % 50, shared along the row, so they vary together:
      // row 73 adds 23 to each of them and nothing to the other six.
      x = x * 1103515245u + 12345u;
      if (v > 0) csv += ',';
      csv += std::to_string((x >> 16) % 1000 + static_cast<unsigned>(v < 6 ? r % 50 : 0));
    }
    csv += '\n';
  }
  LargeRequest request;
  request.bytes = csv;
  request.threads = 2;
  LargeData data;
  ASSERT_EQ(run_large(request, {}, nullptr, data).status, LargeRunStatus::done);
  const Translations english(Language::english, folder());
  ASSERT_TRUE(english.complete());
  FrmChart window;
  // The window is never shown here, so only the texts of the charts are checked and not whether
  // they fit.
  window.show_results(data.results);
  const auto chart = [&](const char* name) { return window.findChild<QChartView*>(u(name))->chart(); };
  EXPECT_EQ(chart_title_text(chart("chvScree")), u("Scree Plot (covariance matrix)"));
  EXPECT_EQ(chart_title_text(chart("chvScores")),
            u("Component scores (covariance matrix, uncentred scores) (a random 5000 of 6000 rows)"));
  // The middle of the biplot's title is left open; only its beginning and the sampling note at its
  // end are fixed.
  EXPECT_TRUE(chart_title_text(chart("chvBiplot")).startsWith(u("Biplot (covariance matrix, ")));
  EXPECT_TRUE(chart_title_text(chart("chvBiplot")).endsWith(u(") (a random 5000 of 6000 rows)")));
  for (const char* name : {"chvScree", "chvScores", "chvBiplot", "chvLoadings"}) {
    SCOPED_TRACE(name);
    for (QAbstractAxis* axis : chart(name)->axes()) {
      EXPECT_TRUE(is_ascii(axis->titleText())) << axis->titleText().toStdString();
    }
    for (QLegendMarker* marker : chart(name)->legend()->markers()) {
      EXPECT_TRUE(is_ascii(marker->label())) << marker->label().toStdString();
    }
  }
}

// The busy indicator's window in each language.
TEST(BusyWindowLanguage, CaptionFollowsTheLanguage) {
  // std::pair deduces const char* from both literals despite their different lengths, so the two
  // entries have one type and can share the braced list.
  for (const auto& [language, caption] : {std::pair{Language::english, "Computing..."},
                                          std::pair{Language::japanese, "計算中です。"}}) {
    const Translations translations(language, folder());
    const std::unique_ptr<QWidget> window = make_busy_window(QPoint(0, 0));
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    // Exactly one label is required, so the text and width checks below are certain to look at the
    // caption.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), u(caption));
    EXPECT_LE(labels.front()->fontMetrics().horizontalAdvance(labels.front()->text()),
              window->width());
  }
}

// The help text of the language spoken, the program's own when that one is not there.
TEST(HelpFileLanguage, EnglishHelpTextUnderEnglish) {
  QtPorts ports(nullptr, nullptr);
  // The leading slash makes the whole file name count: a path ending in "/kanvo_en.txt" does not
  // pass this check.
  EXPECT_TRUE(QString::fromStdString(ports.help_file_path()).endsWith(u("/kanvo.txt")));
  ports.set_language(Language::english);
  EXPECT_TRUE(QString::fromStdString(ports.help_file_path()).endsWith(u("/kanvo_en.txt")))
      << ports.help_file_path();
  // Switching back on the same object shows that the path follows the language set last, not the
  // first one asked for.
  ports.set_language(Language::japanese);
  EXPECT_TRUE(QString::fromStdString(ports.help_file_path()).endsWith(u("/kanvo.txt")));
}

}  // namespace
}  // namespace tesmera
