#include "Kelvane/omfmedia/MediaAccess.h"

#include <cstring>

#include "omfi/OMMedia.h"
#include "omfi/OMStandardNames.h"

namespace {

bool Is1x(ToolkitFile* file) {
  // Preset to 2.x because the call's result is not looked at: if no revision is delivered, the
  // file counts as 2.x.
  std::int32_t revision = kOmfRev2x;
  omfsFileGetRevision(file, &revision);
  return revision != kOmfRev2x;
}

// The toolkit's media layer.
class ToolkitMediaAccess : public IMediaAccess {
 public:
  omfErr_t MobCountChannels(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject soundKind,
                            std::int16_t* count) override {
    // The caller's value goes in with the call, so *count must be set beforehand; it is replaced
    // only on success.
    std::int32_t channels = *count;
    omfErr_t code = omfmMobCountChannels(file, mob, trackID, soundKind, &channels);
    if (code == OM_ERR_NONE) *count = static_cast<std::int16_t>(channels);
    return code;
  }
  omfErr_t MediaOpenForTrack(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID,
                             ToolkitMedia** media) override {
    return omfmMediaOpenForTrack(file, masterMob, trackID, media);
  }
  omfErr_t MobFollowChain(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID, ToolkitObject* resolvedMob,
                          std::uint32_t* resolvedTrackID) override {
    return omfmMobFollowChain(file, masterMob, trackID, kSearchByMobKind, nullptr, resolvedMob, resolvedTrackID);
  }
  omfErr_t MediaOpenFromFileMob(ToolkitFile* file, ToolkitObject fileMob, std::uint32_t trackID,
                                ToolkitMedia** media) override {
    return omfmMediaOpenFromFileMob(file, fileMob, trackID, media);
  }
  omfErr_t MediaOpenByKind(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject datakind,
                           std::int16_t openParameter, ToolkitMedia** media) override {
    return omfmMediaOpenByKind(file, mob, trackID, datakind, openParameter, media);
  }
  omfErr_t MediaDescribeAudio(ToolkitMedia* media, Rational* sampleRate, std::uint32_t* bitsPerSample,
                              std::int16_t* channels) override {
    // The toolkit fills signed 32-bit values, so they land in locals and are converted after
    // success. The sample rate goes straight to the caller's variable without that guard.
    std::int32_t bits = 0;
    std::int32_t count = 0;
    omfErr_t code = omfmMediaDescribeAudio(media, sampleRate, &bits, &count);
    if (code == OM_ERR_NONE) {
      *bitsPerSample = static_cast<std::uint32_t>(bits);
      *channels = static_cast<std::int16_t>(count);
    }
    return code;
  }
  omfErr_t MediaCountSamples(ToolkitMedia* media, std::int64_t* count) override {
    omfLength_t frames = 0;
    omfErr_t code = omfmMediaCountSamples(media, &frames);
    if (code == OM_ERR_NONE) *count = frames;
    return code;
  }
  omfErr_t MediaFetchSamples(ToolkitMedia* media, std::uint32_t count, std::uint32_t bytes, void* buffer,
                             std::uint32_t* bytesRead) override {
    std::int64_t read = 0;
    omfErr_t code = omfmMediaFetchSamples(media, count, bytes, buffer, &read);
    if (code == OM_ERR_NONE) *bytesRead = static_cast<std::uint32_t>(read);
    return code;
  }
  omfErr_t MediaHandleClose(ToolkitMedia* media) override { return omfmMediaHandleClose(media); }
  omfErr_t MediaFetchStoredSamples(ToolkitMedia* media, std::uint32_t count, std::uint32_t bytes, void* buffer,
                                   std::uint32_t* bytesRead, bool* bigEndian) override {
    std::int64_t read = 0;
    bool big = false;
    omfErr_t code = omfmMediaFetchStoredSamples(media, count, bytes, buffer, &read, &big);
    if (code == OM_ERR_NONE) {
      *bytesRead = static_cast<std::uint32_t>(read);
      *bigEndian = big;
    }
    return code;
  }
  omfErr_t MobReadDescriptor(ToolkitFile* file, ToolkitObject mob, ToolkitObject* descriptor) override {
    return omfmMobReadDescriptor(file, mob, descriptor);
  }
  std::int32_t MobCountLocators(ToolkitFile* file, ToolkitObject mob) override {
    std::int32_t count = 0;
    return omfmMobCountLocators(file, mob, &count) == OM_ERR_NONE ? count : 0;
  }
  omfErr_t LocatorDescribe(ToolkitFile* file, ToolkitObject mob, std::int32_t index, char kind[5],
                           std::string* path) override {
    ToolkitIterator* iter = nullptr;
    omfErr_t code = omfiIterCreate(file, &iter);
    if (code != OM_ERR_NONE) return code;
    ToolkitObject locator = nullptr;
    // Reaches the locator by stepping index + 1 times: index 2 takes three steps and keeps the
    // third locator. The first error ends the walk.
    for (std::int32_t i = 0; i <= index && code == OM_ERR_NONE; ++i) code = omfmMobWalkLocators(iter, mob, &locator);
    // Destroyed before the result is looked at, so that a failed walk frees the iterator too.
    omfiIterDestroy(iter);
    if (code != OM_ERR_NONE) return code;
    char text[4096] = {};
    code = omfmLocatorDescribe(file, locator, kind, sizeof text, text);
    if (code == OM_ERR_NONE) *path = text;
    return code;
  }
};

ToolkitMediaAccess g_toolkitAccess;
IMediaAccess* g_pAccess = nullptr;

}  // namespace

