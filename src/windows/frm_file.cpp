/*
 * Lets the user pick a file by drive, folder and name, then has file_window_ok act on it in the
 * mode the state holds. Paths are kept as raw bytes beside the text shown for them, because the
 * display text need not lead back to the same bytes. Every move to another folder goes through
 * change_folder, which refills the folder list, then the drive selection, then the file list and
 * the text box. OK turns the text box back into bytes, and after a successful read runs the
 * callback before closing. Failures are reported in message boxes and leave the window open.
 */
#include "windows/frm_file.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <filesystem>
#include <system_error>

#include "files/cp932.h"
#include "files/file_errors.h"
#include "files/file_window.h"
#include "qt_common/qt_look.h"
#include "qt_common/qt_texts.h"

namespace tesmera {

namespace {

// Item data: the raw bytes of a path (dirFile) or of a name (filFile), and the indentation.
constexpr int kBytesRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndentPx = 8;
const QString kIconPath = QStringLiteral(":/tesmera/tesmera.png");

// The length is passed explicitly, so the bytes are copied as they are and not cut at a zero byte.
QByteArray to_bytes(const std::string& s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string to_std(const QByteArray& b) {
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Encodes as file names are encoded on this system, for drive roots that come from Qt as text. The
// text box goes through toUtf8 instead, to compare with display text.
std::string to_std(const QString& s) { return to_std(QFile::encodeName(s)); }

QString shown(const std::string& utf8) { return QString::fromStdString(utf8); }

// The folder `path` names less its last part; empty at the root.
std::string parent_of(const std::string& path) {
  // Trailing slashes are skipped before the last part is cut: "/a/b/" gives "/a", "/a" gives "/",
  // and "/" gives an empty string. That empty result is what ends the climb in open_window.
  const std::string::size_type end = path.find_last_not_of('/');
  if (end == std::string::npos) return {};
  const std::string::size_type slash = path.find_last_of('/', end);
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Draws the directory list as a tree: each line shifted right by its level.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    // The copy of the option is moved, so the base class does all the drawing: level 2 starts 16
    // pixels further right.
    shifted.rect.adjust(index.data(kLevelRole).toInt() * kIndentPx, 0, 0, 0);
    QStyledItemDelegate::paint(painter, shifted, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Widened by the same shift as in paint, so that an indented name still has its full width.
    size.rwidth() += index.data(kLevelRole).toInt() * kIndentPx;
    return size;
  }
};

// The way file_window_ok speaks to the user. Both boxes are modal and run an event loop of their
// own until answered, so other events can be handled while a call here is waiting.
class MessageBoxPort : public FileWindowPort {
 public:
  explicit MessageBoxPort(QWidget* parent) : parent_(parent) {}
  void show_file_error(int code, const Message& detail) override {
    QString text = core_text(file_error_message(code));
    if (!detail.empty()) text += QLatin1Char('\n') + core_text(detail);
    QMessageBox box(QMessageBox::Critical, core_text(TESMERA_TR_NOOP("tesmera", "error")), text,
                    QMessageBox::Ok, parent_);
    box.exec();
  }
  bool confirm_overwrite(const std::string& name) override {
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("tesmera::FrmFile", "確認"),
                    QCoreApplication::translate("tesmera::FrmFile", "%1 は既にあります。上書きしますか？")
                        .arg(shown(name)),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // Named here, so the buttons read the same whether or not Qt's translation is there.
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("tesmera::FrmFile", "はい"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("tesmera::FrmFile", "いいえ"));
    // Enter and Esc both mean No, so a file is overwritten only when Yes is chosen on purpose.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }

 private:
  QWidget* parent_;
};

}  // namespace

FrmFile::FrmFile(AnalysisState& state, std::function<void(int16_t)> on_read_success,
                 QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      state_(state),
      on_read_success_(std::move(on_read_success)) {
  setObjectName(QStringLiteral("frmFile"));
  setWindowTitle(core_text(file_window_title(state_.file_mode)));
  setFont(program_font(9));
  // The main window's icon; where the resource is not linked in, a window with no icon of its
  // own shows its parent's, else the application's.
  if (QFile::exists(kIconPath)) setWindowIcon(QIcon(kIconPath));
  setFixedSize(twips(5535), twips(5655));

  drvFile_ = new QComboBox(this);
  drvFile_->setObjectName(QStringLiteral("drvFile"));
  drvFile_->setGeometry(twips(240), twips(240), twips(2415), twips(300));

  dirFile_ = new QListWidget(this);
  dirFile_->setObjectName(QStringLiteral("dirFile"));
  dirFile_->setGeometry(twips(240), twips(840), twips(2415), twips(3030));
  dirFile_->setItemDelegate(new IndentDelegate(dirFile_));
  dirFile_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Space in the folder list is caught in eventFilter, before the list handles the key itself.
  dirFile_->installEventFilter(this);

  filFile_ = new QListWidget(this);
  filFile_->setObjectName(QStringLiteral("filFile"));
  filFile_->setGeometry(twips(2880), twips(240), twips(2415), twips(3870));
  filFile_->setSelectionMode(QAbstractItemView::SingleSelection);

  txtFile_ = new QLineEdit(this);
  txtFile_->setObjectName(QStringLiteral("txtFile"));
  txtFile_->setGeometry(twips(240), twips(4320), twips(5055), twips(315));

  cmdCancel_ = new QPushButton(tr("cancel"), this);
  cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel_->setGeometry(twips(2520), twips(4920), twips(1215), twips(495));
  cmdCancel_->setAutoDefault(true);  // Enter on a focused button presses that button

  cndOK_ = new QPushButton(QStringLiteral("OK"), this);
  cndOK_->setObjectName(QStringLiteral("cndOK"));
  cndOK_->setGeometry(twips(3960), twips(4920), twips(1215), twips(495));
  cndOK_->setAutoDefault(true);
  cndOK_->setDefault(true);

  setTabOrder(drvFile_, dirFile_);
  setTabOrder(dirFile_, filFile_);
  setTabOrder(filFile_, txtFile_);
  setTabOrder(txtFile_, cmdCancel_);
  setTabOrder(cmdCancel_, cndOK_);

  // activated comes from the user's choice and not from setCurrentIndex, so select_drive_of can
  // set the drive without starting another folder change.
  connect(drvFile_, &QComboBox::activated, this, &FrmFile::drvFile_Change);
  connect(dirFile_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // The path is copied out of the item before the call, since change_folder clears the list and
    // deletes the item.
    if (item) change_folder_or_report(to_std(item->data(kBytesRole).toByteArray()));
  });
  // Both signals are needed: itemSelectionChanged follows the keyboard, while itemClicked also
  // comes for a row already selected and so restores its path after the text was edited. A click
  // that does both just sets the same path twice.
  connect(filFile_, &QListWidget::itemClicked, this, &FrmFile::filFile_Click);
  connect(filFile_, &QListWidget::itemSelectionChanged, this, &FrmFile::filFile_Click);
  connect(cmdCancel_, &QPushButton::clicked, this, &FrmFile::cmdCancel_Click);
  connect(cndOK_, &QPushButton::clicked, this, &FrmFile::cndOK_Click);

  // The window belongs to the main window: when that one is closed, this one goes too.
  if (parent) parent->installEventFilter(this);
}

void FrmFile::open_window() {
  // The main window sets file_mode just before: the title says what OK will now do.
  setWindowTitle(core_text(file_window_title(state_.file_mode)));
  if (isVisible()) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    return;
  }
  // The drives must be listed before change_folder runs, because select_drive_of looks the folder
  // up among them. Forgetting drive_folders_ makes each new opening start without the folders
  // visited last time.
  fill_drives();
  drive_folders_.clear();
  // The current folder as the bytes the system gives; one that is gone has no path at all.
  std::error_code ec;
  // With the error_code form a vanished current folder is reported in ec instead of thrown as an
  // exception.
  const std::string start = std::filesystem::current_path(ec).string();
  const int start_error = ec ? kErrPathNotFound : change_folder(start);
  if (start_error != 0) {
    // The current folder cannot be listed: show the nearest ancestor that can.
    std::string up = ec ? std::string("/") : parent_of(start);
    while (!up.empty() && change_folder(up) != 0) up = parent_of(up);
  }
  // change_folder has just written the folder into the text box; the window opens with the box
  // empty.
  txtFile_->clear();
  setGeometry(twips(870), twips(1215), twips(5535), twips(5655));
  show();
  raise();
  activateWindow();
  drvFile_->setFocus(Qt::OtherFocusReason);
  // Reported last, so that the box appears over a window that is already visible and filled. The
  // code is that of the current folder, even when an ancestor could be listed.
  if (start_error != 0) show_file_error(start_error);
}

void FrmFile::fill_drives() {
  drvFile_->clear();
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    const QString root = volume.rootPath();
    // A root path that is mounted more than once gets a single line.
    if (roots.contains(root)) continue;
    roots.append(root);
  }
  roots.sort();
  for (const QString& root : roots) drvFile_->addItem(root, root);
  // Adding items to an empty combo box makes the first one current by itself; -1 records that no
  // folder has been matched to a drive yet.
  drive_index_ = -1;
}

void FrmFile::select_drive_of(const std::string& path) {
  std::vector<std::string> roots;
  for (int i = 0; i < drvFile_->count(); ++i) roots.push_back(to_std(drvFile_->itemData(i).toString()));
  const std::size_t i = volume_index_for(roots, path);
  // An index past the end means no root fits the path: the drive box is then shown without a
  // selection and no folder is remembered.
  drive_index_ = i < roots.size() ? static_cast<int>(i) : -1;
  drvFile_->setCurrentIndex(drive_index_);
  if (drive_index_ >= 0)
    drive_folders_.insert(drvFile_->itemData(drive_index_).toString(), to_bytes(path));
}

int FrmFile::change_folder(const std::string& folder) {
  FolderListing listing = list_folder(folder);
  // Nothing has been changed up to here, so a folder that cannot be listed leaves lists, paths and
  // drive as they were. Callers rely on this to try another folder or just report the code.
  if (listing.error != 0) return listing.error;

  const auto entries = directory_entries(folder, listing.subfolders);
  const QIcon open_icon = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed_icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
  // Keeps the folder list from sending signals while its items are deleted and rebuilt.
  const QSignalBlocker block(dirFile_);
  dirFile_->clear();
  QListWidgetItem* here = nullptr;
  for (const DirListEntry& entry : entries) {
    const QString label = shown(text_for_display(entry.label));
    auto* item = new QListWidgetItem(entry.open ? open_icon : closed_icon, label, dirFile_);
    item->setToolTip(label);  // a long name is cut off in the narrow list
    item->setData(kBytesRole, to_bytes(entry.path));
    item->setData(kLevelRole, entry.level);
    // Several entries can be open, so the last one wins, here as the current line and below as the
    // folder path.
    if (entry.open) here = item;
  }
  dirFile_->setCurrentItem(here);

  // Stands when no entry is open.
  std::string shown_path = "/";
  for (const DirListEntry& entry : entries)
    if (entry.open) shown_path = entry.path;
  folder_bytes_ = shown_path;
  folder_ = shown(path_for_display(folder_bytes_));
  // Moved only now that the subfolders have been used. dirFile_Change reads files_ and folder_, so
  // both must be set before it is called.
  files_ = std::move(listing.files);
  select_drive_of(folder_bytes_);
  dirFile_Change();
  return 0;
}

bool FrmFile::change_folder_or_report(const std::string& path) {
  const int code = change_folder(path);
  if (code != 0) show_file_error(code);
  return code == 0;
}

void FrmFile::show_file_error(int code) {
  MessageBoxPort box(this);
  box.show_file_error(code, {});
}

void FrmFile::drvFile_Change(int index) {
  if (index < 0 || index >= drvFile_->count()) return;
  // Choosing the current drive again keeps the folder it is in.
  if (index == drive_index_) return;
  const QString root_text = drvFile_->itemData(index).toString();
  const std::string root = to_std(root_text);
  // Returns to the folder last shown on that drive, or to its root on a first visit. If the
  // remembered folder can no longer be listed, the root is tried before an error is shown.
  const std::string remembered = to_std(drive_folders_.value(root_text, to_bytes(root)));
  int code = change_folder(remembered);
  if (code != 0 && remembered != root) code = change_folder(root);
  if (code != 0) {
    // The drive cannot be read: the lists stay where they were.
    drvFile_->setCurrentIndex(drive_index_);
    show_file_error(code);
  }
}

void FrmFile::dirFile_Change() {
  // Without this, clearing the list could raise itemSelectionChanged and run filFile_Click in the
  // middle of the refill.
  const QSignalBlocker block(filFile_);
  filFile_->clear();
  for (const std::string& name : files_) {
    const QString text = shown(text_for_display(name));
    auto* item = new QListWidgetItem(text, filFile_);
    item->setToolTip(text);  // a long name is cut off in the narrow list
    item->setData(kBytesRole, to_bytes(name));
  }
  // The old choice belongs to the previous folder and must not be offered by path_bytes any more.
  chosen_file_.clear();
  txtFile_->setText(folder_);
}

void FrmFile::filFile_Click() {
  const auto selected = filFile_->selectedItems();
  // Losing the selection leaves the text box as it is, including anything typed there.
  if (selected.isEmpty()) return;
  const std::string name = to_std(selected.front()->data(kBytesRole).toByteArray());
  chosen_file_ = join_folder_file(folder_bytes_, name);
  txtFile_->setText(shown(path_for_display(chosen_file_)));
}

std::string FrmFile::path_bytes() const {
  std::vector<ShownPath> known;
  // Pairs of exact bytes and shown text, the chosen file before the folder, let
  // path_bytes_for_text recognise text that the user did not edit. The file's pair is left out
  // while none is chosen.
  if (!chosen_file_.empty()) known.push_back({chosen_file_, path_for_display(chosen_file_)});
  known.push_back({folder_bytes_, to_std(folder_.toUtf8())});
  return path_bytes_for_text(to_std(txtFile_->text().toUtf8()), known);
}

void FrmFile::cmdCancel_Click() { close(); }

void FrmFile::cndOK_Click() {
  // Copied first, so the test after the call goes by the mode OK was pressed in, whatever happens
  // to the state meanwhile.
  const int16_t mode = state_.file_mode;
  const std::string path = path_bytes();
  MessageBoxPort box(this);
  // Becomes null if the window is deleted while a message box runs its event loop or during the
  // read callback. Members may be touched only after checking it, hence the second check before
  // close.
  QPointer<FrmFile> self(this);
  const int code = file_window_ok(state_, path, box);
  // A failure, or いいえ to the overwrite question, keeps the window open with its path.
  if (!self || code != 0) return;
  if (mode == kFileRead && on_read_success_) on_read_success_(state_.var_count);
  if (self) close();
}

void FrmFile::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      event->accept();  // Esc does nothing here
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Reaches the window from any control that leaves Enter alone (lists, drive list, text
      // box); a focused button takes Enter itself.
      event->accept();
      // Takes the same route as a mouse click, through cndOK_Click.
      cndOK_->click();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// The constructor does not set WA_DeleteOnClose, so closing by itself just hides the window and
// open_window can show it again.
void FrmFile::closeEvent(QCloseEvent* event) { event->accept(); }

bool FrmFile::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dirFile_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    if (QListWidgetItem* item = dirFile_->currentItem())
      change_folder_or_report(to_std(item->data(kBytesRole).toByteArray()));
    // Consumed even without a current item, so the list never acts on Space.
    return true;
  }
  if (watched == parentWidget() && event->type() == QEvent::Hide && isVisible() &&
      !parentWidget()->isMinimized()) {
    // Follows the main window when it is hidden, but not when it is merely minimised. Without a
    // parent the first comparison fails, as watched is not null, and parentWidget() is not
    // dereferenced.
    close();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tesmera
