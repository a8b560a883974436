#pragma once
#include <QImage>
#include <QWidget>

namespace kv {

// One channel's picture: the player delivers frames fitted into this widget and the widget paints
// the latest one, centred. Without a frame it is idle (a plain dark picture), or, while a
// recording without this channel is open, it shows the skin's notice for an absent channel.
class VideoArea : public QWidget {
  Q_OBJECT
 public:
  VideoArea(QPixmap absentNotice, QWidget* parent = nullptr);

  const QImage& Frame() const { return frame_; }
  int FramesShown() const { return framesShown_; }
  // The notice of an absent channel in another language.
  void SetAbsentNotice(QPixmap notice);
  // The open recording lacks this channel (false again when nothing is open).
  void SetAbsent(bool absent);
  bool Absent() const { return absent_; }
  // A small picture over a large one: a thin frame sets it off.
  void SetInset(bool inset);

 Q_SIGNALS:
  void DoubleClicked();

 public Q_SLOTS:
  void ShowFrame(const QImage& frame);
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QImage frame_;
  QPixmap absentNotice_;
  int framesShown_ = 0;
  bool absent_ = false;
  bool inset_ = false;
  QPoint pressedAt_{-1, -1};  // a press that may become a drag of the window
};

}  // namespace kv
