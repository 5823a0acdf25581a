// tesmera-plot: the drawing helper of tesmera-cli --plot. It alone links Qt, so the batch
// program starts without loading it. Reads a PlotRequest, the results and their names on
// standard input, writes the image on standard output, exits with the RenderResult (see
// plot_request.h).

#include <unistd.h>

#include <QApplication>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "chart/chart_render.h"
#include "cli/plot_large.h"
#include "cli/plot_large_draw.h"
#include "cli/plot_request.h"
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

  const size_t fixed = sizeof(cli::PlotRequest) + sizeof(AnalysisState);
  std::string input;
  if (!read_input(input, fixed + cli::kMaxPlotNamesSize)) return finish(RenderResult::draw_failed);
  if (cli::is_large_plot(input)) {
    ImageFormat format = ImageFormat::svg;
    const std::optional<large::LargePlot> plot = cli::decode_large_plot(input, format);
    if (!plot) return finish(RenderResult::draw_failed);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "tesmera-plot";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const QByteArray image = cli::draw_large_plot(*plot, format);
    if (image.isEmpty()) return finish(RenderResult::draw_failed);
    if (write_all(STDOUT_FILENO, std::string_view(image.constData(), static_cast<size_t>(image.size())),
                  FileOps{}) != 0) {
      return finish(RenderResult::draw_failed);
    }
    return finish(RenderResult::ok);
  }
  cli::PlotRequest request{};
  if (input.size() < fixed) return finish(RenderResult::draw_failed);
  std::memcpy(&request, input.data(), sizeof request);
  if (std::memcmp(request.magic, cli::kPlotRequestMagic, sizeof request.magic) != 0 ||
      request.state_size != sizeof(AnalysisState) || request.kind < 0 || request.kind > 2 ||
      request.format < 0 || request.format > 1 || request.names_size > cli::kMaxPlotNamesSize ||
      input.size() != fixed + request.names_size) {
    return finish(RenderResult::draw_failed);
  }
  // The state is large (several tables of 1001 x 11): keep it off the stack.
  auto state = std::make_unique<AnalysisState>();
  std::memcpy(static_cast<void*>(state.get()), input.data() + sizeof request, sizeof(AnalysisState));
  const std::optional<DataNames> names =
      cli::decode_plot_names(std::string_view(input).substr(fixed));
  if (!names) return finish(RenderResult::draw_failed);

  std::string image;
  const RenderResult result =
      render_chart_image(static_cast<ChartKind>(request.kind), *state, *names, request.pc_x,
                         request.pc_y, static_cast<ImageFormat>(request.format), image);
  if (result != RenderResult::ok) return finish(result);
  if (write_all(STDOUT_FILENO, image, FileOps{}) != 0) return finish(RenderResult::draw_failed);
  return finish(RenderResult::ok);
}
