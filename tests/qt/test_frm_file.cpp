// The file window under the offscreen platform: its controls, the lists, Enter and Esc, OK with
// each file mode, the error box, and what stays as it was after a failure. Modal boxes are
// answered from a polling timer.

#include "windows/frm_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <vector>

#include "app/busy_marker.h"
#include "files/file_errors.h"
#include "files/file_operations.h"
#include "modal_answerer.h"
#include "qt_test_support.h"
#include "temp_folder.h"


namespace tesmera {
namespace {

using testing::wait_until;

// The call matters, not the pointer: it runs during static initialisation, before main starts the
// tests. Nothing below reads kQtEnvironment, hence maybe_unused.
[[maybe_unused]] const auto* const kQtEnvironment =
    testing::add_qt_environment<QApplication>("test_frm_file");

using BoxAnswerer = testing::ModalAnswerer;  // every box answered with OK, and recorded

// A file that cannot be opened gives the same empty array as an empty file. Two missing files
// would therefore compare equal, so the tests that compare bytes also check that one side is not
// empty.
QByteArray file_bytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Descriptors of this process that refer to `path`.
int descriptors_on(const QString& path) {
  int count = 0;
  // The links under /proc/self/fd name resolved paths, so `path` has to be resolved too before the
  // strings can match. canonicalFilePath() is empty for a file that does not exist, so the file
  // must be there when this is called.
  const QString target = QFileInfo(path).canonicalFilePath();
  // QDir::System brings in the entries whose link leads to no ordinary file, such as pipes and
  // sockets.
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    if (fd.symLinkTarget() == target) ++count;
  }
  return count;
}

// Listing the folder takes a descriptor of its own, which is counted as well. Only the difference
// between two calls means anything, not the number itself.
int descriptor_count() {
  return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                              .size());
}

// Puts a finished analysis of 4 samples and 2 variables into the state, whose arrays are used from
// index 1. The matrix figures agree with each other: a correlation of 0.5 gives the eigenvalues 1
// + 0.5 and 1 - 0.5, and 1.5 / 2 = 0.75 is the first contribution. The scores are only the raw
// values divided by 3, so don't use this to check the calculation.
void fill_results(AnalysisState& s) {
  s.sample_count = 4;
  s.var_count = 2;
  s.matrix_kind = kCorrelation;
  const double raw[4][2] = {{1, 2}, {2.5, 3.75}, {-4, 1e-7}, {123456.789, 0.1}};
  for (std::size_t i = 1; i <= 4; ++i)
    for (std::size_t v = 1; v <= 2; ++v) {
      // `raw` counts from 0 and the state from 1. raw[3][0], 123456.789, becomes x_raw[4][1], and
      // a third of it, 41152.263, becomes pc_score[4][1].
      s.x_raw[i][v] = raw[i - 1][v - 1];
      s.pc_score[i][v] = raw[i - 1][v - 1] / 3.0;
    }
  s.s_mat[1][1] = 1;
  s.s_mat[1][2] = s.s_mat[2][1] = 0.5;
  s.s_mat[2][2] = 1;
  s.eig_val[1] = 1.5;
  s.eig_val[2] = 0.5;
  s.contrib[1] = 0.75;
  s.contrib[2] = 0.25;
  s.cum_contrib[1] = 0.75;
  s.cum_contrib[2] = 1;
  s.eig_vec[1][1] = s.eig_vec[2][1] = s.eig_vec[1][2] = 0.707106781186548;
  s.eig_vec[2][2] = -0.707106781186548;
  s.data_state = kHasResults;
}

