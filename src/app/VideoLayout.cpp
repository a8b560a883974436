/*
 * Lays out the front and rear video areas in one of three modes, either inside the home widget's
 * bounds or in a frameless black window over the whole screen. The free functions turn a stored
 * setting into a mode, step to the next mode and compute the two rectangles. VideoLayout::Apply
 * uses them on every mode change, every full-screen switch and every resize of the full-screen
 * window: it sets the geometry, the stacking, the inset frame and the players' output sizes.
 * Entering full screen moves both areas into a new PictureWindow, and leaving moves them back to
 * home and deletes that window later.
 */
#include "app/VideoLayout.h"

#include "app/VideoArea.h"
#include "player/PlayerBase.h"
#include "settings/ViewerSettings.h"

#include <QCloseEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace kv {
namespace {

// The black window the pictures fill the screen in; closing it by any means brings them back.
class PictureWindow : public QWidget {
 public:
  // The Qt::Window flag makes this a top-level window that `owner` still owns, so it is destroyed
  // along with the owner.
  PictureWindow(QWidget* owner, std::function<void()> onClose, std::function<void()> onResize)
      : QWidget(owner, Qt::Window | Qt::FramelessWindowHint),
        onClose_(std::move(onClose)),
        onResize_(std::move(onResize)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setStyleSheet(QStringLiteral("background: black;"));
    setWindowTitle(owner->windowTitle());
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();  // the layout takes the areas back and deletes this window
    onClose_();
  }
  // The resize runs Apply, so the areas are laid out again once the window reaches the screen's
  // size.
  void resizeEvent(QResizeEvent*) override { onResize_(); }

 private:
  std::function<void()> onClose_;
  std::function<void()> onResize_;
};

}  // namespace

// 1 gives FrontLarge and 2 gives RearLarge; 0, negative and larger values all give SideBySide.
VideoMode VideoModeFromSetting(int value) {
  switch (value) {
    case 1:
      return VideoMode::FrontLarge;
    case 2:
      return VideoMode::RearLarge;
    default:
      return VideoMode::SideBySide;
  }
}

// Cycles through the enum values: RearLarge (2) + 1 = 3, and 3 % 3 = 0 gives SideBySide.
VideoMode NextVideoMode(VideoMode mode) {
  return VideoModeFromSetting((static_cast<int>(mode) + 1) % 3);
}

// Side by side in a bounds 800 wide at x 0: half = (800 - 8) / 2 = 396, so the rear starts at 404,
// which leaves a gap of 8. With an odd width of 801 the rear starts at 405 and the gap is 9.
VideoRects VideoLayoutRects(VideoMode mode, const QRect& bounds) {
  VideoRects r;
  if (mode == VideoMode::SideBySide) {
    const int half = (bounds.width() - kVideoGap) / 2;
    r.front = QRect(bounds.left(), bounds.top(), half, bounds.height());
    r.rear = QRect(bounds.right() + 1 - half, bounds.top(), half, bounds.height());
    return r;
  }
  // The inset keeps the 4:3 shape of a side-by-side area.
  const int insetWidth = bounds.width() / 4;
  // With 800×600 bounds the inset is 200×150. With 800×200 bounds it is capped at 100 high, so the
  // inset is flatter than 4:3.
  const int insetHeight = std::min(insetWidth * 3 / 4, bounds.height() / 2);
  // The inset sits kVideoGap in from the right and bottom edges: at 800×600 it is at x 592, y 442.
  const QRect inset(bounds.right() + 1 - kVideoGap - insetWidth,
                    bounds.bottom() + 1 - kVideoGap - insetHeight, insetWidth, insetHeight);
  const bool frontLarge = mode == VideoMode::FrontLarge;
  r.front = frontLarge ? bounds : inset;
  r.rear = frontLarge ? inset : bounds;
  // The inset has to lie above the large area. When the front is large, the rear is the inset.
  r.rearOnTop = frontLarge;
  return r;
}

// Until SetMode is called the areas use the default side-by-side layout.
VideoLayout::VideoLayout(VideoArea& front, VideoArea& rear, PlayerBase& frontPlayer, PlayerBase& rearPlayer,
                         QWidget& home, const QRect& homeBounds, QObject* parent)
    : QObject(parent),
      front_(front),
      rear_(rear),
      frontPlayer_(frontPlayer),
      rearPlayer_(rearPlayer),
      home_(home),
      homeBounds_(homeBounds) {
  connect(&front_, &VideoArea::DoubleClicked, this, &VideoLayout::ToggleFullScreen);
  connect(&rear_, &VideoArea::DoubleClicked, this, &VideoLayout::ToggleFullScreen);
  Apply();
}

// The QPointer goes null once a deferred deletion has run, so this deletes only a window that
// still exists.
VideoLayout::~VideoLayout() {
  delete fullScreen_;
}

void VideoLayout::SetMode(VideoMode mode) {
  mode_ = mode;
  Apply();
  Q_EMIT ModeChanged(mode_);
}

void VideoLayout::NextMode() {
  SetMode(NextVideoMode(mode_));
  WriteViewerSettingInt(QLatin1String(setting::kVideoMode), static_cast<int>(mode_));
}

// The areas are reparented before Apply, so Apply takes its bounds from the new window. Reparented
// widgets are hidden, which is why both are shown again.
void VideoLayout::EnterFullScreen() {
  if (fullScreen_) return;
  fullScreen_ = new PictureWindow(
      &home_, [this] { LeaveFullScreen(); }, [this] { Apply(); });
  front_.setParent(fullScreen_);
  rear_.setParent(fullScreen_);
  // Without a window manager the full-screen state alone does not size the window.
  if (const QScreen* screen = home_.screen()) fullScreen_->setGeometry(screen->geometry());
  Apply();
  front_.show();
  rear_.show();
  fullScreen_->showFullScreen();
  fullScreen_->activateWindow();
  fullScreen_->setFocus();
  Q_EMIT FullScreenChanged(true);
}

// fullScreen_ is cleared first so that Apply falls back to homeBounds_. deleteLater is needed
// because this can run inside the window's own closeEvent.
void VideoLayout::LeaveFullScreen() {
  if (!fullScreen_) return;
  QWidget* window = fullScreen_;
  fullScreen_ = nullptr;
  front_.setParent(&home_);
  rear_.setParent(&home_);
  Apply();
  front_.show();
  rear_.show();
  window->hide();
  window->deleteLater();
  // Focus returns to the main window so that its keys work again.
  home_.activateWindow();
  home_.setFocus();
  Q_EMIT FullScreenChanged(false);
}

void VideoLayout::ToggleFullScreen() {
  FullScreen() ? LeaveFullScreen() : EnterFullScreen();
}

void VideoLayout::Apply() {
  const QRect bounds = fullScreen_ ? fullScreen_->rect() : homeBounds_;
  const VideoRects r = VideoLayoutRects(mode_, bounds);
  front_.setGeometry(r.front);
  rear_.setGeometry(r.rear);
  // In RearLarge the front is the inset, so the front is raised.
  r.rearOnTop ? rear_.raise() : front_.raise();
  front_.SetInset(mode_ == VideoMode::RearLarge);
  rear_.SetInset(mode_ == VideoMode::FrontLarge);
  // Frames of the next open come at the new sizes.
  frontPlayer_.SetOutputSize(r.front.size());
  // The rear player gets its own area's size too, for the same reason.
  rearPlayer_.SetOutputSize(r.rear.size());
}

}  // namespace kv
