// Where the event keys jump to, and where the events sit on the seek bar.
#include "recording/EventJumps.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

EventList Events(std::initializer_list<int> seconds) {
  EventList list;
  for (const int s : seconds) list.events.push_back(RecordingEvent{s, 0, 0, 0});
  list.eventCount = static_cast<int>(list.events.size());
  return list;
}

TEST(EventJumpsTest, TargetsAreTwoSecondsBeforeTheNextOrPreviousEvent) {
  // Out of order in the file, and one within the first two seconds: targets 0, 8000, 28000.
  const EventList events = Events({30, 1, 10});
  struct Case {
    qint64 now;
    bool forward;
    std::optional<qint64> target;
  };
  const Case cases[] = {
      {-5000, true, 0},      {0, true, 8000},  // the first one is where we are
      {7998, true, 28000},                     // just jumped to 8000 (to a seek unit): on to the next
      {20000, true, 28000},  {28000, true, std::nullopt},  // past the last: the caller goes to the next row
      {28000, false, 8000},  {29000, false, 8000},         // right after a jump back: one further
      {33000, false, 28000},                               // well past one: back to it
      {9000, false, 0},      {1000, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.now << (c.forward ? " forward" : " back"));
    EXPECT_EQ(EventJumpTarget(events, c.now, c.forward), c.target);
  }
  EXPECT_EQ(EventJumpTarget(EventList{}, 0, true), std::nullopt);
  EXPECT_EQ(EventJumpTarget(EventList{}, 5000, false), std::nullopt);
}

TEST(EventJumpsTest, MarksOnTheSeekBar) {
  EXPECT_EQ(EventMarkPositions(Events({30, 1, 10}), 60000), (std::vector<int>{166, 1666, 5000}));
  // An event after the end of a file cut short has no place on its bar.
  EXPECT_EQ(EventMarkPositions(Events({10, 70}), 60000), (std::vector<int>{1666}));
  EXPECT_TRUE(EventMarkPositions(Events({10}), 0).empty());
}

}  // namespace
}  // namespace kv
