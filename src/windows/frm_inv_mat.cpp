/*
 * Builds the main window at fixed positions and turns each button and menu entry into a call of a
 * command function. Commands that show, compute or save first offer themselves to large_handles();
 * when it declines, the function of the same name in the namespace works on state_ through the
 * ports. Commands that bring in new data skip that question, since they replace what is held.
 * Results of a large table sit in large_, beside state_, and are dropped through the clearing
 * function given to ports_ or directly after typed input.
 */
#include "windows/frm_inv_mat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include "windows/frm_large_progress.h"
#include "app/main_commands.h"
#include "windows/qt_ports.h"
#include "windows/qt_table_ports.h"
#include "app/table_commands.h"
#include "core/version.h"
#include "qt_common/qt_look.h"

// Resources live in this static library; they must be registered by name, outside any namespace.
static void init_tesmera_resources() { Q_INIT_RESOURCE(tesmera); }

namespace tesmera {

namespace {

// Hands the widget back in its own type, so creating, naming and placing fit in one assignment.
// The parent given at creation owns the widget, and the geometry counts from that parent's corner:
// an option at 240 lies 240 twips inside its frame, not inside the window.
template <typename W>
W* place(W* widget, const char* name, QRect geometry, const QString& tooltip = {}) {
  widget->setObjectName(QString::fromUtf8(name));
  widget->setGeometry(geometry);
  if (!tooltip.isEmpty()) widget->setToolTip(tooltip);
  return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                    const QString& tooltip) {
  return place(new QPushButton(caption, parent), name, geometry, tooltip);
}

// The frames of the option groups drawn as classic frames: an etched border whose top line runs
// through the middle of the caption, so the options placed below the caption sit inside the
// border, not on it. Only the drawing changes; the caption and every control keep their places.
void draw_caption_on_border(QGroupBox* frame) {
  // A caption 15 pixels high gives a margin of 7, which puts the border's top line through its
  // middle. The value is fixed at the time of the call, so the font must be set before and a later
  // change of font needs another call.
  const int half_caption = frame->fontMetrics().height() / 2;
  frame->setStyleSheet(QStringLiteral("QGroupBox { border: 2px groove palette(mid); margin-top: %1px; }"
                                      "QGroupBox::title { subcontrol-origin: margin;"
                                      " subcontrol-position: top left; left: 6px; padding: 0px 2px; }")
                           .arg(half_caption));
}

}  // namespace

// For a caller without names of its own. own_names_ is not constructed yet when it is passed, but
// only a reference is bound here; by the time the other constructor's body uses it, the members
// exist.
FrmInvMat::FrmInvMat(AnalysisState& state, QWidget* parent)
    : FrmInvMat(state, own_names_, parent) {}

// With CustomizeWindowHint the window gets just the hints listed, a title and a close button, and
// none for maximising, in keeping with its fixed size.
FrmInvMat::FrmInvMat(AnalysisState& state, DataNames& names, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      state_(state),
      names_(names) {
  // Must run before the icon is loaded, since its ":/tesmera/" path is found only once the
  // resources are registered.
  init_tesmera_resources();
  setObjectName(QStringLiteral("frmInvMat"));
  setWindowTitle(QString::fromUtf8(kProgramTitle));
  setWindowIcon(QIcon(QStringLiteral(":/tesmera/tesmera.png")));
  // Set before anything is measured: the menu bar's height and the half caption of the frames both
  // depend on the font the children inherit.
  setFont(program_font(9.0));

  // The menu bar sits above the client area, which keeps its 5055 x 8595 twips and holds every
  // control at its place; the window grows by the menu bar's height.
  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QStringLiteral("mnuBar"));
  QMenu* file_menu = menuBar_->addMenu(tr("ファイル(&F)"));
  file_menu->setObjectName(QStringLiteral("mnuFile"));
  mnuOpenTable_ = file_menu->addAction(tr("表を読み込む(&O)..."));
  mnuOpenTable_->setObjectName(QStringLiteral("mnuOpenTable"));
  mnuOpenTable_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  mnuPasteTable_ = file_menu->addAction(tr("表を貼り付け(&V)"));
  mnuPasteTable_->setObjectName(QStringLiteral("mnuPasteTable"));
  mnuPasteTable_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
  mnuExport_ = file_menu->addAction(tr("結果を書き出す(&E)..."));
  mnuExport_->setObjectName(QStringLiteral("mnuExport"));
  QMenu* chart_menu = menuBar_->addMenu(tr("グラフ(&G)"));
  chart_menu->setObjectName(QStringLiteral("mnuGraph"));
  mnuChart_ = chart_menu->addAction(tr("グラフを表示(&S)..."));
  mnuChart_->setObjectName(QStringLiteral("mnuChart"));
  mnuChart_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  // Measured after the menus are added, because the size hint of a menu bar depends on its
  // entries. The client area's position and the window's height both build on this value.
  const int menu_height = menuBar_->sizeHint().height();
  menuBar_->setGeometry(0, 0, twips(5055), menu_height);
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("clientArea"));
  client_->setGeometry(0, menu_height, twips(5055), twips(8595));

