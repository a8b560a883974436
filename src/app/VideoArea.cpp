#include "app/VideoArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace kv {

VideoArea::VideoArea(QPixmap absentNotice, QWidget* parent)
    : QWidget(parent), absentNotice_(std::move(absentNotice)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoArea::ShowFrame(const QImage& frame) {
  frame_ = frame;
  ++framesShown_;
  update();
}

void VideoArea::SetAbsentNotice(QPixmap notice) {
  absentNotice_ = std::move(notice);
  update();
}

void VideoArea::SetAbsent(bool absent) {
  absent_ = absent;
  update();
}

void VideoArea::SetInset(bool inset) {
  inset_ = inset;
  update();
}

void VideoArea::Clear() {
  frame_ = QImage();
  update();
}

void VideoArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (frame_.isNull()) {
    if (absent_ && !absentNotice_.isNull()) painter.drawPixmap(rect(), absentNotice_);
  } else {
    // Frames come fitted into this widget keeping the recording's shape; the rest is black, as a
    // letterboxed picture on a screen. A frame made for another size (the area grew or shrank
    // with the video mode; the player takes the new size at its next open) is scaled to fit.
    QSize size = frame_.size();
    const bool larger = size.width() > width() || size.height() > height();
    const bool smaller = size.width() < width() && size.height() < height();
    if (larger || smaller) size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    if (size != frame_.size()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame_);
  }
  if (inset_) {
    painter.setPen(QColor(200, 200, 200));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// A press and a move drag the caption-less window, as everywhere on its body; a press alone
// does not, so a double-click reaches the picture.
void VideoArea::mousePressEvent(QMouseEvent* event) {
  pressedAt_ = event->button() == Qt::LeftButton ? event->position().toPoint() : QPoint(-1, -1);
}

void VideoArea::mouseMoveEvent(QMouseEvent* event) {
  if (pressedAt_.x() < 0 || !(event->buttons() & Qt::LeftButton)) return;
  if ((event->position().toPoint() - pressedAt_).manhattanLength() < 4) return;
  pressedAt_ = QPoint(-1, -1);
  QWidget* top = window();
  if (top->isFullScreen()) return;
  if (QWindow* w = top->windowHandle()) w->startSystemMove();
}

void VideoArea::mouseDoubleClickEvent(QMouseEvent* event) {
  pressedAt_ = QPoint(-1, -1);
  if (event->button() == Qt::LeftButton) Q_EMIT DoubleClicked();
}

}  // namespace kv
