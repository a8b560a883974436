#include "camsim/DriveData.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kv {
namespace {

constexpr double kG = 9.80665;
constexpr double kPi = std::numbers::pi;

// The town: a loop of streets in Gaepo-dong, in metres east and north of this corner.
constexpr double kOriginLat = 37.4700;
constexpr double kOriginLon = 127.0400;
constexpr double kMetresPerDegreeLat = 110950.0;
const double kMetresPerDegreeLon = 111320.0 * std::cos(kOriginLat * kPi / 180.0);

struct Corner {
  double east, north;
  double radius;  // of the turn at this corner
  bool light;     // traffic light before the turn
};

// Counter-clockwise, about 4.4 km around; one diagonal avenue for a pair of gentle turns.
constexpr std::array<Corner, 9> kRoute = {{
    {0, 0, 12, false},
    {700, 0, 12, true},
    {700, 420, 12, false},
    {1150, 420, 30, true},
    {1300, 700, 30, false},
    {1300, 980, 12, true},
    {380, 980, 12, false},
    {380, 560, 12, true},
    {0, 560, 12, false},
}};

// Pedestrian crossings with lights, as (index of the street leaving corner i, metres along it).
constexpr std::array<std::pair<int, double>, 2> kMidBlockLights = {{{0, 300.0}, {5, 450.0}}};

constexpr double kTownLimit = 50.0 / 3.6;    // m/s
constexpr double kAvenueLimit = 60.0 / 3.6;  // the long street leaving corner 5
constexpr double kCornerLateral = 0.28 * kG; // drivers keep corners below this
constexpr double kComfortBrake = 2.2;        // m/s², used to plan stops and corners
constexpr double kBrakeFrom = 1.8;           // m/s², the slowdown at which a driver starts braking
constexpr double kMaxBrake = 3.2;            // m/s², an ordinary firm stop (0.33 g)
constexpr double kMaxAccel = 1.6;            // m/s²
constexpr double kHardBrakeG = 1.25;
constexpr double kHardBrakeRamp = 0.1;       // s to full braking
constexpr double kHoldAfterHardBrake = 2.5;  // s standing after it

// A deterministic generator, so the same seed gives the same drive on every machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Gauss() {
    const double u = std::max(Uniform(), 1e-12);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * Uniform());
  }

 private:
  uint64_t state_;
};

// A piece of the road: straight (curvature 0) or a circular arc.
struct Piece {
  double start = 0, length = 0;
  double east = 0, north = 0, heading = 0;  // at the piece's start; heading from east, counter-clockwise
  double curvature = 0;                     // 1/m, positive to the left
  double limit = kTownLimit;
};

struct Position {
  double east, north, curvature, limit;
};

// A point ahead where the car must be slow (a corner) or may have to stop (a light).
struct Constraint {
  double at;
  double speed;  // m/s through it; lights are 0 when red
  int light;     // index into the light states, or -1
};

class Road {
 public:
  Road() {
    const int n = static_cast<int>(kRoute.size());
    auto dir = [&](int from) {
      const Corner& a = kRoute[static_cast<size_t>(from % n)];
      const Corner& b = kRoute[static_cast<size_t>((from + 1) % n)];
      return std::atan2(b.north - a.north, b.east - a.east);
    };
    auto turn = [&](int at) {  // signed turn at corner `at`
      double d = dir(at) - dir(at + n - 1);
      while (d > kPi) d -= 2 * kPi;
      while (d < -kPi) d += 2 * kPi;
      return d;
    };
    auto tangent = [&](int at) {
      return kRoute[static_cast<size_t>(at % n)].radius * std::tan(std::abs(turn(at)) / 2);
    };
    double s = 0;
    for (int i = 0; i < n; ++i) {
      const Corner& a = kRoute[static_cast<size_t>(i)];
      const Corner& b = kRoute[static_cast<size_t>((i + 1) % n)];
      const double h = dir(i);
      const double len = std::hypot(b.east - a.east, b.north - a.north);
      Piece straight;
      straight.start = s;
      straight.length = len - tangent(i) - tangent(i + 1);
      straight.east = a.east + std::cos(h) * tangent(i);
      straight.north = a.north + std::sin(h) * tangent(i);
      straight.heading = h;
      straight.limit = i == 5 ? kAvenueLimit : kTownLimit;
      pieces_.push_back(straight);
      for (const auto& [street, along] : kMidBlockLights)
        if (street == i) AddLight(s + along - tangent(i));
      s += straight.length;

      const int corner = (i + 1) % n;
      const double r = kRoute[static_cast<size_t>(corner)].radius;
      if (kRoute[static_cast<size_t>(corner)].light) AddLight(s - 6.0);
      Piece arc;
      arc.start = s;
      arc.length = r * std::abs(turn(corner));
      arc.east = straight.east + std::cos(h) * straight.length;
      arc.north = straight.north + std::sin(h) * straight.length;
      arc.heading = h;
      arc.curvature = (turn(corner) > 0 ? 1.0 : -1.0) / r;
      arc.limit = kTownLimit;
      pieces_.push_back(arc);
      constraints_.push_back({s, std::sqrt(kCornerLateral * r), -1});
      s += arc.length;
    }
    length_ = s;
  }

