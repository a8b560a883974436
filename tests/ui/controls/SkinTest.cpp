/*
 * Checks the shipped skin against the window geometry: every picture's size, which pictures must
 * differ by value, the background's shape, the speed dial's marks against the tip NeedleTip
 * computes, and every button's place and faces. The last test renders a SkinButton onto a cleared
 * pixmap and compares it pixel for pixel with the face Skin gives for its state.
 */
#include "ui/controls/Skin.h"
#include "ui/controls/SkinButton.h"
#include "ui/controls/SkinLayout.h"

#include "recording/DashboardGeometry.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace kv {
namespace {

// Every button id the skin must place and draw; 4242, used below, is outside this list.
const int kAllButtons[] = {1003, 1004, 1005, 1008, 1009, 1010, 1012, 1013, 1014, 1015,
                           1016, 1017, 1018, 1019, 1021, 1022, 1023, 1025, 1026, 1031,
                           1064, 1070, 1072, 1128, 1129, 1133, 1134, 2010};

// QImage equality compares size, format and every pixel, so two separately made pixmaps of the
// same picture count as the same.
bool Same(const QPixmap& a, const QPixmap& b) {
  return a.toImage() == b.toImage();
}

// The brightest pixel around `p` (the tick is an anti-aliased line, so its light spreads over
// the pixels it crosses).
int Brightness(const QImage& image, QPoint p) {
  // Only p and its left, upper and upper-left neighbours are read, and the highest gray value
  // wins.
  int best = 0;
  for (int dy = -1; dy <= 0; ++dy)
    for (int dx = -1; dx <= 0; ++dx) best = std::max(best, qGray(image.pixel(p + QPoint(dx, dy))));
  return best;
}

// The needle's tip at each labelled speed lies on the dial's mark for it, and not beside it.
TEST(Skin, NeedleLiesOnEveryMarkOfTheDial) {
  // km/h dials are marked every 20 up to 200, mph ones up to 120; kmhPerUnit turns a mark into
  // km/h, about 1.609 for mph.
  const struct {
    bool kmhUnit;
    int top;
    double kmhPerUnit;
  } dials[] = {{true, 200, 1.0}, {false, 120, 1.0 / 0.621371192}};
  for (const auto& d : dials) {
    const QImage dial = Skin::Current().SpeedDial(d.kmhUnit).toImage();
    for (int mark = 0; mark <= d.top; mark += 20) {
      // The smallest whole km/h that reads as the mark.
      int kmh = static_cast<int>(mark * d.kmhPerUnit);
      while (SpeedReadout(kmh, d.kmhUnit).value < mark) ++kmh;
      // NeedleTip and kNeedleCentre are window points; taking off the dial area's corner gives the
      // pixel in the dial picture. For the mph mark 20 the search starts at 32, the cut-down
      // 32.19, and goes up only while SpeedReadout reads below 20.
      const QPoint tip = NeedleTip(kmh, d.kmhUnit) - area::kSpeedDial.topLeft();
      EXPECT_GT(Brightness(dial, tip), 150) << (d.kmhUnit ? "km/h " : "mph ") << mark;
      // Turned by six degrees about the dial's centre the tip is off the mark.
      const QPointF c = QPointF(kNeedleCentre - area::kSpeedDial.topLeft());
      const QPointF r = QPointF(tip) - c;
      // Six degrees in radians, used in the plain rotation of r about c; a dark pixel there means
      // a needle that far off would miss the mark.
      const double a = 6.0 * 3.141592653589793 / 180;
      const QPointF beside = c + QPointF(r.x() * std::cos(a) - r.y() * std::sin(a),
                                         r.x() * std::sin(a) + r.y() * std::cos(a));
      EXPECT_LT(Brightness(dial, beside.toPoint()), 100) << (d.kmhUnit ? "km/h " : "mph ") << mark;
    }
  }
}

// Seek-bar channels take the seek bar's size; for ChannelNotice the second argument 0 gives the
// Korean picture, as the role names say.
TEST(Skin, EveryPictureHasTheSizeTheWindowNeeds) {
  const Skin& skin = Skin::Current();
  const struct {
    const char* role;
    QPixmap picture;
    QSize size;
  } cases[] = {
      {"background", skin.Background(), QSize(947, 750)},
      {"channel", skin.SliderChannel(), area::kSeekBar.size()},
      {"active channel", skin.SliderActiveChannel(), area::kSeekBar.size()},
      {"thumb", skin.SliderThumb(), QSize(12, 12)},
      {"active thumb", skin.SliderActiveThumb(), QSize(12, 12)},
      {"rate 1/8", skin.RateIndicator(0.125f), QSize(50, 28)},
      {"rate 8", skin.RateIndicator(8.0f), QSize(50, 28)},
      {"volume 0", skin.VolumeIndicator(0), QSize(50, 28)},
      {"volume 10", skin.VolumeIndicator(10), QSize(50, 28)},
      {"dial km/h", skin.SpeedDial(true), QSize(144, 185)},
      {"dial mph", skin.SpeedDial(false), QSize(144, 185)},
      {"G scale", skin.GScale(), QSize(24, 107)},
      {"km/h scale", skin.SpeedScale(true), QSize(24, 107)},
      {"mph scale", skin.SpeedScale(false), QSize(24, 107)},
      {"graph background", skin.GraphBackground(), QSize(338, 103)},
      {"time bar background", skin.TimeBarBackground(), QSize(285, 17)},
      {"event marker", skin.EventMarker(), QSize(18, 16)},
      {"message box", skin.MessageBoxBackground(), QSize(480, 240)},
      {"no front camera", skin.ChannelNotice(Skin::Channel::Front, 1), QSize(437, 328)},
      {"no rear camera (Korean)", skin.ChannelNotice(Skin::Channel::Rear, 0), QSize(437, 328)},
      {"map off-line", skin.MapOffline(0), QSize(535, 520)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.picture.size(), c.size) << c.role;
}

// Each ordered pair of the seven rates is compared, 42 checks; 1.5 is not among them and gets the
// normal-speed picture. Volume levels below 0 and above 10 show the end pictures.
TEST(Skin, PicturesThatVaryByValueDiffer) {
  const Skin& skin = Skin::Current();
  const float rates[] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
  for (float a : rates)
    for (float b : rates)
      if (a != b) {
        EXPECT_FALSE(Same(skin.RateIndicator(a), skin.RateIndicator(b))) << a << " " << b;
      }
  EXPECT_TRUE(Same(skin.RateIndicator(1.5f), skin.RateIndicator(1.0f)))
      << "any other rate shows normal speed";
  for (int level = 0; level < 10; ++level)
    EXPECT_FALSE(Same(skin.VolumeIndicator(level), skin.VolumeIndicator(level + 1))) << level;
  EXPECT_TRUE(Same(skin.VolumeIndicator(-3), skin.VolumeIndicator(0)));
  EXPECT_TRUE(Same(skin.VolumeIndicator(42), skin.VolumeIndicator(10)));
  EXPECT_FALSE(Same(skin.SpeedDial(true), skin.SpeedDial(false)));
  EXPECT_FALSE(Same(skin.SpeedScale(true), skin.SpeedScale(false)));
  EXPECT_FALSE(Same(skin.ChannelNotice(Skin::Channel::Front, 1), skin.ChannelNotice(Skin::Channel::Rear, 1)));
  EXPECT_FALSE(
      Same(skin.ChannelNotice(Skin::Channel::Front, 0), skin.ChannelNotice(Skin::Channel::Front, 1)));
  EXPECT_FALSE(Same(skin.SliderChannel(), skin.SliderActiveChannel()));
  EXPECT_FALSE(Same(skin.SliderThumb(), skin.SliderActiveThumb()));
}

// Outside the frame and in the cut corner the background is fully transparent; each video area is
// opaque black at its corners and centre, and the graph background is the background cut at
// kGraphPanel.
TEST(Skin, BackgroundHasTheWindowsShapeAndBlackPictureAreas) {
  const QImage bg = Skin::Current().Background().toImage();
  EXPECT_EQ(qAlpha(bg.pixel(0, 0)), 0) << "outside the rounded frame";
  EXPECT_EQ(qAlpha(bg.pixel(7, 7)), 0) << "cut off by the corner";
  EXPECT_EQ(qAlpha(bg.pixel(470, 740)), 255);
  for (const QRect& video : {area::kFrontVideo, area::kRearVideo})
    for (const QPoint& p : {video.topLeft(), video.center(), video.bottomRight()})
      EXPECT_EQ(bg.pixel(p), 0xff000000u);
  EXPECT_TRUE(Same(Skin::Current().GraphBackground(), Skin::Current().Background().copy(area::kGraphPanel)));
}

// Each face has the size of the button's rectangle, and the four faces differ pairwise, six
// comparisons. An unknown id gets a null rectangle and a null face; 1004 and 1005 share a place
// but still look different.
TEST(Skin, EveryButtonHasAPlaceAndFourDistinctFaces) {
  const Skin& skin = Skin::Current();
  for (int id : kAllButtons) {
    SCOPED_TRACE(id);
    const QRect rect = Skin::ButtonRect(id);
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_TRUE(area::kFrame.adjusted(8, 8, -8, -8).contains(rect))
        << "inside the frame, clear of its corners";
    std::vector<QPixmap> faces;
    for (Skin::Face f : {Skin::Face::Normal, Skin::Face::Hover, Skin::Face::Pressed, Skin::Face::Disabled}) {
      faces.push_back(skin.ButtonFace(id, f));
      EXPECT_EQ(faces.back().size(), rect.size());
      // Only transport buttons have a different playing set.
      EXPECT_EQ(Same(skin.ButtonFace(id, f, true), faces.back()), !Skin::IsTransportButton(id));
    }
    for (size_t a = 0; a < faces.size(); ++a)
      for (size_t b = a + 1; b < faces.size(); ++b) EXPECT_FALSE(Same(faces[a], faces[b])) << a << " " << b;
  }
  EXPECT_TRUE(Skin::ButtonRect(4242).isNull());
  EXPECT_TRUE(skin.ButtonFace(4242, Skin::Face::Normal).isNull());
  EXPECT_FALSE(Same(skin.ButtonFace(1004, Skin::Face::Normal), skin.ButtonFace(1005, Skin::Face::Normal)));
}

// Label places from kLabelPlaces join the fixed areas. Buttons are compared only with larger ids,
// so each pair is checked once and in the same smaller-then-larger order as the shared set's
// entries.
TEST(Skin, ButtonsKeepClearOfTheWindowsFixedAreasAndOfEachOther) {
  std::vector<std::pair<const char*, QRect>> fixed = {
      {"front video", area::kFrontVideo}, {"rear video", area::kRearVideo}, {"seek bar", area::kSeekBar},
      {"time bar", area::kTimeBar},       {"play list", area::kPlayList},   {"graph area", area::kGraphArea},
      {"scale strip", area::kScaleStrip}, {"speed dial", area::kSpeedDial}, {"rate", area::kRateIndicator},
      {"volume", area::kVolumeIndicator},
  };
  for (const SkinPlace& label : kLabelPlaces) fixed.emplace_back("label", label.rect);
  // Buttons that share one place: only one of each pair is ever shown.
  const std::set<std::pair<int, int>> shared = {{1004, 1005}, {1070, 1072}};
  for (int id : kAllButtons) {
    const QRect rect = Skin::ButtonRect(id);
    for (const auto& [name, place] : fixed)
      EXPECT_FALSE(rect.intersects(place)) << id << " overlaps the " << name;
    for (int other : kAllButtons)
      if (other > id && !shared.count({id, other})) {
        EXPECT_FALSE(rect.intersects(Skin::ButtonRect(other))) << id << " overlaps " << other;
      }
  }
  // Shared pairs must occupy exactly the same rectangle.
  for (const auto& [a, b] : shared) EXPECT_EQ(Skin::ButtonRect(a), Skin::ButtonRect(b));
}

// setDown(false) comes before disabling, so the disabled checks carry no press; while disabled,
// the Disabled face of the current playing set shows.
TEST(SkinButton, PaintsTheFaceOfItsState) {
  const Skin& skin = Skin::Current();
  auto owner = std::make_unique<SkinButton>(button::kPlay);
  SkinButton* button = owner.get();
  button->resize(button->sizeHint());
  EXPECT_EQ(button->sizeHint(), Skin::ButtonRect(button::kPlay).size());
  // render draws only the button onto a transparent pixmap, so pixels it leaves untouched must be
  // transparent in the expected face too.
  auto shows = [&](Skin::Face face, bool playing) {
    QPixmap painted(button->size());
    painted.fill(Qt::transparent);
    button->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    return Same(painted, skin.ButtonFace(button::kPlay, face, playing));
  };
  EXPECT_TRUE(shows(Skin::Face::Normal, false));
  button->SetPlaying(true);
  EXPECT_TRUE(shows(Skin::Face::Normal, true));
  button->setDown(true);
  EXPECT_TRUE(shows(Skin::Face::Pressed, true));
  button->setDown(false);
  button->setEnabled(false);
  EXPECT_TRUE(shows(Skin::Face::Disabled, true));
  button->SetPlaying(false);
  EXPECT_TRUE(shows(Skin::Face::Disabled, false));
}

}  // namespace
}  // namespace kv
