/*
 * Tests the slider's geometry helpers with worked numbers, then drives a live CBitmapSlider by
 * mouse and keys, checking its position, its SliderMoving and SliderMoved signals, and grabbed
 * pixels. Solid single-colour channel and thumb pictures let one pixel show which picture, active
 * or not, is drawn there.
 */
#include "ui/controls/BitmapSlider.h"
#include "ui/controls/SliderMath.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

// ---- position and pixels ----

struct PixelCase {
  // As the cases use it: control length, two margins, thumb length, range minimum, range maximum.
  SliderAxis axis;
  int pos;
  int pixel;
};

TEST(SliderMath, PositionAndPixelMapBothWays) {
  // A 300-pixel control with a 20-pixel thumb moves the thumb centre from 10 to 290, so 280 pixels
  // span 0..100 and 50 lands at 150; margins 10 and 30 leave 240 pixels from 20, so 50 lands at
  // 140.
  const PixelCase cases[] = {
      {{300, 0, 0, 20, 0, 100}, 50, 150},
      {{300, 0, 0, 20, 0, 100}, 0, 10},
      {{300, 0, 0, 20, 0, 100}, 100, 290},
      {{300, 10, 30, 20, 0, 100}, 0, 20},  // margins shift and shorten the track
      {{300, 10, 30, 20, 0, 100}, 50, 140},
      {{300, 10, 30, 20, 0, 100}, 100, 260},
      {{300, 0, 0, 20, 1000, 2000}, 1500, 150},
      {{300, 0, 0, 20, -100, 100}, 0, 150},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pos " << c.pos << " pixel " << c.pixel);
    EXPECT_EQ(PositionToPixel(c.axis, c.pos), c.pixel);
    EXPECT_EQ(PixelToPosition(c.axis, c.pixel), c.pos);
  }
}

// Pixel 200 gives (200 - 10) * 100 / 280 = 67.86 and pixel 11 gives 0.36; both are cut down, not
// rounded.
TEST(SliderMath, PixelToPositionTruncates) {
  const SliderAxis axis{300, 0, 0, 20, 0, 100};
  EXPECT_EQ(PixelToPosition(axis, 200), 67);  // 67.86
  EXPECT_EQ(PixelToPosition(axis, 11), 0);    // 0.36
}

TEST(SliderMath, DegenerateGeometryStaysFinite) {
  // An empty range or a thumb as long as the control must not divide by zero.
  EXPECT_EQ(PositionToPixel({300, 0, 0, 20, 5, 5}, 5), 10);
  EXPECT_EQ(PixelToPosition({300, 0, 0, 20, 5, 5}, 200), 5);
  // A 20-pixel thumb on a 20-pixel control leaves no track, so any pixel reads the minimum.
  EXPECT_EQ(PixelToPosition({20, 0, 0, 20, 0, 100}, 15), 0);
  // The span INT_MAX - INT_MIN overflows int, yet the end still maps to pixel 290.
  EXPECT_EQ(PositionToPixel({300, 0, 0, 20, INT_MIN, INT_MAX}, INT_MAX), 290);
}

// Arguments are press pixel, thumb centre and thumb length. A press inside the thumb keeps its
// offset (5, -9) so the thumb does not jump; at 161, 11 past the centre, or far off, the offset is
// 0.
TEST(SliderMath, DragKeepsGripNearTheThumbAndJumpsFarFromIt) {
  EXPECT_EQ(DragOffsetFor(155, 150, 20), 5);
  EXPECT_EQ(DragOffsetFor(141, 150, 20), -9);
  EXPECT_EQ(DragOffsetFor(161, 150, 20), 0);
  EXPECT_EQ(DragOffsetFor(20, 150, 20), 0);
}

// ---- the control ----

constexpr QRgb kChannel = 0xff0000ff;
// With kChannel, these are opaque, mutually distinct colours, so one grabbed pixel tells which
// picture is drawn.
constexpr QRgb kActiveChannel = 0xffffff00;
constexpr QRgb kKey = 0xff00ff00;
constexpr QRgb kThumb = 0xffff0000;
constexpr QRgb kActiveThumb = 0xffff00ff;

