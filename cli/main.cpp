// tesmera-cli: the batch front end. See cli_options.h for the command line. It links no Qt:
// --plot runs the helper program tesmera-plot (plot_client.h). Its messages are in the language
// of the locale, chosen here once.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/terminal_text.h"
#include "core/language.h"
#include "core/texts.h"
#include "files/atomic_file.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string messages;
  const tesmera::Texts texts(tesmera::language_from_environment());
  int status = tesmera::cli::run(args, STDOUT_FILENO, messages, tesmera::cli::render_with_own_helper,
                                 texts, STDERR_FILENO);
  if (!messages.empty()) {
    // Here and only here: what a cell of the file put into a message is shown, not obeyed.
    const tesmera::cli::MessageEncoding encoding = tesmera::cli::message_encoding_for_locale(
        std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    (void)tesmera::write_all(STDERR_FILENO, tesmera::cli::terminal_text(messages, encoding),
                             tesmera::FileOps{});
  }
  return status;
}
