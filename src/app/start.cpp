// START: the program's entry. Loads Qt's Japanese texts for the standard buttons, launches the
// version-check tool, sets data_state 0 and shows the main window, which then runs until
// cmdQuit or the last window closes.

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "app/analysis_state.h"
#include "app/frm_inv_mat.h"
#include "app/main_commands.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tesmera"));
  QApplication::setDesktopFileName(QStringLiteral("tesmera"));
  QApplication::setQuitOnLastWindowClosed(true);

  QTranslator qt_japanese;
  if (qt_japanese.load(QStringLiteral("qtbase_ja"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qt_japanese);
  }

  // Lives for the whole run; too large for the stack of main.
  auto state = std::make_unique<tesmera::AnalysisState>();
  tesmera::FrmInvMat main_window(*state);
  tesmera::START(*state, main_window.ports());
  main_window.show();
  return QApplication::exec();
}
