#pragma once
#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

namespace kv {

class MediaStream;

// Player states, numbered as libvlc 3 numbers them.
enum class PlayerState : int {
  NothingSpecial = 0,
  Opening = 1,
  Buffering = 2,
  Playing = 3,
  Paused = 4,
  Stopped = 5,
  Ended = 6,
  Error = 7,
};

enum class Channel { Front, Rear };

// What the playback control asks of one channel's player. The real one is CVideoPlayer over
// libvlc; tests use a fake that records the order and spacing of the calls.
class PlayerBase : public QObject {
  Q_OBJECT
 public:
  explicit PlayerBase(Channel channel, QObject* parent = nullptr) : QObject(parent), channel_(channel) {}
  ~PlayerBase() override = default;

  Channel GetChannel() const { return channel_; }

  // Opens a file; false when the engine cannot open it (the caller shows the message). Each open
  // reports FirstPlaying and EndReached at most once.
  virtual bool Open(const QString& path) = 0;
  // Opens bytes that may still be arriving (a working copy being written); false as for Open.
  virtual bool OpenStream(std::shared_ptr<MediaStream> stream) = 0;
  // False when the video engine itself could not start; EngineError says why.
  virtual bool EngineReady() const { return true; }
  virtual QString EngineError() const { return {}; }
  virtual void Play() = 0;
  // Only when Playing (the engine's pause toggles).
  virtual void Pause() = 0;
  // Only when the state is not NothingSpecial; returns 1.
  virtual int Stop() = 0;
  virtual PlayerState GetState() const = 0;
  bool IsPlayingOrPaused() const {
    const PlayerState s = GetState();
    return s == PlayerState::Playing || s == PlayerState::Paused;
  }
  virtual qint64 GetTime() const = 0;
  virtual void SetTime(qint64 ms) = 0;
  virtual qint64 GetLength() const = 0;
  virtual float GetRate() const = 0;
  virtual void SetRate(float rate) = 0;
  // Saves the picture now shown at the video's own size; 1, or 0 when not playing or paused.
  virtual int TakeSnapshot(const QString& path) = 0;
  virtual void SetMute(bool mute) = 0;
  // Volume level 0–10 of the viewer.
  virtual void SetVolume(int level) = 0;
  // The size frames are delivered at (the video area's size).
  virtual void SetOutputSize(const QSize& size) = 0;

 Q_SIGNALS:
  // Delivered on the GUI thread. FirstPlaying comes after the player paused itself at its first
  // Playing state of an open; EndReached when the file played to its end. Events of an earlier
  // open are never delivered.
  void FirstPlaying();
  void EndReached();
  // A new picture for the video area (GUI thread).
  void FrameReady(const QImage& frame);
  // The first picture shown after a SetTime: the player shows the new time (GUI thread). After a
  // move of more than a moment, the picture shown before the move does not count.
  void SeekSettled();

 private:
  Channel channel_;
};

}  // namespace kv
