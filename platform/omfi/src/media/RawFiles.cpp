// Raw audio files outside any OMF file: opened just long enough for their codec to read the
// header (the operating system's file is released before the call returns, so the caller may
// delete it at once), and described into a file mob's descriptor. Also the locators a writer
// attaches to a descriptor.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "media/MediaHooks.h"
#include "media/MediaState.h"
#include "media/MediaWriteHooks.h"
#include "omfi/OMToolkitWrite.h"
#include "os/os_services.h"

namespace {

// Set on a raw handle at open and zeroed at release; omfmCodecFillDescriptor checks it along with
// the table entry.
inline constexpr std::uint32_t kRawFileMagic = 0x52415746;  // "RAWF"

// What outlives the closed file: the parsed header, and the session whose release ends the entry.
struct RawDescription {
  ToolkitSession* session = nullptr;
  media::AudioLayout layout;
};

// Raw handles live until their session's media layer is released.
std::unordered_map<ToolkitFile*, std::unique_ptr<RawDescription>>& RawFiles() {
  // Built on the first call, so nothing depends on the order in which static objects are
  // initialised.
  static std::unordered_map<ToolkitFile*, std::unique_ptr<RawDescription>> raw;
  return raw;
}

// Shared by both ways in, the raw handle and the direct link. An empty or missing path is a
// parameter error, and a name that gives no size or cannot be opened is OM_ERR_BADOPEN; after that
// the result is the header parser's.
omfErr_t ReadRawHeader(const char* path, std::int32_t pathSize, media::AudioLayout* layout) {
  if (!path || pathSize <= 0) return OM_ERR_NULL_PARAM;
  // pathSize is an upper bound and the path need not be terminated: "a.wav" in a 256-byte buffer
  // gives five characters, and a path that fills its buffer is not read past the end.
  const std::string name(path, strnlen(path, static_cast<std::size_t>(pathSize)));
  std::uint64_t size = 0;
  if (!os::FileSizeByName(name, &size)) return OM_ERR_BADOPEN;  // plain files only
  auto bytes = bento::OpenFileForRead(name);
  if (!bytes) return OM_ERR_BADOPEN;
  // The lambda borrows this pointer while `bytes` keeps ownership, so `bytes` has to stay in scope
  // until the parser returns; leaving the function then closes the file.
  bento::ByteSource* source = bytes.get();
  return media::ParseAudioHeader(
      [source](std::uint64_t offset, void* data, std::size_t n) { return source->ReadExactly(offset, data, n); },
      source->Size(), true, layout);
}

// The common end of omfmCodecFillDescriptor and omfmFileMobLinkRawFile. A file that is valid but
// not writable is told apart from a bad handle.
omfErr_t Describe(ToolkitFile* file, ToolkitObject fileMob, const media::AudioLayout& layout) {
  if (!omfsFileIsWritable(file)) return omfsFileIsValid(file) ? omfErr_t{OM_ERR_READ_ONLY_FILE} : omfErr_t{OM_ERR_BAD_FHDL};
  if (!fileMob) return OM_ERR_NULLOBJECT;
  ToolkitObject descriptor = nullptr;
  if (omfErr_t e = media::Descriptor(file, fileMob, &descriptor); e != OM_ERR_NONE) return e;
  // A header can parse and still give no usable rate; stopping here keeps a zero or negative
  // fraction out of the descriptor.
  if (layout.rate.numerator <= 0 || layout.rate.denominator <= 0) return OM_ERR_BADRATE;
  // The media lies outside this file until the writer says otherwise.
  return media::FillDescriptor(file, descriptor, layout, layout.rate, layout.frames, false);
}

}  // namespace

// Ends the raw handles of one session and leaves those of others alone. Pointers the caller still
// holds to them dangle afterwards.
void ReleaseRawMediaFiles(ToolkitSession* session) {
  auto& raw = RawFiles();
  for (auto it = raw.begin(); it != raw.end();) {
    if (it->second->session != session) {
      ++it;
      continue;
    }
    it->first->magic = 0;
    delete it->first;
    // erase returns the next entry, which is why the loop header does not advance the iterator
    // itself.
    it = raw.erase(it);
  }
}

