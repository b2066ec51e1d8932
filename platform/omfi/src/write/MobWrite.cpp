// Mobs of a created file: compositions, master mobs, file mobs with their descriptors, master
// tracks, empty references, Macintosh locators and physical track numbers.
#include <cmath>
#include <cstring>

#include "WriteState.h"

namespace {

omfErr_t NewMob(ToolkitFile* file, const char* cls, const char* name, bool primary, ToolkitObject* out) {
  if (!out) return OM_ERR_NULL_PARAM;
  ToolkitObject mob = nullptr;
  omfErr_t e = NewObject(file, cls, &mob);
  if (e == OM_ERR_NONE && name && *name) e = omfsPutStringProp(file, mob, OMFI_MOBJ_Name, name);
  if (e == OM_ERR_NONE) e = RegisterMob(file, mob, primary);
  if (e != OM_ERR_NONE) return e;
  *out = mob;
  return OM_ERR_NONE;
}

// A sample rate as the 80-bit extended number of an AIFC header.
void Extended80(double rate, std::uint8_t out[10]) {
  std::memset(out, 0, 10);
  if (!(rate > 0) || !std::isfinite(rate)) return;
  int exponent = 0;
  const double fraction = std::frexp(rate, &exponent);  // rate = fraction x 2^exponent, fraction in [0.5, 1)
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const auto biased = static_cast<std::uint16_t>(exponent - 1 + 16383);
  out[0] = static_cast<std::uint8_t>(biased >> 8);
  out[1] = static_cast<std::uint8_t>(biased);
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
}

void Big32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

void Little32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The header of an empty AIFC file: mono, 16 bits, no sample frames yet.
std::vector<std::uint8_t> AifcSummary(double rate) {
  std::vector<std::uint8_t> h(74, 0);
  std::memcpy(&h[0], "FORM", 4);
  Big32(&h[4], 66);
  std::memcpy(&h[8], "AIFCCOMM", 8);
  Big32(&h[16], 38);
  h[21] = 1;   // channels
  h[27] = 16;  // bits per sample
  Extended80(rate, &h[28]);
  std::memcpy(&h[38], "NONE", 4);
  h[42] = 14;
  std::memcpy(&h[43], "Not Compressed", 14);
  std::memcpy(&h[58], "SSND", 4);
  return h;
}

// The RIFF and format chunk of an empty WAVE file: mono, 16 bits.
std::vector<std::uint8_t> WaveSummary(double rate) {
  std::vector<std::uint8_t> h(36, 0);
  const auto samples = static_cast<std::uint32_t>(std::lround(rate));
  std::memcpy(&h[0], "RIFF", 4);
  Little32(&h[4], 28);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  Little32(&h[16], 16);
  h[20] = 1;  // PCM
  h[22] = 1;  // channels
  Little32(&h[24], samples);
  Little32(&h[28], samples * 2);
  h[32] = 2;
  h[34] = 16;
  return h;
}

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
  if (!aifc && std::strcmp(codec, "WAVE") != 0) return 84;  // no such codec
  if (sampleRate.numerator <= 0 || sampleRate.denominator <= 0) return OM_ERR_ZERO_DIVIDE;
  const double rate = double(sampleRate.numerator) / sampleRate.denominator;
  ToolkitObject descriptor = nullptr, fileMob = nullptr;
  const std::vector<std::uint8_t> summary = aifc ? AifcSummary(rate) : WaveSummary(rate);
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
  if (e == OM_ERR_NONE) e = NewObject(file, "SMOB", &fileMob);
  if (e == OM_ERR_NONE && name && *name) e = omfsPutStringProp(file, fileMob, OMFI_MOBJ_Name, name);
  if (e == OM_ERR_NONE) e = omfsPutObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, descriptor);
  if (e == OM_ERR_NONE) e = RegisterMob(file, fileMob, false);
  if (e != OM_ERR_NONE) return e;
  *mob = fileMob;
  return OM_ERR_NONE;
}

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
  if (omfiMobFindTrackByID(file, fileMob, fileTrackID, &fileTrack) == OM_ERR_NONE &&
      omfiTrackReadSegment(file, fileTrack, &rate, &segment) == OM_ERR_NONE) {
    if (omfErr_t e = omfiComponentReadLength(file, segment, &length); e != OM_ERR_NONE) return e;
  } else {
    ToolkitObject descriptor = nullptr;
    if (omfErr_t e = DescriptorOf(file, fileMob, &descriptor); e != OM_ERR_NONE) return e;
    if (omfErr_t e = omfsGetRationalProp(file, descriptor, OMFI_MDFL_SampleRate, &rate); e != OM_ERR_NONE) return e;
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
  if (descriptor) CMDropObjectUse(descriptor);
  return e;
}

omfErr_t omfiTrackPutPhysicalNumber(ToolkitFile* file, ToolkitObject track, std::uint32_t number) {
  if (omfErr_t e = CheckWrite(file, track); e != OM_ERR_NONE) return e;
  ToolkitObject trkd = nullptr;
  if (omfErr_t e = omfsGetObjRefProp(file, track, OMFI_MSLT_TrackDesc, &trkd); e != OM_ERR_NONE)
    return e == OM_ERR_PROP_NOT_PRESENT ? 141 : e;
  return omfsPutUInt32Prop(file, trkd, OMFI_TRKD_PhysicalTrack, number);
}
