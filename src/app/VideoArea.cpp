#include "app/VideoArea.h"

#include <QPainter>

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

void VideoArea::Clear() {
  frame_ = QImage();
  update();
}

void VideoArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    if (absent_ && !absentNotice_.isNull()) painter.drawPixmap(rect(), absentNotice_);
    return;
  }
  // Frames come fitted into this widget keeping the recording's shape; the rest is black, as a
  // letterboxed picture on a screen. A frame of an earlier, larger size is scaled down to fit.
  QSize size = frame_.size();
  if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(target, frame_);
}

}  // namespace kv