QPixmap Filled(QSize size, QRgb colour) {
  QPixmap pm(size);
  pm.fill(QColor::fromRgba(colour));
  return pm;
}

// A 20 x 20 thumb: key-coloured border around a solid 10 x 10 centre.
QPixmap Thumb(QRgb centre) {
  QPixmap pm = Filled(QSize(20, 20), kKey);
  QPainter p(&pm);
  p.fillRect(5, 5, 10, 10, QColor::fromRgba(centre));
  return pm;
}

QRgb PixelAt(QWidget& w, QPoint at) {
  return w.grab().toImage().pixel(at);
}

class SliderTest : public ::testing::Test {
 protected:
  // 7 is the id every signal below carries as its first value.
  SliderTest() : slider(7) {
    EXPECT_TRUE(
        slider.SetBitmapChannel(Filled(QSize(300, 20), kChannel), Filled(QSize(300, 20), kActiveChannel)));
    EXPECT_TRUE(
        slider.SetBitmapThumb(Thumb(kThumb), Thumb(kActiveThumb), true, CBitmapSlider::kPixelColour, {0, 0}));
    slider.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&slider));
  }

  CBitmapSlider slider;
  QSignalSpy moving{&slider, &CBitmapSlider::SliderMoving};
  QSignalSpy moved{&slider, &CBitmapSlider::SliderMoved};
};

TEST_F(SliderTest, TakesTheChannelsSizeAndClampsPositions) {
  EXPECT_EQ(slider.size(), QSize(300, 20));
  slider.SetPos(150);
  EXPECT_EQ(slider.GetPos(), 100);
  slider.SetPos(-5);
  EXPECT_EQ(slider.GetPos(), 0);
  slider.SetPos(80);
  slider.SetRangeMax(50);  // a shrinking range takes the position along
  EXPECT_EQ(slider.GetPos(), 50);
  // SetPageSize returns the previous page size: 20 by default, then the 5 just set.
  EXPECT_EQ(slider.SetPageSize(5), 20);
  EXPECT_EQ(slider.SetPageSize(20), 5);
}

// With the thumb centre at pixel 10, a press at 150 is outside it and jumps: (150 - 10) * 100 /
// 280 = 50.
TEST_F(SliderTest, ClickFarFromTheThumbJumpsAndReportsMovingThenMoved) {
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(150, 10));
  EXPECT_EQ(slider.GetPos(), 50);
  EXPECT_EQ(slider.ThumbPixel(), 150);
  EXPECT_EQ(moving.count(), 0) << "the report is posted, not sent from the handler";
  ASSERT_TRUE(moving.wait(2000));
  EXPECT_EQ(moving.takeFirst(), (QList<QVariant>{7, 50}));
  EXPECT_EQ(moved.count(), 0);
  EXPECT_EQ(PixelAt(slider, {150, 10}), kActiveThumb) << "the active thumb while dragging";

  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(150, 10));
  ASSERT_TRUE(moved.wait(2000));
  EXPECT_EQ(moved.takeFirst(), (QList<QVariant>{7, 50}));
  EXPECT_EQ(PixelAt(slider, {150, 10}), kThumb);
}

// The thumb centre sits at 150, so a press at 155 grips it at offset 5; moving to 205 puts the
// centre at 200, position 67, and the two moves give two SliderMoving reports.
TEST_F(SliderTest, PressOnTheThumbKeepsItsGrip) {
  slider.SetPos(50);
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(155, 10));
  QApplication::processEvents();
  EXPECT_EQ(slider.GetPos(), 50);
  EXPECT_EQ(moving.count(), 0) << "the thumb did not move";

  QTest::mouseMove(&slider, QPoint(205, 10));
  EXPECT_EQ(slider.GetPos(), 67);  // centre at 200
  QTest::mouseMove(&slider, QPoint(900, 10));
  EXPECT_EQ(slider.GetPos(), 100) << "the thumb stops at the end";
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(900, 10));
  ASSERT_TRUE(moved.wait(2000));
  EXPECT_EQ(moving.count(), 2);
  EXPECT_EQ(moved.takeFirst(), (QList<QVariant>{7, 100}));
}

