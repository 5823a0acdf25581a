// tesmera-plot: the drawing helper of tesmera-cli --plot. It alone links Qt, so the batch
// program starts without loading it. Reads a request (plot_request.h) on standard input,
// draws it with the chart window's builders, writes the image on standard output and exits
// with the RenderResult.

#include <unistd.h>

#include <QApplication>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <string>

#include "chart/chart_render.h"
#include "cli/plot_request.h"
#include "qt_common/qt_texts.h"
#include "files/atomic_file.h"

namespace {

using tesmera::RenderResult;

int finish(RenderResult result) { return static_cast<int>(result); }

QtMessageHandler qt_default_handler = nullptr;

// Standard error is the user's: Qt's own notes about the environment of a batch run (no
// XDG_RUNTIME_DIR, no fonts configured, ...) are not for them. Critical and fatal messages
// still go out, and so does anything logged in the program's own categories.
void keep_only_our_messages(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
  const bool chatter = type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg;
  const bool ours = context.category != nullptr &&
                    std::strncmp(context.category, "tesmera", 7) == 0;
  if (chatter && !ours) return;
  if (qt_default_handler != nullptr) qt_default_handler(type, context, message);
}

// Reads standard input until its end, or until more than `limit` bytes came.
bool read_input(std::string& input, size_t limit) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    input.append(chunk, static_cast<size_t>(got));
    if (input.size() > limit) return true;
  }
}

}  // namespace

int main() {
  using namespace tesmera;
  qt_default_handler = qInstallMessageHandler(keep_only_our_messages);

  std::string input;
  if (!read_input(input, sizeof(cli::PlotRequest) + cli::kMaxPlotRequestSize)) {
    return finish(RenderResult::draw_failed);
  }
  const std::optional<cli::DecodedPlotRequest> request = cli::decode_plot_request(input);
  if (!request) return finish(RenderResult::draw_failed);
  input = std::string();  // the request may be large: not kept beside the chart
  // The chart speaks its caller's language (QApplication first: the translators need it). It
  // is drawn off screen whatever platform the caller's environment names.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "tesmera-plot";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const Translations translations(request->language, translations_folder());

  std::string image;
  const RenderResult result = render_chart_image(request->kind, request->results, request->pc_x,
                                                 request->pc_y, request->format, image);
  if (result != RenderResult::ok) return finish(result);
  if (write_all(STDOUT_FILENO, image, FileOps{}) != 0) return finish(RenderResult::draw_failed);
  return finish(RenderResult::ok);
}
