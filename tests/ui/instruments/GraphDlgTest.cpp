/*
 * Tests the frameless window that plots a recording's per-second samples. CGraphDlg takes the
 * recording, the media length in ms, a mode (1 for the three gravity traces, 0 for speed) and a
 * km/h flag. Render paints the dialog into a white image, offset by its mask's corner, and the
 * tests then read pixel colours at coordinates derived from the plot scale. The tests also cover
 * the shaped window, the close button and moving the window by dragging.
 */
#include "ui/instruments/GraphDlg.h"

#include "recording/DashboardGeometry.h"

#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

// The colour of the X gravity trace and of the speed trace.
const QColor kBlue(0, 0, 255);

// One sample a second: X swings between 1 g and −0.5 g, Y and Z stay apart from it.
RecordingInfo Swinging(int n) {
  RecordingInfo info;
  info.sampleCount = n;
  info.sampleRate = 1.0;
  info.samples.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    MetaSample& s = info.samples[static_cast<size_t>(i)];
    // Odd seconds give X 1 g and 100 km/h, even seconds give -0.5 g and 20 km/h, while Y stays at
    // -1.5 g and Z at 2 g.
    s.g = {i % 2 ? 1.0 : -0.5, -1.5, 2.0};
    s.gps.speed = i % 2 ? 100 : 20;
  }
  return info;
}

QImage Render(QWidget& w) {
  QImage image(w.size(), QImage::Format_RGB32);
  // The white fill makes any pixel the render does not paint unlike every trace colour.
  image.fill(Qt::white);
  // render() paints the part inside the window's shape, its top-left corner at the offset given.
  w.render(&image, w.mask().boundingRect().topLeft());
  return image;
}

// Counts only exact colour matches, so blended pixels of other shades are not counted.
int CountOf(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, y)) == colour;
  return n;
}

TEST(GraphDlg, WindowShape) {
  const RecordingInfo info = Swinging(10);
  CGraphDlg dlg(info, 10000, 1, true);
  EXPECT_EQ(dlg.size(), QSize(803, 258));
  EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(dlg.mask().contains(QPoint(400, 128)));
  EXPECT_TRUE(dlg.mask().contains(QPoint(20, 20)));
  // The mask cuts the corners round and leaves a margin at the left and right edges.
  EXPECT_FALSE(dlg.mask().contains(QPoint(5, 5)));  // a rounded corner
  EXPECT_FALSE(dlg.mask().contains(QPoint(2, 128)));
  EXPECT_FALSE(dlg.mask().contains(QPoint(799, 128)));
  EXPECT_EQ(dlg.CloseButton()->pos(), QPoint(753, 13));
}

TEST(GraphDlg, GravityTracesAtElevenPixelsPerSecond) {
  const RecordingInfo info = Swinging(60);
  CGraphDlg dlg(info, 60000, 1, true);
  const QImage image = Render(dlg);
  // Second 0 (−0.5 g) spans columns 0…10 at y 146; second 1 (1 g) columns 11…21 at y 85.
  for (int x : {72, 80})
    EXPECT_EQ(QColor(image.pixel(x, 146)), kBlue) << x;
  for (int x : {83, 91})
    EXPECT_EQ(QColor(image.pixel(x, 85)), kBlue) << x;
  // At x 80 the pixel at y 85 equals the background at y 100, so X's 1 g segment does not begin
  // before second 1.
  EXPECT_EQ(QColor(image.pixel(80, 85)), QColor(image.pixel(80, 100)));  // nothing above second 0
  // Y at −1.5 g (y 187) green, Z at 2 g (y 44) purple.
  EXPECT_EQ(QColor(image.pixel(100, 187)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(image.pixel(100, 44)), QColor(128, 0, 255));
  // 660 columns: the last at x 730, nothing after it.
  EXPECT_EQ(QColor(image.pixel(730, 85)), kBlue);
  // Scans the plot's whole height at x 740 so that no X column past second 59 is drawn.
  for (int y = 20; y < 236; ++y) EXPECT_NE(QColor(image.pixel(740, y)), kBlue) << y;
}

TEST(GraphDlg, SpeedTraceInKmhWhateverTheUnit) {
  const RecordingInfo info = Swinging(20);
  // The km/h flag does not change the drawing: the same pixels are expected either way, which puts
  // the speed scale at 0.82 px per km/h.
  for (bool kmh : {true, false}) {
    SCOPED_TRACE(kmh);
    CGraphDlg dlg(info, 20000, 0, kmh);
    const QImage image = Render(dlg);
    EXPECT_EQ(QColor(image.pixel(75, 189)), kBlue);  // 20 km/h: 206 − 16.4
    EXPECT_EQ(QColor(image.pixel(88, 124)), kBlue);  // 100 km/h: 206 − 82
    EXPECT_NE(QColor(image.pixel(88, 85)), kBlue);   // no G trace in speed mode
  }
}

TEST(GraphDlg, NoTraceWithoutASecondOfMediaOrWithoutSamples) {
  const RecordingInfo info = Swinging(10);
  const RecordingInfo empty;
  struct Case {
    const RecordingInfo* info;
    qint64 lengthMs;
    int mode;
  };
  // Lengths under a second, zero and negative, each with samples, and an empty recording in both
  // modes; none of them draws the blue or the green trace.
  const Case cases[] = {{&info, 999, 1}, {&info, 0, 0}, {&info, -5000, 1}, {&empty, 10000, 1}, {&empty, 10000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lengthMs << " mode " << c.mode);
    CGraphDlg dlg(*c.info, c.lengthMs, c.mode, true);
    const QImage image = Render(dlg);
    EXPECT_EQ(CountOf(image, kBlue), 0);
    EXPECT_EQ(CountOf(image, QColor(0, 255, 0)), 0);
  }
}

TEST(GraphDlg, CloseButtonEndsTheDialog) {
  const RecordingInfo info = Swinging(10);
  CGraphDlg dlg(info, 10000, 1, true);
  dlg.show();
  // Spies finished so the test can show the close button ends the dialog, not just hides it.
  QSignalSpy finished(&dlg, &QDialog::finished);
  QTest::mouseClick(dlg.CloseButton(), Qt::LeftButton);
  ASSERT_EQ(finished.count(), 1);
  EXPECT_FALSE(dlg.isVisible());
}

TEST(GraphDlg, LeftDragMovesTheWindow) {
  const RecordingInfo info = Swinging(10);
  CGraphDlg dlg(info, 10000, 1, true);
  dlg.move(100, 100);
  dlg.show();
  const QPoint start = dlg.pos();
  QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(300, 200));
  // The move reports Qt::LeftButton as held and no button as the cause, as a drag does, and is
  // sent straight to the dialog so the window moves by the drag's offset of (40, 30).
  QMouseEvent move(QEvent::MouseMove, QPointF(340, 230), dlg.mapToGlobal(QPointF(340, 230)), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(&dlg, &move);
  QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(340, 230));
  EXPECT_EQ(dlg.pos(), start + QPoint(40, 30));
}

}  // namespace
}  // namespace kv
