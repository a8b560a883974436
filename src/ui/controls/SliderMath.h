#pragma once

namespace kv {

// The slider's geometry along its moving axis (x for a horizontal slider, y for a vertical one).
struct SliderAxis {
  int length = 0;       // the control's width (or height)
  int marginStart = 0;  // left (or top) margin
  int marginEnd = 0;    // right (or bottom) margin
  int thumb = 0;        // the thumb's width (or height)
  int min = 0;
  int max = 100;
};

// Pixel of the thumb's centre for `pos`. An empty range or a track no longer than the thumb puts
// the thumb at the start rather than dividing by zero.
int PositionToPixel(const SliderAxis& axis, int pos);
// Position for a thumb centre at `pixel`; truncated toward zero as the slider always has.
int PixelToPosition(const SliderAxis& axis, int pixel);

// `pos` kept within min..max (max first, then min, so a reversed range never misbehaves).
int ClampPosition(int pos, int min, int max);

// Lowest and highest pixel the thumb's centre may take.
int LowestThumbPixel(const SliderAxis& axis);
int HighestThumbPixel(const SliderAxis& axis);

// Distance kept between the mouse and the thumb's centre for a press at `press`: a press within
// half a thumb of the centre keeps its grip, a press farther away makes the thumb jump to it.
int DragOffsetFor(int press, int thumbCentre, int thumb);

// Where a slider key takes the position (already kept within the range).
enum class SliderKey { PageUp, PageDown, Home, End, Back, Forward };
int PositionAfterKey(SliderKey key, int pos, int min, int max, int pageSize);

}  // namespace kv