// The header is read before a handle is made, so on failure `*raw` is left as it was and nothing
// is added to the table.
omfErr_t omfsRawMediaFileOpen(const char* path, std::int32_t pathSize, ToolkitSession* session, ToolkitFile** raw) {
  if (!omfsSessionIsValid(session)) return OM_ERR_BAD_SESSION;
  if (!raw) return OM_ERR_NULL_PARAM;
  auto description = std::make_unique<RawDescription>();
  if (omfErr_t e = ReadRawHeader(path, pathSize, &description->layout); e != OM_ERR_NONE) return e;
  description->session = session;
  auto* file = new (std::nothrow) ToolkitFile;
  if (!file) return OM_ERR_NOMEMORY;
  file->magic = kRawFileMagic;
  file->session = session;
  file->raw = true;
  RawFiles().emplace(file, std::move(description));
  *raw = file;
  return OM_ERR_NONE;
}

omfErr_t omfmCodecFillDescriptor(ToolkitFile* file, ToolkitObject fileMob, ToolkitFile* raw) {
  auto it = raw ? RawFiles().find(raw) : RawFiles().end();
  // The table is asked first and `raw` is dereferenced only when found there, so a null or already
  // released handle is refused without touching its memory.
  if (it == RawFiles().end() || raw->magic != kRawFileMagic) return OM_ERR_BAD_FHDL;
  return Describe(file, fileMob, it->second->layout);
}

// Does in one call what opening a raw handle and filling from it do in two, with no handle left to
// release.
omfErr_t omfmFileMobLinkRawFile(ToolkitFile* file, ToolkitObject fileMob, const char* path, std::int32_t pathSize) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  media::AudioLayout layout;
  if (omfErr_t e = ReadRawHeader(path, pathSize, &layout); e != OM_ERR_NONE) return e;
  return Describe(file, fileMob, layout);
}

omfErr_t omfmMobAttachLocator(ToolkitFile* file, ToolkitObject mob, const char* kind, const char* path) {
  if (!kind || !path) return OM_ERR_NULL_PARAM;
  // This kind has its own function and takes no part in the table below, so it leaves before the
  // lookup.
  if (std::strcmp(kind, "MACL") == 0) return omfmMobAttachMacLocator(file, mob, "", path);
  struct Kind {
    const char* cls;
    omfProperty_t prop;
  };
  // Pairs each locator class with the property that holds its path, name or URL; supporting
  // another kind that stores one string takes just a new row.
  static const Kind kKinds[] = {{"DOSL", OMFI_DOSL_PathName}, {"WINL", OMFI_WINL_PathName},
                                {"UNXL", OMFI_UNXL_PathName}, {"TXTL", OMFI_TXTL_Name},
                                {"NETL", OMFI_NETL_URLString}};
  const Kind* k = std::find_if(std::begin(kKinds), std::end(kKinds),
                               [kind](const Kind& x) { return std::strcmp(x.cls, kind) == 0; });
  if (k == std::end(kKinds)) return OM_ERR_LOCATOR_KIND;
  if (!omfsFileIsWritable(file)) return omfsFileIsValid(file) ? omfErr_t{OM_ERR_READ_ONLY_FILE} : omfErr_t{OM_ERR_BAD_FHDL};
  if (!mob) return OM_ERR_NULLOBJECT;
  ToolkitObject descriptor = nullptr, locator = nullptr;
  omfErr_t e = media::Descriptor(file, mob, &descriptor);
  // Each step runs only if the one before succeeded, and the locator joins the descriptor's list
  // after its path is set, so the list never gains one without a path.
  if (e == OM_ERR_NONE) e = omfsObjectCreate(file, k->cls, &locator);
  if (e == OM_ERR_NONE) e = omfsPutStringProp(file, locator, k->prop, path);
  if (e == OM_ERR_NONE) e = omfsAddObjRefArrayElem(file, descriptor, OMFI_MDES_Locator, locator);
  // A locator names media outside this file.
  if (e == OM_ERR_NONE) e = omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, false);
  return e;
}