// Gives each test a temporary folder as the current folder, a fresh state and a window that is not
// shown yet. A test prepares files and state_.file_mode, calls open(), works the controls found by
// object name, and then looks at the window, state_, reads_ and the files on disk.
class FrmFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // The tests compare whole path strings with base_. If the temporary folder were reached
    // through a symbolic link, the unresolved path would differ from the one QDir::currentPath()
    // reports.
    base_ = QFileInfo(tmp_.path()).canonicalFilePath();
    old_cwd_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base_));
    // The callback notes each variable count the window reports, so an empty reads_ means that no
    // read was reported. The tests change state_ after this point and expect the window to follow
    // it.
    win_ = std::make_unique<FrmFile>(state_, [this](int16_t n) { reads_.push_back(n); });
  }
  void TearDown() override {
    // The window goes while the state and the list its callback writes to still exist. The current
    // folder is then moved back before tmp_ is destroyed, which removes the folder from disk.
    win_.reset();
    QDir::setCurrent(old_cwd_);
  }

  // Finds a control by its object name, so these strings have to match the names set in the window
  // exactly. A miss is recorded as a failure and returns null, but does not stop the test by
  // itself.
  template <class T>
  T* child(const char* name) {
    T* w = win_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QComboBox* drv() { return child<QComboBox>("drvFile"); }
  QListWidget* dir() { return child<QListWidget>("dirFile"); }
  QListWidget* fil() { return child<QListWidget>("filFile"); }
  QLineEdit* txt() { return child<QLineEdit>("txtFile"); }
  QPushButton* cancel() { return child<QPushButton>("cmdCancel"); }
  QPushButton* ok() { return child<QPushButton>("cndOK"); }

  // QFile::copy() does not replace an existing file, so a fixture can be copied only once per
  // test. The returned path is also the text expected in the path line after a click on that file.
  QString copy_fixture(const char* name) {
    const QString to = base_ + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(QFile::copy(QStringLiteral(TESMERA_TEST_DATA "/") + QLatin1String(name), to));
    return to;
  }

  // Call this after making the files a test wants to see, because the lists are filled at opening
  // and not when the window is merely asked for again. The wait is needed because clicks and focus
  // depend on a shown window. A failed ASSERT here leaves only this helper, not the test.
  void open() {
    win_->open_window();
    ASSERT_TRUE(wait_until([this] { return win_->isVisible(); }));
  }

  // Clicks the one item with exactly this text. An item view receives its mouse events on the
  // viewport, and visualItemRect() is in viewport coordinates, so the item is scrolled into view
  // first; otherwise the point could lie outside the visible part and the click would miss.
  static void click_item(QListWidget* list, const QString& text, bool twice = false) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->scrollToItem(found.front());
    const QPoint at = list->visualItemRect(found.front()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
      // What a real double click delivers after the first click: a double-click press, then
      // the release.
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
  }

  static QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }

  QTemporaryDir tmp_;
  QString base_;
  QString old_cwd_;
  AnalysisState state_;
  std::vector<int16_t> reads_;
  // Declared last, so that it is destroyed before the state and the list it works with, even if
  // TearDown did not reset it.
  std::unique_ptr<FrmFile> win_;
};

