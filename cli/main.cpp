// tesmera-cli: the batch front end. See cli_options.h for the command line.

#include <unistd.h>

#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "files/atomic_file.h"
#ifdef TESMERA_CLI_CHARTS
#include "chart/chart_render.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string messages;
  tesmera::cli::ChartRenderer charts;
#ifdef TESMERA_CLI_CHARTS
  charts.render = tesmera::render_chart;
  charts.error_text = tesmera::render_chart_error_text;
  charts.is_file_error = [](int code) { return code == tesmera::kRenderWriteFailed; };
  charts.is_usage_error = [](int code) {
    return code == tesmera::kRenderBadComponents || code == tesmera::kRenderBadFileName;
  };
#endif
  int status = tesmera::cli::run(args, STDOUT_FILENO, messages, charts);
  if (!messages.empty()) (void)tesmera::write_all(STDERR_FILENO, messages, tesmera::FileOps{});
  return status;
}
