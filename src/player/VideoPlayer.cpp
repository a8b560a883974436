#include "player/VideoPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>

#include <vlc/vlc.h>

#include <algorithm>
#include <cstdlib>

namespace kv {

namespace {

// Largest output we render into; a bigger request is a caller's mistake, not a reason to
// allocate gigabytes.
constexpr int kMaxOutputSide = 8192;

}  // namespace

void CVideoPlayer::FreeDeleter::operator()(unsigned char* p) const {
  std::free(p);
}

std::vector<QByteArray> CVideoPlayer::EngineOptions(Channel channel) {
  // libvlc 3 takes options only (no program-name slot) and refuses "-I".
  std::vector<QByteArray> options{"--no-one-instance", "--drop-late-frames",    "--disable-screensaver",
                                  "--no-overlay",      "--plugin-path=plugins", "--snapshot-format=png"};
  if (channel == Channel::Front) {
    options.emplace_back("--audio-replay-gain-mode=track");
    options.emplace_back("--audio-replay-gain-default=30.0");
  }
  options.emplace_back("--norm-buff-size=16");
  options.emplace_back("--ignore-config");
  options.emplace_back("--no-sub-autodetect");
  options.emplace_back("--no-video-title-show");
  // Very verbose logging would drown a user's terminal and the test logs: only on request.
  if (qEnvironmentVariableIsSet("KESTRIVANE_VLC_VERBOSE")) options.emplace_back("-vvv");
  static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
  const QStringList extra = qEnvironmentVariable("KESTRIVANE_VLC_ARGS").split(kBlanks, Qt::SkipEmptyParts);
  for (const QString& word : extra) options.push_back(word.toLocal8Bit());
  return options;
}

CVideoPlayer::CVideoPlayer(Channel channel, QObject* parent) : PlayerBase(channel, parent) {
  if (Create()) CreatePlayer();
}

CVideoPlayer::~CVideoPlayer() {
  // After this no libvlc thread runs a callback of ours; what they posted dies with the QObject.
  ReleasePlayer();
  if (engine_ != nullptr) libvlc_release(engine_);
}

bool CVideoPlayer::Create() {
  const std::vector<QByteArray> options = EngineOptions(GetChannel());
  std::vector<const char*> argv;
  argv.reserve(options.size());
  for (const QByteArray& o : options) argv.push_back(o.constData());
  engine_ = libvlc_new(static_cast<int>(argv.size()), argv.data());
  if (engine_ == nullptr) qWarning("The video engine could not be started; videos will not play.");
  return engine_ != nullptr;
}

bool CVideoPlayer::CreatePlayer() {
  if (engine_ == nullptr) return false;
  player_ = libvlc_media_player_new(engine_);
  if (player_ == nullptr) return false;
  AttachVideoOutput();
  ApplyAudio();
  return true;
}

void CVideoPlayer::ReleasePlayer() {
  if (player_ != nullptr) {
    // libvlc aborts on detaching a listener it does not have: only what was attached.
    if (eventsAttached_) {
      libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
      libvlc_event_detach(events, libvlc_MediaPlayerPlaying, &CVideoPlayer::OnEngineEvent, this);
      libvlc_event_detach(events, libvlc_MediaPlayerEndReached, &CVideoPlayer::OnEngineEvent, this);
      eventsAttached_ = false;
    }
    // Stop joins the decoder and output threads, so no frame callback runs after it.
    libvlc_media_player_stop(player_);
    libvlc_media_player_release(player_);
    player_ = nullptr;
  }
  if (media_ != nullptr) {
    libvlc_media_release(media_);
    media_ = nullptr;
  }
  outputLive_ = false;
}

void CVideoPlayer::AttachVideoOutput() {
  if (player_ == nullptr) return;
  const int w = outputSize_.width();
  const int h = outputSize_.height();
  // A spare line and some bytes past the end: converters may write a little beyond the last pixel.
  const size_t bytes = static_cast<size_t>(w) * 4 * (static_cast<size_t>(h) + 1) + 64;
  auto* raw = static_cast<unsigned char*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
  if (raw == nullptr) {
    frameBuffer_.reset();
    frameWidth_ = frameHeight_ = 0;
    libvlc_video_set_callbacks(player_, nullptr, nullptr, nullptr, nullptr);
    return;
  }
  frameBuffer_.reset(raw);
  frameWidth_ = w;
  frameHeight_ = h;
  libvlc_video_set_callbacks(player_, &CVideoPlayer::LockFrame, &CVideoPlayer::UnlockFrame,
                             &CVideoPlayer::DisplayFrame, this);
  libvlc_video_set_format(player_, "RV32", static_cast<unsigned>(w), static_cast<unsigned>(h),
                          static_cast<unsigned>(w) * 4);
}

bool CVideoPlayer::AttachEvents() {
  libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_);
  if (events == nullptr ||
      libvlc_event_attach(events, libvlc_MediaPlayerPlaying, &CVideoPlayer::OnEngineEvent, this) != 0)
    return false;
  if (libvlc_event_attach(events, libvlc_MediaPlayerEndReached, &CVideoPlayer::OnEngineEvent, this) != 0) {
    libvlc_event_detach(events, libvlc_MediaPlayerPlaying, &CVideoPlayer::OnEngineEvent, this);
    return false;
  }
  eventsAttached_ = true;
  return true;
}

