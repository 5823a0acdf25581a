#include "windows/qt_ports.h"

#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "app/companion_path.h"
#include "app/main_commands.h"
#include "app/starter_identity.h"
#include "qt_common/qt_look.h"
#include "qt_common/qt_texts.h"

namespace tesmera {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString with_lf(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// A message of the logic in the user's language, its line ends as the widgets want them.
QString message_text(const std::string& text) { return with_lf(core_text(text)); }

}  // namespace

QString to_display_text(const std::string& text) { return with_lf(qs(text)); }

QString fold_width(const QString& answer) {
  QString folded;
  folded.reserve(answer.size());
  for (const QChar c : answer) {
    if (c == QChar(0x2212)) {
      folded += u'-';
    } else if (c.decompositionTag() == QChar::Wide || c.decompositionTag() == QChar::Narrow) {
      folded += QString(c).normalized(QString::NormalizationForm_KC);
    } else {
      folded += c;
    }
  }
  return folded;
}

QtPorts::QtPorts(QWidget* parent, QPlainTextEdit* text_area)
    : parent_(parent),
      text_area_(text_area),
      document_opener_(QStandardPaths::findExecutable(QStringLiteral("xdg-open"))),
      watcher_(std::make_unique<QObject>()) {}

QtPorts::~QtPorts() = default;

std::string QtPorts::prompt(const std::string& prompt_text, const std::string& title,
                            const std::string& default_text) {
  bool ok = false;
  const QString answer = QInputDialog::getText(parent_, core_text(title), core_text(prompt_text),
                                               QLineEdit::Normal, qs(default_text), &ok);
  // Folded here, at the window's edge: the number text of the core reads ASCII alone.
  return ok ? fold_width(answer).toStdString() : std::string();
}

void QtPorts::information_box(const std::string& text, const std::string& title) {
  QMessageBox::information(parent_, core_text(title), message_text(text));
}

void QtPorts::error_box(const std::string& text, const std::string& title) {
  QMessageBox::critical(parent_, core_text(title), message_text(text));
}

void QtPorts::information_box(const Message& message, const std::string& title) {
  QMessageBox::information(parent_, core_text(title), with_lf(core_text(message)));
}

void QtPorts::error_box(const Message& message, const std::string& title) {
  QMessageBox::critical(parent_, core_text(title), with_lf(core_text(message)));
}

void QtPorts::set_text_area(const std::string& text) {
  // One call for the whole listing: 10,000 lines appear at once.
  text_area_->setPlainText(to_display_text(text));
}

void QtPorts::show_file_window() {
  if (file_window_) file_window_();
}

void QtPorts::show_chart_window() {
  if (chart_window_) chart_window_();
}

void QtPorts::analysis_completed(const AnalysisState& results,
                                 const JacobiDiagnostics& diagnostics) {
  if (chart_follower_) chart_follower_(results, diagnostics);
}

QString QtPorts::companion_path(const QString& program) {
  const std::optional<std::filesystem::path> found =
      tesmera::companion_path(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(),
                              QFile::encodeName(program).toStdString());
  return found ? QFile::decodeName(QByteArray::fromStdString(found->string())) : QString();
}

void QtPorts::launch(const std::string& program, const std::vector<std::string>& arguments) {
  const QString path = companion_path(qs(program));
  if (path.isEmpty()) return;  // a tool that is not there is no concern of the program
  QStringList args;
  for (const std::string& a : arguments) args << qs(a);
  QProcess process;
  process.setProgram(path);
  process.setArguments(args);
  // Who started it, so that a companion standing for our work (the busy indicator) ends with
  // us even if we die leaving the marker behind; the command line stays as it is.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (const std::optional<ProcessIdentity> self = running_process(::getpid())) {
    environment.insert(QString::fromLatin1(kStarterVariable), qs(identity_text(*self)));
  } else {
    environment.remove(QString::fromLatin1(kStarterVariable));  // not one handed down to us
  }
  process.setProcessEnvironment(environment);
  // Returns at once; a tool that cannot be started is no concern of the program.
  (void)process.startDetached();
}

