// Write streams: sound media made for a master mob and a file mob, samples appended in blocks
// as they arrive, and the close that writes the header, the descriptor and both mobs' tracks.
#include <algorithm>
#include <cstring>

#include "media/MediaWriteHooks.h"
#include "media/WriteStream.h"
#include "omfi/OMToolkitWrite.h"
#include "os/os_sample_swap.h"
#include "write/WriteState.h"

namespace media {
namespace {

// Samples are turned and appended in blocks of about this size, never held whole.
constexpr std::size_t kBlockBytes = 64 * 1024;
// A room is a block of the write buffer, not a place to hold a whole file.
constexpr std::uint64_t kMaxRoomBytes = 16u << 20;

// The call's status is dropped; a lookup that finds no sound kind leaves the result null.
ToolkitObject SoundKind(ToolkitFile* file) {
  ToolkitObject kind = nullptr;
  omfErr_t status = 0;
  omfiDatakindFindByName(file, "omfi:data:Sound", &kind, &status);
  return kind;
}

omfProperty_t DataProperty(Codec codec) { return codec == Codec::kWave ? OMFI_WAVE_AudioData : OMFI_AIFC_AudioData; }

// The header for `frames` samples, with the whole-number rate kept in the write stream. It must
// come out as long as the one made for zero frames at creation, because the samples start right
// behind that one.
std::vector<std::uint8_t> Header(const ToolkitMedia* h, omfLength_t frames) {
  return h->layout.codec == Codec::kWave
             ? MakeWaveHeader(h->layout.channels, h->layout.bits, h->write->rate, frames)
             : MakeAifcHeader(h->layout.channels, h->layout.bits, h->write->rate, frames);
}

// The tracks of the file mob (one per channel, physical number = channel) and, on the master
// mob, a track for each that refers to it, all as long as the samples written.
omfErr_t MakeTracks(ToolkitMedia* h) {
  ToolkitFile* file = h->file;
  ToolkitMedia::WriteStream& w = *h->write;
  ToolkitObject sound = SoundKind(file);
  // Track IDs are the channel numbers: a stereo stream gives tracks 1 and 2 on both mobs. A track
  // already present under its ID is kept as it is, neither lengthened nor renumbered.
  for (std::int32_t ch = 1; ch <= h->layout.channels; ++ch) {
    const auto id = static_cast<std::uint32_t>(ch);
    ToolkitObject track = nullptr;
    if (omfiMobFindTrackByID(file, w.fileMob, id, &track) != OM_ERR_NONE) {
      if (omfErr_t e = omfmMobAddEmptyRef(file, w.fileMob, id, w.written, sound, h->rate); e != OM_ERR_NONE) return e;
      // Adding the reference hands no track back, so the new one is looked up to receive its
      // physical number.
      if (omfErr_t e = omfiMobFindTrackByID(file, w.fileMob, id, &track); e != OM_ERR_NONE) return e;
      if (omfErr_t e = omfiTrackPutPhysicalNumber(file, track, id); e != OM_ERR_NONE) return e;
    }
    // Without a master mob only the file mob gets tracks. The file mob's track comes first, so
    // that the master's reference has something to point to.
    if (w.masterMob && omfiMobFindTrackByID(file, w.masterMob, id, &track) != OM_ERR_NONE)
      if (omfErr_t e = omfmMobAddMasterTrack(file, w.masterMob, sound, id, id, "", w.fileMob); e != OM_ERR_NONE)
        return e;
  }
  return OM_ERR_NONE;
}

}  // namespace

// The descriptor's class, not `layout.codec`, picks the summary and the private values. Properties
// are written one by one up to the first failure, and those already written stay.
omfErr_t FillDescriptor(ToolkitFile* file, ToolkitObject descriptor, const AudioLayout& layout, Rational rate,
                        omfLength_t frames, bool isOmfi) {
  const bool wave = omfsObjectIsOfClass(file, descriptor, "WAVD", nullptr);
  if (!wave && !omfsObjectIsOfClass(file, descriptor, "AIFD", nullptr)) return OM_ERR_CODEC_INVALID;
  // The summary takes a whole rate, so the fraction is cut: 48000000/1001 becomes 47952. The exact
  // ratio goes into the sample rate property, which opening for reading prefers to the header's
  // rate. A zero denominator gives 0 instead of a division by zero.
  const auto whole = static_cast<std::uint32_t>(rate.denominator > 0 ? rate.numerator / rate.denominator : 0);
  // The summary is the descriptor codec's own header, whatever format the media came in.
  const std::vector<std::uint8_t> summary = wave ? MakeWaveSummary(layout.channels, layout.bits, whole)
                                                 : MakeAifcSummary(layout.channels, layout.bits, whole);
  omfErr_t e = omfsPutRationalProp(file, descriptor, OMFI_MDFL_SampleRate, rate);
  if (e == OM_ERR_NONE) e = omfsPutLengthProp(file, descriptor, OMFI_MDFL_Length, frames);
  if (e == OM_ERR_NONE)
    e = omfsPropertyWriteData(file, descriptor, wave ? OMFI_WAVD_Summary : OMFI_AIFD_Summary, 0, false,
                              omfi_DataValue, static_cast<std::int32_t>(summary.size()), summary.data());
  if (e == OM_ERR_NONE) e = omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, isOmfi);
  if (e != OM_ERR_NONE) return e;
  // The private values the readers take for bits and channels.
  const auto bits = static_cast<std::uint16_t>(layout.bits), channels = static_cast<std::uint16_t>(layout.channels);
  // DescribedChannels falls back on this two-byte value when no summary can be read, and takes
  // only 1 to 64 from it.
  if ((e = omfsPutUInt16Prop(file, descriptor, static_cast<omfProperty_t>(OMFI_MDFL_VP_NumChannels), channels)) !=
      OM_ERR_NONE)
    return e;
  if ((e = omfsPutUInt16Prop(file, descriptor, static_cast<omfProperty_t>(OMFI_MDFL_VP_BitsPerSample), bits)) !=
      OM_ERR_NONE)
    return e;
  if (!wave) return OM_ERR_NONE;
  if ((e = omfsPutUInt16Prop(file, descriptor, static_cast<omfProperty_t>(OMFI_WAVD_VP_BitsPerSample), bits)) !=
      OM_ERR_NONE)
    return e;
  return omfsPutUInt16Prop(file, descriptor, static_cast<omfProperty_t>(OMFI_WAVD_VP_BlockAlign),
                           static_cast<std::uint16_t>(layout.FrameBytes()));
}

