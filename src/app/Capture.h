#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;

namespace kv {

class PlaybackControl;
class PlayerBase;

// CAPTURE and PRINT of the main window: the pictures come from the players themselves (at the
// video's own size), and playback is left as it was found: a playing pair is paused for the
// moment and resumed afterwards.
class Capture {
 public:
  Capture(PlaybackControl& control, PlayerBase& front, PlayerBase& rear);

  // Saves the current picture of each present channel into the capture folder and reports the
  // files. The paths saved; empty when nothing was open (or the pair is being opened).
  QStringList TakePictures();

  // One print dialog, then one document per present channel, front first. The number of
  // documents printed.
  int Print();

  // Draws `picture` as large as the page allows, aspect kept, centred; false for a null picture.
  static bool DrawPage(QPainter& painter, const QRect& page, const QImage& picture);

 private:
  // The leading player's state when something can be captured; false otherwise.
  bool Ready(bool& wasPlaying) const;
  void Resume(bool wasPlaying);

  PlaybackControl& control_;
  PlayerBase& front_;
  PlayerBase& rear_;
};

}  // namespace kv
