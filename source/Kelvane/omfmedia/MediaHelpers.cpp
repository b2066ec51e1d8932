/*
 * Finds which mob and which stream stand behind a track's segment, and reads names and audio facts
 * in the way the file's revision calls for. Nested scopes and sequences are walked slot by slot or
 * piece by piece until a source clip leads to a mob, and both share one way of opening a mob by
 * data kind. Structural reads mostly raise through Check, whereas a stream that will not open
 * comes back as an empty handle for the caller to test.
 */
#include "Kelvane/omfmedia/MediaHelpers.h"

#include "Kelvane/omfmedia/MediaAccess.h"
#include "omfi/OMStandardNames.h"

namespace media {

namespace {
// Private descriptor properties: channel count and bits per sample.
constexpr omfProperty_t kPropChannels = static_cast<omfProperty_t>(OMFI_MDFL_VP_NumChannels);
constexpr omfProperty_t kPropBitsA = static_cast<omfProperty_t>(OMFI_WAVD_VP_BitsPerSample);
constexpr omfProperty_t kPropBitsB = static_cast<omfProperty_t>(OMFI_MDFL_VP_BitsPerSample);

// The toolkit's result is dropped: a null mob or a failed open both give an empty handle. An
// opened stream passes to SharedMedia, which closes it.
MediaHandle OpenByKind(ToolkitFile* file, ToolkitObject mob, ToolkitObject kind) {
  ToolkitMedia* opened = nullptr;
  if (mob) MediaAccess().MediaOpenByKind(file, mob, 1, kind, 1, &opened);
  return opened ? std::make_shared<SharedMedia>(opened) : nullptr;
}

}  // namespace

ToolkitObject NestMediaMob(ToolkitFile* file, ToolkitObject nest) {
  // Scopes are walked only in 2.x files; any other revision raises before the iterator is made.
  if (Is1x(file)) RaiseOmfError(OM_ERR_NOT_IN_15);
  ScopedIterator iter(file);
  ToolkitObject mob = nullptr;
  for (;;) {
    ToolkitObject slot = nullptr;
    omfErr_t code = omfiNestWalkSlots(iter.get(), nest, &slot);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    if (IsOfClass(file, slot, "SCLP")) {
      Check(omfiSourceClipFollowRef(file, slot, &mob));
      break;
    }
    // The walk goes on after a sequence, so a later slot can replace its mob: with two sequences
    // that both hold clips, the second one's mob is returned.
    if (IsOfClass(file, slot, "SEQU"))
      if (ToolkitObject clip = FirstSoundClip(file, slot)) Check(omfiSourceClipFollowRef(file, clip, &mob));
  }
  return mob;
}

MediaHandle OpenNestMedia(ToolkitFile* file, ToolkitObject nest, ToolkitObject mob) {
  ToolkitObject kind = nullptr;
  omfLength_t length = 0;
  omfiComponentDescribe(file, nest, &kind, &length);
  return OpenByKind(file, mob, kind);
}

bool FirstSequenceClip(ToolkitFile* file, ToolkitObject sequence, MediaHandle& media, std::uint32_t* opens,
                       SequenceClip* out) {
  ScopedIterator iter(file);
  // Limits the walk to components of the sound data kind.
  ToolkitSearchCriteria criteria = DatakindCriteria(kSoundKind);
  for (;;) {
    omfPosition_t position = 0;
    ToolkitObject cpnt = nullptr;
    omfErr_t code = omfiSequenceWalkComponents(iter.get(), sequence, &criteria, &position, &cpnt);
    // Even when no clip is found, media may by now hold a scope's stream, so callers look at both
    // results.
    if (code == OM_ERR_NO_MORE_OBJECTS) return false;
    Check(code);
    if (IsOfClass(file, cpnt, "SCLP")) {
      // A piece whose mob the file does not hold has no media; the next piece may have.
      if (omfiSourceClipFollowRef(file, cpnt, &out->mob) != OM_ERR_NONE) continue;
      out->clip = cpnt;
      omfiSourceClipReadRef(file, cpnt, &out->ref);
      return true;
    }
    // Once a stream is held, later scopes are skipped. A scope that failed to open leaves the
    // handle empty, so the next one is tried too.
    if (!IsOfClass(file, cpnt, "NEST") || media) continue;
    ToolkitObject kind = nullptr;
    omfLength_t length = 0;
    Check(omfiComponentDescribe(file, cpnt, &kind, &length));
    media = OpenByKind(file, NestMediaMob(file, cpnt), kind);
    // Counts tries, not successes: two scopes of which only the second opens give 2.
    ++*opens;
  }
}

ToolkitObject TrackSegment(ToolkitFile* file, ToolkitObject track) {
  ToolkitObject segment = nullptr;
  Check(omfsGetObjRefProp(file, track, Is1x(file) ? OMFI_TRAK_TrackComponent : OMFI_MSLT_Segment, &segment));
  return segment;
}

bool ReadMobNameInto(ToolkitFile* file, ToolkitObject mob, char* buffer, std::int32_t size) {
  omfErr_t code = omfsGetStringProp(file, mob, Is1x(file) ? OMFI_CPNT_Name : OMFI_MOBJ_Name, buffer, size);
  // An absent name is a valid answer, not a failure: the caller's earlier text is replaced by an
  // empty string, so the buffer needs at least one byte.
  if (code == OM_ERR_PROP_NOT_PRESENT) {
    buffer[0] = '\0';
    return true;
  }
  return code == OM_ERR_NONE;
}

ToolkitObject SoundKind(ToolkitFile* file) {
  ToolkitObject kind = nullptr;
  omfErr_t status = OM_ERR_NONE;
  if (omfiDatakindFindByName(file, kSoundKind, &kind, &status) != OM_ERR_NONE) return nullptr;
  return kind;
}

DescriptorFacts ReadDescriptorFacts(ToolkitFile* file, ToolkitObject descriptor) {
  DescriptorFacts facts;
  if (!descriptor) return facts;
  Rational rate{0, 0};
  omfErr_t code = Is1x(file) ? omfsGetExactEditRateProp(file, descriptor, OMFI_MDFL_SampleRate, &rate)
                             : omfsGetRationalProp(file, descriptor, OMFI_MDFL_SampleRate, &rate);
  if (code == OM_ERR_NONE) {
    facts.sampleRate = rate;
    // Tells a rate that was read from the 0/0 default.
    facts.haveRate = true;
  }
  omfLength_t length = 0;
  if (omfsGetLengthProp(file, descriptor, OMFI_MDFL_Length, &length) == OM_ERR_NONE)
    facts.length = static_cast<std::uint32_t>(length);
  std::uint16_t value = 0;
  // Both properties are tried in turn, so the second wins when the descriptor has both.
  for (omfProperty_t prop : {kPropBitsA, kPropBitsB})
    if (omfsPropertyReadData(file, descriptor, prop, 0, true, omfi_UInt16, 2, &value) == OM_ERR_NONE)
      facts.bitsPerSample = value;
  // The variable may still hold the bit depth; it is copied to channels only after a successful
  // read.
  if (omfsPropertyReadData(file, descriptor, kPropChannels, 0, true, omfi_UInt16, 2, &value) == OM_ERR_NONE)
    facts.channels = value;
  return facts;
}

}  // namespace media