// Turns the appended samples into finished media: pad, final header, descriptor, tracks.
// omfmMediaHandleClose calls it once per stream and drops `h->write` only afterwards. An early
// return leaves out the later steps, and the close passes its error on.
omfErr_t FinishWrite(ToolkitMedia* h) {
  ToolkitFile* file = h->file;
  ToolkitMedia::WriteStream& w = *h->write;
  // Counted down before anything can fail, so that a failed finish still balances the increment
  // made at creation.
  if (WriteState* writer = Writer(file)) --writer->openWriteStreams;
  bento::Container& c = file->c();
  // Three frames of 24-bit mono are 9 bytes and get one pad byte. `w.written` stays 3, so the
  // header and the tracks do not count the pad as sound.
  const std::uint64_t bytes = static_cast<std::uint64_t>(w.written) * static_cast<std::uint64_t>(h->layout.FrameBytes());
  if (bytes & 1) {
    const std::uint8_t pad = 0;  // chunks are padded to an even size
    if (!c.AppendValue(w.value, &pad, 1)) return OM_ERR_MEDIA_WRITE;
  }
  const std::vector<std::uint8_t> header = Header(h, w.written);
  // Overwrites the zero-frame header at the start of the value in place; a longer one would run
  // into the first samples.
  if (!c.PatchValue(w.value, 0, header.data(), header.size())) return OM_ERR_MEDIA_WRITE;
  if (omfErr_t e = FillDescriptor(file, w.descriptor, h->layout, h->rate, w.written, true); e != OM_ERR_NONE)
    return e;
  return MakeTracks(h);
}

}  // namespace media

