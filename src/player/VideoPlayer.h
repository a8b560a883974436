#pragma once
#include "player/PlayerBase.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// libvlc's handles stay opaque here: only VideoPlayer.cpp sees libvlc's headers.
struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_t;

namespace kv {

// One camera channel's player: its own libvlc engine and media player. Frames are rendered by
// libvlc into a buffer of the output size and handed to the GUI thread as FrameReady; the Playing
// and EndReached events become FirstPlaying and EndReached on the GUI thread. A player whose
// engine could not be made answers every call harmlessly (Open fails, states read as idle).
class CVideoPlayer final : public PlayerBase {
  Q_OBJECT
 public:
  static constexpr QSize kDefaultOutputSize{437, 328};

  explicit CVideoPlayer(Channel channel, QObject* parent = nullptr);
  ~CVideoPlayer() override;
  CVideoPlayer(const CVideoPlayer&) = delete;
  CVideoPlayer& operator=(const CVideoPlayer&) = delete;

  // The options libvlc_new gets for a channel: the channel's fixed set, "-vvv" only when
  // KESTRIVANE_VLC_VERBOSE is set, then the words of KESTRIVANE_VLC_ARGS.
  static std::vector<QByteArray> EngineOptions(Channel channel);

  // False when the engine or the empty media player could not be made.
  bool HasEngine() const { return engine_ != nullptr && player_ != nullptr; }

  bool Open(const QString& path) override;
  void Play() override;
  void Pause() override;
  int Stop() override;
  PlayerState GetState() const override;
  qint64 GetTime() const override;
  void SetTime(qint64 ms) override;
  qint64 GetLength() const override;
  float GetRate() const override;
  void SetRate(float rate) override;
  int TakeSnapshot(const QString& path) override;
  void SetMute(bool mute) override;
  void SetVolume(int level) override;
  // Takes effect at once while no picture is being rendered (before the first Play after an Open
  // or after Stop); otherwise from the next Open, since libvlc renders into the buffer it was given.
  void SetOutputSize(const QSize& size) override;

 private:
  bool Create();
  bool CreatePlayer();
  // Detaches, stops and releases the media player and the media of the current open.
  void ReleasePlayer();
  // Gives the current media player the frame callbacks and a buffer of the wanted output size.
  void AttachVideoOutput();
  bool AttachEvents();
  void ApplyAudio();

  void HandleEvent(int type, quint64 generation);
  void HandleFrame(const QImage& frame, quint64 generation);

  static void* LockFrame(void* opaque, void** planes);
  static void UnlockFrame(void* opaque, void* picture, void* const* planes);
  static void DisplayFrame(void* opaque, void* picture);
  static void OnEngineEvent(const libvlc_event_t* event, void* opaque);

  struct FreeDeleter {
    void operator()(unsigned char* p) const;
  };

  libvlc_instance_t* engine_ = nullptr;
  libvlc_media_player_t* player_ = nullptr;
  libvlc_media_t* media_ = nullptr;

  // The render buffer and its size are changed only while libvlc has no video output for the
  // player, so the decoder thread never sees them change under it.
  std::unique_ptr<unsigned char, FreeDeleter> frameBuffer_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  QSize outputSize_ = kDefaultOutputSize;
  bool outputLive_ = false;  // a Play since the last Open or Stop: libvlc may be rendering

  // Raised by each Open and Stop; what was posted under an older value is dropped.
  float rate_ = 1.0f;  // the rate last set; a new media player starts at normal speed
  std::atomic<quint64> generation_{0};
  std::atomic<bool> frameInFlight_{false};
  bool eventsAttached_ = false;
  bool firstPlayingSeen_ = false;  // GUI thread only
  bool endSeen_ = false;           // GUI thread only

  // libvlc 3 keeps mute and volume per media player; each Open makes a new one, so they are
  // remembered here and given to every new player, as one engine-wide setting would be.
  bool mute_ = false;
  int volumePercent_ = -1;  // -1: never set, libvlc's default stays
};

}  // namespace kv
