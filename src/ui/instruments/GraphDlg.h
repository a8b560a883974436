#pragma once
#include "recording/RecordingInfo.h"

#include <QDialog>
#include <QPixmap>
#include <QPoint>

#include <array>

class QToolButton;

namespace kv {

// The graph of the open recording at 11 px per second over the whole media: the three G traces
// or the speed trace, as the dashboard shows it. A caption-less, round-cornered pop-up that is
// moved by dragging anywhere and changes nothing.
class CGraphDlg final : public QDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CGraphDlg)
 public:
  CGraphDlg(const RecordingInfo& info, qint64 lengthMs, int graphMode, bool speedUnitKmh,
            QWidget* parent = nullptr);

  QToolButton* CloseButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void OnPaint(QPainter& painter) const;
  void DrawWindowGravity(QPainter& painter) const;
  void DrawWindowSpeed(QPainter& painter) const;

  const RecordingInfo& info_;
  qint64 lengthMs_;
  int graphMode_;
  bool speedUnitKmh_;
  QPixmap background_;
  std::array<QPixmap, 3> scales_;  // G, km/h, mph
  QToolButton* close_ = nullptr;
  bool dragging_ = false;  // a drag the window system did not take over
  QPoint dragOffset_;
};

}  // namespace kv
