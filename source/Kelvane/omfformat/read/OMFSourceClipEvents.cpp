// The events of a source clip: one through the destination track, or one per piece when the
// clip's media is a sequence of several pieces.
#include <cstring>

#include "Kelvane/omfformat/read/OMFSourceClip.h"
#include "common/Log.h"

namespace {

// The channel registered under a source reference's mob ID; null when none.
COMFMediaChannel* ChannelOf(COMFFormatPrivate& format, const SourceRef& ref) {
  return format.m_recordsByMobID[MobIDText(ref.sourceID)].m_pChannel;
}

// Going through the unsigned type keeps the low 32 bits, so a value out of range wraps instead of
// being clamped: 4294967301 becomes 5.
std::int32_t To32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

}  // namespace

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

// Every path returns an end position, so a caller can move on even when no event was made. `*out`
// is written only on success and must be preset to null by a caller that tests it.
std::int64_t COMFSourceClip::MakeEvent(COMFCpnt* next, CKvOmfEvent** out) {
  LogBeforeEvents(next);
  // Taken before the Read below can reset m_nStart and m_nLength, so the early returns give the
  // end the clip had on entry.
  const std::int64_t result = WrapAdd(m_nStart, m_nLength);
  IMediaTrack* destination = m_pTrack->destination;
  if (!destination) return result;
  if (!m_pChannel) {
    // A clip that has no channel yet gets one more chance to resolve its reference before it is
    // given up.
    Read(0, nullptr);
    if (!m_pChannel) return result;
  }
  if (m_pChannel->m_metrics.nSamples == 0) return result;
  if (!m_pChannel->m_pDestChannel) {
    LogPrintf(1, 0, "%s", "Media object missing");
    return result;
  }
  CKvOmfEvent* event = destination->AddEvent(this, m_pChannel->m_pDestChannel, m_pChannel->m_strMediaFile.c_str());
  // A caller that passes `out` receives the event; otherwise nobody would hold it, and it is
  // deleted here.
  if (out)
    *out = event;
  else
    delete event;
  return WrapAdd(m_nStart, m_nLength);
}

