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
                      // "editor", "text_window", "quit", "chart_window", "analysis_completed",
                      // "results_cleared"
  std::string text;   // prompt text, box text, area or window text, program name, file path
  std::string title;  // prompt/box/window title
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
  /// What help_file_path gives: "" when the help text is found nowhere.
  std::string help_path = "kanvo.txt";
  /// Whether the desktop's text editor opens a file; when it does not, the logic's fallback
  /// runs at once, or is kept in `editor_failure` when the launcher reports `later`.
  bool editor_available = true;
  bool editor_fails_later = false;
  std::function<void()> editor_failure;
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
  std::string help_file_path() override { return help_path; }
  void open_in_text_editor(const std::string& path, std::function<void()> when_it_fails) override {
    record({"editor", path, "", ""});
    if (editor_available) return;
    if (editor_fails_later) {
      editor_failure = std::move(when_it_fails);
    } else {
      when_it_fails();
    }
  }
  void show_text_window(const std::string& title, const std::string& text) override {
    record({"text_window", text, title, ""});
  }
  void quit_program() override { record({"quit", "", "", ""}); }
  void show_chart_window() override { record({"chart_window", "", "", ""}); }
  void analysis_completed(const AnalysisState& results, const JacobiDiagnostics&) override {
    record({"analysis_completed", integer_to_text(results.data_state), "", ""});
  }
  void results_cleared() override { record({"results_cleared", "", "", ""}); }
  /// What a chart window would show: the interpretation the export writes.
  const Interpretation* shown = nullptr;
  const Interpretation* shown_interpretation() override { return shown; }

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
