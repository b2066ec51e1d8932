// Read streams: opening the media of a file mob (a media data object of the file, else a raw
// file named by a locator), describing it, counting and fetching its samples, closing.
#include <algorithm>
#include <cstring>

#include "media/MediaState.h"
#include "media/MediaWriteHooks.h"
#include "media/WriteStream.h"

namespace media {
namespace {

// Where a file mob's audio lies, found and its header read.
struct Located {
  AudioLayout layout;
  std::uint32_t value = bento::kNone;
  std::unique_ptr<bento::ByteSource> raw;
  ToolkitFile* external = nullptr;  // owned: closed when the lookup fails or the handle closes

  ~Located() {
    if (external) omfsFileCloseAndFree(external);
  }
};

omfErr_t FromValue(ToolkitFile* file, std::uint32_t value, Located* out) {
  bento::Container& c = file->c();
  const std::uint64_t size = ValueSize(file, value);
  // Segments may repeat bytes: media larger than the file holding it is not believed.
  if (!c.writable() && size > c.fileSize()) return OM_ERR_MEDIA_TRUNCATED;
  bento::ValueCursor cursor;
  const ReadExact read = [&](std::uint64_t offset, void* data, std::size_t n) {
    std::size_t got = 0;
    return c.ReadValue(value, offset, data, n, &got, &cursor) && got == n;
  };
  if (omfErr_t e = ParseAudioHeader(read, size, false, &out->layout); e != OM_ERR_NONE) return e;
  out->value = value;
  return OM_ERR_NONE;
}

// The media data of the mob ID in another OMF file, which stays open for the stream. Only that
// file's own media data counts: its locators are not followed further.
omfErr_t FromOmfFile(ToolkitFile* file, const UID& id, const std::string& path, Located* out) {
  const std::string name = LocatedPath(file, path);
  if (name.empty() || name == file->c().name()) return OM_ERR_MEDIA_NOT_FOUND;
  ToolkitFile* other = nullptr;
  if (omfsFileOpenForRead(name.c_str(), file->session, &other) != OM_ERR_NONE) return OM_ERR_MEDIA_NOT_FOUND;
  // The stream owns the file; the session does not close it behind the stream's back.
  auto& open = other->session->state->openFiles;
  open.erase(std::remove(open.begin(), open.end(), other), open.end());
  out->external = other;
  ToolkitObject data = FindMediaData(other, id);
  std::uint32_t value = bento::kNone;
  omfErr_t e = data ? MediaDataValue(other, data, &value) : OM_ERR_MEDIA_NOT_FOUND;
  if (e == OM_ERR_NONE) e = FromValue(other, value, out);
  if (e != OM_ERR_NONE) {
    omfsFileCloseAndFree(other);
    out->external = nullptr;
  }
  return e;
}

// A file mob's media outside this file: the files its locators name, in order: raw audio files,
// or OMF files holding the media when the descriptor says it lies in one.
omfErr_t FromLocators(ToolkitFile* file, const UID& id, ToolkitObject descriptor, Located* out, std::string* found) {
  bool omfi = false;
  if (omfsGetBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, &omfi) != OM_ERR_NONE) omfi = false;
  omfErr_t result = OM_ERR_MEDIA_NOT_FOUND;
  const std::int32_t count = omfsCountObjRefArrayElems(file, descriptor, OMFI_MDES_Locator);
  for (std::int32_t i = 1; i <= count; ++i) {
    ToolkitObject locator = nullptr;
    if (omfsGetObjRefArrayElem(file, descriptor, OMFI_MDES_Locator, i, &locator) != OM_ERR_NONE) continue;
    char kind[5], path[4096];
    if (omfmLocatorDescribe(file, locator, kind, sizeof path, path) != OM_ERR_NONE) continue;
    if (std::strcmp(kind, "TXTL") == 0) continue;  // words for a person, not a path
    const std::string name = LocatedPath(file, path);
    auto bytes = name.empty() ? nullptr : bento::OpenFileForRead(name);
    if (!bytes) continue;
    // Writers set IsOMFI on raw files too: what the file holds decides.
    char magic[4] = {};
    const bool audio = bytes->ReadExactly(0, magic, 4) &&
                       (std::memcmp(magic, "FORM", 4) == 0 || std::memcmp(magic, "RIFF", 4) == 0);
    if (!audio) {
      bytes.reset();
      if (omfi && FromOmfFile(file, id, path, out) == OM_ERR_NONE) return OM_ERR_NONE;
      if (!omfi) result = OM_ERR_CODEC_INVALID;  // a file, but not audio
      continue;
    }
    bento::ByteSource* source = bytes.get();
    const ReadExact read = [source](std::uint64_t offset, void* data, std::size_t n) {
      return source->ReadExactly(offset, data, n);
    };
    // The first locator whose file reads as audio wins; otherwise the last one's fault is told.
    result = ParseAudioHeader(read, source->Size(), false, &out->layout);
    if (result == OM_ERR_NONE) {
      out->raw = std::move(bytes);
      *found = name;
      break;
    }
  }
  return result;
}

}  // namespace

