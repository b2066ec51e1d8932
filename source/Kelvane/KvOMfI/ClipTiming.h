// A host clip's timing as an event's fields and back. The driver encodes what the host reports
// (positions in samples, fades as spans inside the clip); the writer decodes the event into the
// clip it lays on a track. Kept side by side so that the two stay each other's inverse.
#pragma once

#include <cstdint>

#include "Kelvane/KvOMfI.h"

// A clip as the host reports it, in samples. Without a fade-in both fade-in ends are 0; without a
// fade-out it starts at the duration. The fade-out start is at most the duration and the fade-in
// end no earlier than its start.
struct HostClipTiming {
  std::int64_t start = 0;     // on the timeline
  std::int64_t inPoint = 0;   // in the source
  std::int64_t duration = 0;
  std::int64_t fadeInStart = 0;
  std::int64_t fadeInEnd = 0;
  std::int64_t fadeOutStart = 0;
};

// What the encoding tells the driver beyond the event's fields.
struct ClipTimingNotes {
  std::uint32_t advance = 0;  // how far the clip moves the track's running end
  // A fade-in reaching more than two samples before its source's start was cut to its body.
  bool cutFadeIn = false;
  std::uint32_t eventStart = 0;  // with cutFadeIn: where the event began
  std::int32_t sourceStart = 0;  // with cutFadeIn: where in the source it began
};

// Fills the event's edit point, body length, ramps and dataset offset from the host clip; the
// running end is where the track's previous clip ended (a clip one sample early joins it).
ClipTimingNotes EncodeClipTiming(const HostClipTiming& clip, std::uint32_t runningEnd, eventRecord& rec);

// The clip that the writer lays for an event: its timeline start (fade-in included), the cut in
// (the fade-in's end), the fade-in's length, the whole length and the source start. A dataset
// offset of -1 counts as 0.
struct WriterClipTiming {
  std::uint32_t cutIn = 0;
  std::uint32_t start = 0;
  std::uint32_t fadeIn = 0;
  std::uint64_t length = 0;
  std::uint32_t sourceStart = 0;
};
WriterClipTiming DecodeClipTiming(const eventRecord& rec);
