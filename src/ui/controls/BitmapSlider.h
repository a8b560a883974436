#pragma once
#include "ui/controls/SliderMath.h"

#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <optional>
#include <vector>

namespace kv {

// A slider drawn entirely from pictures: a channel (the track) and a thumb, each with an optional
// active picture (the played part of the channel; the thumb while dragged). It tells its owner
// about the user's moves through two signals that are always delivered later from the event loop,
// never from inside the mouse or key handler.
class CBitmapSlider final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CBitmapSlider)

 public:
  // Passed as the transparent colour: take the colour of the given pixel instead. Opaque black
  // therefore cannot be named as a key colour itself.
  static constexpr QRgb kPixelColour = 0xFF000000;

  explicit CBitmapSlider(int id, QWidget* parent = nullptr);

  int Id() const { return id_; }

  void SetRange(int min, int max, bool redraw = false);
  void SetRangeMin(int min, bool redraw = false);
  void SetRangeMax(int max, bool redraw = false);
  int GetRangeMin() const { return min_; }
  int GetRangeMax() const { return max_; }
  void SetPos(int pos);
  int GetPos() const { return pos_; }
  // Returns the previous page size.
  int SetPageSize(int size);
  int GetPageSize() const { return pageSize_; }
  void SetMargin(int left, int top, int right, int bottom);
  void SetVertical(bool on);
  void Enable(bool on = true);
  bool IsEnabled() const { return enabled_; }
  void DrawFocusRect(bool on = true, bool redraw = false);
  bool IsDragging() const { return dragging_; }

  // A null channel removes the channel. The control takes the channel's size; an active picture
  // must have the same size. With `transparent`, pixels of `colour` (or of the colour at `pixel`
  // for kPixelColour) are see-through. False for a picture that cannot be used.
  bool SetBitmapChannel(const QPixmap& channel, const QPixmap& active = {}, bool transparent = false,
                        QRgb colour = kPixelColour, QPoint pixel = {});
  bool SetBitmapThumb(const QPixmap& thumb, const QPixmap& active = {}, bool transparent = false,
                      QRgb colour = kPixelColour, QPoint pixel = {});

  // Positions marked on the channel (the events of the open recording); drawn under the thumb.
  void SetEventMarks(std::vector<int> positions);
  const std::vector<int>& EventMarks() const { return eventMarks_; }
  // The pixel along the channel of a position.
  int PixelOf(int pos) const;

  // The thumb centre's pixel for the current position.
  int ThumbPixel() const;

  // A marked range in positions (either end may be missing), shown over the channel: a band
  // between the two ends and a tick at each end that is set.
  void SetMarks(std::optional<int> start, std::optional<int> end);
  std::optional<int> MarkStart() const { return markStart_; }
  std::optional<int> MarkEnd() const { return markEnd_; }

  QSize sizeHint() const override;

 Q_SIGNALS:
  // While the thumb is dragged, each time it moves.
  void SliderMoving(int id, int pos);
  // When the mouse button is released after a drag, and after each key move.
  void SliderMoved(int id, int pos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Picture {
    QPixmap normal;
    QPixmap active;  // null when there is none
    bool transparent = false;
    bool set = false;
  };

  bool Active() const { return enabled_ && isEnabled(); }
  SliderAxis Axis() const;
  void DragTo(int coordinate);
  void Post(bool moved);
  static bool Load(Picture& picture, const QPixmap& normal, const QPixmap& active, bool transparent,
                   QRgb colour, QPoint pixel);

  int id_;
  int min_ = 0;
  int max_ = 100;
  int pos_ = 0;
  int pageSize_ = 20;
  int marginLeft_ = 0;
  int marginTop_ = 0;
  int marginRight_ = 0;
  int marginBottom_ = 0;
  int dragOffset_ = 0;
  bool vertical_ = false;
  bool dragging_ = false;
  bool drawFocusRect_ = true;
  bool enabled_ = true;
  Picture channel_;
  std::optional<int> markStart_, markEnd_;
  Picture thumb_;
  std::vector<int> eventMarks_;
};

}  // namespace kv
