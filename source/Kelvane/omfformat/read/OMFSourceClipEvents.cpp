// The events of a source clip: one through the destination track, or one per piece when the
// clip's media is a sequence of several pieces.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Kelvane/omfformat/read/OMFSourceClip.h"
#include "common/Log.h"

namespace {

// The channel registered under a source reference's mob ID; null when none.
COMFMediaChannel* ChannelOf(COMFFormatPrivate& format, const SourceRef& ref) {
  return format.m_recordsByMobID[MobIDText(ref.sourceID)].m_pChannel;
}

// The channel of the master-mob track that the clip names. The channels of one multichannel file
// mob are registered under its one mob ID, so the channel found by that ID may be another
// track's, and the clip would take that channel's name.
COMFMediaChannel* ChannelOfClipTrack(ToolkitFile* file, ToolkitObject component, ToolkitObject master,
                                     COMFMediaChannel* found) {
  ToolkitObject clip = PieceSourceClip(file, component);
  SourceRef ref{};
  ToolkitObject track = nullptr;
  if (!master || !found->m_pMediaObject || !clip || omfiSourceClipReadRef(file, clip, &ref) != OM_ERR_NONE ||
      omfiMobFindTrackByID(file, master, ref.sourceTrackID, &track) != OM_ERR_NONE)
    return found;
  for (COMFMediaChannel* c : found->m_pMediaObject->m_channels)
    if (c->m_hMasterMob == master && c->m_hTrack == track && c->m_hFileMob == found->m_hFileMob && c->m_pDestChannel)
      return c;
  return found;
}

// Going through the unsigned type keeps the low 32 bits, so a value out of range wraps instead of
// being clamped: 4294967301 becomes 5.
std::int32_t To32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// The level an envelope has at `x`: its points joined by straight lines, held flat before the
// first and after the last.
float LevelAt(const std::vector<varyValues>& points, std::int64_t x) {
  const varyValues* before = nullptr;
  for (const varyValues& p : points) {
    if (p.position == x) return p.value;
    if (p.position > x) {
      if (!before) return p.value;
      const double t = static_cast<double>(x - before->position) / static_cast<double>(p.position - before->position);
      return static_cast<float>(before->value + t * (p.value - before->value));
    }
    before = &p;
  }
  return before ? before->value : 1.0f;
}

// The part of a clip's envelope that plays in [begin, end) of the clip (samples), from the
// piece's own start: its levels at both edges are kept so that the pieces play the same curve.
void SlicePoints(const std::vector<varyValues>& points, std::int64_t begin, std::int64_t end, CMList<varyValues>& to) {
  to.RemoveAll();
  if (points.empty()) return;
  to.AddTail(varyValues{0, LevelAt(points, begin)});
  for (const varyValues& p : points)
    if (p.position > begin && p.position < end) to.AddTail(varyValues{To32(p.position - begin), p.value});
  if (points.back().position >= end) to.AddTail(varyValues{To32(end - begin), LevelAt(points, end)});
}

std::vector<varyValues> PointsOf(const CMList<varyValues>& list) {
  std::vector<varyValues> out;
  for (auto* node = list.head; node; node = node->next) out.push_back(node->item);
  return out;
}

}  // namespace

// The clip's members that the piece events change, as they were.
struct COMFSourceClip::PieceSavedState {
  explicit PieceSavedState(const COMFSourceClip& c)
      : start(c.m_nStart), length(c.m_nLength), sourceStart(c.m_sourceRef.startTime), fadeIn(c.m_nFadeInLength),
        fadeOut(c.m_nFadeOutLength), clipFadeIn(c.m_nClipFadeInLength), clipFadeOut(c.m_nClipFadeOutLength),
        channel(c.m_pChannel), gain(PointsOf(c.m_gainList)), pan(PointsOf(c.m_panList)) {}
  void Restore(COMFSourceClip& c) const {
    c.m_nStart = start, c.m_nLength = length, c.m_sourceRef.startTime = sourceStart;
    c.m_nFadeInLength = fadeIn, c.m_nFadeOutLength = fadeOut;
    c.m_nClipFadeInLength = clipFadeIn, c.m_nClipFadeOutLength = clipFadeOut;
    c.m_pChannel = channel;
    Refill(c.m_gainList, gain);
    Refill(c.m_panList, pan);
  }
  static void Refill(CMList<varyValues>& list, const std::vector<varyValues>& points) {
    list.RemoveAll();
    for (const varyValues& p : points) list.AddTail(p);
  }

  std::int64_t start, length, sourceStart, fadeIn, fadeOut;
  std::int32_t clipFadeIn, clipFadeOut;
  COMFMediaChannel* channel;
  std::vector<varyValues> gain, pan;
};

// The fade-out length the next component gives, the component's line and its clip fades.
void COMFSourceClip::LogBeforeEvents(COMFCpnt* next) {
  // Without a next component m_nFadeOutLength keeps what it held, which is 0 after Read.
  if (next) m_nFadeOutLength = next->GetFadeLength();
  LogComponent();
  if (m_nClipFadeInType != 0)
    LogPrintf(1, 0, "FadeIn  %d type %d", static_cast<int>(m_nClipFadeInLength), static_cast<int>(m_nClipFadeInType));
  if (m_nClipFadeOutType != 0)
    LogPrintf(1, 0, "FadeOut %d type %d", static_cast<int>(m_nClipFadeOutLength), static_cast<int>(m_nClipFadeOutType));
}