// The outer loop takes a piece and builds its event through MakeEvent; the inner loop then chains
// the following pieces onto it, each starting where the one before ended. Both loops draw on the
// same iterator, so a piece taken by one is not seen again by the other.
std::int64_t COMFSourceClip::MakeSequenceEvents(COMFCpnt* next, CKvOmfEvent** out, CKvOmfTrack* track,
                                                ToolkitObject sequence) {
  (void)out;
  LogBeforeEvents(next);
  // Kept in a local because Read, called below, overwrites m_nLength.
  const std::int64_t L = m_nLength;
  const std::int64_t result = WrapAdd(m_nStart, L);
  if (!m_pTrack->destination || !track) return result;

  ToolkitFile* file = m_hFile;
  COMFFormatPrivate& format = m_pTrack->format();
  const Rational editRate = m_pTrack->editRate;
  const RationalU32 sampleRate = format.m_sampleRate;
  auto conv = [&](std::int64_t x) { return timing::ConvertToSamples(x, editRate, sampleRate); };

  omfLength_t scratch = 0;
  // Only the data kind is wanted here; the sequence's own length lands in `scratch`, and L stays
  // the limit.
  omfiComponentDescribe(file, sequence, &m_hDataKind, &scratch);
  ScopedIterator iter(file);
  std::int64_t consumed = 0;
  std::int64_t lastLength = 0;
  // The walk of the pieces; false at its end.
  auto nextPiece = [&](std::int64_t* length, SourceRef* ref) {
    omfPosition_t position = 0;
    ToolkitObject component = nullptr;
    omfErr_t code = omfiSequenceWalkComponents(iter.get(), sequence, nullptr, &position, &component);
    if (code == OM_ERR_NO_MORE_OBJECTS) return false;
    if (code != OM_ERR_NONE) RaiseOmfError(code);
    omfLength_t len = 0;
    // A piece that cannot be described still counts as one: the function returns true and the
    // caller's preset length and empty reference stand.
    if (omfiComponentDescribe(file, component, &m_hDataKind, &len) == OM_ERR_NONE) {
      *length = len;
      omfiSourceClipReadRef(file, component, ref);
    }
    return true;
  };

  bool more = true;
  while (more) {
    omfPosition_t p = 0;
    ToolkitObject component = nullptr;
    omfErr_t code = omfiSequenceWalkComponents(iter.get(), sequence, nullptr, &p, &component);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    if (code != OM_ERR_NONE) RaiseOmfError(code);
    SourceRef ref{};
    // Preset to the previous piece's length, which is used when this one cannot be described.
    omfLength_t lenC = lastLength;
    if (omfiComponentDescribe(file, component, &m_hDataKind, &lenC) == OM_ERR_NONE) {
      lastLength = lenC;
      omfiSourceClipReadRef(file, component, &ref);
    }
    COMFMediaChannel* channel = ChannelOf(format, ref);
    if (!channel) {
      Read(0, nullptr);
      continue;
    }
    // MakeEvent plays m_pChannel and calls Read only when it is null, so setting it here makes the
    // event use this piece's media.
    m_pChannel = channel;
    if (!channel->m_pDestChannel) {
      LogPrintf(1, 0, "%s", "Media object missing");
      continue;
    }
    if (next) next->Read(p, this);
    CKvOmfEvent* first = nullptr;
    MakeEvent(this, &first);
    if (!first) continue;
    eventRecord& e = first->record;
    e.nDatasetOffset = To32(conv(m_sourceRef.startTime));
    // The first piece is entered at the clip's own source start, so that part comes off its
    // length: with lenC 100 and a start of 20, 80 units are left, and `consumed` grows by the same
    // 80.
    e.nLength = To32(WrapSub(conv(lenC), conv(m_sourceRef.startTime)));
    consumed = WrapAdd(consumed, WrapSub(lenC, m_sourceRef.startTime));
    // The clip's gain points are dealt out piece by piece, so the record starts with empty lists.
    e.gainList.RemoveAll();
    e.panList.RemoveAll();
    std::int64_t cut = 0;
    const CListNode<varyValues>* looked = nullptr;
    // `cut` is the sample position in the gain list where the first piece ends. With points at 0,
    // 500 and 1500 and a cut of 1000, the first two are copied and `looked` rests on the third.
    // The early stop relies on the points being in position order.
    if (m_gainList.head) {
      cut = conv(WrapSub(lenC, m_sourceRef.startTime));
      for (auto* node = m_gainList.head; node; node = node->next) {
        looked = node;
        if (node->item.position >= cut) break;
        e.gainList.AddTail(node->item);
      }
    }
    track->AddEvent(first);

    // One event is kept prepared ahead of the walk, as a copy of the first record. The ramps are
    // cleared so that later pieces don't repeat the first one's.
    auto* piece = new CKvOmfEvent(&first->record);
    piece->record.nRampUpLength = piece->record.nRampUpHalfLength = 0;
    piece->record.nRampDownLength = piece->record.nRampDownHalfLength = 0;
    piece->record.nEditPoint = first->record.nEditPoint + first->record.nLength;
    while (m_sourceRef.startTime < lastLength) {
      std::int64_t len2 = lastLength;
      SourceRef ref2{};
      if (!nextPiece(&len2, &ref2)) {
        // The shared iterator is exhausted, so the outer loop has to end too.
        more = false;
        break;
      }
      lastLength = len2;
      COMFMediaChannel* channel2 = ChannelOf(format, ref2);
      std::int64_t take = WrapSub(len2, ref2.startTime);
      // The last piece is trimmed to the clip's length: with L 100, 80 consumed and a piece
      // offering 50, only 20 are taken.
      if (take > WrapSub(L, consumed)) take = WrapSub(L, consumed);
      consumed = WrapAdd(consumed, take);
      eventRecord& r = piece->record;
      r.nDatasetOffset = To32(conv(ref2.startTime));
      r.nLength = To32(conv(take));
      const std::int64_t pieceSamples = conv(take);
      if (!channel2) {
        // No media for this piece: no event, but the pieces after it keep their places.
        LogPrintf(1, 0, "%s", "Media object missing");
      } else {
        std::string clipName = channel2->m_hFileMob ? ReadMobName(file, channel2->m_hFileMob) : std::string();
        CopyRecordText(r.szClipName, clipName.c_str(), "szClipName");
        CopyRecordText(r.szChannelFileName, channel2->m_strMediaFile.c_str(), "szChannelFileName");
        CopyRecordText(r.szFullPath, channel2->m_strMediaFile.c_str(), "szFullPath");
        CopyRecordText(r.szMediaLocator, channel2->m_strLocatorPath.c_str(), "szMediaLocator");
        // This field carries the source mob ID as text, not a path like the fields above.
        CopyRecordText(r.szMediaFileName, MobIDText(ref2.sourceID).c_str(), "szMediaFileName");
        r.gainList.RemoveAll();
        r.panList.RemoveAll();
        if (m_gainList.head) {
          // The piece opens with a point at position 0 that takes the value of the last point
          // examined, so it has a gain before its first own point.
          const float carried = looked ? looked->item.value : m_gainList.tail->item.value;
          r.gainList.AddTail(varyValues{0, carried});
          for (auto* node = m_gainList.head; node; node = node->next) {
            if (node->item.position > cut + pieceSamples) {
              looked = node;
              break;
            }
            // Positions are counted from the piece's start: with a cut of 1000 and a piece of 500
            // samples, a point at 1200 is stored at 200. A point exactly at `cut` is left out,
            // since the opening point already stands there.
            if (node->item.position > cut && node->item.position < cut + pieceSamples) {
              r.gainList.AddTail(varyValues{To32(node->item.position - cut), node->item.value});
              looked = node;
            }
          }
        }
        track->AddEvent(piece);
        // The next event begins as a copy of the record just added. `r` still names the old
        // event's record, and the new edit point is computed from it, so the track must not delete
        // an event inside AddEvent.
        piece = new CKvOmfEvent(&r);
      }
      // Advanced for a piece without media too, so the gain points of later pieces stay aligned.
      cut = WrapAdd(cut, pieceSamples);
      // The next piece starts where this one ends, whether it was made or not.
      piece->record.nEditPoint = r.nEditPoint + To32(pieceSamples);
      if (consumed >= L) break;
    }
    // The event prepared last was not given to the track on any way out of the loop.
    delete piece;
  }
  return WrapAdd(m_nStart, L);
}