// Creates the media data object with a header for zero frames and a handle that appends behind it;
// length, descriptor and tracks follow at close. The arguments are checked before the first object
// is made, so a call refused for them adds nothing to the file. The handle belongs to the file's
// media table, not to the caller.
omfErr_t omfmAudioMediaCreate(ToolkitFile* file, ToolkitObject masterMob, ToolkitObject fileMob, Rational sampleRate,
                              std::int32_t bitsPerSample, std::int32_t channels, ToolkitMedia** media) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!media) return OM_ERR_NULL_PARAM;
  if (!omfsFileIsWritable(file)) return OM_ERR_READ_ONLY_FILE;
  if (!fileMob) return OM_ERR_NULLOBJECT;
  if (bitsPerSample <= 0 || bitsPerSample > 32) return OM_ERR_BADSAMPLESIZE;
  if (channels <= 0 || channels > 64) return OM_ERR_BADCHANNELS;
  if (sampleRate.numerator <= 0 || sampleRate.denominator <= 0) return OM_ERR_BADRATE;
  omfErr_t e = OM_ERR_NONE;
  // `e` tells a failed query from a plain "no": the first is passed on, the second becomes the
  // error for the wrong kind of mob.
  if (!omfiMobIsFile(file, fileMob, &e)) return e != OM_ERR_NONE ? e : OM_ERR_NOT_FILEMOB;
  // A null master mob is allowed; the close then makes tracks on the file mob alone.
  if (masterMob && !omfiMobIsMaster(file, masterMob, &e)) return e != OM_ERR_NONE ? e : OM_ERR_INVALID_MOBTYPE;
  ToolkitObject descriptor = nullptr;
  if ((e = media::Descriptor(file, fileMob, &descriptor)) != OM_ERR_NONE) return e;
  media::AudioLayout layout;
  // The descriptor the file mob already has decides the format. WAVE samples are little-endian; an
  // AIFD descriptor keeps the layout's defaults.
  if (omfsObjectIsOfClass(file, descriptor, "WAVD", nullptr)) {
    layout.codec = media::Codec::kWave;
    layout.bigEndianSamples = false;
  } else if (!omfsObjectIsOfClass(file, descriptor, "AIFD", nullptr)) {
    return OM_ERR_CODEC_INVALID;
  }
  layout.channels = channels;
  layout.bits = bitsPerSample;
  layout.rate = sampleRate;
  // The data object carries the file mob's ID, which is how LocateMedia later finds the samples.
  UID id{0, 0, 0};
  if ((e = omfiMobGetMobID(file, fileMob, &id)) != OM_ERR_NONE) return e;

  const auto rate = static_cast<std::uint32_t>(sampleRate.numerator / sampleRate.denominator);
  const std::vector<std::uint8_t> header = layout.codec == media::Codec::kWave
                                               ? media::MakeWaveHeader(channels, bitsPerSample, rate, 0)
                                               : media::MakeAifcHeader(channels, bitsPerSample, rate, 0);
  const omfProperty_t prop = media::DataProperty(layout.codec);
  ToolkitObject data = nullptr;
  std::uint32_t value = bento::kNone;
  e = omfsObjectCreate(file, layout.codec == media::Codec::kWave ? "WAVE" : "AIFC", &data);
  if (e == OM_ERR_NONE) e = omfsPutUIDProp(file, data, OMFI_MDAT_MobID, id);
  if (e == OM_ERR_NONE)
    e = omfsPropertyWriteData(file, data, prop, 0, false, omfi_DataValue, static_cast<std::int32_t>(header.size()),
                              header.data());
  // The value is looked up once here; appends and the final header then go straight to it in the
  // container.
  if (e == OM_ERR_NONE) e = FindValue(file, data, prop, {omfi_DataValue}, &value);
  if (e == OM_ERR_NONE) e = omfsAddObjRefArrayElem(file, omfsFileGetHead(file), OMFI_HEAD_MediaData, data);
  if (e != OM_ERR_NONE) return e;
  // Entered by hand because the table is built only on first use: one built earlier would not know
  // this object. An entry under the same ID is replaced.
  media::MediaOf(file).dataByMobId[id] = data;

  ToolkitMedia* h = media::NewHandle(file);
  if (!h) return OM_ERR_NOMEMORY;
  h->write = std::make_unique<ToolkitMedia::WriteStream>();
  h->open = h->writing = true;
  h->layout = layout;
  // Samples start right after the header just written.
  h->layout.dataOffset = header.size();
  h->rate = sampleRate;
  h->write->masterMob = masterMob;
  h->write->fileMob = fileMob;
  h->write->descriptor = descriptor;
  h->write->value = value;
  h->write->rate = rate;
  if (WriteState* writer = Writer(file)) ++writer->openWriteStreams;
  *media = h;
  return OM_ERR_NONE;
}

