// The import dialog under the offscreen platform, driven through its widgets, and the main
// window's file menu with the table ports answered by the test (the import dialog is shown and
// its OK pressed; no file dialog or message box is ever up).

#include "windows/frm_import.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/interpretation.h"
#include "analysis/parallel_analysis.h"
#include "windows/frm_inv_mat.h"
#include "windows/qt_table_ports.h"
#include "qt_common/qt_texts.h"
#include "files/results_export.h"
#include "results/results_from_state.h"
#include "qt_test_support.h"

namespace tesmera {
namespace {

[[maybe_unused]] const auto* const kQtEnvironment =
    testing::add_qt_environment<QApplication>("test_frm_import");

using Strings = std::vector<std::string>;

QString u(const char* text) { return QString::fromUtf8(text); }

std::string table_fixture(const std::string& name) {
  return std::string(TESMERA_TEST_DATA) + "/tables/" + name;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename W = QWidget>
W* child(QObject* parent, const char* name) {
  W* w = parent->findChild<W*>(u(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

QStringList header_texts(QTableWidget* table) {
  QStringList texts;
  for (int c = 0; c < table->columnCount(); ++c) texts << table->horizontalHeaderItem(c)->text();
  return texts;
}

std::vector<Qt::CheckState> check_states(QListWidget* list) {
  std::vector<Qt::CheckState> states;
  for (int i = 0; i < list->count(); ++i) states.push_back(list->item(i)->checkState());
  return states;
}

// Picks an item of a combo box as the keyboard does (which is how a user's choice arrives).
void choose(QComboBox* box, Qt::Key key) { QTest::keyClick(box, key); }

bool shows_error(QLabel* label) { return label->styleSheet().contains(u("red")); }

class FrmImportTest : public ::testing::Test {
 protected:
  std::unique_ptr<AnalysisState> state = std::make_unique<AnalysisState>();
  DataNames names;
  std::unique_ptr<FrmImport> dialog = std::make_unique<FrmImport>(*state, names);

  void SetUp() override {
    dialog->load(slurp(table_fixture("cp932_japanese.csv")), ImportSource::file);
    dialog->show();
  }
};

// A CP932 CSV with Japanese headers: what was found is shown.
TEST_F(FrmImportTest, ShowsWhatWasFound) {
  EXPECT_EQ(dialog->objectName(), u("frmImport"));
  EXPECT_EQ(dialog->windowTitle(), u("表の読み込み"));
  auto* preview = child<QTableWidget>(dialog.get(), "tblPreview");
  EXPECT_EQ(header_texts(preview), (QStringList{u("氏名"), u("身長"), u("体重"), u("血液型")}));
  ASSERT_EQ(preview->rowCount(), 3);
  EXPECT_EQ(preview->item(0, 0)->text(), u("佐藤～一"));
  EXPECT_EQ(preview->item(1, 2)->text(), u("－１．５"));  // as written, full-width
  // Rows as the file numbers them: the header is row 1.
  EXPECT_EQ(preview->verticalHeaderItem(0)->text(), u("2"));
  EXPECT_EQ(child<QComboBox>(dialog.get(), "cboSeparator")->currentText(), u("コンマ (,)"));
  EXPECT_EQ(child<QComboBox>(dialog.get(), "cboDecimalMark")->currentText(), u("ピリオド (1.5)"));
  EXPECT_EQ(child<QComboBox>(dialog.get(), "cboEncoding")->currentText(), u("Shift_JIS (CP932)"));
  EXPECT_TRUE(child<QCheckBox>(dialog.get(), "chkHeader")->isChecked());
  auto* columns = child<QListWidget>(dialog.get(), "lstColumns");
  EXPECT_EQ(check_states(columns),
            (std::vector<Qt::CheckState>{Qt::Unchecked, Qt::Checked, Qt::Checked, Qt::Unchecked}));
  EXPECT_FALSE(columns->item(0)->flags().testFlag(Qt::ItemIsEnabled));  // text: no variable
  EXPECT_TRUE(columns->item(1)->flags().testFlag(Qt::ItemIsEnabled));
  EXPECT_EQ(child<QComboBox>(dialog.get(), "cboLabel")->currentText(), u("氏名"));
  EXPECT_EQ(child<QComboBox>(dialog.get(), "cboGroup")->currentIndex(), 0);
  auto* summary = child<QLabel>(dialog.get(), "lblSummary");
  EXPECT_EQ(summary->text(), u("サンプル 3、変数 2。"));
  EXPECT_FALSE(shows_error(summary));
  EXPECT_TRUE(child<QPushButton>(dialog.get(), "cmdOK")->isEnabled());
}

// The user's changes: each shows in the summary at once, an error in red with OK disabled.
TEST_F(FrmImportTest, ChangesShowInTheSummary) {
  auto* summary = child<QLabel>(dialog.get(), "lblSummary");
  auto* ok = child<QPushButton>(dialog.get(), "cmdOK");
  auto* columns = child<QListWidget>(dialog.get(), "lstColumns");
  auto* separator = child<QComboBox>(dialog.get(), "cboSeparator");
  auto* encoding = child<QComboBox>(dialog.get(), "cboEncoding");
  struct Step {
    const char* what;
    std::function<void()> act;
    bool error;
  };
  const Step steps[] = {
      {"体重 unticked: one variable", [&] { columns->item(2)->setCheckState(Qt::Unchecked); },
       true},
      {"体重 ticked again", [&] { columns->item(2)->setCheckState(Qt::Checked); }, false},
      {"semicolons: one column", [&] { choose(separator, Qt::Key_End); }, true},
      {"commas again", [&] { choose(separator, Qt::Key_Home); }, false},
      {"read as UTF-8: not UTF-8", [&] { choose(encoding, Qt::Key_Home); }, true},
      {"CP932 again", [&] { choose(encoding, Qt::Key_End); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(shows_error(summary), step.error) << summary->text().toStdString();
    EXPECT_EQ(ok->isEnabled(), !step.error);
    EXPECT_FALSE(summary->text().isEmpty());
  }
  EXPECT_EQ(separator->currentIndex(), 0);
  EXPECT_EQ(check_states(columns),
            (std::vector<Qt::CheckState>{Qt::Unchecked, Qt::Checked, Qt::Checked, Qt::Unchecked}));
  EXPECT_EQ(summary->text(), u("サンプル 3、変数 2。"));
}

// OK reads the table as chosen, with a group column picked; the dialog closes accepted.
TEST_F(FrmImportTest, OkReadsTheChoice) {
  choose(child<QComboBox>(dialog.get(), "cboGroup"), Qt::Key_End);  // 血液型
  QTest::mouseClick(child<QPushButton>(dialog.get(), "cmdOK"), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(state->data_state, kHasData);
  EXPECT_EQ(state->sample_count, 3);
  EXPECT_EQ(state->var_count, 2);
  EXPECT_EQ(state->x_raw[2][2], -1.5);
  EXPECT_EQ(names.variable_names, (Strings{"身長", "体重"}));
  EXPECT_EQ(names.sample_labels, (Strings{"佐藤～一", "鈴木", "高橋"}));
  EXPECT_EQ(names.groups, (Strings{"A", "O", "A"}));
}

// Cancel reads nothing.
TEST_F(FrmImportTest, CancelReadsNothing) {
  QTest::mouseClick(child<QPushButton>(dialog.get(), "cmdCancel"), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(state->data_state, kNoData);
  EXPECT_TRUE(names.variable_names.empty());
}

// A paste: tab-separated UTF-8 text.
TEST(FrmImportPaste, TabSeparatedText) {
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  FrmImport dialog(*state, names);
  dialog.load("名前\t身長\t体重\n山田\t170\t60\n川口\t165\t58\n森\t180\t75\n",
              ImportSource::clipboard);
  EXPECT_EQ(child<QComboBox>(&dialog, "cboSeparator")->currentText(), u("タブ"));
  EXPECT_EQ(child<QComboBox>(&dialog, "cboEncoding")->currentText(), u("UTF-8"));
  EXPECT_EQ(child<QLabel>(&dialog, "lblSummary")->text(), u("サンプル 3、変数 2。"));
}

bool is_ascii(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x80) return false;
  }
  return true;
}

// Under an English locale the dialog's own captions, the format's names and the summary are
// English (the table's names and cells stay as they are); Qt's standard buttons are English
// too. Without the translators every text is Japanese again.
TEST(FrmImportLanguage, EnglishCaptionsAndMessages) {
  const QString folder = QString::fromUtf8(TESMERA_BIN_DIR) + u("/../share/tesmera/translations");
  auto state = std::make_unique<AnalysisState>();
  DataNames names;
  {
    const Translations english(Language::english, folder);
    ASSERT_TRUE(english.complete()) << folder.toStdString();
    FrmImport dialog(*state, names);
    dialog.load(slurp(table_fixture("cp932_japanese.csv")), ImportSource::file);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u("Import Table"));
    EXPECT_EQ(child<QComboBox>(&dialog, "cboSeparator")->currentText(), u("Comma (,)"));
    EXPECT_EQ(child<QComboBox>(&dialog, "cboDecimalMark")->currentText(), u("Point (1.5)"));
    EXPECT_EQ(child<QCheckBox>(&dialog, "chkHeader")->text(), u("First row is a header"));
    EXPECT_EQ(child<QPushButton>(&dialog, "cmdCancel")->text(), u("Cancel"));
    EXPECT_EQ(child<QComboBox>(&dialog, "cboLabel")->itemText(0), u("(none: row numbers)"));
    EXPECT_EQ(child<QComboBox>(&dialog, "cboLabel")->currentText(), u("氏名"));  // data
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      EXPECT_TRUE(is_ascii(label->text())) << label->text().toStdString();
    }
    auto* summary = child<QLabel>(&dialog, "lblSummary");
    EXPECT_EQ(summary->text(), u("Samples 3, variables 2."));
    // An error filled from a template, a sentence of its own after the counts.
    dialog.load("a,b\n1,2\nNA,3\n4,x\n5,6\n", ImportSource::file);
    EXPECT_EQ(summary->text(), u("Row 4, column b: the value \"x\" is not a number."));
    dialog.load("a,b\n1,2\nNA,3\n4,5\n", ImportSource::file);
    EXPECT_EQ(summary->text(), u("Samples 2, variables 2. Rows left out for missing values: 2"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u("Cancel"));
  }
  {
    const Translations japanese(Language::japanese, folder);
    FrmImport dialog(*state, names);
    EXPECT_EQ(dialog.windowTitle(), u("表の読み込み"));
    dialog.load("a,b\n1,2\nNA,3\n4,5\n", ImportSource::file);
    EXPECT_EQ(child<QLabel>(&dialog, "lblSummary")->text(),
              u("サンプル 2、変数 2。 欠損値のため除いた行: 2"));
    if (japanese.complete()) {
      EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u("キャンセル"));
    }
  }
  {
    // Without the .qm, Japanese throughout rather than half and half.
    const Translations missing(Language::english, folder + u("/nowhere"));
    EXPECT_FALSE(missing.complete());
    EXPECT_EQ(missing.language(), Language::japanese);
    FrmImport dialog(*state, names);
    dialog.load("a,b\n1,2\nNA,3\n4,5\n", ImportSource::file);
    EXPECT_EQ(child<QLabel>(&dialog, "lblSummary")->text(),
              u("サンプル 2、変数 2。 欠損値のため除いた行: 2"));
  }
  FrmImport untranslated(*state, names);
  EXPECT_EQ(untranslated.windowTitle(), u("表の読み込み"));
  EXPECT_EQ(child<QPushButton>(&untranslated, "cmdCancel")->text(), u("キャンセル"));
}

// Table ports for the main window: the real ones (the clipboard included), except that the
// import dialog is shown without a modal loop and OK pressed, and the export name given.
class TestTablePorts : public QtTablePorts {
 public:
  TestTablePorts(QWidget* parent, AnalysisState& state, DataNames& names)
      : QtTablePorts(parent, state, names), state_(state), names_(names) {}
  std::string open_name;
  std::string export_name;
  int dialogs = 0;

  std::string open_table_file_name() override { return open_name; }
  std::string export_file_name() override { return export_name; }
  bool import_table(std::string bytes, ImportSource source) override {
    ++dialogs;
    FrmImport dialog(state_, names_);
    dialog.load(std::move(bytes), source);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(u("cmdOK")), Qt::LeftButton);
    return dialog.result() == QDialog::Accepted;
  }

 private:
  AnalysisState& state_;
  DataNames& names_;
};

class MainWindowTables : public ::testing::Test {
 protected:
  std::unique_ptr<AnalysisState> state = std::make_unique<AnalysisState>();
  DataNames names;
  std::unique_ptr<FrmInvMat> window = std::make_unique<FrmInvMat>(*state, names);
  TestTablePorts* ports = nullptr;

  void SetUp() override {
    auto owned = std::make_unique<TestTablePorts>(window.get(), *state, names);
    ports = owned.get();
    window->set_table_ports(std::move(owned));
  }
  QAction* action(const char* name) { return window->findChild<QAction*>(u(name)); }
  bool option_set(int index) {
    const QString name = QStringLiteral("optMat(%1)").arg(index);
    return window->findChild<QRadioButton*>(name)->isChecked();
  }
};

// The file menu comes first on the menu bar, before the chart menu, with its three items.
TEST_F(MainWindowTables, FileMenuBeforeTheChartMenu) {
  auto* bar = window->findChild<QMenuBar*>(u("mnuBar"));
  ASSERT_NE(bar, nullptr);
  const QList<QAction*> menus = bar->actions();
  ASSERT_GE(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), u("ファイル(&F)"));
  EXPECT_EQ(menus[1]->text(), u("グラフ(&G)"));
  auto* file_menu = window->findChild<QMenu*>(u("mnuFile"));
  ASSERT_NE(file_menu, nullptr);
  const QList<QAction*> items = file_menu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0], action("mnuOpenTable"));
  EXPECT_EQ(items[0]->text(), u("表を読み込む(&O)..."));
  EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(items[1], action("mnuPasteTable"));
  EXPECT_EQ(items[1]->text(), u("表を貼り付け(&V)"));
  EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  EXPECT_EQ(items[2], action("mnuExport"));
  EXPECT_EQ(items[2]->text(), u("結果を書き出す(&E)..."));
}

// A table read through the menu: the state and names take it and optMat follows its count.
TEST_F(MainWindowTables, OpenTableSetsTheVariableCountOption) {
  struct Case {
    const char* table;
    int option;  ///< the element of optMat set afterwards
    Strings variables;
  };
  const Case cases[] = {{"spreadsheet.tsv", 1, {"x", "y", "z"}},
                        {"cp932_japanese.csv", 0, {"身長", "体重"}},
                        {"semicolon_decimal_comma.csv", 1, {"Länge", "Breite", "Gewicht"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    ports->open_name = table_fixture(c.table);
    action("mnuOpenTable")->trigger();
    EXPECT_TRUE(option_set(c.option));
    EXPECT_EQ(names.variable_names, c.variables);
    EXPECT_EQ(state->data_state, kHasData);
  }
  EXPECT_EQ(ports->dialogs, 3);
}

// Ctrl+Shift+V pastes the clipboard's table.
TEST_F(MainWindowTables, PasteFromTheClipboard) {
  QApplication::clipboard()->setText(
      u("名前\t身長\t体重\t年齢\n山田\t170\t60\t30\n川口\t165\t58\t41\n森\t180\t75\t25\n"
        "林\t175\t70\t33\n"));
  if (QApplication::clipboard()->text().isEmpty()) GTEST_SKIP() << "no clipboard here";
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(testing::wait_until([&] { return ports->dialogs == 1; }));
  EXPECT_TRUE(option_set(1));
  EXPECT_EQ(names.sample_labels, (Strings{"山田", "川口", "森", "林"}));
  EXPECT_EQ(state->x_raw[4][3], 33.0);
}

// After a run the results are written with the table's names.
TEST_F(MainWindowTables, ExportAfterARun) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tesmera-frm-import-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ports->open_name = table_fixture("r_quoted.csv");
  action("mnuOpenTable")->trigger();
  ASSERT_EQ(run_analysis(*state, false).outcome, AnalysisOutcome::done);
  ports->export_name = (folder / "r.csv").string();
  action("mnuExport")->trigger();
  // With the default interpretation while no chart window shows one.
  const std::optional<Interpretation> interpretation =
      interpret_components(*state, parallel_analysis(*state));
  ASSERT_TRUE(interpretation.has_value());
  EXPECT_EQ(slurp(ports->export_name),
            results_csv_text(results_from_state(*state, {}, names), &*interpretation));
  EXPECT_NE(slurp(ports->export_name).find("Ann"), std::string::npos);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tesmera