  // The window at left 1845, top 2160 on the screen; fixed in size.
  setGeometry(twips(1845), twips(2160), twips(5055), menu_height + twips(8595));
  setFixedSize(twips(5055), menu_height + twips(8595));

  fraMat_ = place(new QGroupBox(tr("説明変量の個数"), client_), "fraMat",
                  twips_rect(120, 120, 4815, 615));
  // Option i stands for i + 2 variables, so the nine options run from 2 to 10. They are 480 twips
  // apart; the last starts at 240 + 480 * 8 = 4080 and is wider for its two digits, ending at 4695
  // inside the frame's 4815.
  for (int i = 0; i < 9; ++i) {
    const QString name = QStringLiteral("optMat(%1)").arg(i);
    // The bytes made from the name live until the end of this statement, which is enough as
    // place() copies them into a QString.
    optMat_[static_cast<std::size_t>(i)] =
        place(new QRadioButton(QString::number(i + 2), fraMat_), name.toUtf8().constData(),
              twips_rect(240 + 480 * i, 240, i == 8 ? 615 : 495, 255));
  }

  cmdInput_ = button(client_, "cmdInput", tr("変量入力"), twips_rect(120, 960, 1095, 495), tr("変量の入力"));
  cmdDisplay_ =
      button(client_, "cmdDisplay", tr("変量確認"), twips_rect(1320, 960, 1215, 495), tr("変量の確認"));
  cmdRead_ = button(client_, "cmdRead", tr("変量読込"), twips_rect(2640, 960, 1095, 495), tr("変量の読込"));
  cmdWrite_ = button(client_, "cmdWrite", tr("変量保存"), twips_rect(3840, 960, 1095, 495), tr("変量の書出"));
  cmdInvMat_ = button(client_, "cmdInvMat", tr("解の計算"), twips_rect(120, 1560, 1095, 495),
                      tr("Tesmera諸元の計算"));
  cmdInvDisplay_ =
      button(client_, "cmdInvDisplay", tr("解の確認"), twips_rect(1320, 1560, 1215, 495), tr("解の確認"));
  cmdInvWrite_ =
      button(client_, "cmdInvWrite", tr("解の保存"), twips_rect(2640, 1560, 1095, 495), tr("解の書出"));
  cmdQuit_ = button(client_, "cmdQuit", tr("終了"), twips_rect(3840, 1560, 1095, 495), tr("終了"));
  cmdHelp_ = button(client_, "cmdHelp", tr("help"), twips_rect(120, 2160, 1095, 495), tr("説明書の表示"));
  cmdVersion_ = button(client_, "cmdVersion", tr("version"), twips_rect(1320, 2160, 1215, 495),
                       tr("ﾊﾞｰｼﾞｮﾝの表示"));

  fraMatrix_ = place(new QGroupBox(tr("行列"), client_), "fraMatrix(0)",
                     twips_rect(2640, 2085, 2295, 585), tr("固有値・固有ﾍﾞｸﾄﾙ」の計算"));
  // Index 0 is covariance and 1 is correlation, which correlation_option() relies on. The two
  // exclude each other because they share a parent, and a frame of their own keeps them apart from
  // the count options.
  optMatrix_[0] = place(new QRadioButton(tr("共分散"), fraMatrix_), "optMatrix(0)",
                        twips_rect(240, 240, 975, 180), tr("素変量"));
  optMatrix_[1] = place(new QRadioButton(tr("相関"), fraMatrix_), "optMatrix(1)",
                        twips_rect(1320, 240, 735, 180), tr("標準化変量"));
  // Each option fills its own background, with the application's window colours instead of those
  // inherited from the frame.
  for (QRadioButton* option : optMatrix_) {
    option->setFont(program_font(8.25));
    QPalette colours = option->palette();
    const QPalette system = QApplication::palette();
    colours.setColor(QPalette::Window, system.color(QPalette::Window));
    colours.setColor(QPalette::WindowText, system.color(QPalette::WindowText));
    option->setPalette(colours);
    option->setAutoFillBackground(true);
  }

