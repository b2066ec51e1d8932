#include "Kelvane/KvOMfI/ClipTiming.h"

namespace {

// Positions run to 2^32 - 1 samples (a day at 48 kHz), beyond the event fields' signed range:
// every sum is taken on the unsigned values and wraps as they do.
std::uint32_t Unsigned(std::int64_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t Field(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Half a ramp in single precision, truncated toward zero, as the events have always stored it.
std::uint32_t HalfOf(std::uint32_t ramp) { return static_cast<std::uint32_t>(static_cast<float>(ramp) / 2.0f); }

}  // namespace

ClipTimingNotes EncodeClipTiming(const HostClipTiming& clip, std::uint32_t runningEnd, eventRecord& rec) {
  std::uint32_t rampUp = Unsigned(clip.fadeInEnd - clip.fadeInStart);
  const std::uint32_t rampDown = Unsigned(clip.duration - clip.fadeOutStart);
  std::uint32_t upHalf = HalfOf(rampUp);
  std::uint32_t downHalf = HalfOf(rampDown);
  const std::uint32_t upRest = rampUp - upHalf, downRest = rampDown - downHalf;
  std::uint32_t editPoint = Unsigned(clip.start) + upRest;
  const std::uint32_t length = Unsigned(clip.duration) - upRest - downRest;
  const std::uint32_t offset = Unsigned(clip.inPoint) + upRest;

  ClipTimingNotes notes;
  if (clip.fadeInStart == 1) downHalf += 1;
  const std::uint32_t joinAt = editPoint + upHalf;
  if (joinAt != runningEnd && joinAt == runningEnd - 1) editPoint += 1;
  const std::uint32_t halves = downHalf + upHalf;
  notes.advance = length >= halves ? length - halves + rampDown : rampDown;
  // A source start a sample or two before the source is a rounding of the host's; further
  // before, the fade-in reaches into audio that is not there.
  const std::int32_t sourceStart = Field(offset - rampUp + upHalf);
  if (sourceStart == -1) {
    upHalf += 1;
  } else if (sourceStart == -2) {
    upHalf += 2;
  } else if (sourceStart < -2) {
    notes.cutFadeIn = true;
    notes.eventStart = editPoint - rampUp + upHalf;
    notes.sourceStart = sourceStart;
    rampUp = upHalf;
    editPoint += upHalf;
  }
  rec.nRampUpLength = Field(rampUp);
  rec.nRampUpHalfLength = Field(upHalf);
  rec.nRampDownLength = Field(rampDown);
  rec.nRampDownHalfLength = Field(downHalf);
  rec.nEditPoint = Field(editPoint);
  rec.nLength = Field(length);
  rec.nDatasetOffset = Field(offset);
  return notes;
}

WriterClipTiming DecodeClipTiming(const eventRecord& rec) {
  const std::uint32_t editPoint = static_cast<std::uint32_t>(rec.nEditPoint);
  const std::uint32_t up = static_cast<std::uint32_t>(rec.nRampUpLength);
  const std::uint32_t upHalf = static_cast<std::uint32_t>(rec.nRampUpHalfLength);
  const std::uint32_t down = static_cast<std::uint32_t>(rec.nRampDownLength);
  const std::uint32_t downHalf = static_cast<std::uint32_t>(rec.nRampDownHalfLength);
  const std::uint32_t body = static_cast<std::uint32_t>(rec.nLength);
  WriterClipTiming t;
  t.cutIn = editPoint + upHalf;
  t.start = editPoint - up + upHalf;
  t.fadeIn = t.cutIn - t.start;
  // The sum is made in 64 bits so that two large halves cannot wrap and pass the test. A body of
  // 10 between ramps of 40 with halves of 20 fails it, and the length is 80.
  if (static_cast<std::uint64_t>(body) >= static_cast<std::uint64_t>(upHalf) + downHalf)
    t.length = static_cast<std::uint32_t>(body + up - upHalf + down - downHalf);
  else
    t.length = static_cast<std::uint32_t>(up + down);
  const std::int32_t offset = rec.nDatasetOffset == -1 ? 0 : rec.nDatasetOffset;
  t.sourceStart = static_cast<std::uint32_t>(static_cast<std::uint32_t>(offset) - up + upHalf);
  return t;
}