void CVideoPlayer::ApplyAudio() {
  if (player_ == nullptr) return;
  libvlc_audio_set_mute(player_, mute_ ? 1 : 0);
  if (volumePercent_ >= 0) libvlc_audio_set_volume(player_, volumePercent_);
}

bool CVideoPlayer::Open(const QString& path) {
  if (engine_ == nullptr) return false;
  const QFileInfo info(path);
  // An empty file has nothing to play; libvlc would only report it as played to its end.
  if (!info.exists() || !info.isFile() || !info.isReadable() || info.size() == 0) return false;

  ReleasePlayer();
  // Raised only after the old player's events are detached, so none of its events can carry it.
  ++generation_;
  firstPlayingSeen_ = false;
  endSeen_ = false;
  rate_ = 1.0f;

  const QByteArray localName = QFile::encodeName(info.absoluteFilePath());
  media_ = libvlc_media_new_path(engine_, localName.constData());
  if (media_ != nullptr) player_ = libvlc_media_player_new_from_media(media_);
  if (player_ != nullptr && AttachEvents()) {
    AttachVideoOutput();
    ApplyAudio();
    return true;
  }
  // Leave an empty player behind, as after construction, so later calls stay harmless.
  ReleasePlayer();
  CreatePlayer();
  return false;
}

void CVideoPlayer::Play() {
  if (player_ == nullptr) return;
  outputLive_ = true;
  libvlc_media_player_play(player_);
}

void CVideoPlayer::Pause() {
  // libvlc's own pause toggles; only a playing player is paused.
  if (GetState() == PlayerState::Playing) libvlc_media_player_set_pause(player_, 1);
}

int CVideoPlayer::Stop() {
  if (GetState() != PlayerState::NothingSpecial) {
    libvlc_media_player_stop(player_);
    outputLive_ = false;
    // A Playing or EndReached posted before the stop must not act on the stopped player.
    ++generation_;
  }
  return 1;
}

PlayerState CVideoPlayer::GetState() const {
  if (player_ == nullptr) return PlayerState::NothingSpecial;
  const int s = static_cast<int>(libvlc_media_player_get_state(player_));
  if (s < static_cast<int>(PlayerState::NothingSpecial) || s > static_cast<int>(PlayerState::Error))
    return PlayerState::Error;
  return static_cast<PlayerState>(s);
}

qint64 CVideoPlayer::GetTime() const {
  // libvlc answers -1 when nothing is open; callers divide by these, so 0 it is.
  return player_ == nullptr ? 0 : std::max<qint64>(0, libvlc_media_player_get_time(player_));
}

void CVideoPlayer::SetTime(qint64 ms) {
  if (player_ != nullptr) libvlc_media_player_set_time(player_, std::max<qint64>(0, ms));
}

qint64 CVideoPlayer::GetLength() const {
  return player_ == nullptr ? 0 : std::max<qint64>(0, libvlc_media_player_get_length(player_));
}

// libvlc applies a new rate asynchronously and reports the old one until then, so steps in quick
// succession would each start from a stale rate: the rate last set is the player's rate.
float CVideoPlayer::GetRate() const { return player_ == nullptr ? 1.0f : rate_; }

