#pragma once
// Where the main window's pieces sit and the colours they are painted in.
#include "recording/DashPainting.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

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
inline constexpr QRect kSpeedDial = kSpeedDialRect;
inline constexpr QPoint kDialCentre(473, 534);
inline constexpr QRect kRateIndicator(119, 488, 50, 28);
inline constexpr QRect kVolumeIndicator(297, 488, 50, 28);
inline constexpr QSize kEventMarker(18, 16);
inline constexpr QSize kMessageBox(480, 240);
inline constexpr QRect kMessageText(17, 66, 446, 115);  // (17,66)-(463,181) of the message box
inline constexpr QSize kMapOffline(535, 520);
}  // namespace area

}  // namespace kv
