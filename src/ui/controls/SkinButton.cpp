/*
 * A button that draws only a stored pixmap, chosen from an idle set and a playing set of four
 * faces each. The constructor loads both sets from Skin::Current for the button's id, SetFaces can
 * replace them, and SetPlaying chooses which set CurrentPixmap tries first. The enabled, down and
 * hover states pick the face within that set.
 */
#include "ui/controls/SkinButton.h"

#include <QPainter>

namespace kv {

SkinButton::SkinButton(int id, QWidget* parent) : QAbstractButton(parent), id_(id) {
  setFocusPolicy(Qt::NoFocus);
  // Without this attribute, entering and leaving would not repaint, so the Hover face would never
  // show.
  setAttribute(Qt::WA_Hover);  // repaint on enter and leave
  const Skin& skin = Skin::Current();
  // The four slots follow the order of the Skin::Face values, which is why the index is cast
  // straight to a Face.
  for (size_t f = 0; f < idle_.size(); ++f) {
    idle_[f] = skin.ButtonFace(id, static_cast<Skin::Face>(f), false);
    playingFaces_[f] = skin.ButtonFace(id, static_cast<Skin::Face>(f), true);
  }
}

void SkinButton::SetFaces(const Faces& idle, const Faces& playing) {
  idle_ = idle;
  playingFaces_ = playing;
  // sizeHint comes from idle_[0], so new faces may change the layout size.
  updateGeometry();
  update();
}

void SkinButton::SetPlaying(bool on) {
  // Avoids a repaint when the state does not change.
  if (playing_ == on) return;
  playing_ = on;
  update();
}

Skin::Face SkinButton::CurrentFace() const {
  // The checks run in order of priority: disabled over pressed, and pressed over hover.
  if (!isEnabled()) return Skin::Face::Disabled;
  if (isDown()) return Skin::Face::Pressed;
  if (underMouse()) return Skin::Face::Hover;
  return Skin::Face::Normal;
}

QPixmap SkinButton::CurrentPixmap() const {
  const size_t f = static_cast<size_t>(CurrentFace());
  // The playing set is used only where that face exists, so a button with an empty playing set
  // keeps its idle look.
  if (playing_ && !playingFaces_[f].isNull()) return playingFaces_[f];
  // A missing face falls back to the normal one rather than leaving a hole in the window.
  return idle_[f].isNull() ? idle_[0] : idle_[f];
}

QSize SkinButton::sizeHint() const {
  // Falls back to 32 x 32 when there is no normal face.
  return idle_[0].isNull() ? QSize(32, 32) : idle_[0].size();
}

void SkinButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Draws unscaled at the origin; a widget larger than the pixmap shows empty space.
  p.drawPixmap(0, 0, CurrentPixmap());
}

}  // namespace kv
