#pragma once
// tesmera-cli run in the test's own process, its standard output caught in a file (the results
// of a thousand rows outgrow a pipe's buffer).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_run.h"

namespace tesmera::testing {

struct CliRun {
  int status = -1;
  std::string out;
  std::string messages;
};

/// What `file` holds, from its start.
inline std::string read_all(FILE* file) {
  std::rewind(file);
  std::string text;
  char buf[65536];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, got);
  return text;
}

inline CliRun run_cli(const std::vector<std::string>& args) {
  CliRun run;
  FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return run;
  run.status = cli::run(args, ::fileno(out), run.messages);
  run.out = read_all(out);
  std::fclose(out);
  return run;
}

}  // namespace tesmera::testing
