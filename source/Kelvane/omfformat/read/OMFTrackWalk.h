// Pieces of the track walk that the nested-clip expansion shares.
#pragma once

#include <cstdint>
#include <string>

#include "Kelvane/omfformat/read/OMFComponents.h"

// "hh:mm:ss:ff" (";" when drop frame) of a frame count at the nominal rate of the edit rate.
std::string TimecodeText(std::int64_t frames, Rational editRate, std::uint32_t drop);
// Samples of the session rate in the track's edit units, rounded as the writer rounds lengths.
std::int64_t SamplesToEditUnits(std::int64_t samples, Rational editRate, RationalU32 sampleRate);
// Position conversion of the toolkit, from the edit rate to the session rate, rounding up.
std::int64_t EditUnitsToSamplesCeiling(std::int64_t position, Rational editRate, RationalU32 sampleRate);
void LogComponentLine(std::int32_t containerID, const std::string& timecode, const char* kind, std::int64_t length);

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
