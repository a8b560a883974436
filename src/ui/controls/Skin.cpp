/*
 * Builds the program-wide skin by painting every picture once in the constructor through the
 * painters in the skin namespace and keeping each result in a field. Current creates the single
 * instance on first call and has it destroyed through a Qt post routine. The static lookups walk
 * the layout tables kButtonPlaces and kLabelPlaces. The accessors hand back stored pixmaps by
 * index, clamping or falling back to a default for values outside the table. The G scale is
 * painted before the background because PaintBackground takes it, and the graph panel and time bar
 * are cut out of the finished background.
 */
#include "ui/controls/Skin.h"

#include "ui/controls/SkinPainting.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace kv {

using namespace skin;

namespace {

// Holds the one Skin; it stays empty until Current first runs, and the post routine resets it.
std::unique_ptr<Skin>& CurrentSkin() {
  static std::unique_ptr<Skin> skin;
  return skin;
}

}  // namespace

Skin::Skin() {
  // G marks sit 25 px apart, from y 2 for "2" down to y 102 for "-2".
  gScale_ = PaintScale({{"2", 2}, {"1", 27}, {"0", 52}, {"-1", 77}, {"-2", 102}});
  // The speed graph draws 0.47 px per km/h from y 98 of the strip.
  kmhScale_ = PaintScale({{"0", 98}, {"50", 74.5}, {"100", 51}, {"150", 27.5}, {"200", 4}});
  // One mph is 1.609344 km/h, so a mph covers about 0.756 px. For example, 80 mph lands at 98 -
  // 60.5 = y 37.5 and 120 mph at about y 7.2.
  constexpr qreal kPxPerMph = 0.47 * 1.609344;
  mphScale_ = PaintScale(
      {{"0", 98}, {"40", 98 - 40 * kPxPerMph}, {"80", 98 - 80 * kPxPerMph}, {"120", 98 - 120 * kPxPerMph}});
  // Needs gScale_ already painted, so this must stay after the scales.
  background_ = PaintBackground(gScale_);
  // Must follow the background; copying from it earlier would give a null pixmap.
  graphPanel_ = background_.copy(area::kGraphPanel);
  timeBar_ = background_.copy(area::kTimeBar);

  // kPlay and kPause share a rectangle but have separate ids, so each gets its own eight faces.
  for (const SkinPlace& place : kButtonPlaces) {
    std::array<QPixmap, 8>& set = faces_[place.id];
    for (int f = 0; f < 4; ++f) {
      set[f] = PaintFace(place.rect.size(), GlyphOf(place.id), static_cast<Face>(f), false);
      // Other buttons reuse their idle face in the playing slots, so asking for playing = true
      // returns the same picture.
      set[f + 4] = IsTransportButton(place.id)
                       ? PaintFace(place.rect.size(), GlyphOf(place.id), static_cast<Face>(f), true)
                       : set[f];
    }
  }

  channel_ = PaintChannel(false);
  activeChannel_ = PaintChannel(true);
  thumb_ = PaintThumb(false);
  activeThumb_ = PaintThumb(true);

  // Same order as the steps in RateIndicator; only index 3 (×1) is painted as the normal rate.
  const char16_t* const rates[] = {u"×1/8", u"×1/4", u"×1/2", u"×1", u"×2", u"×4", u"×8"};
  for (size_t i = 0; i < rates_.size(); ++i) rates_[i] = PaintRate(QString::fromUtf16(rates[i]), i == 3);
  // Eleven pictures for levels 0 to 10, filling volumes_ exactly.
  for (int level = 0; level <= 10; ++level) volumes_[level] = PaintVolume(level);

  // Every mark lies where the dashboard's needle points at that speed.
  kmhDial_ = PaintDial(QStringLiteral("km/h"), true, 200, 20, 140);
  mphDial_ = PaintDial(QStringLiteral("mph"), false, 120, 20, 80);
  eventMarker_ = PaintEventMarker();
  messageBox_ = PaintMessageBox();

  const QSize video = area::kFrontVideo.size();
  // notices_ index is the language offset (0 Korean, 2 English) plus 1 for the rear channel.
  notices_[0] = PaintNotice(video, Glyph::CameraOff, QStringLiteral("전방 카메라 없음"),
                            QStringLiteral("전방 영상이 없습니다"));
  notices_[1] = PaintNotice(video, Glyph::CameraOff, QStringLiteral("후방 카메라 없음"),
                            QStringLiteral("후방 영상이 없습니다"));
  notices_[2] = PaintNotice(video, Glyph::CameraOff, QStringLiteral("No front camera"),
                            QStringLiteral("This recording has no front picture"));
  notices_[3] = PaintNotice(video, Glyph::CameraOff, QStringLiteral("No rear camera"),
                            QStringLiteral("This recording has no rear picture"));
  mapOffline_[0] = PaintNotice(area::kMapOffline, Glyph::Map, QStringLiteral("지도를 표시할 수 없습니다"),
                               QStringLiteral("인터넷 연결을 확인해 주세요"));
  mapOffline_[1] = PaintNotice(area::kMapOffline, Glyph::Map, QStringLiteral("Map not available"),
                               QStringLiteral("Check the internet connection"));
}

// The first call must come after the application object exists, both for painting pixmaps and for
// qAddPostRoutine.
const Skin& Skin::Current() {
  std::unique_ptr<Skin>& skin = CurrentSkin();
  if (!skin) {
    skin = std::make_unique<Skin>();
    // Pixmaps go with the application object rather than at static destruction.
    qAddPostRoutine([] { CurrentSkin().reset(); });
  }
  return *skin;
}

// Linear search that returns the first match; an unknown id yields a null QRect.
QRect Skin::ButtonRect(int id) {
  for (const SkinPlace& place : kButtonPlaces)
    if (place.id == id) return place.rect;
  return {};
}

QRect Skin::LabelRect(int id) {
  for (const SkinPlace& place : kLabelPlaces)
    if (place.id == id) return place.rect;
  return {};
}

bool Skin::IsTransportButton(int id) {
  return id == button::kStop || id == button::kPlay || id == button::kPause;
}

// The face value picks the slot, plus 4 for the playing set; for example, Hover while playing
// reads slot 1 + 4 = 5.
QPixmap Skin::ButtonFace(int id, Face face, bool playing) const {
  const auto it = faces_.find(id);
  if (it == faces_.end()) return {};
  return it->second[static_cast<size_t>(face) + (playing ? 4 : 0)];
}

// Uses exact float comparison; the steps are exact binary fractions, so passing one of them
// matches. Any other value, for example 1.5, falls back to rates_[3], the ×1 picture.
QPixmap Skin::RateIndicator(float rate) const {
  const float steps[] = {0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
  for (size_t i = 0; i < rates_.size(); ++i)
    if (rate == steps[i]) return rates_[i];
  return rates_[3];
}

QPixmap Skin::VolumeIndicator(int level) const {
  // Levels are clamped first, so 12 shows level 10 and -3 shows level 0.
  return volumes_[static_cast<size_t>(std::clamp(level, 0, 10))];
}

QPixmap Skin::SpeedDial(bool kmh) const {
  return kmh ? kmhDial_ : mphDial_;
}

// Any language other than 0 reads English; for example, language 1 with Rear gives index 2 + 1 =
// 3, "No rear camera".
QPixmap Skin::ChannelNotice(Channel channel, int language) const {
  return notices_[(language == 0 ? 0 : 2) + (channel == Channel::Rear ? 1 : 0)];
}

QPixmap Skin::MapOffline(int language) const {
  return mapOffline_[language == 0 ? 0 : 1];
}

}  // namespace kv
