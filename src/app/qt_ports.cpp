#include "app/qt_ports.h"

#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <optional>

#include "app/companion_path.h"
#include "app/starter_identity.h"

namespace tesmera {

namespace {

constexpr const char* kHelpFileName = "kanvo.txt";

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QString to_display_text(const std::string& text) {
  QString shown = qs(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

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
    : parent_(parent), text_area_(text_area) {}

std::string QtPorts::prompt(const std::string& prompt_text, const std::string& title,
                            const std::string& default_text) {
  bool ok = false;
  const QString answer = QInputDialog::getText(parent_, qs(title), qs(prompt_text),
                                               QLineEdit::Normal, qs(default_text), &ok);
  // Folded here, at the window's edge: the number text of the core reads ASCII alone.
  return ok ? fold_width(answer).toStdString() : std::string();
}

void QtPorts::information_box(const std::string& text, const std::string& title) {
  QMessageBox::information(parent_, qs(title), to_display_text(text));
}

void QtPorts::error_box(const std::string& text, const std::string& title) {
  QMessageBox::critical(parent_, qs(title), to_display_text(text));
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

QString QtPorts::help_file_path() {
  const QFileInfo here(QDir::current().absoluteFilePath(QString::fromLatin1(kHelpFileName)));
  if (here.isFile()) return here.absoluteFilePath();
  const QFileInfo data(QDir(QCoreApplication::applicationDirPath())
                           .absoluteFilePath(QStringLiteral("../share/tesmera/") +
                                             QString::fromLatin1(kHelpFileName)));
  if (data.isFile()) return data.canonicalFilePath();
  return {};
}

bool QtPorts::open_help() {
  const QString path = help_file_path();
  if (path.isEmpty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtPorts::quit_program() {
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

}  // namespace tesmera