// From position 5 with the default page size 20: PageUp clamps at 0 and PageDown gives 25; Left
// and Up step down by one, Right and Down step up.
TEST_F(SliderTest, KeysMoveAndReportMoved) {
  const struct {
    Qt::Key key;
    int expected;
  } cases[] = {
      {Qt::Key_PageUp, 0}, {Qt::Key_PageDown, 25}, {Qt::Key_Home, 0},  {Qt::Key_End, 100},
      {Qt::Key_Left, 4},   {Qt::Key_Up, 4},        {Qt::Key_Right, 6}, {Qt::Key_Down, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    slider.SetPos(5);
    moved.clear();
    QTest::keyClick(&slider, c.key);
    EXPECT_EQ(slider.GetPos(), c.expected);
    ASSERT_TRUE(moved.wait(2000));
    EXPECT_EQ(moved.takeFirst(), (QList<QVariant>{7, c.expected}));
  }
}

TEST_F(SliderTest, DisabledSliderIgnoresMouseAndKeysAndShowsNoThumb) {
  slider.SetPos(50);
  slider.Enable(false);
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(250, 10));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(250, 10));
  QTest::keyClick(&slider, Qt::Key_End);
  QApplication::processEvents();
  EXPECT_EQ(slider.GetPos(), 50);
  EXPECT_EQ(moving.count() + moved.count(), 0);
  // The thumb's place shows the plain channel, so no thumb is drawn while disabled.
  EXPECT_EQ(PixelAt(slider, {150, 10}), kChannel);
  EXPECT_EQ(PixelAt(slider, {20, 10}), kChannel) << "no played part while disabled";
}

// The press jumps to 50; once disabled, the later move to 250 and the release neither move the
// thumb nor report SliderMoved.
TEST_F(SliderTest, DisablingDuringADragEndsIt) {
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(150, 10));
  slider.Enable(false);
  EXPECT_FALSE(slider.IsDragging());
  slider.Enable(true);
  QTest::mouseMove(&slider, QPoint(250, 10));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(250, 10));
  QApplication::processEvents();
  EXPECT_EQ(slider.GetPos(), 50);
  EXPECT_EQ(moved.count(), 0);
}

// At position 50 the thumb covers pixels 140 to 159; (141, 1) is its border left of the centre,
// over the played part, and (158, 18) its border to the right. An opaque thumb keeps its key
// border; a see-through one shows the channel beneath.
TEST(BitmapSlider, PaintsPlayedPartAndSeesThroughTheThumbsKeyColour) {
  const struct {
    bool transparent;
    QRgb colour;
    QRgb leftCorner;   // the thumb's corner over the played part
    QRgb rightCorner;  // and over the rest
  } cases[] = {
      {false, CBitmapSlider::kPixelColour, kKey, kKey},
      {true, CBitmapSlider::kPixelColour, kActiveChannel, kChannel},
      {true, kKey, kActiveChannel, kChannel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.transparent << " " << std::hex << c.colour);
    CBitmapSlider slider(1);
    ASSERT_TRUE(
        slider.SetBitmapChannel(Filled(QSize(300, 20), kChannel), Filled(QSize(300, 20), kActiveChannel)));
    ASSERT_TRUE(slider.SetBitmapThumb(Thumb(kThumb), {}, c.transparent, c.colour, {0, 0}));
    slider.SetPos(50);
    const QImage image = slider.grab().toImage();
    EXPECT_EQ(image.pixel(141, 1), c.leftCorner);
    EXPECT_EQ(image.pixel(158, 18), c.rightCorner);
    EXPECT_EQ(image.pixel(150, 10), kThumb);
    EXPECT_EQ(image.pixel(20, 10), kActiveChannel);
    EXPECT_EQ(image.pixel(280, 10), kChannel);
  }
}

TEST(BitmapSlider, RefusesPicturesItCannotUse) {
  CBitmapSlider slider(1);
  EXPECT_FALSE(slider.SetBitmapChannel(Filled(QSize(300, 20), kChannel), Filled(QSize(200, 20), kChannel)));
  EXPECT_FALSE(slider.SetBitmapThumb(Thumb(kThumb), {}, true, CBitmapSlider::kPixelColour, {25, 0}));
  EXPECT_TRUE(slider.SetBitmapChannel({}));  // no channel at all is fine
}

}  // namespace
}  // namespace kv
