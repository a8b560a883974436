#pragma once
#include <QPoint>
#include <QWidget>
#include "platform/NamedTimers.h"

#include <functional>

namespace kv {

// The car-information (OBD II) window. Nothing in this program records OBD data, so what the
// window really does is open, look half a second later whether there is data, and (in Korean)
// tell the user there is none. The gauges, graphs and the OBD log it would show with data are
// not built: with no source they could never be reached.
class CCarInfo final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CCarInfo)

 public:
  // The window's timers.
  enum TimerId : int {
    TIMER_VALUES = 0x1000,  // redraw of the value texts; the update the main window starts and stops
    TIMER_GAUGE_1 = 0x1001,
    TIMER_GAUGE_2 = 0x1002,
    TIMER_GAUGE_3 = 0x1003,
    TIMER_GAUGE_4 = 0x1004,
    TIMER_START_CHECK = 0x1008,
  };

  // Made when the OBD II command opens the window; the start check runs 500 ms later.
  explicit CCarInfo(QWidget* parent = nullptr);
  ~CCarInfo() override;

  // The value update, started with the main window's playback timers and stopped with them.
  void StartUpdates();
  void StopUpdates();
  bool TimerRunning(int id) const;

  // Whether the main window holds OBD data; nothing fills such a store in this program.
  std::function<bool()> obdPresent = [] { return false; };

 Q_SIGNALS:
  // The window was closed (the main window clears its "window open" flag).
  void Closed();

 protected:
  void timerEvent(QTimerEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void StartTimer(int id, int periodMs);
  void StopTimer(int id);
  void StopAllTimers();
  void StartCheck();

  NamedTimers timers_{*this};
  bool closed_ = false;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace kv
