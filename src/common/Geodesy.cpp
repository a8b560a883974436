#include "common/Geodesy.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv {

double GeodesicDistanceKm(double lat1, double lon1, double lat2, double lon2) {
  if (lat1 == lat2 && lon1 == lon2) return 0.0;

  constexpr double a = 6378137.0;
  constexpr double b = 6356752.31414091;
  constexpr double f = 0.0033528107;
  constexpr double toRadians = 3.141592653589793 / 180.0;

  const double U1 = std::atan((1 - f) * std::tan(lat1 * toRadians));
  const double U2 = std::atan((1 - f) * std::tan(lat2 * toRadians));
  const double lambda = (lon2 - lon1) * toRadians;
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
  const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);
  const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);

  const double t1 = cosU2 * sinLambda;
  const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
  const double sinSqSigma = t1 * t1 + t2 * t2;
  const double sinSigma = std::sqrt(sinSqSigma);
  const double cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
  const double sigma = std::atan(sinSigma / cosSigma);

  double sinAlpha = sinSqSigma != 0 ? cosU1 * cosU2 * sinLambda / sinSigma : 0;
  // In exact arithmetic |sin alpha| <= 1; the clamp keeps asin from a NaN whatever the rounding.
  sinAlpha = std::clamp(sinAlpha, -1.0, 1.0);
  const double cosAlpha = std::cos(std::asin(sinAlpha));
  const double cosSqAlpha = cosAlpha * cosAlpha;
  const double cos2SigmaM = cosSqAlpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha : 0;

  const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
  const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
  const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
  const double deltaSigma =
      B * sinSigma *
      (cos2SigmaM + B / 4 *
                        (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                         B / 6 * cos2SigmaM * (-3 + 4 * sinSqSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
  return b * A * (sigma - deltaSigma) / 1000;
}

double LeadingNumber(QByteArrayView text) {
  const char* p = text.data();
  const char* end = p + text.size();
  // atof's blanks, in the C locale.
  while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  double value = 0;
  // from_chars takes no sign of its own here (a second sign is no number, as for atof) and never
  // looks at the locale, which the application object sets from the environment.
  if (p == end || *p == '+' || *p == '-' || std::from_chars(p, end, value).ec != std::errc()) return 0;
  // from_chars reads "nan" and "inf" as well; no file means either.
  if (!std::isfinite(value)) return 0;
  return negative ? -value : value;
}

double PositionTextNumber(QByteArrayView text) {
  return LeadingNumber(text);
}

double DegreesFromPositionText(QByteArrayView text, double limit) {
  const double v = PositionTextNumber(text) / 100;
  const double d = std::trunc(v);
  const double degrees = d + (v - d) * 100 / 60;
  return std::abs(degrees) <= limit ? degrees : 0.0;
}

}  // namespace kv