QString QtPorts::help_file(const QString& name) {
  const QFileInfo here(QDir::current().absoluteFilePath(name));
  if (here.isFile()) return here.absoluteFilePath();
  const QFileInfo data(QDir(QCoreApplication::applicationDirPath())
                           .absoluteFilePath(QStringLiteral("../share/tesmera/") + name));
  if (data.isFile()) return data.canonicalFilePath();
  return {};
}

QString QtPorts::help_file() { return help_file(QString::fromLatin1(kHelpFileName)); }

void QtPorts::set_language(Language language) {
  language_ = language;
  help_file_name_ = QString::fromLatin1(help_file_name(language));
}

std::string QtPorts::help_file_path() {
  QString path = help_file(help_file_name_);
  // Without the help text of the user's language, the program's own is better than none.
  if (path.isEmpty()) path = help_file();
  return QFile::encodeName(path).toStdString();
}

void QtPorts::open_in_text_editor(const std::string& path, std::function<void()> when_it_fails) {
  const QString file = QFile::decodeName(QByteArray::fromStdString(path));
  if (document_opener_.isEmpty()) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file))) when_it_fails();
    return;
  }
  // Qt's launcher reports success as soon as xdg-open starts, even when it then finds no
  // program for text files; its exit status says whether the file was opened. It may run as
  // long as the editor does, so it is watched, never waited for. (Should the program end first,
  // only the launcher goes with it: the editor, in a session of its own, stays.)
  auto* opener = new QProcess(parent_);
  opener->setProgram(document_opener_);
  opener->setArguments({file});
  opener->setStandardInputFile(QProcess::nullDevice());
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  // A session of its own, as a desktop launcher starts it: an editor that needs a terminal
  // must not take over the one the program was started from.
  opener->setChildProcessModifier([] { (void)::setsid(); });
  // Told once; and not at all once these ports are gone (the window closing ends the launcher).
  auto failed = std::make_shared<std::function<void()>>(std::move(when_it_fails));
  const auto tell = [failed] {
    if (const std::function<void()> once = std::exchange(*failed, nullptr)) once();
  };
  QObject::connect(opener, &QProcess::finished, watcher_.get(),
                   [opener, tell](int exit_code, QProcess::ExitStatus status) {
                     opener->deleteLater();
                     if (status != QProcess::NormalExit || exit_code != 0) tell();
                   });
  QObject::connect(opener, &QProcess::errorOccurred, watcher_.get(),
                   [opener, tell](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     opener->deleteLater();
                     tell();
                   });
  opener->start();
}

QFont QtPorts::text_window_font() {
  QFont font;
  font.setFamilies(QStringList{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                               QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")} +
                   font_families());
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSizeF(10.5);
  return font;
}

void QtPorts::show_text_window(const std::string& title, const std::string& text) {
  if (!text_window_) {
    text_window_ = new QPlainTextEdit(parent_);
    text_window_->setWindowFlags(Qt::Window);
    text_window_->setObjectName(QStringLiteral("frmText"));
    text_window_->setAttribute(Qt::WA_DeleteOnClose);
    text_window_->setReadOnly(true);
    text_window_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_window_->setFont(text_window_font());
    // Room for 84 columns (a line of the help text and the scroll bar) and 36 lines, on the
    // screen.
    const QFontMetrics metrics(text_window_->font());
    QSize size(metrics.horizontalAdvance(QLatin1Char('0')) * 84 + 40, metrics.lineSpacing() * 36 + 16);
    if (const QScreen* screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen()) {
      size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    }
    text_window_->resize(size);
  }
  text_window_->setWindowTitle(qs(title));
  text_window_->setPlainText(to_display_text(text));
  text_window_->show();
  text_window_->raise();
  text_window_->activateWindow();
}

void QtPorts::quit_program() {
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

}  // namespace tesmera
