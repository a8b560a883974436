#pragma once
#include "ui/controls/SkinLayout.h"

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <array>
#include <map>
#include <span>

namespace kv {

// The viewer's look: every picture painted once by our own code when the skin is made, so no
// image file ships with the program. Pictures that sit over others carry real transparency; a
// caller that still masks by a key colour finds nothing to cut away.
class Skin {
 public:
  enum class Face { Normal, Hover, Pressed, Disabled };
  enum class Channel { Front, Rear };

  Skin();
  // The program's skin, painted on first use (after the application object exists).
  static const Skin& Current();

  static QRect ButtonRect(int id);  // empty for an id without a place
  static QRect LabelRect(int id);
  static std::span<const SkinPlace> ButtonPlaces() { return kButtonPlaces; }
  // STOP, PLAY and PAUSE have a second image set shown while a recording plays.
  static bool IsTransportButton(int id);

  QPixmap Background() const { return background_; }  // 947 x 750
  // The face of button `id` in a state; a null pixmap for an id without a place.
  QPixmap ButtonFace(int id, Face face, bool playing = false) const;

  QPixmap SliderChannel() const { return channel_; }
  QPixmap SliderActiveChannel() const { return activeChannel_; }  // the played part
  QPixmap SliderThumb() const { return thumb_; }
  QPixmap SliderActiveThumb() const { return activeThumb_; }  // while dragged

  // 50 x 28; rates other than 1/8, 1/4, 1/2, 2, 4 and 8 show normal speed.
  QPixmap RateIndicator(float rate) const;
  // 50 x 28; levels outside 0-10 show the nearest end.
  QPixmap VolumeIndicator(int level) const;
  QPixmap SpeedDial(bool kmh) const;          // 144 x 185, centre at (70, 72)
  QPixmap GScale() const { return gScale_; }  // 24 x 107 strips beside the graph
  QPixmap SpeedScale(bool kmh) const { return kmh ? kmhScale_ : mphScale_; }
  QPixmap GraphBackground() const { return graphPanel_; }       // the background under kGraphPanel
  QPixmap TimeBarBackground() const { return timeBar_; }        // the background under kTimeBar
  QPixmap EventMarker() const { return eventMarker_; }          // 18 x 16
  QPixmap MessageBoxBackground() const { return messageBox_; }  // 480 x 240
  // A picture for an absent channel (437 x 328); language 0 reads Korean, others English.
  QPixmap ChannelNotice(Channel channel, int language) const;
  // The map window's picture while there is no connection (535 x 520).
  QPixmap MapOffline(int language) const;

 private:
  QPixmap background_;
  std::map<int, std::array<QPixmap, 8>> faces_;  // four idle faces, then four playing faces
  QPixmap channel_, activeChannel_, thumb_, activeThumb_;
  std::array<QPixmap, 7> rates_;
  std::array<QPixmap, 11> volumes_;
  QPixmap kmhDial_, mphDial_, gScale_, kmhScale_, mphScale_, graphPanel_, timeBar_, eventMarker_;
  QPixmap messageBox_;
  std::array<QPixmap, 4> notices_;  // front and rear, Korean then English
  std::array<QPixmap, 2> mapOffline_;
};

}  // namespace kv
