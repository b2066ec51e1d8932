// The two rules the track walk applies to each event before it lands on its track: the cut at
// the end of its source media and the merge of an event that continues the last one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Kelvane/omfformat/read/OMFTrackWalk.h"

namespace {

CKvOmfEvent* MakeEvent(const char* media, std::int32_t editPoint, std::int32_t length, std::int32_t rampUp = 0) {
  auto* event = new CKvOmfEvent();
  CopyRecordText(event->record.szMediaFileName, media, "szMediaFileName");
  event->record.nEditPoint = editPoint;
  event->record.nLength = length;
  event->record.nRampUpLength = rampUp;
  return event;
}

TEST(TrackWalk, AnEventIsCutWhereItsSourceMediaEnds) {
  struct Case {
    std::int32_t offset, length, fileSamples, cut;
  };
  for (const Case& c : {Case{1000, 5000, 4000, 3000}, Case{1000, 5000, 6000, 5000}, Case{1000, 5000, 1000, 5000},
                        Case{0, 100, 0, 100}}) {
    eventRecord r;
    r.nDatasetOffset = c.offset;
    r.nLength = c.length;
    r.nFileSamples = c.fileSamples;
    CutAtSourceEnd(r);
    EXPECT_EQ(r.nLength, c.cut) << c.fileSamples;
  }
}

TEST(TrackWalk, AnEventThatContinuesTheLastOneIsMergedIntoIt) {
  struct Case {
    const char* media;
    std::int32_t editPoint, length, rampUp;
    bool merged;
  };
  // The last event: media "m", edit point 1000, length 48000.
  const Case cases[] = {
      {"m", 1031, 48000, 0, true},    // starts 31 samples after the last one's edit point
      {"m", 1032, 48000, 0, false},   // 32 samples: a new event
      {"m", 1040, 48000, 20, true},   // the ramp-up is counted back
      {"m", 969, 48000, 0, true},     // just before
      {"m", 1031, 47999, 0, false},   // another length
      {"M", 1000, 48000, 0, false},   // another media file (case matters)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editPoint);
    CKvOmfTrack track;
    track.AddEvent(MakeEvent("m", 1000, 48000));
    track.GetLastEvent()->record.nRampDownLength = 0;
    CKvOmfEvent* next = MakeEvent(c.media, c.editPoint, c.length, c.rampUp);
    next->record.fClipGain = 0.25f;
    next->record.nRampDownLength = 77;
    const bool merged = MergeIntoLast(track, next);
    EXPECT_EQ(merged, c.merged);
    if (merged) {
      EXPECT_EQ(track.eventList.count, 1u);
      EXPECT_EQ(track.GetLastEvent()->record.fClipGain, 0.25f);
      EXPECT_EQ(track.GetLastEvent()->record.nRampDownLength, 77);
    } else {
      delete next;
    }
  }
}

TEST(TrackWalk, NoMergeNearTheStartOfTheTimelineOrWithTinyEvents) {
  CKvOmfTrack track;
  track.AddEvent(MakeEvent("m", 10, 480));
  CKvOmfEvent* early = MakeEvent("m", 20, 480);  // 20 - 32 wraps below zero: never merged
  EXPECT_FALSE(MergeIntoLast(track, early));
  delete early;
  CKvOmfTrack tiny;
  tiny.AddEvent(MakeEvent("m", 1000, 1));
  CKvOmfEvent* one = MakeEvent("m", 1000, 1);
  EXPECT_FALSE(MergeIntoLast(tiny, one));
  delete one;
  CKvOmfEvent* none = MakeEvent("m", 1000, 480);
  CKvOmfTrack empty;
  EXPECT_FALSE(MergeIntoLast(empty, none));
  delete none;
}

}  // namespace
