// Button faces: one panel per state, the glyph in the middle.
#include "ui/controls/SkinPainting.h"

#include <QPainter>

#include <algorithm>

namespace kv::skin {

using namespace palette;

// The look starts with the Normal colours. Other states replace the whole look, and the playing
// set then changes only the glyph colour, plus the outline for Normal.
QPixmap PaintFace(QSize size, Glyph glyph, Skin::Face face, bool playing) {
  struct Look {
    QRgb top, bottom, line, glyph;
    qreal shift;
  };
  Look look{0xff3a3e45, 0xff2b2e34, 0xff4d525a, 0xffd7dadf, 0};
  switch (face) {
    case Skin::Face::Normal:
      break;
    case Skin::Face::Hover:
      look = {0xff484d55, 0xff363a41, kAccent, 0xffffffff, 0};
      break;
    case Skin::Face::Pressed:
      // Pressed darkens the top of the gradient and moves the glyph 1 px right and down, so the
      // button looks pushed in.
      look = {0xff1d1f23, 0xff2a2d33, kAccent, kAccentLight, 1};
      break;
    case Skin::Face::Disabled:
      look = {0xff2a2d32, 0xff2a2d32, 0xff363a40, 0xff5c6169, 0};
      break;
  }
  // While playing the transport glyphs glow amber, so every state of that set differs from idle.
  if (playing) {
    switch (face) {
      case Skin::Face::Normal:
        look.glyph = kAccent;
        look.line = kAccentDim;
        break;
      case Skin::Face::Hover:
        look.glyph = kAccentLight;
        break;
      case Skin::Face::Pressed:
        look.glyph = 0xffffffff;
        break;
      case Skin::Face::Disabled:
        look.glyph = kAccentDim;
        break;
    }
  }
  QPixmap pm = Canvas(size);
  QPainter p(&pm);
  const QRectF r(QPointF(0, 0), size);
  Panel(p, r, 5, Vertical(r, QColor(look.top), QColor(look.bottom)), QColor(look.line));
  // The thin highlight line along the top edge appears only on the raised states.
  if (face == Skin::Face::Normal || face == Skin::Face::Hover) {
    p.setPen(QColor(255, 255, 255, 28));
    p.drawLine(QPointF(5, 1.5), QPointF(size.width() - 5, 1.5));
  }
  // The glyph square is the smaller side minus 12; for example, a 44 x 34 transport button gets a
  // 22 px glyph.
  const qreal side = std::min(size.width(), size.height()) - 12;
  const QRectF box(QPointF(0, 0), QSizeF(side, side));
  // Centres the glyph square on the face, then adds the pressed offset.
  DrawGlyph(p, glyph, box.translated(r.center() - box.center() + QPointF(look.shift, look.shift)),
            QColor(look.glyph));
  return pm;
}

}  // namespace kv::skin