omfErr_t omfmSoundMediaCreate(ToolkitFile* file, ToolkitObject masterMob, ToolkitObject fileMob, Rational sampleRate,
                              std::int32_t bitsPerSample, ToolkitMedia** media) {
  return omfmAudioMediaCreate(file, masterMob, fileMob, sampleRate, bitsPerSample, 1, media);
}

namespace media {
namespace {

// Appends `count` frames in blocks; `turned` samples are little-endian and go into a big-endian
// stream turned, straight into the container's write buffer, so that they are copied once.
omfErr_t AppendSamples(ToolkitMedia* media, omfLength_t count, const void* buffer, bool turned) {
  ToolkitMedia* h = LiveHandle(media);
  if (!h) return OM_ERR_BAD_MDHDL;
  if (!h->writing || !h->open) return OM_ERR_MEDIA_OPENMODE;
  if (count < 0) return OM_ERR_REQUIRED_POSITIVE;
  if (count > 0 && !buffer) return OM_ERR_NULL_PARAM;
  ToolkitMedia::WriteStream& w = *h->write;
  const std::size_t frameBytes = static_cast<std::size_t>(h->layout.FrameBytes());
  // 16-bit stereo has 4-byte frames, so a block is 16384 frames. At least one frame is taken,
  // since a block of none would keep the loop from ever ending.
  const std::size_t blockFrames = std::max<std::size_t>(1, kBlockBytes / frameBytes);
  // Single-byte samples have no byte order, and a little-endian stream takes the caller's samples
  // as they are.
  const bool turn = turned && h->layout.bigEndianSamples && h->layout.BytesPerSample() > 1;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  bento::Container& c = h->file->c();
  for (omfLength_t done = 0; done < count;) {
    const std::size_t frames = static_cast<std::size_t>(std::min<omfLength_t>(count - done, static_cast<omfLength_t>(blockFrames)));
    const std::size_t bytes = frames * frameBytes;
    const std::uint8_t* block = in + static_cast<std::size_t>(done) * frameBytes;
    if (turn) {
      // The bytes returned are already part of the value, so they are filled at once, before the
      // container is called again.
      std::uint8_t* to = c.AppendValueInPlace(w.value, bytes);
      if (!to) return OM_ERR_MEDIA_WRITE;
      os::CopySwappedSamples(to, block, bytes, static_cast<std::uint32_t>(h->layout.BytesPerSample()));
    } else if (!c.AppendValue(w.value, block, bytes)) {
      return OM_ERR_MEDIA_WRITE;
    }
    done += static_cast<omfLength_t>(frames);
    // Counted block by block: if a later block fails, the close still describes the frames that
    // went in.
    w.written += static_cast<omfLength_t>(frames);
  }
  return OM_ERR_NONE;
}

}  // namespace
}  // namespace media