  txtMat_ = place(new QPlainTextEdit(client_), "txtMat", twips_rect(120, 2880, 4815, 5535));
  txtMat_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on, as in every other control; typed, it would replace a selected listing.
  txtMat_->setTabChangesFocus(true);
  QPalette text_colours = txtMat_->palette();
  text_colours.setColor(QPalette::Text, Qt::blue);
  txtMat_->setPalette(text_colours);

  draw_caption_on_border(fraMat_);
  draw_caption_on_border(fraMatrix_);

  // One option of each group has to be set from the start: a click can move the choice within a
  // group but not empty it, so var_count_option() finds a set one from here on.
  optMat_[0]->setChecked(true);
  optMatrix_[0]->setChecked(true);

  // Tab moves through the count options, then the buttons row by row, the matrix kind and the
  // text last.
  QList<QWidget*> order;
  for (QRadioButton* option : optMat_) order << option;
  order << cmdInput_ << cmdDisplay_ << cmdRead_ << cmdWrite_ << cmdInvMat_ << cmdInvDisplay_
        << cmdInvWrite_ << cmdQuit_ << cmdHelp_ << cmdVersion_ << optMatrix_[0] << optMatrix_[1]
        << txtMat_;
  // setTabOrder links one pair at a time, so the pairs must be given from first to last to form a
  // single chain.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  // The ports take txtMat_, so they are made after the controls.
  ports_ = std::make_unique<QtPorts>(this, txtMat_);
  large_ports_ = std::make_unique<QtLargePorts>(this);
  auto table_ports = std::make_unique<QtTablePorts>(this, state_, names_);
  // Called while the pointer still has its concrete type, before it moves into table_ports_. The
  // table ports keep working with large_ and the object behind large_ports_, so neither may be
  // replaced later on its own. The function reads the matrix option when it is called, not now.
  table_ports->set_large(&large_, large_ports_.get(), [this] { return correlation_option(); });
  table_ports_ = std::move(table_ports);
  // New data (a variables file, a table, the prompts) drops the large results too.
  ports_->set_chart_window({}, {}, [this] { large_.clear(); });

  connect(cmdInput_, &QPushButton::clicked, this, &FrmInvMat::cmdInput_Click);
  connect(cmdDisplay_, &QPushButton::clicked, this, &FrmInvMat::cmdDisplay_Click);
  connect(cmdRead_, &QPushButton::clicked, this, &FrmInvMat::cmdRead_Click);
  connect(cmdWrite_, &QPushButton::clicked, this, &FrmInvMat::cmdWrite_Click);
  connect(cmdInvMat_, &QPushButton::clicked, this, &FrmInvMat::cmdInvMat_Click);
  connect(cmdInvDisplay_, &QPushButton::clicked, this, &FrmInvMat::cmdInvDisplay_Click);
  connect(cmdInvWrite_, &QPushButton::clicked, this, &FrmInvMat::cmdInvWrite_Click);
  connect(cmdQuit_, &QPushButton::clicked, this, &FrmInvMat::cmdQuit_Click);
  connect(cmdHelp_, &QPushButton::clicked, this, &FrmInvMat::cmdHelp_Click);
  connect(cmdVersion_, &QPushButton::clicked, this, &FrmInvMat::cmdVersion_Click);
  connect(mnuChart_, &QAction::triggered, this, &FrmInvMat::mnuChart_Click);
  connect(mnuOpenTable_, &QAction::triggered, this, &FrmInvMat::mnuOpenTable_Click);
  connect(mnuPasteTable_, &QAction::triggered, this, &FrmInvMat::mnuPasteTable_Click);
  connect(mnuExport_, &QAction::triggered, this, &FrmInvMat::mnuExport_Click);
}

// Defined here, where the classes held by the unique_ptr members are complete types, as deleting
// them requires.
FrmInvMat::~FrmInvMat() = default;

void FrmInvMat::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Closing this window ends the session: other top-level windows, which are not modal, would
  // otherwise stay open without it. A refused close leaves them alone.
  if (event->isAccepted()) QApplication::closeAllWindows();
}

UiPorts& FrmInvMat::ports() { return *ports_; }

void FrmInvMat::set_file_window_opener(std::function<void()> opener) {
  ports_->set_file_window_opener(std::move(opener));
}

// Wraps the given clearer so that new data still drops the large results, as set up in the
// constructor; the caller need not know of them. They go first, then the clearer runs, which may
// be empty.
void FrmInvMat::set_chart_window(
    std::function<void()> opener,
    std::function<void(const AnalysisState&, const JacobiDiagnostics&)> follower,
    std::function<void()> clearer) {
  ports_->set_chart_window(std::move(opener), std::move(follower),
                           [this, clearer = std::move(clearer)] {
                             large_.clear();
                             if (clearer) clearer();
                           });
}

