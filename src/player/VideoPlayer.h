#pragma once
#include "platform/MediaStream.h"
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
  // What the libvlc log of this player's engine has seen so far (see the .cpp).
  struct EngineLog;
  static constexpr QSize kDefaultOutputSize{437, 328};

  explicit CVideoPlayer(Channel channel, QObject* parent = nullptr);
  ~CVideoPlayer() override;
  CVideoPlayer(const CVideoPlayer&) = delete;
  CVideoPlayer& operator=(const CVideoPlayer&) = delete;

  // The options libvlc_new gets for a channel: the channel's fixed set, "-vvv" only when
  // KESTRIVANE_VLC_VERBOSE is set, then the words of KESTRIVANE_VLC_ARGS.
  static std::vector<QByteArray> EngineOptions(Channel channel);
  // The size frames are rendered at for a video of `video` pixels in an area of `area` pixels:
  // the largest even size that fits and keeps the picture's shape. Decoders report a height
  // padded to their block size; a picture of a common shape is taken at that shape.
  static QSize FittedSize(const QSize& video, const QSize& area);

  // False when the engine or the empty media player could not be made.
  bool HasEngine() const { return engine_ != nullptr && player_ != nullptr; }
  bool EngineReady() const override { return engine_ != nullptr; }
  QString EngineError() const override { return engineError_; }

  bool Open(const QString& path) override;
  bool OpenStream(std::shared_ptr<MediaStream> stream) override;
  void Play() override;
  void Pause() override;
  int Stop() override;
  PlayerState GetState() const override;
  qint64 GetTime() const override;
  void SetTime(qint64 ms) override;
  qint64 GetLength() const override;
  float GetRate() const override;
  // The rate libvlc reports (it applies a new rate a little later than SetRate returns).
  float EngineRate() const;
  void SetRate(float rate) override;
  int TakeSnapshot(const QString& path) override;
  void SetMute(bool mute) override;
  void SetVolume(int level) override;
  // The area frames are fitted into; takes effect when libvlc next sets up its video output
  // (the next Open or Play after a Stop).
  void SetOutputSize(const QSize& size) override;

 private:
  bool Create();
  bool CreatePlayer();
  // Detaches, stops and releases the media player and the media of the current open.
  void ReleasePlayer();
  // Gives the current media player the frame callbacks; libvlc asks for the frame format when
  // it knows the video's size.
  void AttachVideoOutput();
  bool AttachEvents();
  void ApplyAudio();
  bool OpenMedia(libvlc_media_t* media);

  void HandleEvent(int type, quint64 generation);
  void HandleFrame(const QImage& frame, quint64 generation, quint64 seek);

  static int OpenStreamData(void* opaque, void** data, uint64_t* size);
  static unsigned SetupFormat(void** opaque, char* chroma, unsigned* width, unsigned* height,
                              unsigned* pitches, unsigned* lines);
  static void CleanupFormat(void* opaque);
  static void* LockFrame(void* opaque, void** planes);
  static void UnlockFrame(void* opaque, void* picture, void* const* planes);
  static void DisplayFrame(void* opaque, void* picture);
  static void OnEngineEvent(const libvlc_event_t* event, void* opaque);

  struct FreeDeleter {
    void operator()(unsigned char* p) const;
  };

  std::unique_ptr<EngineLog> engineLog_;  // outlives engine_
  libvlc_instance_t* engine_ = nullptr;
  libvlc_media_player_t* player_ = nullptr;
  libvlc_media_t* media_ = nullptr;
  QString engineError_;

  // The render buffer and its size belong to libvlc's video output thread: made in SetupFormat,
  // freed in CleanupFormat, read by the frame callbacks in between.
  std::unique_ptr<unsigned char, FreeDeleter> frameBuffer_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  // The area frames are fitted into, read by the video output thread.
  std::atomic<int> areaWidth_{kDefaultOutputSize.width()};
  std::atomic<int> areaHeight_{kDefaultOutputSize.height()};

  // The stream of the current open, when it is read through callbacks; raising `streamAbort_`
  // makes a read waiting for bytes give up, so a stop never waits for a copy.
  std::shared_ptr<MediaStream> stream_;
  std::atomic<bool> streamAbort_{false};

  float rate_ = 1.0f;  // the rate last set; a new media player starts at normal speed
  // Raised by each Open and Stop; what was posted under an older value is dropped.
  std::atomic<quint64> generation_{0};
  // Raised by each SetTime; a frame shown under the newest value reports SeekSettled once.
  std::atomic<quint64> seekGeneration_{0};
  std::atomic<quint64> inFlightSeek_{0};
  bool seekSettled_ = true;  // GUI thread only
  // GUI thread only: the picture last handed on, and the one shown when a move of more than a
  // moment began (libvlc may show it again before the first picture of the new time).
  QImage lastPicture_;
  QImage pictureBeforeSeek_;
  bool seekGoesFar_ = false;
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
