#pragma once
// The file window's port for the logic tests: the overwrite question is answered from a script,
// and every box the OK command shows is recorded in order.

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_window.h"

namespace tesmera::testing {

class ScriptedFileWindow : public FileWindowPort {
 public:
  /// Answers to the next overwrite questions, in order: true for はい. A question past the end
  /// of the script is a fault of the code under test.
  std::deque<bool> overwrite_answers;
  std::vector<int> codes;            ///< the code of each error box
  std::vector<std::string> details;  ///< its second line ("" for none)
  std::vector<std::string> asked;    ///< the name in each overwrite question

  void show_file_error(int code, const Message& detail) override {
    codes.push_back(code);
    details.push_back(detail.japanese());
  }
  bool confirm_overwrite(const std::string& name) override {
    asked.push_back(name);
    if (overwrite_answers.empty()) throw std::logic_error("unexpected question about " + name);
    const bool yes = overwrite_answers.front();
    overwrite_answers.pop_front();
    return yes;
  }
  void clear() {
    codes.clear();
    details.clear();
    asked.clear();
  }
};

}  // namespace tesmera::testing
