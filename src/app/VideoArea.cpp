#include "app/VideoArea.h"

#include <QPainter>

namespace kv {

VideoArea::VideoArea(QPixmap absentNotice, QWidget* parent) : QWidget(parent), absentNotice_(std::move(absentNotice)) {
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

void VideoArea::Clear() {
  frame_ = QImage();
  update();
}

void VideoArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_.isNull()) {
    painter.fillRect(rect(), Qt::black);
    if (!absentNotice_.isNull()) painter.drawPixmap(rect(), absentNotice_);
    return;
  }
  // Frames come at this widget's size; a frame of an earlier size is scaled once while resizing.
  painter.drawImage(rect(), frame_);
}

}  // namespace kv
