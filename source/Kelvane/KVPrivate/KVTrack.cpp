/*
 * Turns one timeline clip into an event record whose times are sample counts. AddEvent settles the
 * track's sample rate first, converts position, length, source offset and fades through
 * EditUnitsToSamples, and then fills in texts, timing, gains and envelopes. The fades are stored
 * whole with both half lengths 0, so an event's body starts where its fade-in ends. The track
 * keeps only the sample rate from this work; the finished event goes to the caller.
 */
#include <algorithm>
#include <limits>

#include "Kelvane/KVPrivate.h"
#include "Kelvane/KVPrivate/KVNumbers.h"
#include "Kelvane/timing/Rates.h"

namespace {

// Gains that do not fit a float become its largest value of that sign.
float ToFloatGain(double gain) {
  if (std::isnan(gain)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double kMax = std::numeric_limits<float>::max();
  // Both limits are tested before the cast, because converting a double outside float's range is
  // undefined. An infinite gain ends here too and becomes the largest finite value.
  if (gain > kMax) return std::numeric_limits<float>::max();
  if (gain < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(gain);
}

// Appends to what the target already holds; AddEvent passes the empty lists of a new record.
void CopyPoints(CMList<varyValues>& to, const CMList<varyValues>& from) {
  for (auto* node = from.head; node; node = node->next) to.AddTail(node->item);
}

}  // namespace

std::int32_t CKVTrack::EditUnitsToSamples(double editUnits) {
  std::int64_t p = kvnum::TruncateSaturating<std::int64_t>(editUnits);
  std::uint32_t n = 0;
  std::uint32_t d = 0;
  std::uint32_t fps = 0;
  // Without a source track all three values stay 0 and go into the conversion like that.
  if (m_pSourceTrack) m_pSourceTrack->GetEditRate(&n, &d, &fps);
  std::uint32_t rate = m_nSampleRate;
  // A denominator of 1 means a whole number of edit units per second, which then serves as the
  // sample rate: 48000/1 gives 48000.
  if (rate == 0 && d == 1) rate = n;
  return timing::ConvertPositionFloor(p, n, d, rate);
}

// Returns a new event that the caller owns, or null without an event or a destination channel.
// Nothing here adds it to a track.
CKvOmfEvent* CKVTrack::AddEvent(IMediaEvent* pEvent, IMediaChannel* pDestinationChannel, const char* pszMediaPath) {
  if (!pDestinationChannel || !pEvent) return nullptr;
  IMediaChannel* src = pEvent->GetChannel();
  auto* details = dynamic_cast<IMediaClipDetails*>(pEvent);
  const std::string mediaPath = pszMediaPath ? pszMediaPath : "";

  // This must come before the conversions below, which read m_nSampleRate. Once the rate is set,
  // later clips leave it alone.
  if (m_nSampleRate == 0 && src) {
    mediaMetrics sourceMetrics;
    src->GetMetrics(&sourceMetrics);
    m_nSampleRate = sourceMetrics.nSampleRate;
  }

  const std::int32_t pos = EditUnitsToSamples(pEvent->GetPosition());
  const std::int32_t len = EditUnitsToSamples(pEvent->GetLength());
  const std::int32_t off = EditUnitsToSamples(pEvent->GetSourceOffset());
  // Without a fade of its own the clip fades over its overlap with the neighbouring transition.
  auto fade = [&](double own, double overlap) -> std::int32_t {
    if (own != 0.0) return EditUnitsToSamples(own);
    if (overlap != 0.0) return EditUnitsToSamples(overlap);
    return 0;
  };
  const std::int32_t fin = fade(pEvent->GetFadeInLength(), details ? details->GetPreviousOverlap() : 0.0);
  const std::int32_t fout = fade(pEvent->GetFadeOutLength(), details ? details->GetNextOverlap() : 0.0);

  mediaMetrics m;
  pDestinationChannel->GetMetrics(&m);

  auto* event = new CKvOmfEvent();
  eventRecord& r = event->record;
  CopyRecordText(r.szMediaFileName, pDestinationChannel->GetMobIDString().c_str(), "szMediaFileName");
  std::string clipName = details ? details->GetClipName() : std::string();
  // The name falls back from the clip to its source channel, and then to the destination's track
  // name.
  if (clipName.empty() && src) clipName = src->GetSourceName();
  if (clipName.empty()) clipName = pDestinationChannel->GetTrackName();
  CopyRecordText(r.szClipName, clipName.c_str(), "szClipName");
  std::string fileName;
  SplitPath(mediaPath, &fileName, nullptr);
  CopyRecordText(r.szChannelFileName, fileName.c_str(), "szChannelFileName");
  std::string locator = details ? details->GetLocatorText() : std::string();
  CopyRecordText(r.szMediaLocator, locator.empty() ? mediaPath.c_str() : locator.c_str(), "szMediaLocator");
  CopyRecordText(r.szFullPath, mediaPath.c_str(), "szFullPath");

  // The host's clip is the body and both fades. Fades that fill the clip leave no body, and fades
  // longer than the clip are cut to it, the fade-in first: the clip keeps its own length.
  const auto whole = static_cast<std::uint32_t>(len);
  const std::uint32_t rampUp = std::min(static_cast<std::uint32_t>(fin), whole);
  // rampUp is at most whole, so the unsigned difference cannot wrap. With a length of 500 and
  // fades of 400 and 200, the ramps become 400 and 100 and the body 0.
  const std::uint32_t rampDown = std::min(static_cast<std::uint32_t>(fout), whole - rampUp);
  r.nEditPoint = kvnum::Add32(pos, static_cast<std::int32_t>(rampUp));
  r.nLength = static_cast<std::int32_t>(whole - rampUp - rampDown);
  // The source offset moves by the same amount as the edit point, which keeps the body aligned
  // with its audio.
  r.nDatasetOffset = kvnum::Add32(off, static_cast<std::int32_t>(rampUp));
  r.nBitsPerSample = m.nBitsPerSample;
  r.nRampUpLength = static_cast<std::int32_t>(rampUp);
  r.nRampDownLength = static_cast<std::int32_t>(rampDown);
  r.nRampUpHalfLength = 0;
  r.nRampDownHalfLength = 0;
  r.fStartGain = ToFloatGain(pEvent->GetStartGain());
  r.fClipGain = ToFloatGain(pEvent->GetEndGain());
  r.nFileSamples = static_cast<std::int32_t>(m.nSamples);
  r.fChannelGain = details ? ToFloatGain(details->GetLevel()) : 1.0f;
  if (details) {
    CopyPoints(r.gainList, details->GetGainPoints());
    CopyPoints(r.panList, details->GetPanPoints());
  }

  // A fade-in over the whole clip starts from silence; the fade and the clip's gain stay.
  if (rampUp == whole) r.fStartGain = 0.0f;
  if (r.nBitsPerSample == 0) {
    r.nBitsPerSample = 16;
    if (r.fStartGain == 0.0f) {
      r.fStartGain = 1.0f;
      r.fClipGain = 1.0f;
    }
  }
  return event;
}

void CKVTrack::Close() {}

std::string CKVTrack::GetName() { return m_strName; }

// The outputs keep whatever the caller put there, so a caller has to initialise them, as
// EditUnitsToSamples does.
double CKVTrack::GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator, std::uint32_t* pNominalFps) {
  (void)pNumerator;
  (void)pDenominator;
  (void)pNominalFps;
  return 0.0;
}

double CKVTrack::GetLength() { return 0.0; }

double CKVTrack::GetStartTimecode() { return 0.0; }

void CKVTrack::Import(IMediaTrack* pDestination, CKvOmfTrack* pTrack) {
  (void)pDestination;
  (void)pTrack;
}