  double Length() const { return length_; }
  int LightCount() const { return lights_; }
  const std::vector<Constraint>& Constraints() const { return constraints_; }

  Position At(double s) const {
    s = std::fmod(s, length_);
    if (s < 0) s += length_;
    const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), s,
                                     [](double v, const Piece& p) { return v < p.start; });
    const Piece& p = *(it == pieces_.begin() ? it : it - 1);
    const double u = s - p.start;
    if (p.curvature == 0)
      return {p.east + std::cos(p.heading) * u, p.north + std::sin(p.heading) * u, 0.0, p.limit};
    const double k = p.curvature;
    return {p.east + (std::sin(p.heading + k * u) - std::sin(p.heading)) / k,
            p.north - (std::cos(p.heading + k * u) - std::cos(p.heading)) / k, k, p.limit};
  }

  // Metres from `s` forward to `at`, around the loop.
  double Ahead(double s, double at) const {
    double d = std::fmod(at - s, length_);
    return d < 0 ? d + length_ : d;
  }

 private:
  void AddLight(double at) { constraints_.push_back({at, 0.0, lights_++}); }

  std::vector<Piece> pieces_;
  std::vector<Constraint> constraints_;
  double length_ = 0;
  int lights_ = 0;
};

const Road& TheRoad() {
  static const Road road;
  return road;
}

QByteArray PositionText(double degrees, int degreeDigits) {
  // Ten-thousandths of a minute, rounded once, so 59.99995' never prints as 60.0000'.
  const qint64 units = std::llround(std::abs(degrees) * 600000.0);
  QByteArray text = degrees < 0 && units > 0 ? "-" : "";
  text += QByteArray::number(units / 600000).rightJustified(degreeDigits, '0');
  const qint64 rest = units % 600000;
  text += QByteArray::number(rest / 10000).rightJustified(2, '0');
  text += '.';
  text += QByteArray::number(rest % 10000).rightJustified(4, '0');
  return text;
}

std::optional<uint32_t> StampOf(const QDateTime& utc) {
  if (!utc.isValid()) return std::nullopt;
  const qint64 s = utc.toSecsSinceEpoch();
  if (s < 0 || s > qint64{UINT32_MAX}) return std::nullopt;
  return static_cast<uint32_t>(s);
}

struct Motion {
  double s = 0, v = 0, along = 0, lateral = 0;
};

