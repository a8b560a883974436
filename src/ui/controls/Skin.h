#pragma once
#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QSize>

#include <array>
#include <map>
#include <span>

namespace kv {

// Ids of the main window's buttons; the skin places and paints each one.
namespace button {
inline constexpr int kStop = 1003;
inline constexpr int kPlay = 1004;
inline constexpr int kPause = 1005;  // same place as kPlay; one of the two is shown
inline constexpr int kVolumeUp = 1008;
inline constexpr int kOpen = 1009;
inline constexpr int kVolumeDown = 1010;
inline constexpr int kClose = 1012;
inline constexpr int kPrint = 1013;
inline constexpr int kInfo = 1014;
inline constexpr int kSetup = 1015;
inline constexpr int kPassword = 1016;
inline constexpr int kCapture = 1017;
inline constexpr int kMinimize = 1018;
inline constexpr int kSpeedDown = 1019;
inline constexpr int kEnv = 1021;
inline constexpr int kSdDown = 1022;
inline constexpr int kDecryption = 1023;
inline constexpr int kDeleteItem = 1025;
inline constexpr int kDeleteAll = 1026;
inline constexpr int kSpeedUp = 1031;
inline constexpr int kDetailSearch = 1064;
inline constexpr int kGravity = 1070;  // same place as kSpeed; one of the two is shown
inline constexpr int kSpeed = 1072;
inline constexpr int kVideo = 1128;
inline constexpr int kDrive = 1129;
inline constexpr int kMap = 1133;
inline constexpr int kCarInfo = 1134;
inline constexpr int kEventLog = 2010;
}  // namespace button

// The skin's palette, for windows that paint themselves in the same look.
namespace palette {
// Charcoal greys, one amber accent.
inline constexpr QRgb kFrameLine = 0xff0e0f11;
inline constexpr QRgb kBodyTop = 0xff2c2f35;
inline constexpr QRgb kBodyBottom = 0xff202328;
inline constexpr QRgb kHighlight = 0xff41454d;
inline constexpr QRgb kLine = 0xff3a3e45;
inline constexpr QRgb kWell = 0xff15171a;
inline constexpr QRgb kDeepWell = 0xff0b0c0e;
inline constexpr QRgb kText = 0xffe6e8eb;
inline constexpr QRgb kTextDim = 0xff8b9098;
inline constexpr QRgb kAccent = 0xffe8913a;
inline constexpr QRgb kAccentLight = 0xfff5b46e;
inline constexpr QRgb kAccentDim = 0xff8a5a2c;
inline constexpr QRgb kMessagePanel = 0xff6a6d71;  // the message box's brush, RGB(106,109,113)
}  // namespace palette

struct SkinPlace {
  int id;
  QRect rect;  // main-window client pixels
};

// Where every button sits: a title row (settings, info, minimise, close), the transport row under
// the front picture, rate and volume beside their indicators, the view modes, capture and print
// above the play list, and the list commands below it.
inline constexpr SkinPlace kButtonPlaces[] = {
    {button::kPassword, QRect(700, 20, 36, 30)},    {button::kSetup, QRect(740, 20, 36, 30)},
    {button::kEnv, QRect(780, 20, 36, 30)},         {button::kInfo, QRect(820, 20, 36, 30)},
    {button::kMinimize, QRect(868, 22, 28, 26)},    {button::kClose, QRect(900, 22, 28, 26)},
    {button::kStop, QRect(206, 446, 44, 34)},       {button::kPlay, QRect(256, 446, 44, 34)},
    {button::kPause, QRect(256, 446, 44, 34)},      {button::kSpeedDown, QRect(83, 488, 32, 28)},
    {button::kSpeedUp, QRect(173, 488, 32, 28)},    {button::kGravity, QRect(214, 488, 38, 28)},
    {button::kSpeed, QRect(214, 488, 38, 28)},      {button::kVolumeDown, QRect(261, 488, 32, 28)},
    {button::kVolumeUp, QRect(351, 488, 32, 28)},   {button::kVideo, QRect(553, 432, 42, 32)},
    {button::kDrive, QRect(599, 432, 42, 32)},      {button::kMap, QRect(645, 432, 42, 32)},
    {button::kCarInfo, QRect(691, 432, 42, 32)},    {button::kEventLog, QRect(737, 432, 42, 32)},
    {button::kCapture, QRect(815, 432, 42, 32)},    {button::kPrint, QRect(861, 432, 42, 32)},
    {button::kOpen, QRect(553, 664, 42, 32)},       {button::kDetailSearch, QRect(599, 664, 42, 32)},
    {button::kSdDown, QRect(645, 664, 42, 32)},     {button::kDecryption, QRect(691, 664, 42, 32)},
    {button::kDeleteItem, QRect(815, 664, 42, 32)}, {button::kDeleteAll, QRect(861, 664, 42, 32)},
};

// Places of the main window's text labels: the elapsed and total time beside the seek bar, the
// sample's date and time, peak G, position and the three G values under the graph.
inline constexpr SkinPlace kLabelPlaces[] = {
    {1186, QRect(36, 404, 66, 16)},   {1187, QRect(404, 404, 64, 16)},  {1189, QRect(40, 640, 200, 18)},
    {1190, QRect(250, 640, 140, 18)}, {1191, QRect(40, 664, 200, 18)},  {1192, QRect(40, 688, 200, 18)},
    {1188, QRect(250, 664, 140, 18)}, {1193, QRect(250, 688, 140, 18)}, {1194, QRect(250, 712, 140, 18)},
};

// The fixed areas of the main window the skin is drawn around.
namespace area {
inline constexpr QSize kWindow(947, 750);
inline constexpr QRect kFrame(5, 5, 937, 740);  // the window's rounded shape, 20 x 20 corners
inline constexpr QRect kFrontVideo(34, 70, 437, 328);
inline constexpr QRect kRearVideo(479, 70, 437, 328);
inline constexpr QRect kSeekBar(110, 406, 287, 12);
inline constexpr QRect kTimeBar(112, 419, 285, 17);
inline constexpr QRect kPlayList(553, 481, 350, 173);
inline constexpr QRect kGraphArea(35, 520, 376, 109);   // x 35-410, y 520-628
inline constexpr QRect kGraphPlot(73, 525, 326, 96);    // x 73-398, y 525-620
inline constexpr QRect kGraphPanel(66, 523, 338, 103);  // what the graph redraws over
inline constexpr QRect kScaleStrip(40, 522, 24, 107);
inline constexpr QRect kSpeedDial(403, 462, 144, 185);
inline constexpr QPoint kDialCentre(473, 534);
inline constexpr QRect kRateIndicator(119, 488, 50, 28);
inline constexpr QRect kVolumeIndicator(297, 488, 50, 28);
inline constexpr QSize kEventMarker(18, 16);
inline constexpr QSize kMessageBox(480, 240);
inline constexpr QRect kMessageText(17, 66, 446, 115);  // (17,66)-(463,181) of the message box
inline constexpr QSize kMapOffline(535, 520);
}  // namespace area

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