// `needBytes`: the caller reads the samples, not only the layout, so a raw file found before is
// opened again.
omfErr_t LocateMedia(ToolkitFile* file, ToolkitObject fileMob, Located* out, bool needBytes) {
  UID id{0, 0, 0};
  if (omfErr_t e = omfiMobGetMobID(file, fileMob, &id); e != OM_ERR_NONE) return e;
  if (ToolkitObject data = FindMediaData(file, id)) {
    std::uint32_t value = bento::kNone;
    if (omfErr_t e = MediaDataValue(file, data, &value); e != OM_ERR_NONE) return e;
    return FromValue(file, value, out);
  }
  // A file being written may still gain the media or change its locators: it is searched anew.
  const bool remember = !file->c().writable();
  auto& known = MediaOf(file).rawByFileMob;
  if (auto it = known.find(fileMob); remember && it != known.end()) {
    if (it->second.result != OM_ERR_NONE) return it->second.result;
    out->layout = it->second.layout;
    if (!needBytes) return OM_ERR_NONE;
    out->raw = bento::OpenFileForRead(it->second.path);
    return out->raw ? OM_ERR_NONE : OM_ERR_MEDIA_NOT_FOUND;
  }
  ToolkitObject descriptor = nullptr;
  if (Descriptor(file, fileMob, &descriptor) != OM_ERR_NONE) return OM_ERR_MEDIA_NOT_FOUND;
  std::string found;
  const omfErr_t e = FromLocators(file, id, descriptor, out, &found);
  // Media in another OMF file stays with the stream that holds that file open.
  if (remember && !out->external) known[fileMob] = {e, found, out->layout};
  return e;
}

namespace {

omfErr_t OpenFileMobMedia(ToolkitFile* file, ToolkitObject fileMob, ToolkitMedia** media) {
  omfErr_t e = OM_ERR_NONE;
  if (!omfiMobIsFile(file, fileMob, &e)) return e != OM_ERR_NONE ? e : OM_ERR_NOT_FILEMOB;
  Located found;
  if ((e = LocateMedia(file, fileMob, &found, true)) != OM_ERR_NONE) return e;

  Rational rate = found.layout.rate;
  omfLength_t frames = found.layout.frames;
  ToolkitObject descriptor = nullptr;
  if (Descriptor(file, fileMob, &descriptor) == OM_ERR_NONE) {
    Rational stored{0, 0};
    if (omfsGetRationalProp(file, descriptor, OMFI_MDFL_SampleRate, &stored) == OM_ERR_NONE &&
        stored.numerator > 0 && stored.denominator > 0)
      rate = stored;
    omfLength_t length = 0;
    // A descriptor may promise more than the data holds: the stream counts what is described
    // and its reads end where the data ends, so that callers learn what is missing.
    if (omfsGetLengthProp(file, descriptor, OMFI_MDFL_Length, &length) == OM_ERR_NONE && length > 0) frames = length;
  }
  ToolkitMedia* h = NewHandle(file);
  if (!h) return OM_ERR_NOMEMORY;
  h->open = true;
  h->layout = found.layout;
  h->rate = rate;
  h->frames = frames;
  h->value = found.value;
  h->raw = std::move(found.raw);
  h->external = found.external;
  found.external = nullptr;
  *media = h;
  return OM_ERR_NONE;
}

omfErr_t OpenResolved(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitMedia** media) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!mob) return OM_ERR_NULLOBJECT;
  if (!media) return OM_ERR_NULL_PARAM;
  ToolkitObject fileMob = nullptr;
  std::uint32_t fileTrack = 0;
  if (omfErr_t e = ResolveFileMob(file, mob, trackID, &fileMob, &fileTrack); e != OM_ERR_NONE) return e;
  return OpenFileMobMedia(file, fileMob, media);
}