IMediaAccess& MediaAccess() { return g_pAccess ? *g_pAccess : g_toolkitAccess; }
void SetMediaAccess(IMediaAccess* access) { g_pAccess = access; }

omfErr_t IMediaAccess::MobReadDescriptor(ToolkitFile* file, ToolkitObject mob, ToolkitObject* descriptor) {
  return omfsGetObjRefProp(file, mob, Is1x(file) ? OMFI_MOBJ_PhysicalMedia : OMFI_SMOB_MediaDescription, descriptor);
}

omfErr_t IMediaAccess::MediaFetchStoredSamples(ToolkitMedia* media, std::uint32_t count, std::uint32_t bytes,
                                               void* buffer, std::uint32_t* bytesRead, bool* bigEndian) {
  omfErr_t code = MediaFetchSamples(media, count, bytes, buffer, bytesRead);
  if (code == OM_ERR_NONE) *bigEndian = false;
  return code;
}

bool IMediaAccess::MediaIsWave(ToolkitMedia* media) {
  // Four characters and a terminator. A codec that cannot be read counts as not WAVE.
  char codec[5] = {};
  return omfmMediaGetCodecID(media, codec) == OM_ERR_NONE && std::strcmp(codec, "WAVE") == 0;
}

std::int32_t IMediaAccess::MobCountLocators(ToolkitFile* file, ToolkitObject mob) {
  ToolkitObject descriptor = nullptr;
  // An unreadable descriptor, a null one and an absent locator property all mean zero locators;
  // errors are not passed on.
  if (MobReadDescriptor(file, mob, &descriptor) != OM_ERR_NONE || !descriptor) return 0;
  if (!omfsIsPropPresent(file, descriptor, OMFI_MDES_Locator, omfi_ObjRefArray)) return 0;
  std::int32_t count = omfsCountObjRefArrayElems(file, descriptor, OMFI_MDES_Locator);
  return count > 0 ? count : 0;
}

// Finds the locator in the descriptor's array and lets its class ID choose the property that holds
// the path. An unlisted class or an unreadable path still succeeds, with an empty path text. Both
// outputs are written only at the end, so an earlier error leaves them as they were.
omfErr_t IMediaAccess::LocatorDescribe(ToolkitFile* file, ToolkitObject mob, std::int32_t index, char kind[5],
                                       std::string* path) {
  ToolkitObject descriptor = nullptr;
  omfErr_t code = MobReadDescriptor(file, mob, &descriptor);
  if (code != OM_ERR_NONE) return code;
  if (!descriptor) return OM_ERR_NULLOBJECT;
  ToolkitObject locator = nullptr;
  // Array elements count from 1.
  code = omfsGetObjRefArrayElem(file, descriptor, OMFI_MDES_Locator, index + 1, &locator);
  if (code != OM_ERR_NONE) return code;
  char classID[5] = {};
  code = omfsObjectGetClassID(file, locator, classID);
  if (code != OM_ERR_NONE) return code;
  struct PathProperty {
    const char* kind;
    omfProperty_t prop;
  };
  // Each locator class keeps its path under its own property: class ID MACL, for example, is read
  // through OMFI_MACL_FileName. A further class needs a row here to give a path.
  static const PathProperty kPaths[] = {{"DOSL", OMFI_DOSL_PathName}, {"WINL", OMFI_WINL_PathName},
                                        {"UNXL", OMFI_UNXL_PathName}, {"TXTL", OMFI_TXTL_Name},
                                        {"NETL", OMFI_NETL_URLString}, {"MACL", OMFI_MACL_FileName}};
  std::string text;
  for (const PathProperty& p : kPaths) {
    if (std::strcmp(p.kind, classID) != 0) continue;
    char buffer[4096] = {};
    if (omfsGetStringProp(file, locator, p.prop, buffer, sizeof buffer) == OM_ERR_NONE) text = buffer;
  }
  // Five bytes take the terminator along.
  std::memcpy(kind, classID, 5);
  *path = text;
  return OM_ERR_NONE;
}

// The close result is lost here; a caller that needs it must call Close first.
SharedMedia::~SharedMedia() { Close(); }

omfErr_t SharedMedia::Close() {
  if (!m_media) return OM_ERR_NONE;
  ToolkitMedia* media = m_media;
  // Cleared before the close, so that even a failed close is not tried again and get() returns
  // null from here on.
  m_media = nullptr;
  return MediaAccess().MediaHandleClose(media);
}
