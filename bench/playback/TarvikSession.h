#pragma once
#include "app/TarvikDlg.h"
#include "platform/Prompts.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace kv::bench {

// The viewer's own path for one pair, as a user drives it: the main window with real libvlc
// players, the pair in the play list, PLAY. Messages the window shows are
// answered and recorded, so a failed open ends the run instead of waiting on a box.
class TarvikSession {
 public:
  // Makes and shows the window (its players' engines are made here, outside any timing) and lets
  // it settle.
  TarvikSession();
  ~TarvikSession();
  TarvikSession(const TarvikSession&) = delete;
  TarvikSession& operator=(const TarvikSession&) = delete;

  // Puts `frontPath` in the play list and presses PLAY; returns true once both video areas showed
  // a frame after the pair was started together (both players Playing), false on a message or
  // after `timeoutMs`.
  bool PlayUntilBothShown(const QString& frontPath, int timeoutMs);
  // While a pair plays: adds `frontPath` as a row and double-clicks it; true once both video
  // areas showed a frame of the new pair. BothShownMs is then counted from the double-click.
  bool ChangeRowUntilBothShown(const QString& frontPath, int timeoutMs);
  // The same in two parts: the row is added first, the double-click comes later.
  int AddRow(const QString& frontPath);
  bool ChangeToRowUntilBothShown(int row, int timeoutMs);

  // Milliseconds from PLAY, for the last PlayUntilBothShown.
  double BothShownMs() const;                            // both areas showed a frame of the started pair
  // Both areas show a picture of the pair and the pair was started: what the user sees first. With
  // both players brought to one picture before the start, those pictures come before the start.
  double BothPicturedMs() const;

  // Why the last run failed: the window's messages, or the step it was waiting for.
  QString Failure() const { return failure_; }
  CTarvikDlg& Window() { return *window_; }

  // Runs the event loop for `ms`.
  static void Spin(int ms);

 private:
  static double Ms(qint64 ns) { return ns < 0 ? -1.0 : static_cast<double>(ns) / 1e6; }
  // Runs `start` and the event loop until both areas showed a frame of the pair it started.
  bool RunUntilBothShown(const std::function<void()>& start, int timeoutMs);

  ScriptedPrompts prompts_;
  ScopedPrompts scope_{prompts_};
  std::unique_ptr<CTarvikDlg> window_;
  qint64 preparedNs_ = -1;
  qint64 startedNs_ = -1;
  std::array<qint64, 2> shownNs_{-1, -1};
  std::array<qint64, 2> picturedNs_{-1, -1};
  QString failure_;
};

}  // namespace kv::bench
