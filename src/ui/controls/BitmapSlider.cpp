/*
 * Draws a slider from pixmaps: a channel picture that fixes the widget's size, a thumb placed at
 * the pixel of the current position, and optional range marks and event markers. Every setter
 * passes positions through ClampPosition so pos_ and the marks stay within min_ to max_. Mouse
 * drags and navigation keys change pos_ through SetPos and announce it through Post, which queues
 * SliderMoving while a drag moves and SliderMoved when the drag ends or a key acts. Axis supplies
 * the geometry every pixel conversion uses, choosing width or height and the matching margins by
 * orientation.
 */
#include "ui/controls/BitmapSlider.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <optional>

namespace kv {
namespace {

// The picture with its key colour made see-through, or nothing when the key pixel lies outside.
std::optional<QPixmap> Keyed(const QPixmap& picture, QRgb colour, QPoint pixel) {
  // kPixelColour asks for the key colour to be read from a pixel of the picture itself; any other
  // colour is used as the key directly.
  QRgb key = colour;
  if (colour == CBitmapSlider::kPixelColour) {
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    if (!image.valid(pixel)) return std::nullopt;
    key = image.pixel(pixel);
  }
  QPixmap keyed = picture;
  // MaskInColor makes every pixel equal to the key colour transparent.
  keyed.setMask(picture.createMaskFromColor(QColor::fromRgba(key), Qt::MaskInColor));
  return keyed;
}

// Left and Up both step back, Right and Down forward, whatever the orientation; any other key
// gives nothing and is passed on to QWidget.
std::optional<SliderKey> KeyOf(int key) {
  switch (key) {
    case Qt::Key_PageUp:
      return SliderKey::PageUp;
    case Qt::Key_PageDown:
      return SliderKey::PageDown;
    case Qt::Key_Home:
      return SliderKey::Home;
    case Qt::Key_End:
      return SliderKey::End;
    case Qt::Key_Left:
    case Qt::Key_Up:
      return SliderKey::Back;
    case Qt::Key_Right:
    case Qt::Key_Down:
      return SliderKey::Forward;
    default:
      return std::nullopt;
  }
}

}  // namespace

CBitmapSlider::CBitmapSlider(int id, QWidget* parent) : QWidget(parent), id_(id) {
  // StrongFocus lets the slider take focus by tab and by click, which keyPressEvent needs.
  setFocusPolicy(Qt::StrongFocus);
}

void CBitmapSlider::SetRange(int min, int max, bool redraw) {
  min_ = min;
  max_ = max;
  // The position is clamped into the new range; redraw false lets a caller change several things
  // before one repaint.
  pos_ = ClampPosition(pos_, min_, max_);
  if (redraw) update();
}

void CBitmapSlider::SetRangeMin(int min, bool redraw) {
  SetRange(min, max_, redraw);
}

void CBitmapSlider::SetRangeMax(int max, bool redraw) {
  SetRange(min_, max, redraw);
}

void CBitmapSlider::SetPos(int pos) {
  pos_ = ClampPosition(pos, min_, max_);
  update();
}

// Returns the previous size; PositionAfterKey uses the current one.
int CBitmapSlider::SetPageSize(int size) {
  const int previous = pageSize_;
  pageSize_ = size;
  return previous;
}

void CBitmapSlider::SetMargin(int left, int top, int right, int bottom) {
  marginLeft_ = left;
  marginTop_ = top;
  marginRight_ = right;
  marginBottom_ = bottom;
  update();
}

void CBitmapSlider::SetVertical(bool on) {
  vertical_ = on;
  update();
}

void CBitmapSlider::Enable(bool on) {
  enabled_ = on;
  // Disabling mid-drag ends the drag and frees the mouse grab without posting SliderMoved.
  if (!on && dragging_) {
    dragging_ = false;
    if (mouseGrabber() == this) releaseMouse();
  }
  update();
}

void CBitmapSlider::DrawFocusRect(bool on, bool redraw) {
  drawFocusRect_ = on;
  if (redraw) update();
}

bool CBitmapSlider::Load(Picture& picture, const QPixmap& normal, const QPixmap& active, bool transparent,
                         QRgb colour, QPoint pixel) {
  // Reset first, so every failure leaves the part unset. A null normal picture succeeds with set
  // false; an active picture must match its size.
  picture = Picture();
  if (normal.isNull()) return true;  // no picture: the part is simply not drawn
  if (!active.isNull() && active.size() != normal.size()) return false;
  picture.normal = normal;
  picture.active = active;
  if (transparent) {
    const std::optional<QPixmap> keyed = Keyed(normal, colour, pixel);
    // A missing active picture stays null instead of being keyed; the engaged empty optional lets
    // the failure check pass.
    const std::optional<QPixmap> keyedActive = active.isNull() ? QPixmap() : Keyed(active, colour, pixel);
    // Both pictures use the same colour and pixel; if either cannot be keyed, the part is cleared
    // and false returned.
    if (!keyed || !keyedActive) {
      picture = Picture();
      return false;
    }
    picture.normal = *keyed;
    picture.active = *keyedActive;
  }
  picture.transparent = transparent;
  picture.set = true;
  return true;
}

bool CBitmapSlider::SetBitmapChannel(const QPixmap& channel, const QPixmap& active, bool transparent,
                                     QRgb colour, QPoint pixel) {
  const bool ok = Load(channel_, channel, active, transparent, colour, pixel);
  if (channel_.set) {
    // The widget takes the channel's exact size; with no channel, the size limits are lifted
    // again.
    setFixedSize(channel_.normal.size());
  } else {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  update();
  return ok;
}

bool CBitmapSlider::SetBitmapThumb(const QPixmap& thumb, const QPixmap& active, bool transparent, QRgb colour,
                                   QPoint pixel) {
  const bool ok = Load(thumb_, thumb, active, transparent, colour, pixel);
  update();
  return ok;
}

SliderAxis CBitmapSlider::Axis() const {
  // Without a thumb its extent along the axis is 0 in the geometry.
  const QSize thumb = thumb_.set ? thumb_.normal.size() : QSize(0, 0);
  if (vertical_) return {height(), marginTop_, marginBottom_, thumb.height(), min_, max_};
  return {width(), marginLeft_, marginRight_, thumb.width(), min_, max_};
}

int CBitmapSlider::ThumbPixel() const {
  return PositionToPixel(Axis(), pos_);
}

void CBitmapSlider::SetMarks(std::optional<int> start, std::optional<int> end) {
  // Unchanged marks skip the repaint.
  if (start == markStart_ && end == markEnd_) return;
  markStart_ = start;
  markEnd_ = end;
  update();
}

QSize CBitmapSlider::sizeHint() const {
  return channel_.set ? channel_.normal.size() : QSize();
}

// Drawn in layers, each over the previous: channel, marked range, event markers, thumb, focus
// rectangle.
void CBitmapSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int pixel = ThumbPixel();
  if (channel_.set) {
    // The split channel is drawn only when an active picture exists and the slider is Active().
    if (channel_.active.isNull() || !Active()) {
      p.drawPixmap(0, 0, channel_.normal);
    } else if (!vertical_) {
      // The played part (left of the thumb) shows the active channel.
      p.drawPixmap(QRect(0, 0, pixel, height()), channel_.active, QRect(0, 0, pixel, height()));
      p.drawPixmap(QRect(pixel, 0, width() - pixel, height()), channel_.normal,
                   QRect(pixel, 0, width() - pixel, height()));
    } else {
      // Vertically the split is reversed: the normal picture above the thumb pixel, the active one
      // below it.
      p.drawPixmap(QRect(0, 0, width(), pixel), channel_.normal, QRect(0, 0, width(), pixel));
      p.drawPixmap(QRect(0, pixel, width(), height() - pixel), channel_.active,
                   QRect(0, pixel, width(), height() - pixel));
    }
  }
  // Marks are drawn only horizontally; a missing start uses min_ and a missing end uses max_.
  if ((markStart_ || markEnd_) && !vertical_) {
    // The marked range: a band along the channel, a tick at each end that is set.
    const int from = PositionToPixel(Axis(), markStart_.value_or(min_));
    const int to = PositionToPixel(Axis(), markEnd_.value_or(max_));
    // The band spans four rows around the middle: at height 20, rows 8 to 11.
    p.fillRect(
        QRect(QPoint(std::min(from, to), height() / 2 - 2), QPoint(std::max(from, to), height() / 2 + 1)),
        QColor(90, 170, 255, 200));
    p.setPen(QPen(QColor(90, 170, 255), 2));
    if (markStart_) p.drawLine(from, 0, from, height());
    if (markEnd_) p.drawLine(to, 0, to, height());
  }
  if (!eventMarks_.empty()) {
    // Small markers on both edges of the channel, so the channel's own picture stays readable.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 72, 58));
    const int across = vertical_ ? width() : height();
    // Markers reach a quarter of the cross size but at least 3 pixels: height 20 gives 5, height 8
    // gives 3. Each is 3 pixels wide, centred on its position.
    const int tick = std::max(3, across / 4);
    for (const int mark : eventMarks_) {
      const int at = PixelOf(mark);
      if (vertical_) {
        p.drawRect(0, at - 1, tick, 3);
        p.drawRect(width() - tick, at - 1, tick, 3);
      } else {
        p.drawRect(at - 1, 0, 3, tick);
        p.drawRect(at - 1, height() - tick, 3, tick);
      }
    }
  }
  if (thumb_.set && Active()) {
    // The active thumb face shows only while dragging.
    const QPixmap& face = dragging_ && !thumb_.active.isNull() ? thumb_.active : thumb_.normal;
    // The thumb is centred on its pixel along the axis and set at the leading margin across it.
    const QPoint at = vertical_ ? QPoint(marginLeft_, pixel - face.height() / 2)
                                : QPoint(pixel - face.width() / 2, marginTop_);
    p.drawPixmap(at, face);
  }
  if (drawFocusRect_ && hasFocus() && Active()) {
    p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void CBitmapSlider::SetEventMarks(std::vector<int> positions) {
  // Positions are clamped before the comparison, so out-of-range marks sit at the ends and a list
  // equal after clamping skips the repaint.
  for (int& pos : positions) pos = ClampPosition(pos, min_, max_);
  if (positions == eventMarks_) return;
  eventMarks_ = std::move(positions);
  update();
}

int CBitmapSlider::PixelOf(int pos) const {
  return PositionToPixel(Axis(), ClampPosition(pos, min_, max_));
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event) {
  // An ignored event goes on to the parent widget.
  if (!Active() || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  const QPoint at = event->position().toPoint();
  const int coordinate = vertical_ ? at.y() : at.x();
  // The offset keeps the grab point's distance from the thumb, so a drag started on the thumb does
  // not make it jump; DragTo then moves it at once for a click beside the thumb.
  dragOffset_ = DragOffsetFor(coordinate, ThumbPixel(), Axis().thumb);
  DragTo(coordinate);
  update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!Active() || !dragging_) return;
  const QPoint at = event->position().toPoint();
  DragTo(vertical_ ? at.y() : at.x());
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event) {
  // Only the end of a drag this control started counts; the press may have been refused.
  if (!Active() || !dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  update();
  Post(true);
}

void CBitmapSlider::DragTo(int coordinate) {
  const SliderAxis axis = Axis();
  // The thumb pixel is kept between the lowest and highest the axis allows; an unchanged pixel
  // returns without posting, so small moves send no repeats.
  int p = coordinate - dragOffset_;
  p = std::min(p, HighestThumbPixel(axis));
  p = std::max(p, LowestThumbPixel(axis));
  if (p == PositionToPixel(axis, pos_)) return;
  SetPos(PixelToPosition(axis, p));
  Post(false);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event) {
  const std::optional<SliderKey> key = KeyOf(event->key());
  if (!Active() || !key) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Post(true) is sent even when the position did not change, such as Home at the minimum.
  SetPos(PositionAfterKey(*key, pos_, min_, max_, pageSize_));
  Post(true);
}

void CBitmapSlider::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Repaints so the focus rectangle appears or disappears.
  update();
}

void CBitmapSlider::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void CBitmapSlider::Post(bool moved) {
  // The id and position are captured now, so the signal carries these values even if pos_ changes
  // before the queued call runs; with this as context, Qt drops the call if the slider is
  // destroyed first.
  const int id = id_;
  const int pos = pos_;
  // Posted, so a receiver that reads or changes the slider runs after the handler has finished.
  QMetaObject::invokeMethod(
      this,
      [this, id, pos, moved] {
        if (moved)
          Q_EMIT SliderMoved(id, pos);
        else
          Q_EMIT SliderMoving(id, pos);
      },
      Qt::QueuedConnection);
}

}  // namespace kv
