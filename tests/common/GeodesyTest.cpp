#include "common/Geodesy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

double Rounded3(double km) { return std::round(km * 1000) / 1000; }

TEST(GeodesyTest, SamePointIsExactlyZero) {
  EXPECT_EQ(GeodesicDistanceKm(37.5, 127.25, 37.5, 127.25), 0.0);
  EXPECT_EQ(GeodesicDistanceKm(0, 0, 0, 0), 0.0);
}

TEST(GeodesyTest, ShortLegs) {
  struct Case {
    double lat1, lon1, lat2, lon2, km;
  };
  const Case cases[] = {
      {37.0, 127.0, 37.0, 127.01, 0.888},   // east
      {37.0, 127.0, 37.01, 127.0, 1.110},   // north
      {37.01, 127.0, 37.0, 127.0, 1.110},   // either direction
      {-37.0, 127.0, -37.0, 127.01, 0.888}, // south mirrors north
      {37.0, -127.01, 37.0, -127.0, 0.888}, // west mirrors east
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2);
    EXPECT_EQ(Rounded3(GeodesicDistanceKm(c.lat1, c.lon1, c.lat2, c.lon2)), c.km);
  }
}

TEST(GeodesyTest, LongerDistancesStayFinite) {
  // Seoul to Busan, about 325 km.
  EXPECT_NEAR(GeodesicDistanceKm(37.5665, 126.9780, 35.1796, 129.0756), 325.0, 2.0);
  // Along the equator sin(alpha) is exactly 1; one pass without iterating then measures on the
  // polar radius (110.95 km a degree rather than 111.32), but never gives NaN.
  EXPECT_NEAR(GeodesicDistanceKm(0, 10, 0, 11), 110.95, 0.01);
}

TEST(GeodesyTest, PositionTextToDegrees) {
  struct Case {
    const char* text;
    double degrees;
  };
  const Case cases[] = {
      {"3730.0000", 37.5},
      {"12700.6000", 127.01},
      {"-3730.0000", -37.5},
      {"-12715.0000", -127.25},
      {"  \t3730.0", 37.5},    // leading blanks
      {"+3730", 37.5},
      {"3730.0N", 37.5},       // stops at the first other character
      {"0000.0000", 0.0},
      {"", 0.0},
      {"N3730", 0.0},
      {"--3730", 0.0},
      {"-", 0.0},
      {".5", 0.005 / 0.6},     // 0.5 minutes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(DegreesFromPositionText(c.text), c.degrees, 1e-12);
  }
  EXPECT_EQ(DegreesFromPositionText(QByteArrayView()), 0.0);
}

// Texts that are no place on the globe are no position: 0, never NaN or infinity, so nothing
// absurd reaches a trip, an export or the map.
TEST(GeodesyTest, NoPositionFromTextsThatAreNone) {
  struct Case {
    const char* text;
    double limit;
    double degrees;
  };
  const Case cases[] = {
      {"nan", 180, 0.0},        {"-nan", 90, 0.0},      {"inf", 180, 0.0},
      {"-infinity", 90, 0.0},   {"1e400", 180, 0.0},    {"1e300", 180, 0.0},
      {"9100.0000", 90, 0.0},   {"9000.0000", 90, 90.0}, {"18100.0000", 180, 0.0},
      {"-18000.0000", 180, -180.0}, {"9100.0000", 180, 91.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const double degrees = DegreesFromPositionText(c.text, c.limit);
    EXPECT_TRUE(std::isfinite(degrees));
    EXPECT_EQ(degrees, c.degrees);
  }
  EXPECT_EQ(LeadingNumber("0.812g"), 0.812);
  EXPECT_EQ(LeadingNumber("nan"), 0.0);
}

}  // namespace
}  // namespace kv