TEST_F(FrmFileTest, ControlsCaptionGeometryFontAndFocus) {
  copy_fixture("ff_four_vars.csv");
  open();
  // file_mode is still at its default here, so the title is the bare caption. A mode that is set
  // adds a suffix in brackets, which a later test checks.
  EXPECT_EQ(win_->windowTitle(), QStringLiteral("ﾌｧｲﾙ読込・保存"));
  EXPECT_EQ(win_->objectName(), QStringLiteral("frmFile"));
  EXPECT_EQ(win_->geometry(), QRect(58, 81, 369, 377));
  // Equal limits are what fix the size of the window.
  EXPECT_EQ(win_->minimumSize(), win_->maximumSize());
  EXPECT_FALSE(win_->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(win_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(win_->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(win_->isModal());

  const QFont font = win_->font();
  EXPECT_EQ(font.families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
  EXPECT_TRUE(font.families().contains(QStringLiteral("IPAPGothic")));
  EXPECT_EQ(font.pointSize(), 9);
  EXPECT_TRUE(font.bold());

  struct Expect {
    QWidget* w;
    QRect rect;
  };
  const Expect controls[] = {
      {drv(), {16, 16, 161, 20}},   {dir(), {16, 56, 161, 202}},   {fil(), {192, 16, 161, 258}},
      {txt(), {16, 288, 337, 21}},  {cancel(), {168, 328, 81, 33}}, {ok(), {264, 328, 81, 33}},
  };
  for (const auto& c : controls) EXPECT_EQ(c.w->geometry(), c.rect) << c.w->objectName().toStdString();
  EXPECT_EQ(cancel()->text(), QStringLiteral("cancel"));
  EXPECT_EQ(ok()->text(), QStringLiteral("OK"));
  EXPECT_TRUE(ok()->isDefault());

  // The drive list has the focus at opening; Tab walks the controls in order.
  EXPECT_TRUE(wait_until([this] { return drv()->hasFocus(); }));
  // The casts give the list one element type, without which the loop would not compile. The drive
  // list stands at the end because the sixth Tab has to come round to where the walk began.
  for (QWidget* next : {static_cast<QWidget*>(dir()), static_cast<QWidget*>(fil()),
                        static_cast<QWidget*>(txt()), static_cast<QWidget*>(cancel()),
                        static_cast<QWidget*>(ok()), static_cast<QWidget*>(drv())}) {
    // The key goes to whatever has the focus now, so each step builds on the one before it. After
    // a first wrong step the later failures follow from it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }

  // Afresh: the current folder, its files, the drive that holds it, an empty path.
  EXPECT_EQ(win_->folder(), base_);
  EXPECT_TRUE(txt()->text().isEmpty());
  EXPECT_TRUE(texts(fil()).contains(QStringLiteral("ff_four_vars.csv")));
  // The folder list starts at the root and runs down through the ancestors to the current folder,
  // which is the selected line. Subfolders are in the same list, so a double click can go either
  // up or down.
  EXPECT_EQ(dir()->item(0)->text(), QStringLiteral("/"));
  EXPECT_EQ(dir()->currentItem()->text(), QFileInfo(base_).fileName());
  // A combo box without a selection has index -1, so this shows that a drive was found for the
  // folder.
  EXPECT_GE(drv()->currentIndex(), 0);
  EXPECT_TRUE(base_.startsWith(drv()->currentText()));
}

TEST_F(FrmFileTest, FolderChangeAfterAFilePutsTheBarePathBackAndOkFails) {
  copy_fixture("ff_four_vars.csv");
  ASSERT_TRUE(QDir(base_).mkdir(QStringLiteral("sub")));
  // Opening for writing is enough to create the empty file; the temporary QFile closes it at the
  // end of the statement.
  QFile(base_ + QStringLiteral("/sub/inner.csv")).open(QIODevice::WriteOnly);
  state_.file_mode = kFileRead;
  open();

  click_item(fil(), QStringLiteral("ff_four_vars.csv"));
  EXPECT_EQ(txt()->text(), base_ + QStringLiteral("/ff_four_vars.csv"));

  click_item(dir(), QStringLiteral("sub"), /*twice=*/true);
  EXPECT_EQ(win_->folder(), base_ + QStringLiteral("/sub"));
  EXPECT_EQ(txt()->text(), base_ + QStringLiteral("/sub"));
  // The whole list is compared, so a file left over from the former folder would fail here too.
  EXPECT_EQ(texts(fil()), QStringList{QStringLiteral("inner.csv")});
  EXPECT_EQ(QDir::currentPath(), base_);  // the program's current folder stays

  // Must exist before OK is pressed: click() does not return while a modal box is up, and it is
  // this object that answers it. `seen` then holds one entry per box, and an empty `seen` means
  // that none appeared.
  BoxAnswerer boxes;
  ok()->click();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].title, QStringLiteral("error"));
  EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_TRUE(win_->isVisible());
  EXPECT_EQ(txt()->text(), base_ + QStringLiteral("/sub"));
  EXPECT_TRUE(reads_.empty());
  EXPECT_EQ(state_.data_state, kNoData);

  // Up again through an ancestor line; a file there joins with one separator.
  click_item(dir(), QFileInfo(base_).fileName(), /*twice=*/true);
  EXPECT_EQ(win_->folder(), base_);
  click_item(fil(), QStringLiteral("ff_four_vars.csv"));
  EXPECT_EQ(txt()->text(), base_ + QStringLiteral("/ff_four_vars.csv"));
}

TEST_F(FrmFileTest, EnterPressesOkOnceFromEveryControlButCancel_EscDoesNothing) {
  state_.file_mode = kFileRead;
  open();
  const QString missing = base_ + QStringLiteral("/missing.csv");
  for (QWidget* from : {static_cast<QWidget*>(txt()), static_cast<QWidget*>(drv()),
                        static_cast<QWidget*>(dir()), static_cast<QWidget*>(fil()),
                        static_cast<QWidget*>(ok())}) {
    // A path to a missing file makes each press of OK visible as an error box. Exactly one box per
    // key shows that Enter was not handled twice, once by the focused control and once by the
    // default button.
    txt()->setText(missing);
    BoxAnswerer boxes;
    QTest::keyClick(from, Qt::Key_Return);
    ASSERT_EQ(boxes.seen.size(), 1u) << from->objectName().toStdString();
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("ﾌｧｲﾙが見つかりません。(ｺｰﾄﾞ 53)"));
    EXPECT_TRUE(win_->isVisible());
    EXPECT_EQ(txt()->text(), missing);
  }

  QTest::keyClick(txt(), Qt::Key_Escape);
  QTest::keyClick(win_.get(), Qt::Key_Escape);
  // Lets a close that was only queued take effect before the window is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(win_->isVisible());

  // On the focused cancel button Enter presses that button.
  BoxAnswerer boxes;
  QTest::keyClick(cancel(), Qt::Key_Return);
  EXPECT_FALSE(win_->isVisible());
  // The path line still names the missing file, so a press of OK would have shown a box. None
  // means that Enter reached the cancel button alone.
  EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(FrmFileTest, CancelOrCloseAfterAFailedOkChangesNothingAndReopeningStartsAfresh) {
  fill_results(state_);
  state_.file_mode = kFileRead;
  ASSERT_TRUE(QDir(base_).mkdir(QStringLiteral("elsewhere")));
  open();
  dir()->setFocus();
  click_item(dir(), QStringLiteral("elsewhere"), /*twice=*/true);
  txt()->setText(base_ + QStringLiteral("/elsewhere/none.csv"));
  {
    // The block ends the answerer before the test goes on to cancel and reopen.
    BoxAnswerer boxes;
    ok()->click();
    EXPECT_EQ(boxes.seen.size(), 1u);
  }
  cancel()->click();
  EXPECT_FALSE(win_->isVisible());
  EXPECT_EQ(state_.data_state, kHasResults);
  EXPECT_EQ(state_.sample_count, 4);
  EXPECT_EQ(state_.var_count, 2);
  EXPECT_TRUE(reads_.empty());

  open();
  // The window was left in `elsewhere`, so this shows that reopening goes back to the program's
  // current folder and not to the last one visited.
  EXPECT_EQ(win_->folder(), base_);
  EXPECT_TRUE(txt()->text().isEmpty());

  txt()->setText(QStringLiteral("typed"));
  win_->close();  // the close box
  EXPECT_FALSE(win_->isVisible());
  EXPECT_EQ(state_.data_state, kHasResults);
  open();
  EXPECT_TRUE(txt()->text().isEmpty());
}

TEST_F(FrmFileTest, ShownAgainWhileOpenKeepsItsPathAndTheNewModeApplies) {
  fill_results(state_);
  state_.file_mode = kFileRead;
  open();
  // Made after opening on purpose: if it turned up in the folder list later, the list would have
  // been read again.
  ASSERT_TRUE(QDir(base_).mkdir(QStringLiteral("sub")));
  const QString out = base_ + QStringLiteral("/saved.csv");
  txt()->setText(out);

  state_.file_mode = kFileSaveVariables;  // the main window asks again, now to save
  // Called directly instead of through open(), since the window is already visible and there is
  // nothing to wait for.
  win_->open_window();
  EXPECT_TRUE(win_->isVisible());
  EXPECT_EQ(txt()->text(), out);
  EXPECT_FALSE(texts(dir()).contains(QStringLiteral("sub")));  // not listed afresh

  BoxAnswerer boxes;
  ok()->click();
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_FALSE(win_->isVisible());
  EXPECT_TRUE(reads_.empty());
  EXPECT_TRUE(QFileInfo::exists(out));
  EXPECT_EQ(state_.data_state, kHasResults);
}

TEST_F(FrmFileTest, ReadOfAFourVariableFileReportsFour) {
  copy_fixture("ff_four_vars.csv");
  state_.file_mode = kFileRead;
  open();
  click_item(fil(), QStringLiteral("ff_four_vars.csv"));
  BoxAnswerer boxes;
  ok()->click();
  EXPECT_TRUE(boxes.seen.empty());
  // One entry with the value 4: the callback ran once, with the variable count and not the sample
  // count, which is 3.
  EXPECT_EQ(reads_, std::vector<int16_t>{4});
  EXPECT_EQ(state_.data_state, kHasData);
  EXPECT_EQ(state_.sample_count, 3);
  // The first index is the sample and the second the variable, both from 1, so this is the third
  // value of the third sample.
  EXPECT_EQ(state_.x_raw[3][3], 300.0);
  EXPECT_EQ(state_.x_raw[2][2], 6.5);
  EXPECT_FALSE(win_->isVisible());
}

TEST_F(FrmFileTest, CutShortFileShows62AndLeavesNoFileOpen) {
  const QString cut = copy_fixture("cut_short_3x2.csv");
  state_.file_mode = kFileRead;
  open();
  {
    // Lets the message box bring in what it loads once, so that the count below is fair.
    BoxAnswerer boxes;
    txt()->setText(base_ + QStringLiteral("/none.csv"));
    ok()->click();
    ASSERT_EQ(boxes.seen.size(), 1u);
  }
  // Has to be taken after the first box and before the failing read, with nothing between that
  // opens a file for good.
  const int before = descriptor_count();
  BoxAnswerer boxes;
  click_item(fil(), QStringLiteral("cut_short_3x2.csv"));
  ok()->click();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, QStringLiteral("ﾌｧｲﾙにこれ以上ﾃﾞｰﾀがありません。(ｺｰﾄﾞ 62)"));
  EXPECT_TRUE(win_->isVisible());
  EXPECT_EQ(txt()->text(), cut);
  // This finds the data file itself left open; the total on the next line would also show any
  // other descriptor left behind.
  EXPECT_EQ(descriptors_on(cut), 0);
  EXPECT_EQ(descriptor_count(), before);
  EXPECT_EQ(state_.data_state, kNoData);
  EXPECT_TRUE(reads_.empty());

  // What an analysis run does next: create its busy marker.
  BusyMarker marker(std::filesystem::path(QFile::encodeName(base_).toStdString()) /
                    kBusyMarkerName);
  EXPECT_TRUE(marker.created());
}

TEST_F(FrmFileTest, SavingThroughTheWindowWritesWhatTheWritersWrite) {
  fill_results(state_);
  struct Case {
    int16_t mode;
    const char* name;
    // A plain function pointer is enough, because the lambdas below capture nothing. They bring
    // both writers to one signature.
    int (*writer)(const std::string&, const AnalysisState&);
  };
  const Case cases[] = {
      {kFileSaveVariables, "vars", [](const std::string& p, const AnalysisState& s) {
         return write_variables_file(p, s);
       }},
      {kFileSaveReport, "report", [](const std::string& p, const AnalysisState& s) {
         return write_results_report(p, s);
       }},
  };
  for (const auto& c : cases) {
    const QString through_window = base_ + QStringLiteral("/%1_window.txt").arg(QLatin1String(c.name));
    const QString direct = base_ + QStringLiteral("/%1_direct.txt").arg(QLatin1String(c.name));
    state_.file_mode = c.mode;
    open();
    txt()->setText(through_window);
    BoxAnswerer boxes;
    ok()->click();
    EXPECT_TRUE(boxes.seen.empty()) << c.name;
    EXPECT_FALSE(win_->isVisible());
    // Writes the same state again straight through the writer. The comparison also relies on the
    // window's save having left state_ unchanged. Zero is the writer's result for success.
    ASSERT_EQ(c.writer(QFile::encodeName(direct).toStdString(), state_), 0);
    const QByteArray bytes = file_bytes(through_window);
    // Guards the next comparison, which two unreadable files would pass with empty bytes.
    EXPECT_FALSE(bytes.isEmpty()) << c.name;
    EXPECT_EQ(bytes, file_bytes(direct)) << c.name;
  }
  EXPECT_TRUE(reads_.empty());
}

TEST_F(FrmFileTest, VanishedFolderShowsCode76AndTheListsStay) {
  copy_fixture("ff_four_vars.csv");
  ASSERT_TRUE(QDir(base_).mkdir(QStringLiteral("vanishing")));
  open();
  // Removed only after opening, so the list still offers a folder that no longer exists.
  ASSERT_TRUE(QDir(base_).rmdir(QStringLiteral("vanishing")));
  {
    BoxAnswerer boxes;
    click_item(dir(), QStringLiteral("vanishing"), /*twice=*/true);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, QStringLiteral("error"));
    // The text is taken from the message table, so a change of wording there does not break this
    // test. The drive test below spells out the text for code 76.
    EXPECT_EQ(boxes.seen[0].text, QString::fromStdString(file_error_message(kErrPathNotFound).japanese()));
  }
  EXPECT_EQ(win_->folder(), base_);
  EXPECT_TRUE(texts(fil()).contains(QStringLiteral("ff_four_vars.csv")));
  click_item(fil(), QStringLiteral("ff_four_vars.csv"));
  EXPECT_EQ(txt()->text(), base_ + QStringLiteral("/ff_four_vars.csv"));

}

TEST_F(FrmFileTest, FolderWithoutPermissionShowsCode70) {
  // Root may enter a folder whatever its mode bits say, so the error could not come about.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const QString locked = base_ + QStringLiteral("/locked");
  ASSERT_TRUE(QDir(base_).mkdir(QStringLiteral("locked")));
  open();
  // An empty set clears every permission bit. The window is already open, so only the attempt to
  // enter the folder can fail.
  QFile::setPermissions(locked, QFileDevice::Permissions());
  BoxAnswerer boxes;
  click_item(dir(), QStringLiteral("locked"), /*twice=*/true);
  // Put back before the first assertion that can end the test, so that the folder can be entered
  // again when the temporary folder is cleared away.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, QString::fromStdString(file_error_message(kErrPermissionDenied).japanese()));
  EXPECT_EQ(win_->folder(), base_);
}

// Two folders of the temporary folder stand in for other drives: one that can be read and one
// that is gone by the time it is chosen.
TEST_F(FrmFileTest, DriveChoiceMovesToThatDrivesFolderAndAnUnreadableDriveChangesNothing) {
  ASSERT_TRUE(QDir(base_).mkdir(QStringLiteral("volume")));
  QFile(base_ + QStringLiteral("/volume/v.csv")).open(QIODevice::WriteOnly);
  open();
  const int home = drv()->currentIndex();
  ASSERT_GE(home, 0);
  drv()->addItem(base_ + QStringLiteral("/volume"), base_ + QStringLiteral("/volume"));
  drv()->addItem(base_ + QStringLiteral("/gone"), base_ + QStringLiteral("/gone"));
  // The two added items are the last ones. With one real drive the count is 3, which makes
  // `volume` 1 and `gone` 2.
  const int volume = drv()->count() - 2;
  const int gone = drv()->count() - 1;
  // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the user, so
  // the signal is sent by hand after the index has moved.
  auto choose = [this](int index) {
    drv()->setCurrentIndex(index);
    emit drv()->activated(index);
  };

  choose(volume);
  EXPECT_EQ(win_->folder(), base_ + QStringLiteral("/volume"));
  EXPECT_EQ(txt()->text(), base_ + QStringLiteral("/volume"));
  EXPECT_EQ(texts(fil()), QStringList{QStringLiteral("v.csv")});

  choose(home);  // back to that drive's folder, not to its root
  EXPECT_EQ(win_->folder(), base_);
  EXPECT_EQ(txt()->text(), base_);

  BoxAnswerer boxes;
  choose(gone);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, QStringLiteral("ﾊﾟｽが見つかりません。(ｺｰﾄﾞ 76)"));
  // choose() had already moved the box to `gone`, so the window itself must have set the selection
  // back.
  EXPECT_EQ(drv()->currentIndex(), home);
  EXPECT_EQ(win_->folder(), base_);
  EXPECT_TRUE(win_->isVisible());
  EXPECT_EQ(QDir::currentPath(), base_);
}