void CVideoPlayer::SetRate(float rate) {
  if (player_ == nullptr || rate <= 0.0f) return;
  rate_ = rate;
  libvlc_media_player_set_rate(player_, rate);
}

int CVideoPlayer::TakeSnapshot(const QString& path) {
  if (!IsPlayingOrPaused()) return 0;
  const QByteArray localName = QFile::encodeName(path);
  // Width and height 0: the picture at the video's own size. libvlc fails when it has no picture.
  return libvlc_video_take_snapshot(player_, 0, localName.constData(), 0, 0) == 0 ? 1 : 0;
}

void CVideoPlayer::SetMute(bool mute) {
  mute_ = mute;
  if (player_ != nullptr) libvlc_audio_set_mute(player_, mute ? 1 : 0);
}

void CVideoPlayer::SetVolume(int level) {
  // The viewer's levels 0-10 are tenths of full volume; libvlc 3 counts in percent.
  volumePercent_ = std::clamp(level, 0, 10) * 10;
  if (player_ != nullptr) libvlc_audio_set_volume(player_, volumePercent_);
}

void CVideoPlayer::SetOutputSize(const QSize& size) {
  if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxOutputSide ||
      size.height() > kMaxOutputSide || size == outputSize_)
    return;
  outputSize_ = size;
  // While libvlc may be rendering, the buffer must stay; the new size waits for the next Open.
  if (!outputLive_) AttachVideoOutput();
}

// Decoder (video output) thread: libvlc renders the next picture into our one buffer.
void* CVideoPlayer::LockFrame(void* opaque, void** planes) {
  auto* self = static_cast<CVideoPlayer*>(opaque);
  planes[0] = self->frameBuffer_.get();
  return nullptr;
}

// Decoder (video output) thread: nothing to release, the buffer is ours.
void CVideoPlayer::UnlockFrame(void*, void*, void* const*) {}

// Decoder (video output) thread: copies the picture and posts it to the GUI thread. With a frame
// still waiting there this one is dropped, so a slow GUI loses frames instead of piling them up.
void CVideoPlayer::DisplayFrame(void* opaque, void*) {
  auto* self = static_cast<CVideoPlayer*>(opaque);
  if (self->frameInFlight_.exchange(true)) return;
  const QImage view(self->frameBuffer_.get(), self->frameWidth_, self->frameHeight_, self->frameWidth_ * 4,
                    QImage::Format_RGB32);
  QImage frame = view.copy();
  const quint64 generation = self->generation_.load();
  // `self` as context: Qt drops the call if the player is gone before it runs.
  QMetaObject::invokeMethod(
      self, [self, frame = std::move(frame), generation] { self->HandleFrame(frame, generation); },
      Qt::QueuedConnection);
}

// libvlc's event thread: must not call libvlc (it can deadlock), so only the event type and the
// open it belongs to go to the GUI thread.
void CVideoPlayer::OnEngineEvent(const libvlc_event_t* event, void* opaque) {
  auto* self = static_cast<CVideoPlayer*>(opaque);
  const int type = event->type;
  const quint64 generation = self->generation_.load();
  QMetaObject::invokeMethod(
      self, [self, type, generation] { self->HandleEvent(type, generation); }, Qt::QueuedConnection);
}

// GUI thread.
void CVideoPlayer::HandleFrame(const QImage& frame, quint64 generation) {
  frameInFlight_.store(false);
  if (generation != generation_.load()) return;
  Q_EMIT FrameReady(frame);
}

// GUI thread: each event counts once per open, and never for an earlier open.
void CVideoPlayer::HandleEvent(int type, quint64 generation) {
  if (generation != generation_.load()) return;
  if (type == libvlc_MediaPlayerPlaying) {
    if (firstPlayingSeen_) return;
    firstPlayingSeen_ = true;
    // The pair is started together by the playback control; until then this player waits.
    if (GetState() == PlayerState::Playing) libvlc_media_player_set_pause(player_, 1);
    Q_EMIT FirstPlaying();
  } else if (type == libvlc_MediaPlayerEndReached) {
    if (endSeen_) return;
    endSeen_ = true;
    Q_EMIT EndReached();
  }
}

}  // namespace kv
