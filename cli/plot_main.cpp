// tesmera-plot: the drawing helper of tesmera-cli --plot. It alone links Qt, so the batch
// program starts without loading it. Reads a PlotRequest and the results on standard input,
// writes the image on standard output, exits with the RenderResult (see plot_request.h).

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "chart/chart_render.h"
#include "cli/plot_request.h"
#include "files/atomic_file.h"

namespace {

using tesmera::RenderResult;

int finish(RenderResult result) { return static_cast<int>(result); }

}  // namespace

int main() {
  using namespace tesmera;
  std::string input;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return finish(RenderResult::draw_failed);
    }
    input.append(chunk, static_cast<size_t>(got));
    if (input.size() > sizeof(cli::PlotRequest) + sizeof(AnalysisState)) break;
  }
  cli::PlotRequest request{};
  if (input.size() != sizeof request + sizeof(AnalysisState)) return finish(RenderResult::draw_failed);
  std::memcpy(&request, input.data(), sizeof request);
  if (std::memcmp(request.magic, cli::kPlotRequestMagic, sizeof request.magic) != 0 ||
      request.state_size != sizeof(AnalysisState) || request.kind < 0 || request.kind > 2 ||
      request.format < 0 || request.format > 1) {
    return finish(RenderResult::draw_failed);
  }
  // The state is large (several tables of 1001 x 11): keep it off the stack.
  auto state = std::make_unique<AnalysisState>();
  std::memcpy(static_cast<void*>(state.get()), input.data() + sizeof request, sizeof(AnalysisState));

  std::string image;
  const RenderResult result =
      render_chart_image(static_cast<ChartKind>(request.kind), *state, request.pc_x, request.pc_y,
                         static_cast<ImageFormat>(request.format), image);
  if (result != RenderResult::ok) return finish(result);
  if (write_all(STDOUT_FILENO, image, FileOps{}) != 0) return finish(RenderResult::draw_failed);
  return finish(RenderResult::ok);
}