// Reads whole frames from the stream's current position into `out`; fewer where the data ends.
// `stored`: the samples stay in the byte order of the data instead of little-endian.
omfErr_t ReadFrames(ToolkitMedia* h, omfLength_t frames, std::uint8_t* out, omfLength_t* read, bool stored) {
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(h->layout.FrameBytes());
  const std::uint64_t at = h->layout.dataOffset + static_cast<std::uint64_t>(h->position) * frameBytes;
  const std::uint64_t done = static_cast<std::uint64_t>(h->position) * frameBytes;
  const std::uint64_t present = h->layout.dataBytes > done ? h->layout.dataBytes - done : 0;
  const auto bytes = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(frames) * frameBytes, present - present % frameBytes));
  std::size_t got = 0;
  bool ok = false;
  if (h->raw) {
    bento::ByteSource& raw = *h->raw;
    ok = h->ahead.Read([&raw](std::uint64_t offset, void* data, std::size_t size, std::size_t* n) {
      return raw.ReadAt(offset, data, size, n);
    }, h->layout.dataOffset + h->layout.dataBytes, at, out, bytes, &got);
  } else {
    bento::Container& c = (h->external ? h->external : h->file)->c();
    const auto value = [&c, h](std::uint64_t offset, void* data, std::size_t size, std::size_t* n) {
      return c.ReadValue(h->value, offset, data, size, n, &h->cursor);
    };
    // A container being written may still change what was read ahead of it.
    ok = c.writable() ? value(at, out, bytes, &got)
                      : h->ahead.Read(value, h->layout.dataOffset + h->layout.dataBytes, at, out, bytes, &got);
  }
  if (!ok) return OM_ERR_BENTO_PROBLEM;
  got -= got % frameBytes;
  if (h->layout.bigEndianSamples && !stored) SwapSamples(out, got, h->layout.BytesPerSample());
  *read = static_cast<omfLength_t>(got / frameBytes);
  return OM_ERR_NONE;
}

}  // namespace
// The channel count a descriptor gives without its media: its summary's, the private channel
// value, or a Sound Designer II descriptor's own.
bool DescribedChannels(ToolkitFile* file, ToolkitObject descriptor, std::int32_t* channels) {
  for (omfProperty_t p : {OMFI_AIFD_Summary, OMFI_WAVD_Summary}) {
    std::uint32_t v = bento::kNone;
    if (FindAnyValue(file, descriptor, p, &v) != OM_ERR_NONE || ValueSize(file, v) > 4096) continue;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(ValueSize(file, v)));
    AudioLayout layout;
    if (ReadValueBytes(file, v, 0, bytes.data(), bytes.size()) == OM_ERR_NONE &&
        ParseAudioHeader(bytes, true, &layout) == OM_ERR_NONE) {
      *channels = layout.channels;
      return true;
    }
  }
  const omfProperty_t counts[] = {static_cast<omfProperty_t>(OMFI_MDFL_VP_NumChannels),
                                  omfsPropertyCodeFromName(file, "OMFI:SD2D:NumOfChannels"),
                                  omfsPropertyCodeFromName(file, "OMFI:SD2D:NumChannels")};
  for (omfProperty_t p : counts) {
    std::uint32_t v = bento::kNone;
    std::uint8_t two[2];
    if (p == OMFI_NoProperty || FindAnyValue(file, descriptor, p, &v) != OM_ERR_NONE || ValueSize(file, v) != 2 ||
        ReadValueBytes(file, v, 0, two, 2) != OM_ERR_NONE)
      continue;
    const std::uint16_t n = Swap16(file, two);
    if (n == 0 || n > 64) continue;
    *channels = n;
    return true;
  }
  return false;
}

}  // namespace media

omfErr_t omfmMediaOpenForTrack(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID,
                               ToolkitMedia** media) {
  return media::OpenResolved(file, masterMob, trackID, media);
}

omfErr_t omfmMediaOpenFromFileMob(ToolkitFile* file, ToolkitObject fileMob, std::uint32_t, ToolkitMedia** media) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!fileMob) return OM_ERR_NULLOBJECT;
  if (!media) return OM_ERR_NULL_PARAM;
  return media::OpenFileMobMedia(file, fileMob, media);
}

omfErr_t omfmMediaOpenByKind(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject datakind,
                             std::int32_t, ToolkitMedia** media) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!media::IsSoundKind(file, datakind)) return OM_ERR_BADDATAKIND;
  return media::OpenResolved(file, mob, trackID, media);
}

omfErr_t omfmMobCountChannels(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject datakind,
                              std::int32_t* count) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!mob) return OM_ERR_NULLOBJECT;
  if (!count) return OM_ERR_NULL_PARAM;
  if (!media::IsSoundKind(file, datakind)) {
    *count = 0;
    return OM_ERR_NONE;
  }
  ToolkitObject fileMob = nullptr;
  std::uint32_t fileTrack = 0;
  if (omfErr_t e = media::ResolveFileMob(file, mob, trackID, &fileMob, &fileTrack); e != OM_ERR_NONE) return e;
  media::Located found;
  omfErr_t e = media::LocateMedia(file, fileMob, &found, false);
  if (e != OM_ERR_NONE) {
    // Media that cannot be reached is still described by its descriptor.
    ToolkitObject descriptor = nullptr;
    if (media::Descriptor(file, fileMob, &descriptor) != OM_ERR_NONE) return e;
    std::int32_t described = 0;
    // Without a word on channels, each track of the file mob stands for one.
    if (!media::DescribedChannels(file, descriptor, &described) &&
        (omfiMobCountTracks(file, fileMob, &described) != OM_ERR_NONE || described <= 0))
      return e;
    found.layout.channels = described;
  }
  *count = found.layout.channels;
  return OM_ERR_NONE;
}

