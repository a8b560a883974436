/*
 * Converts between slider positions and thumb-centre pixels along one axis, and works out where
 * drags and keys move the position. Each function takes the geometry in a SliderAxis. Pixel maths
 * runs in double and comes back to int through ToInt.
 */
#include "ui/controls/SliderMath.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kv {
namespace {

// The pixels the thumb's centre can travel: for length 200, margins 5 and 5 and thumb 10 that is
// 180. It is 0 when margins and thumb fill the control.
int Track(const SliderAxis& axis) {
  return std::max(0, axis.length - axis.marginStart - axis.marginEnd - axis.thumb);
}

// A double that came from pixel arithmetic, made an int without undefined behaviour.
int ToInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(
      std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

int PositionToPixel(const SliderAxis& axis, int pos) {
  const double span = static_cast<double>(axis.max) - axis.min;
  const double ratio = span == 0 ? 0.0 : (static_cast<double>(pos) - axis.min) / span;
  // For the axis above with range 0..100, position 50 gives ratio 0.5, so 5 + 90 + 5 = 100.
  return axis.marginStart + ToInt(Track(axis) * ratio) + axis.thumb / 2;
}

int PixelToPosition(const SliderAxis& axis, int pixel) {
  const int track = Track(axis);
  if (track == 0) return axis.min;
  const double span = static_cast<double>(axis.max) - axis.min;
  // The inverse of PositionToPixel: pixel 100 on the axis above gives (100 - 5 - 5) / 180 * 100 =
  // 50.
  return ToInt(axis.min + (static_cast<double>(pixel) - axis.marginStart - axis.thumb / 2) / track * span);
}

int ClampPosition(int pos, int min, int max) {
  if (pos > max) pos = max;
  if (pos < min) pos = min;
  return pos;
}

int LowestThumbPixel(const SliderAxis& axis) {
  return axis.marginStart + axis.thumb / 2;
}

int HighestThumbPixel(const SliderAxis& axis) {
  return axis.length - axis.marginEnd - axis.thumb / 2;
}

int DragOffsetFor(int press, int thumbCentre, int thumb) {
  const int distance = press - thumbCentre;
  // With thumb 10, a press 4 pixels from the centre keeps offset 4, while a press 6 away gives 0.
  return std::abs(distance) > thumb / 2 ? 0 : distance;
}

int PositionAfterKey(SliderKey key, int pos, int min, int max, int pageSize) {
  // Widened to long long so that a position near INT_MAX plus a page cannot overflow before it is
  // clamped.
  long long next = pos;
  switch (key) {
    case SliderKey::PageUp:
      next -= pageSize;
      break;
    case SliderKey::PageDown:
      next += pageSize;
      break;
    case SliderKey::Home:
      next = min;
      break;
    case SliderKey::End:
      next = max;
      break;
    case SliderKey::Back:
      next -= 1;
      break;
    case SliderKey::Forward:
      next += 1;
      break;
  }
  next = std::clamp<long long>(next, INT_MIN, INT_MAX);
  return ClampPosition(static_cast<int>(next), min, max);
}

}  // namespace kv