std::int64_t COMFSourceClip::MakeEvent(COMFCpnt* next, CKvOmfEvent** out) {
  LogBeforeEvents(next);
  const std::int64_t result = WrapAdd(m_nStart, m_nLength);
  IMediaTrack* destination = m_pTrack->destination;
  if (!destination) return result;
  if (!m_pChannel) {
    Read(0, nullptr);
    if (!m_pChannel) return result;
  }
  if (m_pChannel->m_metrics.nSamples == 0) return result;
  if (!m_pChannel->m_pDestChannel) {
    LogPrintf(1, 0, "%s", "Media object missing");
    return result;
  }
  m_pChannel = ChannelOfClipTrack(m_hFile, m_hObject, m_hClipMasterMob, m_pChannel);
  CKvOmfEvent* event = destination->AddEvent(this, m_pChannel->m_pDestChannel, m_pChannel->m_strMediaFile.c_str());
  if (out)
    *out = event;
  else
    delete event;
  return WrapAdd(m_nStart, m_nLength);
}

std::int64_t COMFSourceClip::MakeSequenceEvents(COMFCpnt* next, CKvOmfEvent** out, CKvOmfTrack* track,
                                                ToolkitObject sequence) {
  (void)out;
  return MakePieceEvents(next, track, sequence, m_sourceRef.startTime);
}

std::int64_t COMFSourceClip::MakePieceEvents(COMFCpnt* next, CKvOmfTrack* track, ToolkitObject sequence,
                                             std::int64_t inPoint) {
  LogBeforeEvents(next);
  const std::int64_t result = WrapAdd(m_nStart, m_nLength);
  IMediaTrack* destination = m_pTrack->destination;
  if (!destination || !track) return result;

  ToolkitFile* file = m_hFile;
  COMFFormatPrivate& format = m_pTrack->format();
  const Rational editRate = m_pTrack->editRate;
  const RationalU32 sampleRate = format.m_sampleRate;
  auto samples = [&](std::int64_t x) { return timing::ConvertToSamples(x, editRate, sampleRate); };

  omfLength_t scratch = 0;
  omfiComponentDescribe(file, sequence, &m_hDataKind, &scratch);
  // Each piece's event is made as the clip's own would be, from the clip's members set to the
  // piece's part of it; the clip gets its own members back afterwards.
  PieceSavedState saved(*this);
  const std::int64_t clipEnd = WrapAdd(inPoint, saved.length);
  ScopedIterator iter(file);
  ToolkitSearchCriteria none = NoCriteria();
  for (;;) {
    omfPosition_t at = 0;
    ToolkitObject piece = nullptr;
    omfErr_t code = omfiSequenceWalkComponents(iter.get(), sequence, &none, &at, &piece);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    if (code != OM_ERR_NONE) RaiseOmfError(code);
    if (at >= clipEnd) break;
    ToolkitObject kind = nullptr;
    omfLength_t length = 0;
    if (omfiComponentDescribe(file, piece, &kind, &length) != OM_ERR_NONE) continue;
    const std::int64_t begin = std::max<std::int64_t>(inPoint, at);
    const std::int64_t end = std::min<std::int64_t>(clipEnd, WrapAdd(at, length));
    if (end <= begin) continue;
    ToolkitObject clip = PieceSourceClip(file, piece);
    SourceRef ref{};
    if (!clip || omfiSourceClipReadRef(file, clip, &ref) != OM_ERR_NONE) continue;  // a filler: silence
    COMFMediaChannel* channel = ChannelOf(format, ref);
    if (!channel || !channel->m_pDestChannel) {
      // The pieces after it keep their places: each is placed from the clip's start.
      LogPrintf(1, 0, "%s", "Media object missing");
      continue;
    }
    if (channel->m_metrics.nSamples == 0) continue;
    m_pChannel = channel;
    m_nStart = WrapAdd(saved.start, begin - inPoint);
    m_nLength = end - begin;
    m_sourceRef.startTime = WrapAdd(ref.startTime, begin - at);
    // A fade belongs to the piece that holds the clip's edge it shapes.
    const bool first = begin == inPoint, last = end == clipEnd;
    m_nClipFadeInLength = first ? To32(std::min<std::int64_t>(saved.clipFadeIn, m_nLength)) : 0;
    m_nFadeInLength = first ? std::min(saved.fadeIn, m_nLength) : 0;
    m_nClipFadeOutLength = last ? To32(std::min<std::int64_t>(saved.clipFadeOut, m_nLength)) : 0;
    m_nFadeOutLength = last ? std::min(saved.fadeOut, m_nLength) : 0;
    const std::int64_t from = samples(begin - inPoint), to = samples(end - inPoint);
    SlicePoints(saved.gain, from, to, m_gainList);
    SlicePoints(saved.pan, from, to, m_panList);
    if (CKvOmfEvent* event = destination->AddEvent(this, channel->m_pDestChannel, channel->m_strMediaFile.c_str()))
      track->AddEvent(event);
  }
  saved.Restore(*this);
  return result;
}