namespace media {
namespace {

// Sets `code` in every case and returns null unless it is OM_ERR_NONE. An unknown handle is told
// apart from one that is closed or was opened for reading.
ToolkitMedia* WritableHandle(ToolkitMedia* media, omfErr_t* code) {
  ToolkitMedia* h = LiveHandle(media);
  *code = !h ? OM_ERR_BAD_MDHDL : !h->writing || !h->open ? OM_ERR_MEDIA_OPENMODE : OM_ERR_NONE;
  return *code == OM_ERR_NONE ? h : nullptr;
}

}  // namespace
}  // namespace media

// Lends the caller space in the container's write buffer. Nothing counts as written until
// omfmCommitSamples, and no bytes are turned there, so the caller must fill it in the stream's own
// byte order.
omfErr_t omfmSampleRoom(ToolkitMedia* media, omfLength_t count, void** room) {
  if (!room) return OM_ERR_NULL_PARAM;
  *room = nullptr;
  omfErr_t code = OM_ERR_NONE;
  ToolkitMedia* h = media::WritableHandle(media, &code);
  if (!h) return code;
  const auto frameBytes = static_cast<std::uint64_t>(h->layout.FrameBytes());
  if (count <= 0 || frameBytes == 0) return OM_ERR_REQUIRED_POSITIVE;
  // Dividing the limit avoids an overflow that multiplying a huge count could cause. For 4-byte
  // frames the most is 4194304.
  if (static_cast<std::uint64_t>(count) > media::kMaxRoomBytes / frameBytes) return OM_ERR_MEDIA_WRITE;
  std::uint8_t* to = h->file->c().AppendRoom(h->write->value, static_cast<std::size_t>(count) * frameBytes);
  if (!to) return OM_ERR_MEDIA_WRITE;
  *room = to;
  return OM_ERR_NONE;
}

// The container knows the room it handed out and for which value: a commit beyond it, for
// another stream, or after another write is refused there.
omfErr_t omfmCommitSamples(ToolkitMedia* media, omfLength_t filled) {
  omfErr_t code = OM_ERR_NONE;
  ToolkitMedia* h = media::WritableHandle(media, &code);
  if (!h) return code;
  const auto frameBytes = static_cast<std::uint64_t>(h->layout.FrameBytes());
  // The limit of omfmSampleRoom again, checked before the multiplication below. Fewer frames than
  // the room holds may be committed, even none.
  if (filled < 0 || frameBytes == 0 || static_cast<std::uint64_t>(filled) > media::kMaxRoomBytes / frameBytes)
    return OM_ERR_MEDIA_WRITE;
  ToolkitMedia::WriteStream& w = *h->write;
  if (!h->file->c().CommitRoom(w.value, static_cast<std::size_t>(filled) * frameBytes)) return OM_ERR_MEDIA_WRITE;
  // Counted only once the container has accepted the bytes, so a refused commit leaves the length
  // unchanged.
  w.written += filled;
  return OM_ERR_NONE;
}

// Takes little-endian samples whatever the stream's format; AppendSamples turns them where the
// stream is big-endian.
omfErr_t omfmWriteDataSamples(ToolkitMedia* media, omfLength_t count, const void* buffer) {
  return media::AppendSamples(media, count, buffer, true);
}

// A source stored as the stream stores its samples goes in untouched instead of being turned to
// little-endian by its caller only to be turned back here.
omfErr_t omfmWriteRawDataSamples(ToolkitMedia* media, omfLength_t count, const void* buffer) {
  return media::AppendSamples(media, count, buffer, false);
}
