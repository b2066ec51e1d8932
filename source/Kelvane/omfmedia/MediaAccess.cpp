#include "Kelvane/omfmedia/MediaAccess.h"

#include <cstring>

#include "omfi/OMStandardNames.h"

namespace {

bool Is1x(ToolkitFile* file) {
  std::int32_t revision = kOmfRev2x;
  omfsFileGetRevision(file, &revision);
  return revision != kOmfRev2x;
}

// The toolkit's media access. Descriptors and locators are plain objects that the read side
// reaches through properties; the sample streams wait for the toolkit's media reader.
class ToolkitMediaAccess : public IMediaAccess {
 public:
  // Every track of a mob carries one channel of audio (stereo media are two tracks).
  omfErr_t MobCountChannels(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject,
                            std::int16_t* count) override {
    ToolkitObject track = nullptr;
    omfErr_t code = omfiMobFindTrackByID(file, mob, trackID, &track);
    if (code != OM_ERR_NONE) return code;
    *count = 1;
    return OM_ERR_NONE;
  }
  omfErr_t MediaOpenForTrack(ToolkitFile*, ToolkitObject, std::uint32_t, ToolkitMedia**) override {
    return kMediaLayerMissing;
  }
  omfErr_t MobFollowChain(ToolkitFile*, ToolkitObject, std::uint32_t, ToolkitObject*, std::uint32_t*) override {
    return kMediaLayerMissing;
  }
  omfErr_t MediaOpenFromFileMob(ToolkitFile*, ToolkitObject, std::uint32_t, ToolkitMedia**) override {
    return kMediaLayerMissing;
  }
  omfErr_t MediaOpenByKind(ToolkitFile*, ToolkitObject, std::uint32_t, ToolkitObject, std::int16_t,
                           ToolkitMedia**) override {
    return kMediaLayerMissing;
  }
  omfErr_t MediaDescribeAudio(ToolkitMedia*, Rational*, std::uint32_t*, std::int16_t*) override {
    return kMediaLayerMissing;
  }
  omfErr_t MediaCountSamples(ToolkitMedia*, std::int64_t*) override { return kMediaLayerMissing; }
  omfErr_t MediaFetchSamples(ToolkitMedia*, std::uint32_t, std::uint32_t, void*, std::uint32_t*) override {
    return kMediaLayerMissing;
  }
  omfErr_t MediaHandleClose(ToolkitMedia*) override { return kMediaLayerMissing; }
};

ToolkitMediaAccess g_toolkitAccess;
IMediaAccess* g_pAccess = nullptr;

}  // namespace

IMediaAccess& MediaAccess() { return g_pAccess ? *g_pAccess : g_toolkitAccess; }
void SetMediaAccess(IMediaAccess* access) { g_pAccess = access; }

omfErr_t IMediaAccess::MobReadDescriptor(ToolkitFile* file, ToolkitObject mob, ToolkitObject* descriptor) {
  return omfsGetObjRefProp(file, mob, Is1x(file) ? OMFI_MOBJ_PhysicalMedia : OMFI_SMOB_MediaDescription, descriptor);
}

std::int32_t IMediaAccess::MobCountLocators(ToolkitFile* file, ToolkitObject mob) {
  ToolkitObject descriptor = nullptr;
  if (MobReadDescriptor(file, mob, &descriptor) != OM_ERR_NONE || !descriptor) return 0;
  if (!omfsIsPropPresent(file, descriptor, OMFI_MDES_Locator, omfi_ObjRefArray)) return 0;
  std::int32_t count = omfsCountObjRefArrayElems(file, descriptor, OMFI_MDES_Locator);
  return count > 0 ? count : 0;
}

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
  static const PathProperty kPaths[] = {{"DOSL", OMFI_DOSL_PathName}, {"WINL", OMFI_WINL_PathName},
                                        {"UNXL", OMFI_UNXL_PathName}, {"TXTL", OMFI_TXTL_Name},
                                        {"NETL", OMFI_NETL_URLString}, {"MACL", OMFI_MACL_FileName}};
  std::string text;
  for (const PathProperty& p : kPaths) {
    if (std::strcmp(p.kind, classID) != 0) continue;
    char buffer[4096] = {};
    if (omfsGetStringProp(file, locator, p.prop, buffer, sizeof buffer) == OM_ERR_NONE) text = buffer;
  }
  std::memcpy(kind, classID, 5);
  *path = text;
  return OM_ERR_NONE;
}

SharedMedia::~SharedMedia() { Close(); }

omfErr_t SharedMedia::Close() {
  if (!m_media) return OM_ERR_NONE;
  ToolkitMedia* media = m_media;
  m_media = nullptr;
  return MediaAccess().MediaHandleClose(media);
}