TEST_F(FrmFileTest, ClosesWithItsParentAndGoesAwayWithIt) {
  auto main_window = std::make_unique<QWidget>();
  QPixmap icon(32, 32);
  icon.fill(Qt::darkCyan);
  // The child is given no icon of its own. windowIcon() then falls back on an ancestor's icon,
  // which the check below relies on.
  main_window->setWindowIcon(QIcon(icon));
  main_window->show();
  int16_t got = 0;
  // The parent owns the window, so there is no delete here. QPointer turns null when the object is
  // destroyed, which is how the end of the test sees that it went. The local name hides the
  // fixture's child().
  QPointer<FrmFile> child = new FrmFile(state_, [&](int16_t n) { got = n; }, main_window.get());
  child->open_window();
  ASSERT_TRUE(wait_until([&] { return child->isVisible(); }));
  EXPECT_TRUE(child->isWindow());
  EXPECT_FALSE(child->windowIcon().isNull());

  // Closing the main window ends the event loop of the program, and this window is gone too.
  bool timed_out = false;
  // Queued with a zero delay, so the close happens once exec() is running and can end it.
  QTimer::singleShot(0, main_window.get(), [&] { main_window->close(); });
  QTimer::singleShot(5000, qApp, [&] {
    timed_out = true;
    QCoreApplication::quit();
  });
  // Returns when the last visible window has closed. If the child stayed open after its parent,
  // the loop would run on until the timeout.
  QApplication::exec();
  EXPECT_FALSE(timed_out);
  EXPECT_FALSE(child->isVisible());
  main_window.reset();
  EXPECT_TRUE(child.isNull());
  EXPECT_EQ(got, 0);
}

