#pragma once
// UiPorts for the fault tests: prompts answered from a script, everything shown or started
// recorded in order as "kind|text|title|extra" lines (easy to compare as a whole).

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ui_ports.h"

namespace tesmera::faults {

class RecordingPorts : public UiPorts {
 public:
  std::deque<std::string> answers;  ///< "" is a cancel
  std::vector<std::string> events;
  bool help_opens = true;

  std::string prompt(const std::string& prompt_text, const std::string& title,
                     const std::string& default_text) override {
    events.push_back("prompt|" + prompt_text + "|" + title + "|" + default_text);
    if (answers.empty()) throw std::logic_error("no answer scripted for " + prompt_text);
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void information_box(const std::string& text, const std::string& title) override {
    events.push_back("information|" + text + "|" + title);
  }
  void error_box(const std::string& text, const std::string& title) override {
    events.push_back("error|" + text + "|" + title);
  }
  void set_text_area(const std::string&) override { events.push_back("text"); }
  void show_file_window() override { events.push_back("file_window"); }
  void launch(const std::string& program, const std::vector<std::string>& arguments) override {
    std::string line = "launch|" + program;
    for (const auto& a : arguments) line += "|" + a;
    events.push_back(line);
  }
  bool open_help() override {
    events.push_back("help");
    return help_opens;
  }
  void quit_program() override { events.push_back("quit"); }

  /// The events that start with `kind`.
  std::vector<std::string> of_kind(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind(kind, 0) == 0) out.push_back(e);
    return out;
  }
};

}  // namespace tesmera::faults
