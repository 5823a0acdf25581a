#pragma once
// UiPorts for the logic tests: prompts are answered from a script, and everything the logic
// shows or starts is recorded in order.

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/ui_ports.h"
#include "core/number_text.h"

namespace tesmera::testing {

struct Event {
  std::string kind;   // "prompt", "information", "error", "text", "file_window", "launch",
                      // "help", "quit", "chart_window", "analysis_completed",
                      // "results_cleared"
  std::string text;   // prompt text, box text, area text, program name
  std::string title;  // prompt/box title
  std::string extra;  // prompt default; launch arguments joined by spaces
  bool operator==(const Event&) const = default;

  /// "kind|text|title|extra" without the empty fields at the end, to compare a whole record.
  std::string line() const {
    std::string out = kind;
    const std::string* fields[] = {&text, &title, &extra};
    std::size_t used = 3;
    while (used > 0 && fields[used - 1]->empty()) --used;
    for (std::size_t i = 0; i < used; ++i) out += "|" + *fields[i];
    return out;
  }
};

class ScriptedPorts : public UiPorts {
 public:
  /// Answers for the next prompts, in order; "" means cancel.
  std::deque<std::string> answers;
  std::vector<Event> events;
  bool help_available = true;
  /// Called as each event is recorded, while the logic is still inside the call.
  std::function<void(const Event&)> on_event;

  std::string prompt(const std::string& prompt_text, const std::string& title,
                     const std::string& default_text) override {
    record({"prompt", prompt_text, title, default_text});
    if (answers.empty()) throw std::logic_error("unexpected prompt " + prompt_text);
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void information_box(const std::string& text, const std::string& title) override {
    record({"information", text, title, ""});
  }
  void error_box(const std::string& text, const std::string& title) override {
    record({"error", text, title, ""});
  }
  void set_text_area(const std::string& text) override { record({"text", text, "", ""}); }
  void show_file_window() override { record({"file_window", "", "", ""}); }
  void launch(const std::string& program, const std::vector<std::string>& arguments) override {
    std::string joined;
    for (const std::string& a : arguments) joined += (joined.empty() ? "" : " ") + a;
    record({"launch", program, "", joined});
  }
  bool open_help() override {
    record({"help", "", "", ""});
    return help_available;
  }
  void quit_program() override { record({"quit", "", "", ""}); }
  void show_chart_window() override { record({"chart_window", "", "", ""}); }
  void analysis_completed(const AnalysisState& results, const JacobiDiagnostics&) override {
    record({"analysis_completed", integer_to_text(results.data_state), "", ""});
  }
  void results_cleared() override { record({"results_cleared", "", "", ""}); }

  void record(Event e) {
    events.push_back(std::move(e));
    if (on_event) on_event(events.back());
  }

  /// The events of one kind, in order.
  std::vector<Event> of_kind(const std::string& kind) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  /// Every event as its line, in order.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(e.line());
    return out;
  }

  /// The lines that start with `prefix` ("error|サンプル", "launch|pelmo").
  std::vector<std::string> lines_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const Event& e : events)
      if (std::string l = e.line(); l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

}  // namespace tesmera::testing