const QString kCaption = QStringLiteral("ﾌｧｲﾙ読込・保存");

TEST_F(FrmFileTest, TitleNamesTheOperationAndFollowsTheModeWhileOpen) {
  state_.file_mode = kFileRead;
  open();
  EXPECT_EQ(win_->windowTitle(), kCaption + QStringLiteral(" (変量読込)"));
  // What the main window does on 変量保存 and 解の保存 while the window is open.
  state_.file_mode = kFileSaveVariables;
  win_->open_window();
  EXPECT_EQ(win_->windowTitle(), kCaption + QStringLiteral(" (変量保存)"));
  state_.file_mode = kFileSaveReport;
  win_->open_window();
  EXPECT_EQ(win_->windowTitle(), kCaption + QStringLiteral(" (解の保存)"));
  win_->close();
  state_.file_mode = kFileRead;
  open();
  EXPECT_EQ(win_->windowTitle(), kCaption + QStringLiteral(" (変量読込)"));
  // 369 by 377 is the size checked at the first opening.
  EXPECT_EQ(win_->size(), QSize(369, 377));  // the title changes nothing of the layout
}

// The way a file was lost: chosen to be read, then 変量保存 before OK.
TEST_F(FrmFileTest, SaveOverAnExistingFileAsksFirstAndNoOrEscKeepsIt) {
  fill_results(state_);
  const QString chosen = copy_fixture("ff_four_vars.csv");
  // Kept from before the window opens, to prove after each refusal that the file was not touched.
  // The check for empty bytes rules out a copy that could not be read.
  const QByteArray former = file_bytes(chosen);
  ASSERT_FALSE(former.isEmpty());
  state_.file_mode = kFileRead;
  open();
  click_item(fil(), QStringLiteral("ff_four_vars.csv"));
  state_.file_mode = kFileSaveVariables;
  win_->open_window();
  EXPECT_EQ(win_->windowTitle(), kCaption + QStringLiteral(" (変量保存)"));

  // Both ways of refusing must have the same effect. Each pass uses the window as the last one
  // left it, so the path and the file have to survive the first refusal for the second to ask
  // again.
  for (QMessageBox::StandardButton reply : {QMessageBox::No, BoxAnswerer::kEscape}) {
    SCOPED_TRACE(reply == QMessageBox::No ? "いいえ" : "Esc");
    BoxAnswerer boxes;
    boxes.replies = {reply};
    ok()->click();
    ASSERT_EQ(boxes.seen.size(), 1u);
    const testing::SeenBox& q = boxes.seen[0];
    EXPECT_EQ(q.title, QStringLiteral("確認"));
    EXPECT_EQ(q.text, QStringLiteral("ff_four_vars.csv は既にあります。上書きしますか？"));
    EXPECT_EQ(q.icon, QMessageBox::Question);
    EXPECT_EQ(q.buttons, QMessageBox::Yes | QMessageBox::No);
    // With No as the default, Enter pressed without reading the question keeps the file.
    EXPECT_EQ(q.default_button, QMessageBox::No);
    EXPECT_TRUE(q.button_texts.contains(QStringLiteral("はい")));
    EXPECT_TRUE(q.button_texts.contains(QStringLiteral("いいえ")));
    EXPECT_EQ(file_bytes(chosen), former);
    EXPECT_TRUE(win_->isVisible());
    EXPECT_EQ(txt()->text(), chosen);
  }
  EXPECT_EQ(state_.data_state, kHasResults);

  // はい replaces it and closes the window, as any save does.
  BoxAnswerer boxes;
  boxes.replies = {QMessageBox::Yes};
  ok()->click();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_FALSE(win_->isVisible());
  // The saved file begins with the sample and variable counts, 4 and 2 from fill_results, and a CR
  // LF line end: five bytes in all.
  EXPECT_EQ(file_bytes(chosen).left(5), QByteArray("4,2\r\n"));
  EXPECT_TRUE(reads_.empty());
}