omfErr_t omfmMediaDescribeAudio(ToolkitMedia* media, Rational* sampleRate, std::int32_t* bitsPerSample,
                                std::int32_t* channels) {
  ToolkitMedia* h = media::LiveHandle(media);
  if (!h) return OM_ERR_BAD_MDHDL;
  if (sampleRate) *sampleRate = h->rate;
  if (bitsPerSample) *bitsPerSample = h->layout.bits;
  if (channels) *channels = h->layout.channels;
  return OM_ERR_NONE;
}

omfErr_t omfmMediaCountSamples(ToolkitMedia* media, omfLength_t* count) {
  ToolkitMedia* h = media::LiveHandle(media);
  if (!h) return OM_ERR_BAD_MDHDL;
  if (!count) return OM_ERR_NULL_PARAM;
  *count = h->frames;
  return OM_ERR_NONE;
}

omfErr_t omfmMediaGetCodecID(ToolkitMedia* media, char codecID[5]) {
  ToolkitMedia* h = media::LiveHandle(media);
  if (!h) return OM_ERR_BAD_MDHDL;
  if (!codecID) return OM_ERR_NULL_PARAM;
  std::memcpy(codecID, h->layout.codec == media::Codec::kWave ? "WAVE" : "AIFC", 5);
  return OM_ERR_NONE;
}

namespace media {
namespace {

omfErr_t FetchSamples(ToolkitMedia* media, omfLength_t count, std::int64_t bufferSize, void* buffer,
                      std::int64_t* bytesRead, bool stored) {
  ToolkitMedia* h = media::LiveHandle(media);
  if (!h) return OM_ERR_BAD_MDHDL;
  if (!bytesRead || (!buffer && bufferSize > 0)) return OM_ERR_NULL_PARAM;
  if (count < 0 || bufferSize < 0) return OM_ERR_REQUIRED_POSITIVE;
  if (h->writing) return OM_ERR_MEDIA_OPENMODE;
  if (!h->open || count == 0 || h->position >= h->frames) {
    *bytesRead = 0;
    return OM_ERR_NONE;
  }
  const std::int64_t frameBytes = h->layout.FrameBytes();
  const omfLength_t fit = bufferSize / frameBytes;
  if (fit == 0) return OM_ERR_INTERN_TOO_SMALL;
  const omfLength_t frames = std::min({count, fit, h->frames - h->position});
  omfLength_t read = 0;
  if (omfErr_t e = ReadFrames(h, frames, static_cast<std::uint8_t*>(buffer), &read, stored); e != OM_ERR_NONE)
    return e;
  // After the data's end nothing more is there to read.
  h->position = read < frames ? h->frames : h->position + read;
  *bytesRead = read * frameBytes;
  return OM_ERR_NONE;
}

}  // namespace
}  // namespace media

omfErr_t omfmMediaFetchSamples(ToolkitMedia* media, omfLength_t count, std::int64_t bufferSize, void* buffer,
                               std::int64_t* bytesRead) {
  return media::FetchSamples(media, count, bufferSize, buffer, bytesRead, false);
}

// As omfmMediaFetchSamples, with the samples in the byte order the media stores them: big-endian
// (`*bigEndian` true) for AIFC data other than "sowt", little-endian for WAVE. A caller writing
// the same order then copies them as they are.
omfErr_t omfmMediaFetchStoredSamples(ToolkitMedia* media, omfLength_t count, std::int64_t bufferSize, void* buffer,
                                     std::int64_t* bytesRead, bool* bigEndian) {
  if (!bigEndian) return OM_ERR_NULL_PARAM;
  const omfErr_t e = media::FetchSamples(media, count, bufferSize, buffer, bytesRead, true);
  // The order is told even when no sample came, so that a caller can choose its path up front.
  if (e == OM_ERR_NONE) *bigEndian = media::LiveHandle(media)->layout.bigEndianSamples;
  return e;
}

omfErr_t omfmMediaHandleClose(ToolkitMedia* media) {
  ToolkitMedia* h = media::LiveHandle(media);
  if (!h) return OM_ERR_BAD_MDHDL;
  if (!h->open) return OM_ERR_NONE;  // another reader of a shared handle closed it already
  h->open = false;
  ++h->closes;
  omfErr_t result = OM_ERR_NONE;
  if (h->writing) result = media::FinishWrite(h);
  h->raw.reset();
  h->ahead.Release();
  h->write.reset();
  if (h->external) omfsFileCloseAndFree(h->external);
  h->external = nullptr;
  return result;
}
