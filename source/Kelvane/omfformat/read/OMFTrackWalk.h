// Pieces of the track walk that the nested-clip expansion shares.
#pragma once

#include <cstdint>
#include <string>

#include "Kelvane/omfformat/read/OMFComponents.h"
#include "Kelvane/timing/Rates.h"
#include "Kelvane/timing/Timecode.h"

// The log line of a component: where it starts, as the timecode of a frame count of the track's
// edit rate (the import's frame rule), its kind and its length.
void LogComponentLine(std::int32_t containerID, std::int64_t frames, Rational editRate, bool drop, const char* kind,
                      std::int64_t length);

// Ends the event where its source media ends.
void CutAtSourceEnd(eventRecord& event);
// True (and the new event deleted) when it continues the track's last event.
bool MergeIntoLast(CKvOmfTrack& track, CKvOmfEvent* event);

enum class NestedOutcome {
  kDeclined,          // the walk goes on with its ordinary steps
  kExpanded,          // the events are made; the walk drops the current component
  kFirstSegmentOnly,  // the previous component is gone; the current one goes on as usual
};
// A clip whose span covers more than the first clip of a nested sequence becomes one event per
// inner clip. `previous` is deleted (and cleared) when the expansion used it.
NestedOutcome ExpandNestedClip(COMFTrackPrivate& track, COMFCpnt* current, std::int64_t position,
                               COMFCpnt*& previous);
