// A clip that plays across the clips of a nested sequence becomes one event per inner clip,
// laid end to end, each playing the media of its own inner clip's mob.
#include <algorithm>
#include <cstring>

#include "Kelvane/omfformat/read/OMFSourceClip.h"
#include "Kelvane/omfformat/read/OMFTrackWalk.h"
#include "Kelvane/omfmedia/MediaObjects.h"
#include "Kelvane/omfmedia/MediaNames.h"
#include "common/Log.h"
#include "omfi/OMMedia.h"

namespace {

// One clip of the nested sequence: its length in edit units, the reference it plays from and the
// mob that reference leads to. The fields count as complete only when NextInner returned true.
struct InnerClip {
  ToolkitObject clip = nullptr;
  std::int64_t length = 0;
  SourceRef ref{};
  ToolkitObject mob = nullptr;
};

// Splits one outer clip over the inner clips it plays. Test must succeed before Run: it stores the
// outer length and reference, the inner sequence and its first clip, and leaves m_iter standing
// just behind that clip, where Run goes on. An object serves one attempt, since the iterator and
// the gain offset only move forward.
class Expansion {
 public:
  Expansion(COMFTrackPrivate& track, COMFCpnt* current) : m_track(track), m_current(current), m_file(track.file) {}
  ~Expansion() {
    if (m_iter) omfiIterDestroy(m_iter);
  }
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;

  bool Test();
  NestedOutcome Run(std::int64_t position, COMFCpnt*& previous);

 private:
  // Edit units of the track to samples at the session rate. Lengths in the file are edit units,
  // while event records hold samples.
  std::int64_t Up(std::int64_t v) const { return timing::ConvertToSamples(v, m_track.editRate, m_track.format().m_sampleRate); }
  // The sequence's next sound source clip; false at its end (or for a component of another kind).
  bool NextInner(InnerClip* inner, bool* ended);
  void SetMediaFields(eventRecord& r, const InnerClip& inner);
  COMFMediaChannel* ChannelOf(const InnerClip& inner) const;
  // The path the mob's locators name (the Unix one over a short DOS name), or empty.
  std::string LocatorPath(ToolkitObject mob);
  void TakeControlPoints(eventRecord& r, std::int64_t n, bool first);
  void LogSegment(std::int32_t containerID, const eventRecord& r);

