// Mobs of a created file: compositions, master mobs, file mobs with their descriptors, master
// tracks, empty references, Macintosh locators and physical track numbers.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "RawMediaHeader.h"
#include "WriteState.h"
#include "os/os_services.h"

namespace {

// Creates, names and registers the mob in that order; the first failing step skips the rest.
// `*out` is written only on full success, so the caller's handle keeps its old value after an
// error.
omfErr_t NewMob(ToolkitFile* file, const char* cls, const char* name, bool primary, ToolkitObject* out) {
  if (!out) return OM_ERR_NULL_PARAM;
  ToolkitObject mob = nullptr;
  omfErr_t e = NewObject(file, cls, &mob);
  // A null or empty name leaves the Name property out altogether instead of storing an empty text.
  if (e == OM_ERR_NONE && name && *name) e = omfsPutStringProp(file, mob, OMFI_MOBJ_Name, name);
  if (e == OM_ERR_NONE) e = RegisterMob(file, mob, primary);
  if (e != OM_ERR_NONE) return e;
  *out = mob;
  return OM_ERR_NONE;
}

// Tests the mob's type before reading, so anything but a file mob gives OM_ERR_INVALID_MOBTYPE
// instead of a property error.
omfErr_t DescriptorOf(ToolkitFile* file, ToolkitObject fileMob, ToolkitObject* descriptor) {
  if (omfErr_t e = CheckWrite(file, fileMob); e != OM_ERR_NONE) return e;
  if (!omfiMobIsFile(file, fileMob, nullptr)) return OM_ERR_INVALID_MOBTYPE;
  return omfsGetObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, descriptor);
}

}  // namespace

omfErr_t omfiCompMobCreate(ToolkitFile* file, const char* name, ToolkitObject* mob) {
  return NewMob(file, "CMOB", name, true, mob);
}

omfErr_t omfmMasterMobNew(ToolkitFile* file, const char* name, ToolkitObject* mob) {
  return NewMob(file, "MMOB", name, true, mob);
}

omfErr_t omfmFileMobCreate(ToolkitFile* file, const char* name, Rational sampleRate, const char* codec,
                           ToolkitObject* mob) {
  if (!codec || !mob) return OM_ERR_NULL_PARAM;
  const bool aifc = std::strcmp(codec, "AIFC") == 0;
  // The match is exact, so "wave" is refused. `aifc` then picks the descriptor class, codec texts
  // and summary property together; they must agree because PutValue checks a property against its
  // object's class.
  if (!aifc && std::strcmp(codec, "WAVE") != 0) return OM_ERR_CODEC_INVALID;
  if (sampleRate.numerator <= 0 || sampleRate.denominator <= 0) return OM_ERR_ZERO_DIVIDE;
  // The cast makes this a floating division: 30000/1001 gives about 29.97, where integers would
  // give 29.
  const double rate = double(sampleRate.numerator) / sampleRate.denominator;
  ToolkitObject descriptor = nullptr, fileMob = nullptr;
  // Until the media is known the summary describes mono 16-bit samples.
  const std::vector<std::uint8_t> summary = MediaSummary(!aifc, rate, 1, 16);
  // No media yet: the descriptor says so until a stream or a locator tells otherwise.
  omfErr_t e = NewObject(file, aifc ? "AIFD" : "WAVD", &descriptor);
  if (e == OM_ERR_NONE) e = omfsPutStringProp(file, descriptor, OMFI_MDES_KitCodecID, codec);
  if (e == OM_ERR_NONE) e = omfsPutStringProp(file, descriptor, OMFI_MDES_KitCodecDesc, aifc ? "AIFC Codec" : "WAVE Codec");
  if (e == OM_ERR_NONE) e = omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, false);
  if (e == OM_ERR_NONE) e = omfsPutRationalProp(file, descriptor, OMFI_MDFL_SampleRate, sampleRate);
  if (e == OM_ERR_NONE) e = omfsPutLengthProp(file, descriptor, OMFI_MDFL_Length, 0);
  if (e == OM_ERR_NONE)
    e = PutValue(file, descriptor, aifc ? OMFI_AIFD_Summary : OMFI_WAVD_Summary, omfi_DataValue, summary.data(),
                 summary.size());
  // The descriptor is filled before the mob exists and the mob is registered last, so an error on
  // the way leaves no half-built mob registered.
  if (e == OM_ERR_NONE) e = NewObject(file, "SMOB", &fileMob);
  if (e == OM_ERR_NONE && name && *name) e = omfsPutStringProp(file, fileMob, OMFI_MOBJ_Name, name);
  // Storing the reference also raises the descriptor's referrer count, which keeps omfsObjectErase
  // from erasing it while the mob points at it.
  if (e == OM_ERR_NONE) e = omfsPutObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, descriptor);
  if (e == OM_ERR_NONE) e = RegisterMob(file, fileMob, false);
  if (e != OM_ERR_NONE) return e;
  *mob = fileMob;
  return OM_ERR_NONE;
}

