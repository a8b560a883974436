#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace kv {

class PlayerBase;
class VideoArea;

// How the front and the rear picture share the video place.
enum class VideoMode : int { SideBySide = 0, FrontLarge = 1, RearLarge = 2 };

// A stored value outside the modes is side by side.
VideoMode VideoModeFromSetting(int value);
VideoMode NextVideoMode(VideoMode mode);

struct VideoRects {
  QRect front, rear;
  bool rearOnTop = true;  // which area lies above the other where they overlap
};

// Where the two areas go inside `bounds`: side by side, two equal halves with a gap of
// kVideoGap; otherwise one fills the bounds and the other, a quarter of the width wide, sits in
// its lower right corner.
inline constexpr int kVideoGap = 8;
VideoRects VideoLayoutRects(VideoMode mode, const QRect& bounds);

// Moves the two video areas for the video mode, in the main window or in a window of their own
// over the whole screen. Only the areas move: the players keep playing (each is told its area's
// size, which it takes at its next open; meanwhile the area scales the frames it gets). The mode
// is kept in the settings file.
class VideoLayout : public QObject {
  Q_OBJECT
 public:
  VideoLayout(VideoArea& front, VideoArea& rear, PlayerBase& frontPlayer, PlayerBase& rearPlayer,
              QWidget& home, const QRect& homeBounds, QObject* parent = nullptr);
  ~VideoLayout() override;

  VideoMode Mode() const { return mode_; }
  // Lays the areas out for `mode` (not stored).
  void SetMode(VideoMode mode);
  // The VIDEO button and the V key: the next mode, stored.
  void NextMode();

  bool FullScreen() const { return fullScreen_ != nullptr; }
  // The window that holds the areas while they fill the screen; null otherwise.
  QWidget* FullScreenWindow() const { return fullScreen_; }
  void EnterFullScreen();
  void LeaveFullScreen();
  void ToggleFullScreen();

 Q_SIGNALS:
  void ModeChanged(VideoMode mode);
  void FullScreenChanged(bool on);

 private:
  void Apply();

  VideoArea& front_;
  VideoArea& rear_;
  PlayerBase& frontPlayer_;
  PlayerBase& rearPlayer_;
  QWidget& home_;
  QRect homeBounds_;
  VideoMode mode_ = VideoMode::SideBySide;
  QPointer<QWidget> fullScreen_;
};

}  // namespace kv