TEST_F(FrmFileTest, ReportOverAnExistingFileAsksToo_NewNameDoesNot) {
  fill_results(state_);
  const QString old_report = base_ + QStringLiteral("/report.txt");
  {
    // The block closes the file, so its text is on disk before the window opens and the bytes are
    // compared.
    QFile f(old_report);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("former");
  }
  state_.file_mode = kFileSaveReport;
  open();
  click_item(fil(), QStringLiteral("report.txt"));
  {
    BoxAnswerer boxes;
    boxes.replies = {QMessageBox::No};
    ok()->click();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("report.txt は既にあります。上書きしますか？"));
  }
  EXPECT_EQ(file_bytes(old_report), QByteArray("former"));
  txt()->setText(base_ + QStringLiteral("/new_report.txt"));
  BoxAnswerer boxes;
  ok()->click();
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_FALSE(win_->isVisible());
  EXPECT_TRUE(QFileInfo::exists(base_ + QStringLiteral("/new_report.txt")));
}

TEST_F(FrmFileTest, FailedReadShowsTheCodedLineThenWhereAndWhat) {
  struct Case {
    const char* fixture;
    QString text;
  };
  // Each text starts with the line that carries the code. Where the reader can tell the place, a
  // second line gives the row and the value; for one_variable.csv the count 1 lies below the range
  // of 2 to 10. The file that is cut short has the coded line alone.
  const Case cases[] = {
      {"header_row.csv",
       QStringLiteral("ｴﾗｰが発生しました。(ｺｰﾄﾞ 13)\n"
                      "1行目 1番目の値 \"身長\" は見出しのようです。"
                      "見出しのある表は「ファイル」メニューの「表を読み込む」で読み込めます。")},
      {"value_not_a_number.csv",
       QStringLiteral("ｴﾗｰが発生しました。(ｺｰﾄﾞ 13)\n2行目 2番目の値 \"x\" は数値ではありません。")},
      {"one_variable.csv",
       QStringLiteral("ｴﾗｰが発生しました。(ｺｰﾄﾞ 340)\n1行目の変量数 1 は 2～10 の範囲外です。")},
      {"cut_short_3x2.csv", QStringLiteral("ﾌｧｲﾙにこれ以上ﾃﾞｰﾀがありません。(ｺｰﾄﾞ 62)")},
  };
  state_.file_mode = kFileRead;
  // All copies are made before the window opens, because the list is filled then. A failed read
  // leaves the window open, so the cases can follow one another without reopening it.
  for (const auto& c : cases) copy_fixture(c.fixture);
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    click_item(fil(), QLatin1String(c.fixture));
    BoxAnswerer boxes;
    ok()->click();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, QStringLiteral("error"));
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.seen[0].text, c.text);
    EXPECT_TRUE(win_->isVisible());
  }
  EXPECT_TRUE(reads_.empty());
  EXPECT_EQ(state_.data_state, kNoData);
}

