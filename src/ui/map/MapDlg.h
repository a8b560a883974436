#pragma once
#include "ui/map/WebPage.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <utility>

class QPushButton;

namespace kv {

class CWebBrowser20;
struct RecordingInfo;

// The map window: the language's map page, told the playing recording's position on the main
// window's map ticks. Without a connection the browser shrinks away and the offline picture
// shows in its place. Closing only hides it; the main window keeps it for the whole run.
// Where the map window of `windowSize` (frame included) goes beside the main window `mainFrame`
// on the screen area `screen`: to its right, else to its left, top edges level (moved up or down to
// stay on the screen), when the screen has room; otherwise centred on the screen.
QPoint MapWindowPlacement(const QRect& mainFrame, const QSize& windowSize, const QRect& screen);

class CMapDlg : public QWidget {
  Q_OBJECT
 public:
  // `info` is the main window's drive data of the playing recording.
  explicit CMapDlg(const RecordingInfo& info, QWidget* parent = nullptr);
  ~CMapDlg() override;

  // The route-marking setting (MARK_ROUTE_ONOFF), kept by the main window.
  int markRoute = 1;

  void LoadMapPage();
  // Sends the current position; false when there is none yet (a coordinate exactly 0).
  bool ShowCurrentPosition();
  void ClearOverlay();
  // true: the browser shrinks to a dot; false: it shows over the map area.
  void ShowBrowser(bool hidden);
  // The page reports whether its map pictures (tiles) load; while they fail the offline picture
  // shows, whatever the connection state says.
  void SetTilesFailed(bool failed);
  bool TilesFailed() const { return tilesFailed_; }
  void DrawOfflinePicture();
  void ApplyLanguage();
  void CaptureMap();
  void PrintMap();

  bool BrowserHidden() const { return browserHidden_; }
  CWebPage& Page() { return page_; }
  CWebBrowser20& Browser() { return *browser_; }
  QPushButton* Button(int id) const;
  // The 535 x 520 map area as it shows now.
  QImage MapPicture();

 Q_SIGNALS:
  void PageAttached(bool ok);
  // Closed by the user (hidden): the main window clears its "map window open" flag.
  void Closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OnDocumentComplete();
  void ApplyBrowserArea();

  // About five and a half hours of ticks at the shortest period.
  static constexpr size_t kMaxKeptPositions = 20000;

  const RecordingInfo& info_;
  CWebBrowser20* browser_ = nullptr;
  CWebPage page_;
  QPushButton* refresh_ = nullptr;
  QPushButton* capture_ = nullptr;
  QPushButton* print_ = nullptr;
  bool browserHidden_ = false;
  bool offline_ = false;      // the main window's connection check
  bool tilesFailed_ = false;  // the page's own report
  // The position calls since the last clearing, sent again to a page loaded anew.
  std::deque<std::pair<QString, QStringList>> sent_;
  int languageApplied_ = -1;
};

}  // namespace kv