// Runs the normal profile; `brakeAt` is the earliest second of the hard braking. False when the
// car never rolled fast enough to brake hard after that time.
bool SimulateDrive(int seed, double seconds, int samplesPerSecond, double brakeAt, std::vector<Motion>& out) {
  const Road& road = TheRoad();
  Rng decide(static_cast<uint64_t>(seed) * 2 + 1);
  const int steps = std::max(1, (10 + samplesPerSecond - 1) / samplesPerSecond);
  const double dt = 1.0 / (samplesPerSecond * steps);

  enum LightState { kUnknown, kRed, kGreen };
  std::vector<LightState> lights(static_cast<size_t>(road.LightCount()), kUnknown);
  std::vector<double> redLeft(lights.size(), 0.0);
  bool firstLight = true;

  Motion m;
  m.s = std::fmod(150.0 + 911.0 * seed, road.Length());
  enum BrakePhase { kPending, kBraking, kHolding, kDone } phase = kPending;
  double phaseTime = 0;

  // Decides a light when the car first sees it: the first light of a drive is red, so every
  // drive shows a stop.
  auto see = [&](const Constraint& c, double d) {
    const size_t l = static_cast<size_t>(c.light);
    if (lights[l] == kUnknown && d < 120.0) {
      lights[l] = firstLight || decide.Uniform() < 0.5 ? kRed : kGreen;
      redLeft[l] = 6.0 + 10.0 * decide.Uniform();
      firstLight = false;
    }
    return lights[l] == kRed;
  };
  // The acceleration a driver picks: towards the street's limit, braking just enough to meet
  // every corner and red light ahead at its speed.
  auto control = [&](double s, double v) {
    const Position p = road.At(s);
    double vt = p.limit;
    if (p.curvature != 0) vt = std::min(vt, std::sqrt(kCornerLateral / std::abs(p.curvature)));
    double a = std::clamp((vt - v) * 1.5, -kMaxBrake, kMaxAccel);
    for (const Constraint& c : road.Constraints()) {
      const double d = road.Ahead(s, c.at);
      if (d > 200.0) continue;
      const bool stop = c.light >= 0;
      if (stop && !see(c, d)) continue;
      const double through = stop ? 0.0 : c.speed;
      const double room = std::max(stop ? d - 1.0 : d, 0.05);
      // Not speeding up past what still allows a comfortable slowdown...
      a = std::min(a, (std::sqrt(through * through + 2.0 * kComfortBrake * room) - v) * 1.5);
      // ...and braking as hard as needed once that comfortable point has passed.
      const double need = (through * through - v * v) / (2.0 * room);
      if (v > through && need < -kBrakeFrom) a = std::min(a, std::max(need, -kMaxBrake));
    }
    return std::max(a, -kMaxBrake);
  };
  // The clip starts mid-drive: rolling at what the street ahead allows, never below walking pace.
  m.v = kTownLimit;
  for (const Constraint& c : road.Constraints()) {
    const double d = road.Ahead(m.s, c.at);
    const double through = c.light >= 0 ? 0.0 : c.speed;
    m.v = std::min(m.v, std::sqrt(through * through + 2.0 * kBrakeFrom * d));
  }
  m.v = std::max(m.v, 6.0);

  const qint64 total = static_cast<qint64>(seconds * samplesPerSecond);
  out.clear();
  out.reserve(static_cast<size_t>(total));
  double t = 0;
  bool braked = false;
  int waitingAt = -1;
  for (qint64 i = 0; i < total; ++i) {
    for (int k = 0; k < steps; ++k) {
      double a = 0;
      if (phase == kPending && t >= brakeAt && m.v >= 5.0) {
        phase = kBraking;
        phaseTime = 0;
        braked = true;
      }
      if (phase == kBraking) {
        a = -kG * kHardBrakeG * std::min(1.0, (phaseTime + dt) / kHardBrakeRamp);
        if (m.v + a * dt <= 0) {
          a = -m.v / dt;
          phase = kHolding;
          phaseTime = 0;
        }
      } else if (phase == kHolding) {
        a = -m.v / dt;
        if (phaseTime >= kHoldAfterHardBrake) phase = kDone;
      } else if (waitingAt >= 0) {
        // Standing at a red light until it turns green.
        const size_t l = static_cast<size_t>(waitingAt);
        redLeft[l] -= dt;
        if (redLeft[l] <= 0) {
          lights[l] = kGreen;
          waitingAt = -1;
        }
      } else {
        for (const Constraint& c : road.Constraints()) {
          if (c.light < 0) continue;
          const size_t l = static_cast<size_t>(c.light);
          const double d = road.Ahead(m.s, c.at);
          if (lights[l] == kRed && d < 2.0 && m.v < 1.0) {
            m.v = 0;
            waitingAt = c.light;
          }
          // Passed: the next lap meets the light afresh.
          if (lights[l] != kUnknown && d > road.Length() - 30.0) lights[l] = kUnknown;
        }
        if (waitingAt < 0) a = control(m.s, m.v);
      }
      m.v = std::max(0.0, m.v + a * dt);
      m.s += m.v * dt;
      m.along = a;
      m.lateral = m.v * m.v * road.At(m.s).curvature;
      phaseTime += dt;
      t += dt;
    }
    out.push_back(m);
  }
  return braked;
}

}  // namespace