// Names from a Windows archive in code page 932: shown decoded, but the bytes the system gave
// are what is opened, read and replaced.
TEST_F(FrmFileTest, NamesThatAreNotUtf8AreReadAndSavedOverAsThemselves) {
  const std::string base = QFile::encodeName(base_).toStdString();
  // In code page 932 the bytes 83 41 are the one character ア, although 41 alone is the ASCII
  // letter A. 83 cannot begin a character in UTF-8, so the name is not valid there.
  const std::string name = "aa\x83\x41.csv";
  // The first line gives 2 samples and 2 variables; the last value, 5, is x_raw[2][2].
  testing::write_bytes(base + "/" + name, "2,2\r\n1,2\r\n3,5\r\n");
  const std::string folder = base + "/\x95\xCF\x97\xCA";  // "変量" in CP932
  std::filesystem::create_directory(folder);

  state_.file_mode = kFileRead;
  open();
  EXPECT_TRUE(texts(fil()).contains(QStringLiteral("aaア.csv")));
  click_item(fil(), QStringLiteral("aaア.csv"));
  EXPECT_EQ(txt()->text(), base_ + QStringLiteral("/aaア.csv"));
  {
    BoxAnswerer boxes;
    ok()->click();
    EXPECT_TRUE(boxes.seen.empty());
  }
  EXPECT_EQ(reads_, std::vector<int16_t>{2});
  EXPECT_EQ(state_.x_raw[2][2], 5);

  // Changed so that the saved bytes differ from those read: the last line has to turn from 3,5
  // into 3,7.
  state_.x_raw[2][2] = 7;
  state_.file_mode = kFileSaveVariables;
  open();
  click_item(fil(), QStringLiteral("aaア.csv"));
  {
    BoxAnswerer boxes;
    boxes.replies = {QMessageBox::Yes};
    ok()->click();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("aaア.csv は既にあります。上書きしますか？"));
  }
  EXPECT_EQ(testing::read_bytes(base + "/" + name), "2,2\r\n1,2\r\n3,7\r\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(base)) {
    names.push_back(e.path().filename().string());
  }
  // A directory iterator gives no fixed order. Strings compare by unsigned bytes, so `a` (61)
  // comes before 95.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{name, "\x95\xCF\x97\xCA"}));  // no second file

  // Into the CP932 folder, and a name typed after its shown path.
  open();
  click_item(dir(), QStringLiteral("変量"), /*twice=*/true);
  // folder_bytes() must give the name as it is on disk, while the path line shows it decoded.
  EXPECT_EQ(win_->folder_bytes(), folder);
  EXPECT_EQ(txt()->text(), base_ + QStringLiteral("/変量"));
  // The text now mixes a decoded folder name with a typed file name. To reach the existing folder,
  // the shown part must lead back to its original bytes; encoded as UTF-8 it would name a folder
  // that does not exist.
  txt()->setText(txt()->text() + QStringLiteral("/new.csv"));
  BoxAnswerer boxes;
  ok()->click();
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_EQ(testing::read_bytes(folder + "/new.csv"), "2,2\r\n1,2\r\n3,7\r\n");
}