  COMFTrackPrivate& m_track;
  COMFCpnt* m_current;
  ToolkitFile* m_file;
  std::int64_t m_length = 0;  // L: the outer clip's length
  SourceRef m_ref{};
  ToolkitObject m_sequence = nullptr;
  ToolkitIterator* m_iter = nullptr;
  InnerClip m_first;
  // Where the next segment begins, in samples from the outer clip's start; gain points are rebased
  // against it.
  std::int64_t m_gainOffset = 0;
};

// There are three answers: true with a filled clip, false with ended set at the end of the
// sequence, and false without it for a component to be passed over. Callers must look at ended, or
// a single unsuitable component would look like the end.
bool Expansion::NextInner(InnerClip* inner, bool* ended) {
  *ended = false;
  ToolkitSearchCriteria sound = DatakindCriteria(kSoundKind);
  omfPosition_t at = 0;
  ToolkitObject component = nullptr;
  omfErr_t code = omfiSequenceWalkComponents(m_iter, m_sequence, &sound, &at, &component);
  if (code == OM_ERR_NO_MORE_OBJECTS) {
    *ended = true;
    return false;
  }
  if (code != OM_ERR_NONE) RaiseOmfError(code);
  ToolkitObject datakind = nullptr;
  omfLength_t length = 0;
  if (!IsOfClass(m_file, component, "SCLP") || omfiComponentDescribe(m_file, component, &datakind, &length) != OM_ERR_NONE ||
      !DatakindIs(m_file, datakind, kSoundKind))
    return false;
  inner->clip = component;
  inner->length = length;
  if (omfiSourceClipReadRef(m_file, component, &inner->ref) != OM_ERR_NONE) return false;
  if (omfiSourceClipFollowRef(m_file, component, &inner->mob) != OM_ERR_NONE) return false;
  return true;
}

// Accepts an outer clip only if its source mob has several tracks, is no master mob, and the
// referenced track is a sound sequence whose first clip ends no later than the outer clip does. It
// reads the file and fills this object, but leaves the track and the previous component alone.
bool Expansion::Test() {
  ToolkitObject object = m_current->m_hObject;
  ToolkitObject clip = nullptr;
  // For a nest, the length comes from the nest itself and the reference from the source clip in
  // its first slot.
  if (IsOfClass(m_file, object, "NEST")) {
    ToolkitObject datakind = nullptr;
    omfLength_t length = 0;
    if (omfiComponentDescribe(m_file, object, &datakind, &length) != OM_ERR_NONE) return false;
    m_length = length;
    ScopedIterator iter(m_file);
    std::int32_t slots = 0;
    omfErr_t code = omfiNestCountSlots(m_file, object, &slots);
    if (code != OM_ERR_NONE) RaiseOmfError(code);
    if (omfiNestWalkSlots(iter.get(), object, &clip) != OM_ERR_NONE || !IsOfClass(m_file, clip, "SCLP")) return false;
  } else {
    if (!IsOfClass(m_file, object, "SCLP")) return false;
    omfLength_t length = 0;
    if (omfiComponentReadLength(m_file, object, &length) != OM_ERR_NONE) return false;
    m_length = length;
    clip = object;
  }
  if (omfiSourceClipReadRef(m_file, clip, &m_ref) != OM_ERR_NONE) return false;
  ToolkitObject mob = nullptr;
  if (omfiSourceClipFollowRef(m_file, clip, &mob) != OM_ERR_NONE) return false;
  std::int32_t tracks = 0;
  if (omfiMobCountTracks(m_file, mob, &tracks) != OM_ERR_NONE || tracks <= 1) return false;
  // A master mob's sequence holds the pieces of one recording: its clips play them as pieces,
  // each from its own start in its media.
  omfErr_t err = OM_ERR_NONE;
  if (omfiMobIsMaster(m_file, mob, &err)) return false;

  ToolkitIterator* trackIter = nullptr;
  if (omfiIterCreate(m_file, &trackIter) != OM_ERR_NONE) return false;
  // Ends the track iterator on every way out of the loop, including a raise.
  struct Destroy {
    ToolkitIterator* iter;
    ~Destroy() { omfiIterDestroy(iter); }
  } destroy{trackIter};
  ToolkitSearchCriteria none = NoCriteria();
  for (;;) {
    ToolkitObject track = nullptr;
    omfErr_t code = omfiMobWalkTracks(trackIter, mob, &none, &track);
    if (code == OM_ERR_NO_MORE_OBJECTS) return false;
    if (code != OM_ERR_NONE) RaiseOmfError(code);
    Rational rate{0, 1};
    ToolkitObject segment = nullptr;
    char name[256] = {};
    omfPosition_t origin = 0;
    std::uint32_t id = 0;
    if (omfiTrackReadSegment(m_file, track, &rate, &segment) != OM_ERR_NONE ||
        omfiTrackReadDescription(m_file, track, sizeof name, name, &origin, &id) != OM_ERR_NONE)
      continue;
    ToolkitObject datakind = nullptr;
    omfLength_t length = 0;
    if (omfiComponentDescribe(m_file, segment, &datakind, &length) != OM_ERR_NONE || !DatakindIs(m_file, datakind, kSoundKind) ||
        id != m_ref.sourceTrackID || !IsOfClass(m_file, segment, "SEQU"))
      continue;
    // Unlike the track iterator, this one must outlive Test because Run continues it. An earlier
    // matching track that did not start with a usable clip may have left one behind.
    if (m_iter) omfiIterDestroy(m_iter);
    m_iter = nullptr;
    omfErr_t made = omfiIterCreate(m_file, &m_iter);
    if (made != OM_ERR_NONE) RaiseOmfError(made);
    m_sequence = segment;
    bool ended = false;
    // An empty sequence declines the clip, whereas a first component of another kind only moves
    // the search to the next track.
    if (!NextInner(&m_first, &ended)) {
      if (ended) return false;
      continue;
    }
    // With a start of 10 and a length of 50, the outer clip ends at 60 in the sequence. A first
    // clip of 40 is accepted; one of 100 would contain the whole outer clip, so there is nothing
    // to split.
    return m_first.length <= WrapAdd(m_ref.startTime, m_length);
  }
}

// The key of mob and track is tried first, being more exact than the mob ID alone. The result may
// be null, when neither record leads to a channel.
COMFMediaChannel* Expansion::ChannelOf(const InnerClip& inner) const {
  COMFFormatPrivate& format = m_track.format();
  auto byKey = format.m_recordsBySourceKey.find(MakeSourceKey(inner.mob, inner.ref.sourceTrackID));
  if (byKey != format.m_recordsBySourceKey.end() && byKey->second.m_pChannel) return byKey->second.m_pChannel;
  auto byID = format.m_recordsByMobID.find(MobIDText(inner.ref.sourceID));
  return byID != format.m_recordsByMobID.end() ? byID->second.m_pChannel : nullptr;
}

std::string Expansion::LocatorPath(ToolkitObject mob) {
  // A clip may play a master mob: its locators are those of the file mob behind it.
  omfErr_t err = OM_ERR_NONE;
  if (!omfiMobIsSource(m_file, mob, &err)) {
    ToolkitObject fileMob = nullptr;
    std::uint32_t track = 0;
    if (omfmMobFollowChain(m_file, mob, 1, kSearchByMobKind, nullptr, &fileMob, &track) != OM_ERR_NONE) return {};
    mob = fileMob;
  }
  ToolkitObject descriptor = nullptr;
  if (omfErr_t code = omfmMobReadDescriptor(m_file, mob, &descriptor); code != OM_ERR_NONE) RaiseOmfError(code);
  ScopedIterator iter(m_file);
  std::int32_t count = 0;
  omfmMobCountLocators(m_file, mob, &count);
  std::vector<Locator> locators;
  // At most three locators are considered in the choice.
  for (std::int32_t i = 0; i < count && i < 3; ++i) {
    ToolkitObject locator = nullptr;
    omfErr_t code = omfmMobWalkLocators(iter.get(), mob, &locator);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    if (code != OM_ERR_NONE) RaiseOmfError(code);
    Locator l;
    char path[4096] = {};
    if ((code = omfmLocatorDescribe(m_file, locator, l.kind, sizeof path, path)) != OM_ERR_NONE) RaiseOmfError(code);
    l.path = path;
    locators.push_back(l);
  }
  return ChooseWaveLocatorPath(locators);
}

// Fills the five text fields of an event. Later events start as copies of the first, so each of
// these fields has to be set anew for each inner clip or it would name the wrong media.
void Expansion::SetMediaFields(eventRecord& r, const InnerClip& inner) {
  UID id{};
  const std::string name = ReadMobName(m_file, inner.mob, &id);
  std::string mediaKey = MobIDText(id);
  std::string locator, fullPath;
  // The inner clip plays media the media engine has loaded: its events name that media, as the
  // clips of the top-level tracks do.
  COMFMediaChannel* channel = ChannelOf(inner);
  // With a loaded channel the event takes the destination's ID and file path, and the file path
  // also stands in for a missing locator path. Otherwise the ID stays that of the inner mob and
  // the path comes from its locators.
  if (channel && channel->m_pDestChannel) {
    mediaKey = channel->m_pDestChannel->GetMobIDString();
    fullPath = channel->m_strMediaFile;
    locator = channel->m_strLocatorPath.empty() ? fullPath : channel->m_strLocatorPath;
  } else {
    locator = LocatorPath(inner.mob);
  }
  char fileName[256] = {};
  GetFileNameFromPath(locator.empty() ? fullPath.c_str() : locator.c_str(), fileName, sizeof fileName);
  // Without a path from a channel, the bare file name is all the record can carry.
  if (fullPath.empty()) fullPath = fileName;
  LogPrintf(1, 0, "%s", (m_track.format().m_strAssetFolder + fileName).c_str());
  CopyRecordText(r.szMediaLocator, locator.c_str(), "szMediaLocator");
  CopyRecordText(r.szClipName, name.c_str(), "szClipName");
  CopyRecordText(r.szChannelFileName, fileName, "szChannelFileName");
  CopyRecordText(r.szFullPath, fullPath.c_str(), "szFullPath");
  CopyRecordText(r.szMediaFileName, mediaKey.c_str(), "szMediaFileName");
}

// Moves the outer clip's gain points that fall within the next n samples into the event, relative
// to the segment's start. With the offset at 1000 and n at 500, a point at 1200 arrives as 200,
// while points at exactly 1000 or 1500 are left out; the first segment does take a point at 0. The
// offset advances with each call, so calls must follow playing order.
void Expansion::TakeControlPoints(eventRecord& r, std::int64_t n, bool first) {
  r.gainList.RemoveAll();
  r.panList.RemoveAll();
  const std::int64_t g = m_gainOffset;
  const std::int64_t limit = WrapAdd(g, n);
  for (auto* node = m_current->m_gainList.head; node; node = node->next) {
    const std::int64_t p = node->item.position;
    // Stopping here relies on the points being sorted by position.
    if (p > limit) break;
    const bool take = first ? p < n : (p > g && p < limit);
    if (take) r.gainList.AddTail(varyValues{static_cast<std::int32_t>(p - g), node->item.value});
  }
  m_gainOffset = limit;
}

void Expansion::LogSegment(std::int32_t containerID, const eventRecord& r) {
  const RationalU32 rate = m_track.format().m_sampleRate;
  // The edit point lies behind the ramp-up, so the ramp is taken off to log where the segment
  // really begins.
  const std::int64_t start = static_cast<std::int64_t>(r.nEditPoint) - r.nRampUpLength;
  LogComponentLine(containerID, timing::SamplesToEditUnits(start, m_track.editRate, rate), m_track.editRate,
                   m_track.dropFrame != 0, "nested clip", timing::SamplesToEditUnits(r.nLength, m_track.editRate, rate));
}

NestedOutcome Expansion::Run(std::int64_t position, COMFCpnt*& previous) {
  CKvOmfTrack* neutral = m_track.neutral;
  // The current clip is read first because the previous component needs its successor to make its
  // event.
  m_current->Read(position, previous);
  auto* t = new CKvOmfEvent();
  bool previousGaveEvent = false;
  if (previous) {
    CKvOmfEvent* out = nullptr;
    previous->MakeEvent(m_current, &out);
    if (out) {
      previousGaveEvent = true;
      // The previous event serves as the template for this one. It has to be copied before the
      // event is handed over or deleted; the new event then starts where that one ends, for
      // example at 144000 after an edit point of 48000 and a length of 96000.
      t->CopyFrom(&out->record);
      if (neutral)
        neutral->AddEvent(out);
      else
        delete out;
      t->record.nRampUpLength = t->record.nRampDownLength = t->record.nRampDownHalfLength = 0;
      // Positions are unsigned 32-bit sample counts stored in signed fields; a file's lengths may
      // carry the sum past 2^31.
      t->record.nEditPoint = static_cast<std::int32_t>(static_cast<std::uint32_t>(t->record.nEditPoint) +
                                                       static_cast<std::uint32_t>(t->record.nLength));
    }
  }
  // With no previous event to follow, the position comes from the clip's own read position,
  // rounded up to whole samples, and its fade-in becomes the ramp-up.
  if (!previousGaveEvent) {
    if (neutral && neutral->GetLastEvent()) t->CopyFrom(&neutral->GetLastEvent()->record);
    const RationalU32 rate = m_track.format().m_sampleRate;
    t->record.nEditPoint =
        static_cast<std::int32_t>(timing::EditUnitsToSamplesCeiling(m_current->m_nReadPosition, m_track.editRate, rate));
    t->record.nRampUpLength =
        static_cast<std::int32_t>(timing::EditUnitsToSamplesCeiling(m_current->m_nFadeInLength, m_track.editRate, rate));
    t->record.nRampDownLength = t->record.nRampDownHalfLength = 0;
    delete previous;
    previous = nullptr;
  }
  t->record.nRampUpHalfLength = 0;

  eventRecord& r = t->record;
  const std::int64_t s = m_ref.startTime;
  std::int64_t covered = 0;
  std::int64_t end = 0;
  const InnerClip* firstInner = &m_first;
  InnerClip second;
  // The outer clip starts inside the first inner clip. With a start of 10, a first clip of 40 and
  // an outer length of 50, this segment covers 30 edit units and leaves 20 for the clips that
  // follow.
  if (s < m_first.length) {
    const std::int64_t seg = std::min(WrapSub(m_first.length, s), m_length);
    covered = seg;
    r.nLength = static_cast<std::int32_t>(WrapSub(Up(seg), r.nRampUpLength));
    // The ramp-up is taken off so that end marks the segment's true end, whatever part of it the
    // ramp uses. The length above and the dataset offset below are shifted by the same ramp.
    end = WrapAdd(static_cast<std::int64_t>(r.nEditPoint) - r.nRampUpLength, Up(seg));
    TakeControlPoints(r, Up(seg), true);
    r.nDatasetOffset = static_cast<std::int32_t>(WrapAdd(Up(s), r.nRampUpLength));
  } else {
    // The start lies behind the first inner clip, so playing begins in the next usable one: a
    // start of 55 after a first clip of 40 enters it at 15.
    bool ended = false;
    bool found = false;
    while (!found && !ended) found = NextInner(&second, &ended);
    if (!found) {
      delete t;  // gives up: the walk's ordinary steps take the clip
      return NestedOutcome::kDeclined;
    }
    const std::int64_t seg = std::min(WrapSub(second.length, WrapSub(s, m_first.length)), m_length);
    covered = seg;
    r.nLength = static_cast<std::int32_t>(Up(seg));
    end = WrapAdd(Up(seg), r.nEditPoint);
    r.nDatasetOffset = static_cast<std::int32_t>(Up(WrapSub(s, m_first.length)));
    firstInner = &second;
  }
  SetMediaFields(r, *firstInner);
  const std::int32_t firstID = omfsObjectGetContainerID(m_file, firstInner->mob);
  LogSegment(firstID, r);
  // This points into the event, so it may be used only while the event lives; it is cleared below
  // when the event is deleted.
  const eventRecord* templ = &r;
  if (neutral) {
    neutral->AddEvent(t);
  } else {
    delete t;
    templ = nullptr;
  }
  // The previous component has made its event by now. Setting the caller's pointer to null keeps
  // it from being used or deleted again.
  if (previous) {
    delete previous;
    previous = nullptr;
  }

  int later = 0;
  // A copy of its own keeps the later events independent of what becomes of the first one in the
  // neutral track.
  CKvOmfEvent templateCopy;
  if (templ) templateCopy.CopyFrom(templ);
  for (;;) {
    const std::int64_t remaining = WrapSub(m_length, covered);
    if (remaining <= 0) break;
    InnerClip inner;
    bool ended = false;
    if (!NextInner(&inner, &ended)) {
      if (ended) break;
      continue;
    }
    // The last clip is cut to what the outer clip still needs: with 20 left, inner clips of 15 and
    // 100 give segments of 15 and 5.
    const std::int64_t take = std::min(inner.length, remaining);
    covered = WrapAdd(covered, take);
    auto* e = new CKvOmfEvent(&templateCopy.record);
    eventRecord& er = e->record;
    // Only the first segment can carry the outer clip's fade-in and start offset; the later ones
    // begin at offset 0 without a ramp.
    er.nRampUpLength = 0;
    er.nDatasetOffset = 0;
    er.nLength = static_cast<std::int32_t>(Up(take));
    er.nEditPoint = static_cast<std::int32_t>(end);
    end = WrapAdd(end, er.nLength);
    SetMediaFields(er, inner);
    TakeControlPoints(er, Up(take), false);
    LogSegment(omfsObjectGetContainerID(m_file, inner.clip), er);
    if (neutral)
      neutral->AddEvent(e);
    else
      delete e;
    ++later;
  }
  // A first segment that covers the whole outer clip has made its event: the clip makes none of
  // its own on top of it.
  if (later > 0 || covered >= m_length) return NestedOutcome::kExpanded;
  return NestedOutcome::kFirstSegmentOnly;
}

}  // namespace

// Declining here, before Run, leaves the previous component untouched. Once Run is entered it may
// consume that component, and the caller sees this by its pointer becoming null.
NestedOutcome ExpandNestedClip(COMFTrackPrivate& track, COMFCpnt* current, std::int64_t position, COMFCpnt*& previous) {
  if (!current || !current->IsSourceClip()) return NestedOutcome::kDeclined;
  Expansion expansion(track, current);
  if (!expansion.Test()) return NestedOutcome::kDeclined;
  return expansion.Run(position, previous);
}
