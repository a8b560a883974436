#pragma once
#include <QByteArrayView>

namespace kv {

// Distance in kilometres between two positions in decimal degrees on the WGS-84 ellipsoid, by
// one pass of Vincenty's inverse formula (no iteration on the longitude difference). Exactly 0.0
// for the same point. Good to metres over the short legs of a trip, which is all it is used for.
double GeodesicDistanceKm(double lat1, double lon1, double lat2, double lon2);

// A position text in degrees and decimal minutes ("3730.1234", "-12700.5") in decimal degrees.
// The number is read as atof reads it (leading blanks, a sign, stops at the first character that
// does not belong; no number gives 0), but always with '.' as the decimal point whatever the
// locale. "nan", "inf", and anything beyond `limit` degrees (90 for a latitude, 180 for a
// longitude) is no position: 0, so no NaN or absurd value reaches a trip, an export or the map.
double DegreesFromPositionText(QByteArrayView text, double limit = 180.0);
// The number a text starts with, read as atof reads it (leading blanks, a sign, digits and a '.'
// whatever the locale; "0.812g" is 0.812). 0 for no number and for "nan", "inf" or a number out of
// the double's range.
double LeadingNumber(QByteArrayView text);
// The number a position text starts with: LeadingNumber.
double PositionTextNumber(QByteArrayView text);

}  // namespace kv
