#pragma once
// What every window of the program shares in its look (Qt side; the lowest folder with a window
// holds it, so all windows, the chart layer and the companions can include it): positions and
// sizes are laid out in twips, and text is set in one Japanese gothic face.

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

namespace tesmera {

/// A length in twips as logical pixels: 15 twips make one (1/1440 inch at 96 dpi), the
/// remainder dropped.
constexpr int twips(int length) { return length / 15; }

/// A rectangle given in twips, in logical pixels.
inline QRect twips_rect(int left, int top, int width, int height) {
  return {twips(left), twips(top), twips(width), twips(height)};
}

/// The font families of the program's text, the preferred first: the Windows face under its
/// Japanese and its Latin name, then the free faces that match its metrics best.
inline QStringList font_families() {
  return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
          QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
}

/// The program's font at `points`, bold unless told otherwise.
inline QFont program_font(qreal points, bool bold = true) {
  QFont font;
  font.setFamilies(font_families());
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace tesmera