TEST_F(FrmFileTest, EveryListItemShowsItsWholeNameAsATooltip) {
  const QString long_name =
      QStringLiteral("主成分分析の入力データ_2026年12月_測定値_第3回_最終版.csv");
  QFile(base_ + QLatin1Char('/') + long_name).open(QIODevice::WriteOnly);
  QFile(base_ + QStringLiteral("/a.csv")).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QDir(base_).mkdir(QStringLiteral("とても長い名前のフォルダ_測定値_第3回_最終版")));
  open();
  for (QListWidget* list : {fil(), dir()}) {
    ASSERT_GT(list->count(), 0);
    for (int i = 0; i < list->count(); ++i) {
      EXPECT_EQ(list->item(i)->toolTip(), list->item(i)->text());
    }
  }
  // The long name does not fit the list, and hovering shows it whole.
  const auto found = fil()->findItems(long_name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  // Makes sure the name really is wider than the list. If it fitted, the tooltip would not be the
  // only way to read it whole.
  EXPECT_GT(fil()->fontMetrics().horizontalAdvance(long_name), fil()->viewport()->width());
  const QPoint at = fil()->visualItemRect(found.front()).center();
  // The help event is built by hand in place of a resting mouse pointer. It needs the point twice,
  // in viewport and in screen coordinates, and goes to the viewport, where the item under it is
  // looked up.
  QHelpEvent help(QEvent::ToolTip, at, fil()->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(fil()->viewport(), &help);
  EXPECT_TRUE(wait_until([&] { return QToolTip::isVisible() && QToolTip::text() == long_name; }));
  // The tooltip belongs to the whole application, so it is hidden here and does not stay up into a
  // later test.
  QToolTip::hideText();
}

}  // namespace
}  // namespace tesmera