QByteArray LatitudeText(double degrees) { return PositionText(degrees, 2); }
QByteArray LongitudeText(double degrees) { return PositionText(degrees, 3); }

std::vector<DriveSample> SyntheticDrive(const QDateTime& startUtc, int seconds, int samplesPerSecond, int seed,
                                        DriveProfile profile) {
  const std::optional<uint32_t> start = StampOf(startUtc);
  if (!start || seconds <= 0 || samplesPerSecond <= 0 || samplesPerSecond > 1000) return {};
  const qint64 total = qint64{seconds} * samplesPerSecond;
  Rng noise(static_cast<uint64_t>(seed) * 2 + 2);
  Rng pick(static_cast<uint64_t>(seed) * 7 + 3);
  std::vector<DriveSample> out;
  out.reserve(static_cast<size_t>(total));

  auto stampAt = [&](qint64 i) {
    return static_cast<uint32_t>(std::min<qint64>(qint64{*start} + i / samplesPerSecond, UINT32_MAX));
  };
  auto position = [](double east, double north, DriveSample& s) {
    s.latitude = LatitudeText(kOriginLat + north / kMetresPerDegreeLat);
    s.longitude = LongitudeText(kOriginLon + east / kMetresPerDegreeLon);
  };

  if (profile == DriveProfile::Parking) {
    // Parked by the road near the first corner; a knock (a door, a trolley) rings for a moment.
    // On a sample, so the strongest moment is in the data whatever the sample rate.
    const double strength = 0.95 + 0.15 * pick.Uniform();  // 0.84 to 0.97 g at its peak
    const double knock = std::floor(seconds * (0.3 + 0.4 * pick.Uniform()) * samplesPerSecond) / samplesPerSecond;
    for (qint64 i = 0; i < total; ++i) {
      const double t = static_cast<double>(i) / samplesPerSecond;
      DriveSample s;
      s.stamp = stampAt(i);
      double x = 0.004 * noise.Gauss(), y = 0.004 * noise.Gauss(), z = 0.004 * noise.Gauss();
      const double since = t - knock;
      if (since >= 0 && since < 0.5) {
        const double ring = strength * std::exp(-since / 0.1) * std::cos(2.0 * kPi * 6.0 * since);
        x += 0.55 * ring;
        y -= 0.62 * ring;
        z += 0.30 * ring;
      }
      s.x = static_cast<float>(x);
      s.y = static_cast<float>(y);
      s.z = static_cast<float>(z);
      position(120.0, -18.0, s);
      out.push_back(std::move(s));
    }
    return out;
  }

  // Try the planned moment first; a drive that stood at lights past it brakes earlier instead.
  std::vector<Motion> motion;
  const double planned = seconds * (0.3 + 0.3 * pick.Uniform());
  for (double brakeAt : {planned, seconds * 0.15, 0.0})
    if (SimulateDrive(seed, seconds, samplesPerSecond, brakeAt, motion)) break;

  const Road& road = TheRoad();
  for (qint64 i = 0; i < total; ++i) {
    const Motion& m = motion[static_cast<size_t>(i)];
    DriveSample s;
    s.stamp = stampAt(i);
    const double rough = 0.5 + m.v / kTownLimit;  // the road shakes more at speed
    s.x = static_cast<float>(m.along / kG + 0.012 * noise.Gauss());
    s.y = static_cast<float>(m.lateral / kG + 0.012 * noise.Gauss());
    s.z = static_cast<float>(0.015 * rough * noise.Gauss());
    const Position p = road.At(m.s);
    position(p.east, p.north, s);
    s.speedTenths = static_cast<uint32_t>(std::lround(m.v * 36.0));
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<DriveSample> SyntheticDays(const QDateTime& startUtc, int days, int minutes) {
  std::vector<DriveSample> out;
  for (int d = 0; d < days; ++d) {
    const std::vector<DriveSample> day = SyntheticDrive(startUtc.addDays(d), minutes * 60, 1, d + 1);
    out.insert(out.end(), day.begin(), day.end());
  }
  return out;
}

std::optional<std::vector<DriveSample>> ReadDriveCsv(const QString& path, QString* error) {
  auto fail = [&](const QString& why) -> std::optional<std::vector<DriveSample>> {
    if (error) *error = QStringLiteral("%1: %2").arg(path, why);
    return std::nullopt;
  };
  constexpr qint64 kMaxCsvBytes = 64 * 1024 * 1024;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot open the file"));
  if (file.size() > kMaxCsvBytes) return fail(QStringLiteral("larger than 64 MB"));
  const QList<QByteArray> lines = file.readAll().split('\n');

  std::vector<DriveSample> samples;
  bool header = false;
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QByteArray line = lines[n].trimmed();
    if (line.isEmpty()) continue;
    const QString where = QStringLiteral("line %1: ").arg(n + 1);
    if (!header) {
      if (line.toLower() != "stamp,x,y,z,latitude,longitude,speed_kmh")
        return fail(where + QStringLiteral("the header must be stamp,x,y,z,latitude,longitude,speed_kmh"));
      header = true;
      continue;
    }
    const QList<QByteArray> f = line.split(',');
    if (f.size() != 7) return fail(where + QStringLiteral("expected 7 fields, found %1").arg(f.size()));
    DriveSample s;
    const QByteArray stamp = f[0].trimmed();
    bool ok = false;
    const qulonglong seconds = stamp.toULongLong(&ok);
    if (ok && seconds <= UINT32_MAX) {
      s.stamp = static_cast<uint32_t>(seconds);
    } else {
      QDateTime t = QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      t.setTimeZone(QTimeZone::utc());
      const std::optional<uint32_t> v = StampOf(t);
      if (!v) return fail(where + QStringLiteral("bad stamp \"%1\"").arg(QString::fromLatin1(stamp)));
      s.stamp = *v;
    }
    float* axes[] = {&s.x, &s.y, &s.z};
    for (int a = 0; a < 3; ++a) {
      *axes[a] = f[1 + a].trimmed().toFloat(&ok);
      if (!ok || !std::isfinite(*axes[a])) return fail(where + QStringLiteral("bad G value"));
    }
    for (int t = 0; t < 2; ++t) {
      const QByteArray text = f[4 + t].trimmed();
      const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
      });
      if (text.size() > 12 || !plain) return fail(where + QStringLiteral("bad position text"));
      (t == 0 ? s.latitude : s.longitude) = text;
    }
    const double kmh = f[6].trimmed().toDouble(&ok);
    if (!ok || !(kmh >= 0 && kmh < 1000)) return fail(where + QStringLiteral("bad speed"));
    s.speedTenths = static_cast<uint32_t>(std::lround(kmh * 10));
    samples.push_back(std::move(s));
  }
  if (!header) return fail(QStringLiteral("empty file"));
  return samples;
}

