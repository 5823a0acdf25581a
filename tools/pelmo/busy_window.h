#pragma once
// pelmo's window, apart from its program so that its look and its manners can be tested: a small
// window with "計算中です。" over a running progress bar. It stands over the main window while
// the work runs but never takes the keyboard focus: the user's next box must get it.

#include <QPoint>
#include <QWidget>
#include <memory>

namespace tesmera {

/// The busy window with its top-left corner at `where` (logical pixels), not yet shown. It is
/// shown without being activated, refuses the focus, and is a tool window that a window
/// manager neither focuses nor lists in the task bar.
std::unique_ptr<QWidget> make_busy_window(QPoint where);

}  // namespace tesmera
