#pragma once
// The three file operations of the file window's OK button, on the path the user gave. Each
// returns 0 on success or the program's file error code (see file_errors.h); none shows anything.

#include <string>

#include "core/analysis_state.h"
#include "files/atomic_file.h"
#include "files/file_errors.h"

namespace tesmera {

/// Reads a variables file. On success replaces sample_count, var_count and x_raw(1..m, 1..n)
/// and sets data_state to 1; on any failure leaves the state exactly as it was. Anything but a
/// regular file (a folder, a pipe, a socket, a device) is refused at once with code 75, never
/// waited on.
int read_variables_file(const std::string& path, AnalysisState& state);

/// Writes the data set as a variables file (atomically over a regular file).
int write_variables_file(const std::string& path, const AnalysisState& state);

/// Writes the results report in code page 932 (atomically over a regular file).
int write_results_report(const std::string& path, const AnalysisState& state);

/// Carries out the operation that state.file_mode names (1 read, 2 save variables, 3 save
/// report) on `path`; an unknown mode gives the general error code 5. A failed read tells in
/// `detail`, when given, where it stopped and what it found.
int perform_file_operation(AnalysisState& state, const std::string& path,
                           FileErrorDetail* detail = nullptr);

/// The same operations through a given seam to the system (tests inject faults through it);
/// a save's options may also name the input being read, never to be replaced.
int read_variables_file(const std::string& path, AnalysisState& state, const FileOps& ops,
                        FileErrorDetail* detail = nullptr);
int write_variables_file(const std::string& path, const AnalysisState& state,
                         const SaveOptions& options);
int write_results_report(const std::string& path, const AnalysisState& state,
                         const SaveOptions& options);

/// Reads a variables file from an open descriptor (standard input, say), which stays open.
int read_variables_fd(int fd, AnalysisState& state, const FileOps& ops = {},
                      FileErrorDetail* detail = nullptr);

}  // namespace tesmera