std::vector<DriveSample> SliceDrive(const std::vector<DriveSample>& samples, uint32_t fromStamp, int seconds) {
  std::vector<DriveSample> out;
  const qint64 end = qint64{fromStamp} + std::max(seconds, 0);
  for (const DriveSample& s : samples)
    if (s.stamp >= fromStamp && qint64{s.stamp} < end) out.push_back(s);
  return out;
}

std::vector<DriveEvent> FindEvents(const std::vector<DriveSample>& samples, double thresholdG, int maxEvents) {
  std::vector<DriveEvent> events;
  auto magnitude = [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); };
  bool open = false;
  uint32_t lastAbove = 0;
  for (const DriveSample& s : samples) {
    const double m = magnitude(s.x, s.y, s.z);
    if (!(m > thresholdG)) continue;
    const bool sameBurst = open && s.stamp >= lastAbove && s.stamp - lastAbove <= 2;
    if (!sameBurst) {
      if (static_cast<int>(events.size()) >= maxEvents) break;
      events.push_back({s.stamp, s.x, s.y, s.z});
      open = true;
    } else {
      DriveEvent& e = events.back();
      if (m > magnitude(e.x, e.y, e.z)) e = {s.stamp, s.x, s.y, s.z};
    }
    lastAbove = s.stamp;
  }
  return events;
}

}  // namespace kv
