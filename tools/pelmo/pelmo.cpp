// pelmo NAME LEFT TOP MODE
//
// The suite's busy indicator. While the busy marker NAME exists in the suite's temp folder (the
// same folder the main program uses), a small window with a running progress bar and
// "計算中です。" stands at LEFT, TOP (twips, 15 to a pixel) on the screen, never taking the
// keyboard focus. The marker is looked at every 100 ms; pelmo ends when it is gone, or at once
// when it is absent at start (or by the time its window is ready).
// MODE 0: no time limit. MODE N > 0: give up after N seconds even if the marker stays (exit 1).
// When TESMERA_STARTER names the program that started it ("PID:START", see starter_identity.h),
// pelmo also ends as soon as that program is gone, even if it left the marker behind.

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/busy_marker.h"
#include "app/starter_identity.h"
#include "busy_window.h"
#include "core/language.h"
#include "core/texts.h"
#include "qt_common/qt_texts.h"

namespace {

constexpr int kGone = 0;
constexpr int kTimeLimit = 1;
constexpr int kUsage = 2;
constexpr int kPollMs = 100;

constexpr const char* kUsageText = TESMERA_TR_NOOP(
    "tesmera",
    "使い方: pelmo 名前 左 上 モード\n"
    "  名前   一時フォルダ (TEMP、なければ TMPDIR、なければシステムの一時フォルダ) にある\n"
    "         目印ファイルの名前。フォルダを含まない名前に限ります (\".\"、\"..\" は不可)。\n"
    "  左 上  画面上の窓の位置 (twip、15 twip = 1 ピクセル)。整数。\n"
    "  モード 0: 時間制限なし。N (正の整数): N 秒たっても目印が残っていればあきらめる。\n"
    "目印がなくなると 0、時間制限で 1、引数が正しくなければ 2 で終了します。\n"
    "環境変数 TESMERA_STARTER (プロセス番号:開始時刻) があれば、そのプログラムが\n"
    "終わったときにも目印を待たずに 0 で終了します。\n");

bool is_bare_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos;
}

std::optional<long> integer_of(std::string_view text, long low, long high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative || text[0] == '+') i = 1;
  if (i == text.size()) return std::nullopt;
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value < low || value > high) return std::nullopt;
  return value;
}

bool present(const std::filesystem::path& marker) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(marker, ec));
}

// The program that started pelmo, when it said who it is. An ill-formed variable is as if
// absent: pelmo then keeps to the marker alone.
std::optional<tesmera::ProcessIdentity> starter() {
  const char* text = std::getenv(tesmera::kStarterVariable);
  if (text == nullptr) return std::nullopt;
  return tesmera::parse_identity(text);
}

// The translations beside the main program's: share/ above the companions' folder when installed
// (libexec/tesmera), beside it in the build tree (bin/).
QString translations_folder() {
  const QString installed = QCoreApplication::applicationDirPath() +
                            QStringLiteral("/../../share/tesmera/translations");
  return QFileInfo::exists(installed) ? installed : tesmera::translations_folder();
}

}  // namespace

int main(int argc, char* argv[]) {
  const tesmera::Language language = tesmera::language_from_environment();
  const std::string usage = tesmera::Texts(language).translated(kUsageText);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage.c_str(), stdout);
      return 0;
    }
  }
  const std::optional<long> left = argc == 5 ? integer_of(argv[2], -1000000, 1000000) : std::nullopt;
  const std::optional<long> top = argc == 5 ? integer_of(argv[3], -1000000, 1000000) : std::nullopt;
  const std::optional<long> mode = argc == 5 ? integer_of(argv[4], 0, 86400) : std::nullopt;
  if (argc != 5 || !is_bare_name(argv[1]) || !left || !top || !mode) {
    std::fputs(usage.c_str(), stderr);
    return kUsage;
  }

  const std::filesystem::path marker = tesmera::temp_folder() / argv[1];
  const std::optional<tesmera::ProcessIdentity> started_by = starter();
  // The work stands while its marker does and, when known, while the program doing it runs.
  const auto busy = [&] {
    return present(marker) && (!started_by || tesmera::still_running(*started_by));
  };
  if (!busy()) return kGone;

  QApplication app(argc, argv);
  const tesmera::Translations translations(language, translations_folder());
  const std::unique_ptr<QWidget> window = tesmera::make_busy_window(
      QPoint(static_cast<int>(*left / 15), static_cast<int>(*top / 15)));
  // Starting Qt takes a while; a short run may be over by now, its box already up.
  if (!busy()) return kGone;
  window->show();

  QElapsedTimer elapsed;
  elapsed.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!busy()) {
      QApplication::exit(kGone);
    } else if (*mode > 0 && elapsed.elapsed() >= *mode * 1000) {
      QApplication::exit(kTimeLimit);
    }
  });
  poll.start(kPollMs);
  return QApplication::exec();
}
