/*
 * Serves audio streams to the tests from the media data embedded in an OMF file. Opening a track
 * follows its source clip to the file mob, whose mob ID then selects the matching media data
 * object. The AIFC or WAVE image found there is parsed whole into a ToolkitMedia, reduced to one
 * channel unless interleaved is set, and cut to cutAfterBytes. Describe, count and fetch calls
 * work on that in-memory copy until MediaHandleClose deletes it. The opens and closes counters let
 * a test check that the two balance.
 */
#include "SampleMediaReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "omfi/OMStandardNames.h"

// One open stream, owned by the caller through a raw pointer until MediaHandleClose. The position
// is a byte offset into samples, moved only by MediaFetchSamples.
struct ToolkitMedia {
  std::vector<std::uint8_t> samples;  // little-endian, interleaved
  std::uint32_t bits = 16, channels = 1, rate = 0;
  std::size_t position = 0;
  // Depths round up to whole bytes: 20-bit stereo takes 3 * 2 = 6 bytes a frame.
  std::uint32_t Frame() const { return (bits + 7) / 8 * channels; }
};

namespace {

std::uint32_t BigEndian(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}
std::uint32_t LittleEndian(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The AIFC sample rate: 80-bit extended, whole rates only.
std::uint32_t ExtendedRate(const std::uint8_t* p) {
  // Masks off the sign bit and removes the exponent bias of 16383. For 48000 the stored exponent
  // 0x400E gives 15.
  const int exponent = static_cast<int>(BigEndian(p, 2) & 0x7FFF) - 16383;
  const std::uint64_t mantissa = (std::uint64_t{BigEndian(p + 2, 4)} << 32) | BigEndian(p + 6, 4);
  // The top mantissa bit is the integer bit, so the shift leaves the whole part:
  // 0xBB80000000000000 >> 48 is 48000. The range check also keeps the shift count within 0 to 63.
  return exponent < 0 || exponent > 63 ? 0 : static_cast<std::uint32_t>(mantissa >> (63 - exponent));
}

// Walks the chunks until SSND. COMM has to come first, because the frame count and sample width
// taken from it size the sample data.
bool ParseAifc(const std::vector<std::uint8_t>& image, ToolkitMedia& m) {
  if (image.size() < 12 || std::memcmp(image.data(), "FORM", 4) != 0) return false;
  std::size_t pos = 12;
  std::uint32_t frames = 0;
  while (pos + 8 <= image.size()) {
    const std::uint8_t* chunk = image.data() + pos;
    const std::uint32_t size = BigEndian(chunk + 4, 4);
    // 26 bytes are the 8-byte chunk header plus the 18 bytes of COMM fields that end with the
    // ten-byte rate.
    if (std::memcmp(chunk, "COMM", 4) == 0 && pos + 26 <= image.size()) {
      m.channels = BigEndian(chunk + 8, 2);
      frames = BigEndian(chunk + 10, 4);
      m.bits = BigEndian(chunk + 14, 2);
      m.rate = ExtendedRate(chunk + 16);
    } else if (std::memcmp(chunk, "SSND", 4) == 0) {
      // Samples begin after the chunk header, the offset and block-size fields (8 bytes each
      // pair), and the offset's own value.
      const std::size_t start = pos + 16 + BigEndian(chunk + 8, 4);
      const std::size_t bytes = std::size_t{frames} * m.Frame();
      if (start > image.size()) return false;
      // An image that ends early yields the samples it has instead of failing.
      m.samples.assign(image.begin() + start, image.begin() + std::min(image.size(), start + bytes));
      const std::uint32_t width = (m.bits + 7) / 8;
      // AIFC samples are big-endian, so each is reversed on its own: the 24-bit bytes 01 02 03
      // become 03 02 01. Channel order is untouched.
      for (std::size_t i = 0; i + width <= m.samples.size(); i += width)
        std::reverse(m.samples.begin() + i, m.samples.begin() + i + width);
      return true;
    }
    // Chunks are padded to even length: a 5-byte body advances 8 + 5 + 1 = 14 bytes.
    pos += 8 + size + (size & 1);
  }
  return false;
}

// The same walk with little-endian fields. The samples already have the byte order ToolkitMedia
// needs, and their length comes from the data chunk's size, not from a frame count.
bool ParseWave(const std::vector<std::uint8_t>& image, ToolkitMedia& m) {
  if (image.size() < 12 || std::memcmp(image.data(), "RIFF", 4) != 0) return false;
  std::size_t pos = 12;
  while (pos + 8 <= image.size()) {
    const std::uint8_t* chunk = image.data() + pos;
    const std::uint32_t size = LittleEndian(chunk + 4, 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && pos + 24 <= image.size()) {
      m.channels = LittleEndian(chunk + 10, 2);
      m.rate = LittleEndian(chunk + 12, 4);
      m.bits = LittleEndian(chunk + 22, 2);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      const std::size_t start = pos + 8;
      m.samples.assign(image.begin() + start, image.begin() + std::min<std::size_t>(image.size(), start + size));
      return true;
    }
    pos += 8 + size + (size & 1);
  }
  return false;
}

// Failure and an empty property both give an empty vector, which the parsers reject as shorter
// than 12 bytes, so the search simply moves on.
std::vector<std::uint8_t> ReadBytes(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfType_t type) {
  omfLength_t size = 0;
  if (omfsPropertyGetSize(file, obj, prop, &size) != 0 || size <= 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (omfsPropertyReadData(file, obj, prop, 0, false, type, static_cast<std::int32_t>(size), bytes.data()) != 0) return {};
  return bytes;
}

bool SameID(const UID& a, const UID& b) { return a.prefix == b.prefix && a.major == b.major && a.minor == b.minor; }

// The media image of the file mob with this ID, parsed.
std::unique_ptr<ToolkitMedia> LoadMedia(ToolkitFile* file, const UID& id) {
  std::int32_t revision = kOmfRev2x;
  omfsFileGetRevision(file, &revision);
  ToolkitObject head = omfsFileGetHead(file);
  auto media = std::make_unique<ToolkitMedia>();
  if (revision == kOmfRev2x) {
    const std::int32_t n = omfsCountObjRefArrayElems(file, head, OMFI_HEAD_MediaData);
    // Toolkit arrays count from 1. An element that cannot be read, or has another ID, is skipped
    // without ending the search.
    for (std::int32_t i = 1; i <= n; ++i) {
      ToolkitObject data = nullptr;
      UID dataID{};
      if (omfsGetObjRefArrayElem(file, head, OMFI_HEAD_MediaData, i, &data) != 0) continue;
      if (omfsGetUIDProp(file, data, OMFI_MDAT_MobID, &dataID) != 0 || !SameID(dataID, id)) continue;
      char cls[5] = {};
      omfsObjectGetClassID(file, data, cls);
      if (std::strcmp(cls, "AIFC") == 0 && ParseAifc(ReadBytes(file, data, OMFI_AIFC_AudioData, omfi_DataValue), *media))
        return media;
      if (std::strcmp(cls, "WAVE") == 0 && ParseWave(ReadBytes(file, data, OMFI_WAVE_AudioData, omfi_DataValue), *media))
        return media;
    }
  } else {
    // In the other revision the mob index delivers the ID together with the object, so no separate
    // ID property is read.
    const std::int32_t n = omfsCountMobIndexEntries(file, head, OMFI_MediaData);
    for (std::int32_t i = 1; i <= n; ++i) {
      UID dataID{};
      ToolkitObject data = nullptr;
      if (omfsGetMobIndexEntry(file, head, OMFI_MediaData, i, &dataID, &data) != 0 || !SameID(dataID, id)) continue;
      char cls[5] = {};
      omfsObjectGetClassID(file, data, cls);
      if (std::strcmp(cls, "AIFC") == 0 && ParseAifc(ReadBytes(file, data, OMFI_AIFC_Data, omfi_VarLenBytes), *media))
        return media;
      if (std::strcmp(cls, "WAVE") == 0 && ParseWave(ReadBytes(file, data, OMFI_WAVE_Data, omfi_VarLenBytes), *media))
        return media;
    }
  }
  return nullptr;
}

}  // namespace

// An unknown track returns its error before count is written. Otherwise the answer is 1, unless
// interleaved is set and the stream opens; a failed open still reports 1 with success.
omfErr_t SampleMediaReader::MobCountChannels(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID,
                                             ToolkitObject, std::int16_t* count) {
  ToolkitObject track = nullptr;
  omfErr_t code = omfiMobFindTrackByID(file, mob, trackID, &track);
  if (code != 0) return code;
  *count = 1;
  if (interleaved) {
    ToolkitMedia* media = nullptr;
    const bool saved = interleaved;
    if (MediaOpenForTrack(file, mob, trackID, &media) == 0) {
      *count = static_cast<std::int16_t>(media->channels);
      // This open was only a probe. Taking it back and deleting directly keeps opens and closes
      // equal to what the caller did.
      --opens;
      delete media;
    }
    interleaved = saved;
  }
  return 0;
}

// Goes exactly one step, from the master track's segment, read as a source clip, to the mob it
// refers to. The track ID is written only once every call has succeeded.
omfErr_t SampleMediaReader::MobFollowChain(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID,
                                           ToolkitObject* mob, std::uint32_t* mobTrackID) {
  ToolkitObject track = nullptr;
  if (omfErr_t code = omfiMobFindTrackByID(file, masterMob, trackID, &track); code != 0) return code;
  Rational rate{};
  ToolkitObject segment = nullptr;
  if (omfErr_t code = omfiTrackReadSegment(file, track, &rate, &segment); code != 0) return code;
  SourceRef ref{};
  if (omfErr_t code = omfiSourceClipReadRef(file, segment, &ref); code != 0) return code;
  if (omfErr_t code = omfiSourceClipFollowRef(file, segment, mob); code != 0) return code;
  *mobTrackID = ref.sourceTrackID;
  return 0;
}

omfErr_t SampleMediaReader::MediaOpenForTrack(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID,
                                              ToolkitMedia** out) {
  ToolkitObject fileMob = nullptr;
  std::uint32_t fileTrack = 0;
  if (omfErr_t code = MobFollowChain(file, masterMob, trackID, &fileMob, &fileTrack); code != 0) return code;
  return MediaOpenFromFileMob(file, fileMob, fileTrack, out);
}

omfErr_t SampleMediaReader::MediaOpenFromFileMob(ToolkitFile* file, ToolkitObject fileMob, std::uint32_t trackID,
                                                 ToolkitMedia** out) {
  UID id{};
  if (omfErr_t code = omfiMobGetMobID(file, fileMob, &id); code != 0) return code;
  std::unique_ptr<ToolkitMedia> media = LoadMedia(file, id);
  if (!media) return OM_ERR_BADOPEN;
  // One channel per track: a track of an interleaved file mob hears its own channel.
  if (media->channels > 1 && !interleaved) {
    const std::uint32_t width = (media->bits + 7) / 8;
    // Track IDs count from 1 and wrap: in a stereo file tracks 1 and 3 both hear channel 0.
    const std::uint32_t channel = trackID >= 1 ? (trackID - 1) % media->channels : 0;
    std::vector<std::uint8_t> mono;
    // For 16-bit stereo, channel 1 copies two bytes from offsets 2, 6, 10 and so on. Frame() must
    // still see the original channel count here, so channels is set to 1 only afterwards.
    for (std::size_t i = channel * width; i + width <= media->samples.size(); i += media->Frame())
      mono.insert(mono.end(), media->samples.begin() + i, media->samples.begin() + i + width);
    media->samples = std::move(mono);
    media->channels = 1;
  }
  // The cut follows the channel pick, so the limit applies to the bytes actually handed out.
  if (media->samples.size() > cutAfterBytes) media->samples.resize(static_cast<std::size_t>(cutAfterBytes));
  ++opens;
  *out = media.release();
  return 0;
}

// describedBits changes only the reported depth; frame sizes still come from the stream's own
// bits.
omfErr_t SampleMediaReader::MediaDescribeAudio(ToolkitMedia* m, Rational* rate, std::uint32_t* bits,
                                               std::int16_t* channels) {
  *rate = {static_cast<std::int32_t>(m->rate), 1};
  *bits = describedBits ? *describedBits : m->bits;
  *channels = static_cast<std::int16_t>(m->channels);
  return 0;
}

omfErr_t SampleMediaReader::MediaCountSamples(ToolkitMedia* m, std::int64_t* count) {
  // Before any cut: what the stream claims.
  *count = static_cast<std::int64_t>(m->samples.size() / m->Frame());
  // The stored samples are already cut, so the 1000 extra frames make the claim exceed what
  // fetching can deliver.
  if (cutAfterBytes != ~std::uint64_t{0}) *count += 1000;
  return 0;
}

// The byte count alone limits the read; the sample count is ignored. At the end of the stream this
// still succeeds, with bytesRead 0.
omfErr_t SampleMediaReader::MediaFetchSamples(ToolkitMedia* m, std::uint32_t, std::uint32_t bytes, void* buffer,
                                              std::uint32_t* bytesRead) {
  const std::size_t n = std::min<std::size_t>(bytes, m->samples.size() - m->position);
  std::memcpy(buffer, m->samples.data() + m->position, n);
  m->position += n;
  *bytesRead = static_cast<std::uint32_t>(n);
  return 0;
}

omfErr_t SampleMediaReader::MediaHandleClose(ToolkitMedia* m) {
  ++closes;
  delete m;
  return 0;
}