// True means the command has been dealt with for a large table and the calling handler must stop;
// false lets the ordinary command run. The matrix option is read at each call.
bool FrmInvMat::large_handles(LargeCommand command) {
  return large_command(command, large_, *ports_, *table_ports_, *large_ports_,
                       correlation_option());
}

void FrmInvMat::set_table_ports(std::unique_ptr<TablePorts> ports) {
  // An empty pointer is ignored, because the handlers dereference table_ports_ without a test.
  // Ports put in here get no set_large call from this class.
  if (ports) table_ports_ = std::move(ports);
}

void FrmInvMat::set_var_count_option(int16_t var_count) {
  // A count outside the range leaves the choice as it was. Within it, 2 sets element 0 and 7 sets
  // element 5; kMaxVars must not exceed 10, the count of the last option, or the index would run
  // past the options.
  if (var_count < 2 || var_count > kMaxVars) return;
  optMat_[static_cast<std::size_t>(var_count - 2)]->setChecked(true);
}

// The inverse of set_var_count_option(): element 5 set gives 7.
int16_t FrmInvMat::var_count_option() const {
  for (std::size_t i = 0; i < optMat_.size(); ++i) {
    if (optMat_[i]->isChecked()) return static_cast<int16_t>(i + 2);
  }
  return 2;  // the group always has one set element
}

bool FrmInvMat::correlation_option() const { return optMatrix_[1]->isChecked(); }

void FrmInvMat::cmdInput_Click() {
  // Typing a data set makes it the current one, also over a large table's results.
  if (tesmera::enter_data_keeping_names(state_, names_, *ports_,
                                        [this] { return var_count_option(); })) {
    // Reached only when the call returns true; otherwise the large results stay the current ones.
    large_.clear();
  }
}
void FrmInvMat::cmdDisplay_Click() {
  if (large_handles(LargeCommand::display)) return;
  // The namespace prefix is needed here and in the other handlers: inside the class the plain name
  // finds the member, which takes no arguments.
  tesmera::cmdDisplay_Click(state_, *ports_);
}
// Does not ask large_handles(): a variables file can be read whatever is held now, and the
// clearing function given to ports_ drops the large results.
void FrmInvMat::cmdRead_Click() { tesmera::cmdRead_Click(state_, *ports_); }
void FrmInvMat::cmdWrite_Click() {
  if (large_handles(LargeCommand::write)) return;
  tesmera::cmdWrite_Click(state_, *ports_);
}
void FrmInvMat::cmdInvMat_Click() {
  if (large_handles(LargeCommand::inv_mat)) return;
  // The matrix option counts at the moment of the press. No handler is connected to the two
  // options, so changing one afterwards recomputes nothing until the next press.
  tesmera::cmdInvMat_Click(state_, *ports_, correlation_option(), names_);
}
void FrmInvMat::cmdInvDisplay_Click() {
  if (large_handles(LargeCommand::inv_display)) return;
  tesmera::cmdInvDisplay_Click(state_, *ports_);
}
void FrmInvMat::cmdInvWrite_Click() {
  if (large_handles(LargeCommand::inv_write)) return;
  tesmera::cmdInvWrite_Click(state_, *ports_);
}
void FrmInvMat::cmdQuit_Click() { tesmera::cmdQuit_Click(*ports_); }
void FrmInvMat::cmdHelp_Click() { tesmera::cmdHelp_Click(*ports_); }
void FrmInvMat::cmdVersion_Click() { tesmera::cmdVersion_Click(*ports_); }
void FrmInvMat::mnuChart_Click() {
  if (large_handles(LargeCommand::chart)) return;
  tesmera::mnuChart_Click(state_, *ports_);
}
// The command gets large_ itself instead of going through large_handles(), as a new table may be
// read over either kind of data. Through the callback it moves the count option to the number of
// variables; a count without an option, such as 1, leaves the option unchanged.
void FrmInvMat::mnuOpenTable_Click() {
  tesmera::mnuOpenTable_Click(
      state_, *ports_, *table_ports_,
      [this](int16_t var_count) { set_var_count_option(var_count); }, &large_);
}
void FrmInvMat::mnuPasteTable_Click() {
  tesmera::mnuPasteTable_Click(
      state_, *ports_, *table_ports_,
      [this](int16_t var_count) { set_var_count_option(var_count); }, &large_);
}
void FrmInvMat::mnuExport_Click() {
  // Asked first, as with display and save, so that while a large table's results are current the
  // export does not fall back on what state_ holds.
  if (large_handles(LargeCommand::export_results)) return;
  tesmera::mnuExport_Click(state_, names_, *ports_, *table_ports_);
}

}  // namespace tesmera
