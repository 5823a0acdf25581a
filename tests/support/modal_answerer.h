#pragma once
// One answerer of the boxes that the Qt windows show, for the tests of the Qt ports and windows
// (header only; needs Qt Widgets).

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tesmera::testing {

/// What a box showed.
struct SeenBox {
  QString kind;  // "input" or "message"
  QString title;
  QString text;  // the prompt's label or the message
  QString default_text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  QStringList button_texts;  // the texts of its buttons, as the box lists them
};

/// Answers the boxes the code under test shows, from a timer that polls for them: prompts from a
/// script (std::nullopt presses Cancel; a prompt past the end of the script is cancelled and
/// counted), message boxes with OK or from a script of buttons. Each box is recorded, and
/// `on_box` runs while it is still up.
/// The active modal box comes first; a message box shown without a modal loop is found among
/// the top-level windows.
class ModalAnswerer {
 public:
  ModalAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start(5);
  }
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;

  std::deque<std::optional<QString>> answers;
  /// Buttons to press in the next message boxes, in order; kEscape presses Esc. Past the end of
  /// the script a box gets OK, or Esc when it has no OK.
  std::deque<QMessageBox::StandardButton> replies;
  static constexpr QMessageBox::StandardButton kEscape = QMessageBox::NoButton;
  std::vector<SeenBox> seen;
  std::function<void(const SeenBox&)> on_box;
  int unexpected_prompts = 0;
  /// How often the timer has looked, to wait for a look that comes after something.
  int looks = 0;

  std::vector<SeenBox> messages() const {
    std::vector<SeenBox> out;
    for (const SeenBox& s : seen)
      if (s.kind == QStringLiteral("message")) out.push_back(s);
    return out;
  }

 private:
  static QWidget* visible_box() {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return w;
    return nullptr;
  }

  void answer() {
    ++looks;
    QWidget* box = visible_box();
    if (auto* input = qobject_cast<QInputDialog*>(box)) {
      record({QStringLiteral("input"), input->windowTitle(), input->labelText(),
              input->textValue(), QMessageBox::NoIcon, {}, QMessageBox::NoButton, {}});
      if (answers.empty()) {
        ++unexpected_prompts;
        input->reject();
        return;
      }
      const std::optional<QString> reply = answers.front();
      answers.pop_front();
      if (reply) {
        input->setTextValue(*reply);
        input->accept();
      } else {
        input->reject();
      }
    } else if (auto* message = qobject_cast<QMessageBox*>(box)) {
      QStringList texts;
      for (QAbstractButton* b : message->buttons()) texts << b->text();
      QPushButton* def = message->defaultButton();
      record({QStringLiteral("message"), message->windowTitle(), message->text(), {},
              message->icon(), message->standardButtons(),
              def ? message->standardButton(def) : QMessageBox::NoButton, texts});
      QMessageBox::StandardButton reply = QMessageBox::Ok;
      if (!replies.empty()) {
        reply = replies.front();
        replies.pop_front();
      } else if (!message->button(QMessageBox::Ok)) {
        reply = kEscape;
      }
      if (reply == kEscape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(message, &escape);
        if (message->isVisible()) message->reject();  // a box with no way out by Esc
      } else if (QAbstractButton* button = message->button(reply)) {
        button->click();
      } else {
        message->reject();
      }
    }
  }
  void record(const SeenBox& s) {
    seen.push_back(s);
    if (on_box) on_box(s);
  }
  QTimer timer_;
};

}  // namespace tesmera::testing