// Adds a track holding a source clip that points at `fileTrackID` of the file mob, from position
// 0. The clip names the file mob by its mob ID, not by an object reference.
omfErr_t omfmMobAddMasterTrack(ToolkitFile* file, ToolkitObject master, ToolkitObject datakind,
                               std::uint32_t masterTrackID, std::uint32_t fileTrackID, const char* name,
                               ToolkitObject fileMob) {
  if (omfErr_t e = CheckWrite(file, master); e != OM_ERR_NONE) return e;
  if (omfErr_t e = CheckWrite(file, fileMob); e != OM_ERR_NONE) return e;
  if (!omfiMobIsMaster(file, master, nullptr)) return OM_ERR_INVALID_MOBTYPE;
  UID sourceID{0, 0, 0};
  if (omfErr_t e = omfiMobGetMobID(file, fileMob, &sourceID); e != OM_ERR_NONE) return e;
  // The clip spans the referenced track; before that track exists, the media the descriptor
  // describes.
  Rational rate{0, 1};
  omfLength_t length = 0;
  ToolkitObject fileTrack = nullptr, segment = nullptr;
  // Both calls must succeed, or rate and length come from the descriptor. There, a sample rate of
  // 48000/1 and a length of 96000 give a track with edit rate 48000/1 and a clip 96000 long.
  if (omfiMobFindTrackByID(file, fileMob, fileTrackID, &fileTrack) == OM_ERR_NONE &&
      omfiTrackReadSegment(file, fileTrack, &rate, &segment) == OM_ERR_NONE) {
    if (omfErr_t e = omfiComponentReadLength(file, segment, &length); e != OM_ERR_NONE) return e;
  } else {
    ToolkitObject descriptor = nullptr;
    if (omfErr_t e = DescriptorOf(file, fileMob, &descriptor); e != OM_ERR_NONE) return e;
    if (omfErr_t e = omfsGetRationalProp(file, descriptor, OMFI_MDFL_SampleRate, &rate); e != OM_ERR_NONE) return e;
    // The rate is required, the length is not: a failure here does not stop the track. A file mob
    // fresh from omfmFileMobCreate has length 0, and so does its clip.
    omfsGetLengthProp(file, descriptor, OMFI_MDFL_Length, &length);
  }
  ToolkitObject clip = nullptr;
  omfErr_t e = omfiSourceClipNew(file, datakind, length, SourceRef{sourceID, fileTrackID, 0}, &clip);
  if (e == OM_ERR_NONE) e = AddTrack(file, master, masterTrackID, name, rate, clip, nullptr);
  return e;
}

omfErr_t omfmMobAddEmptyRef(ToolkitFile* file, ToolkitObject fileMob, std::uint32_t trackID, omfLength_t length,
                            ToolkitObject datakind, Rational editRate) {
  if (omfErr_t e = CheckWrite(file, fileMob); e != OM_ERR_NONE) return e;
  if (!omfiMobIsSource(file, fileMob, nullptr)) return OM_ERR_INVALID_MOBTYPE;
  ToolkitObject clip = nullptr;
  // The reference is zero in mob ID, track and position; only length, data kind and edit rate come
  // from the caller.
  omfErr_t e = omfiSourceClipNew(file, datakind, length, SourceRef{{0, 0, 0}, 0, 0}, &clip);
  if (e == OM_ERR_NONE) e = AddTrack(file, fileMob, trackID, nullptr, editRate, clip, nullptr);
  return e;
}

omfErr_t omfmMobAttachMacLocator(ToolkitFile* file, ToolkitObject fileMob, const char* volume, const char* fileName) {
  if (!volume || !fileName) return OM_ERR_NULL_PARAM;
  ToolkitObject descriptor = nullptr, locator = nullptr;
  omfErr_t e = DescriptorOf(file, fileMob, &descriptor);
  if (e == OM_ERR_NONE) e = NewObject(file, "MACL", &locator);
  if (e == OM_ERR_NONE) e = omfsPutStringProp(file, locator, OMFI_MACL_VName, volume);
  if (e == OM_ERR_NONE) e = omfsPutStringProp(file, locator, OMFI_MACL_FileName, fileName);
  if (e == OM_ERR_NONE) e = AppendReference(file, descriptor, OMFI_MDES_Locator, locator);
  // A locator names media outside this file.
  if (e == OM_ERR_NONE) e = omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, false);
  // Gives back the use taken when the descriptor was read. It runs after a failure in a later step
  // too, and the test covers the case where no descriptor was obtained.
  if (descriptor) CMDropObjectUse(descriptor);
  return e;
}

omfErr_t omfiTrackPutPhysicalNumber(ToolkitFile* file, ToolkitObject track, std::uint32_t number) {
  if (omfErr_t e = CheckWrite(file, track); e != OM_ERR_NONE) return e;
  ToolkitObject trkd = nullptr;
  // The number is kept in the track descriptor, not in the slot, so a slot without one is reported
  // as not being a track. Other errors pass through unchanged.
  if (omfErr_t e = omfsGetObjRefProp(file, track, OMFI_MSLT_TrackDesc, &trkd); e != OM_ERR_NONE)
    return e == OM_ERR_PROP_NOT_PRESENT ? omfErr_t{OM_ERR_NOT_TRACK} : e;
  return omfsPutUInt32Prop(file, trkd, OMFI_TRKD_PhysicalTrack, number);
}
