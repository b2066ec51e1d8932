/*
 * Translates between a host clip's fades, which lie inside the clip, and an event whose body runs
 * from the middle of one fade to the middle of the other. EncodeClipTiming fills the record, then
 * adjusts it for a join with the previous clip and for a source start before 0. DecodeClipTiming
 * rebuilds start, lengths and source start from the record alone.
 */
#include "Kelvane/KvOMfI/ClipTiming.h"

ClipTimingNotes EncodeClipTiming(const HostClipTiming& clip, std::int32_t runningEnd, eventRecord& rec) {
  const auto rampUp = static_cast<std::int32_t>(clip.fadeInEnd - clip.fadeInStart);
  const auto rampDown = static_cast<std::int32_t>(clip.duration - clip.fadeOutStart);
  rec.nRampUpLength = rampUp;
  // An odd ramp rounds its half down: 5 gives 2.
  rec.nRampUpHalfLength = static_cast<std::int32_t>(static_cast<float>(rampUp) / 2.0f);
  rec.nRampDownLength = rampDown;
  rec.nRampDownHalfLength = static_cast<std::int32_t>(static_cast<float>(rampDown) / 2.0f);
  const auto start32 = static_cast<std::int32_t>(clip.start);
  const auto duration32 = static_cast<std::int32_t>(clip.duration);
  const auto inPoint32 = static_cast<std::int32_t>(clip.inPoint);
  // Start 1000, in point 200, duration 500, fade-in 100 and fade-out 40 give edit point 1050, body
  // 430 and offset 250. DecodeClipTiming turns these back into 1000, 500 and 200.
  rec.nEditPoint = start32 + rampUp - rec.nRampUpHalfLength;
  rec.nLength = duration32 - (rampUp - rec.nRampUpHalfLength) - (rampDown - rec.nRampDownHalfLength);
  rec.nDatasetOffset = inPoint32 + rampUp - rec.nRampUpHalfLength;

  ClipTimingNotes notes;
  if (clip.fadeInStart == 1) rec.nRampDownHalfLength += 1;
  const std::int32_t joinAt = rec.nEditPoint + rec.nRampUpHalfLength;
  // Just a gap of one sample is closed: with a running end of 1000, a fade-in ending at 999 moves
  // the edit point by 1, one ending at 998 does not.
  if (joinAt != runningEnd && joinAt == runningEnd - 1) rec.nEditPoint += 1;
  const std::int32_t halves = rec.nRampDownHalfLength + rec.nRampUpHalfLength;
  // Counted from the end of the fade-in: in the example above 430 - 70 + 40 = 400, from 1100 to
  // the clip's end at 1500.
  notes.advance = static_cast<std::uint32_t>(rec.nLength) >= static_cast<std::uint32_t>(halves)
                      ? rec.nLength - halves + rec.nRampDownLength
                      : rec.nRampDownLength;
  const std::int32_t sourceStart = rec.nDatasetOffset - rec.nRampUpLength + rec.nRampUpHalfLength;
  // A larger half moves the decoded source start up to 0: in point -2 with a ramp of 100 has
  // offset 48, and a half of 52 gives 48 - 100 + 52 = 0.
  if (sourceStart == -1) {
    rec.nRampUpHalfLength += 1;
  } else if (sourceStart == -2) {
    rec.nRampUpHalfLength += 2;
  } else if (sourceStart < -2) {
    notes.cutFadeIn = true;
    // Must be taken before the ramp and edit point are overwritten below.
    notes.eventStart = rec.nEditPoint - rec.nRampUpLength + rec.nRampUpHalfLength;
    notes.sourceStart = sourceStart;
    rec.nRampUpLength = rec.nRampUpHalfLength;
    rec.nEditPoint += rec.nRampUpHalfLength;
  }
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
