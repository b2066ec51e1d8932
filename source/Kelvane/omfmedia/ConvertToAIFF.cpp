// Embedded OMF audio becomes "<mob ID>.aif" in the asset folder: the destination channel learns
// what the audio is, and the samples are copied into a new AIFC file.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfmedia/MediaHelpers.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "omfi/OMStandardNames.h"
#include "os/os_sample_swap.h"
#include "os/os_services.h"

namespace {

constexpr std::uint32_t kBufferBytes = 8192;

// The working description from the channel's own track when its stream did not say.
void DescribeFromFile(COMFMediaChannel& c, mediaMetrics& work) {
  ToolkitFile* file = c.m_hFile;
  if (!c.m_hTrack) {
    // Only a channel without a track of its own falls back to the master mob's first sound track.
    ScopedIterator iter(file);
    ToolkitSearchCriteria criteria = DatakindCriteria(kSoundKind);
    ToolkitObject track = nullptr;
    if (omfiMobWalkTracks(iter.get(), c.m_hMasterMob, &criteria, &track) == OM_ERR_NONE) c.m_hTrack = track;
  }
  if (!c.m_hTrack) return;
  ToolkitObject mob = c.m_hClipMob;
  if (!mob && !ResolveSourceClip(file, c.m_hTrack, &mob)) LogPrintf(1, 0, "%s", "Media Source missing");
  Rational editRate{0, 1};
  ToolkitObject segment = nullptr;
  if (omfiTrackReadSegment(file, c.m_hTrack, &editRate, &segment) == OM_ERR_NONE) {
    c.m_editRate = {static_cast<std::uint32_t>(editRate.numerator), static_cast<std::uint32_t>(editRate.denominator)};
    char name[256] = {};
    omfPosition_t origin = 0;
    std::uint32_t id = 0;
    if (omfiTrackReadDescription(file, c.m_hTrack, sizeof name, name, &origin, &id) == OM_ERR_NONE) c.m_nOrigin = origin;
  }
  omfErr_t err = OM_ERR_NONE;
  if (!mob || !omfiMobIsSource(file, mob, &err)) return;
  ToolkitObject descriptor = nullptr;
  if (MediaAccess().MobReadDescriptor(file, mob, &descriptor) != OM_ERR_NONE || !descriptor) return;
  const media::DescriptorFacts d = media::ReadDescriptorFacts(file, descriptor);
  work.nSamples = d.length;
  if (d.haveRate) work.nSampleRate = timing::WholeRateOfStream(d.sampleRate);
  if (d.channels) work.nChannels = d.channels;
  if (d.bitsPerSample) {
    work.nBitsPerSample = static_cast<std::uint16_t>(d.bitsPerSample);
    c.m_nBitsPerSample = d.bitsPerSample;
    work.nBytesPerSample = static_cast<std::uint16_t>(d.bitsPerSample == 16 ? 2 : 3);
  }
}

// The working description from the channel's open stream, which knows its depth and channels
// better than the descriptor or the file mob's track count.
void DescribeFromStream(COMFMediaChannel& c, mediaMetrics& work) {
  IMediaAccess& access = MediaAccess();
  ToolkitMedia* stream = c.Media();
  Rational rate{0, 1};
  std::int16_t channels = 0;
  access.MediaDescribeAudio(stream, &rate, &c.m_nBitsPerSample, &channels);
  std::int64_t samples = 0;
  access.MediaCountSamples(stream, &samples);
  work.nSampleRate = timing::WholeRateOfStream(rate);
  work.nBitsPerSample = static_cast<std::uint16_t>(c.m_nBitsPerSample);
  work.nBytesPerSample = static_cast<std::uint16_t>(c.m_nBitsPerSample == 16 ? 2 : 3);
  work.nSamples = static_cast<std::uint32_t>(samples);
  if (channels > 0) work.nChannels = static_cast<std::uint32_t>(channels);
  c.SetMetrics(&work);
  c.m_pDestChannel->SetMetrics(&work);
}

// A channel whose stream was not opened while it was made (a WAVE descriptor without locator
// describes embedded media too) opens it now, when its audio is to be converted: the stream of
// its clip's own mob, or of its track.
void OpenForConversion(COMFMediaChannel& c, mediaMetrics& work, const std::string& folder) {
  if (!c.m_pDestChannel || c.m_pDestChannel->GetFlag() != 1 || folder.size() <= 2) return;
  IMediaAccess& access = MediaAccess();
  ToolkitMedia* opened = nullptr;
  std::int16_t count = 0;
  if (c.m_hClipMob) {
    access.MediaOpenForTrack(c.m_hFile, c.m_hClipMob, c.m_nClipTrackID, &opened);
    ++c.m_nOpenCount;
  } else {
    access.MobCountChannels(c.m_hFile, c.m_hMasterMob, c.m_nTrackID, media::SoundKind(c.m_hFile), &count);
    if (count == 1 && access.MobCountLocators(c.m_hFile, c.m_hFileMob) == 0) {
      access.MediaOpenForTrack(c.m_hFile, c.m_hMasterMob, c.m_nTrackID, &opened);
      ++c.m_nOpenCount;
    }
  }
  if (opened) {
    c.m_hMedia = std::make_shared<SharedMedia>(opened);
    DescribeFromStream(c, work);
    return;
  }
  if (c.m_hClipMob) return;
  // Otherwise through the track's own segment, as the embedded import opens it. The stream then
  // describes the working copy: a descriptor without its private values would have 24-bit or
  // multichannel samples written under a 16-bit mono header.
  Rational editRate{0, 1};
  ToolkitObject segment = nullptr;
  Check(omfiTrackReadSegment(c.m_hFile, c.m_hTrack, &editRate, &segment));
  if (IsOfClass(c.m_hFile, segment, "SCLP")) {
    if (count <= 0) return;
    c.m_nSubChannels = count;
    c.COMFMediaChannel::OpenMedia();
  } else if (IsOfClass(c.m_hFile, segment, "SEQU")) {
    std::uint32_t opens = 0;
    media::SequenceClip first;
    const bool found = media::FirstSequenceClip(c.m_hFile, segment, c.m_hMedia, &opens, &first);
    c.m_nOpenCount += opens;
    if (found) {
      std::int16_t channels = 1;
      Check(access.MobCountChannels(c.m_hFile, first.mob, 1, media::SoundKind(c.m_hFile), &channels));
      c.m_nSubChannels = channels;
      c.m_nTrackID = first.ref.sourceTrackID;
      c.COMFMediaChannel::OpenMedia();
    }
  } else if (IsOfClass(c.m_hFile, segment, "NEST")) {
    c.m_hMedia = media::OpenNestMedia(c.m_hFile, segment, media::NestMediaMob(c.m_hFile, segment));
    ++c.m_nOpenCount;
    c.m_nSubChannels = -2;
  }
  if (c.Media()) DescribeFromStream(c, work);
}

// The user learns which media is incomplete and by how much; the clips still play what is there.
void WarnMissingSamples(CProgressDlg* progress, const std::string& media, std::uint32_t missing, std::uint32_t total) {
  char text[512];
  std::snprintf(text, sizeof text, "%s: %u of %u samples missing", media.c_str(), static_cast<unsigned>(missing),
                static_cast<unsigned>(total));
  LogPrintf(1, 0, "%s", text);
  if (progress) progress->AddToWarning(text, 0, 0);
}

void WarnCreateFailure(CProgressDlg* progress, const char* what, const std::string& path) {
  LogPrintf(1, 0, "%s", what);
  LogPrintf(1, 0, "%s", path.c_str());
  if (progress) {
    progress->AddToWarning(what, 3503, 0);
    progress->AddToWarning(path.c_str(), 0, 0);
  }
}

// Samples of the stream put in the AIFC's order where they were read, in the AIFC's block, in one
// pass: big-endian samples of the depth written stay as they are, little-endian ones are turned,
// and WAVE's unsigned 8-bit samples become signed. The result is what turning the toolkit's
// little-endian samples would give, for every depth.
class AiffOrder {
 public:
  AiffOrder(ToolkitMedia* stream, std::uint32_t bitsWritten, bool byteSamples) {
    // Depths that are no whole number of bytes (12, 20 bits) fill the bytes of the next whole
    // one; past 32 bits samples are kept as the toolkit hands them out.
    m_width = bitsWritten > 8 && bitsWritten <= 32 ? (bitsWritten + 7u) / 8u : 0u;
    m_unsigned = byteSamples && stream && MediaAccess().MediaIsWave(stream);
    Rational rate{0, 1};
    std::uint32_t bits = 0;
    std::int16_t count = 0;
    if (stream && MediaAccess().MediaDescribeAudio(stream, &rate, &bits, &count) == OM_ERR_NONE)
      m_storedWidth = (bits + 7u) / 8u;
  }

  // Whether the stream's own order may be fetched: its depth is the one written, so that a turn
  // of the toolkit's and one of the AIFC's would cancel.
  bool TakesStoredOrder() const { return m_storedWidth == std::max(m_width, 1u); }

  // `bytes` of samples as fetched (in their stored order when `bigEndian`), put in the AIFC's.
  void Turn(std::uint8_t* samples, std::uint32_t bytes, bool bigEndian) const {
    if (m_unsigned) {
      for (std::uint32_t i = 0; i < bytes; ++i) samples[i] ^= 0x80u;
    } else if (!bigEndian) {
      os::CopySwappedSamples(samples, samples, bytes, m_width);
    }
  }

 private:
  std::uint32_t m_width = 0;        // bytes of each sample the AIFC turns
  std::uint32_t m_storedWidth = 0;  // bytes of each sample of the stream
  bool m_unsigned = false;
};

// The AIFC file being written under a temporary name beside its final one.
class PendingAiff {
 public:
  PendingAiff(std::string finalPath) : m_final(std::move(finalPath)), m_temp(os::TemporarySibling(m_final)) {}
  ~PendingAiff() { Abandon(); }
  PendingAiff(const PendingAiff&) = delete;
  PendingAiff& operator=(const PendingAiff&) = delete;

  bool Create(const mediaMetrics& metrics) {
    m_writer.reset(CreateAIFFfile(m_temp.c_str(), &metrics));
    return m_writer != nullptr;
  }
  CAIFFormat& writer() { return *m_writer; }
  // The header made to describe exactly the samples written, the file closed and moved into
  // place; null when that went through, else what failed.
  const char* Finish(std::uint32_t samplesWritten) {
    CAIFFormat& w = *m_writer;
    if (samplesWritten != w.nTotalSamples) {
      LogPrintf(1, 0, "Source media shorter than described: %u of %u samples", static_cast<unsigned>(samplesWritten),
                static_cast<unsigned>(w.nTotalSamples));
      w.nTotalSamples = samplesWritten;
      w.nFrames = w.nChannels ? samplesWritten / w.nChannels : 0;
      if (AifFailed(w.WriteHeader())) return "WriteSamples failed";
    }
    // Samples still held by the writer go out at its close, which may be where a full disk shows.
    if (AifFailed(w.Close())) return "WriteSamples failed";
    m_writer.reset();
    // Something that is no file (a folder) can stand at the final name.
    if (!os::MoveFileReplace(m_temp, m_final)) return "The converted file could not replace what stands at its name";
    m_done = true;
    return nullptr;
  }
  void Abandon() {
    if (m_done) return;
    if (m_writer) m_writer->Close();
    m_writer.reset();
    DeleteFile(m_temp.c_str());
    m_done = true;
  }

 private:
  std::string m_final;
  std::string m_temp;
  std::unique_ptr<CAIFFormat> m_writer;
  bool m_done = false;
};

}  // namespace

std::int32_t COMFMediaChannel::ConvertToAIFF() {
  m_nOpenCount = 0;
  LogPrintf(1, 0, "Importing recording %s", GetTrackName().c_str());
  if (!m_pDestChannel) return 0;
  CProgressDlg* progress = m_pMediaObject ? m_pMediaObject->m_pProgress : nullptr;

  OpenMedia();
  mediaMetrics work;
  GetMetrics(&work);
  m_nBitsPerSample = 0;
  if (!media::SoundKind(m_hFile)) {
    LogPrintf(1, 0, "%s", "File has no sound data");
    if (progress) progress->AddToWarning("File has no sound data", 3501, 0);
  }
  if (!(work.nSamples != 0 && work.nSampleRate != 0 && Media())) DescribeFromFile(*this, work);
  if ((work.nChannels & 0xFFFFu) == 0) work.nChannels = 1;

  m_pDestChannel->SetMetrics(&work);
  m_pDestChannel->m_strMobIDText = GetMobIDString();
  m_pDestChannel->m_strSourceNameCopy = GetSourceName();
  m_pDestChannel->m_strTrackName = GetName();
  if (m_pMediaObject) {
    m_pDestChannel->m_nTimecodeStart = m_pMediaObject->m_timecode.startFrame;
    m_pDestChannel->m_nTimecodeDrop = m_pMediaObject->m_timecode.drop;
    m_pDestChannel->m_nTimecodeFps = m_pMediaObject->m_timecode.fps;
  }
  const std::string folder = MediaFolder();
  m_pDestChannel->m_strMediaFolder = folder;

  if (!Media()) OpenForConversion(*this, work, folder);

  if (m_pDestChannel->GetFlag() == 0) return 0;
  if (folder.size() < 3) return 0;

  const std::string path = ConvertedAiffPath(folder, m_pDestChannel->m_strMobIDText);
  m_strMediaFile = path;
  if (progress) progress->SetCaptionText(GetSourceName().c_str(), 0);
  std::map<std::string, std::string>* converted =
      m_pMediaObject && m_pMediaObject->m_pPrivate ? &m_pMediaObject->m_pPrivate->m_convertedMedia : nullptr;
  if (converted && converted->count(m_pDestChannel->m_strMobIDText)) {
    CloseMedia();
    return 0;
  }
  const std::string mediaName = m_pMediaObject ? m_pMediaObject->GetName() : GetName();
  MediaImportContext* const context = m_pMediaObject ? m_pMediaObject->m_pPrivate : nullptr;
  // A file that cannot be written is the loss of this media alone: its clips stay offline, and
  // the other media and every composition still import. The import fails only when no file at
  // all could be written.
  auto notWritten = [&](const char* what) {
    CloseMedia();
    SetMetrics(&work);
    WarnCreateFailure(progress, what, path);
    if (context) ++context->m_nFilesNotWritten;
    if (converted) (*converted)[m_pDestChannel->m_strMobIDText] = std::string();
    return 0;
  };
  if (!Media()) {
    // Nothing of it is in the file: no file is made, and an earlier one of that name stays.
    WarnMissingSamples(progress, mediaName, work.nSamples, work.nSamples);
    // Its clips still reach the host, as clips whose media is offline.
    SetMetrics(&work);
    if (converted) (*converted)[m_pDestChannel->m_strMobIDText] = std::string();
    return 0;
  }

  if (m_nBitsPerSample == 0) m_nBitsPerSample = work.nBitsPerSample;
  const std::uint32_t channels = work.nChannels & 0xFFFFu;
  const std::uint32_t frameBytes = (m_nBitsPerSample + 7) / 8 * channels;
  // The reads take frames of the channel's own description: a working copy that counts other
  // channels would have them overrun the room they are read into.
  if (frameBytes == 0 || frameBytes > kBufferBytes || frameBytes != ReadFrameBytes()) {
    LogPrintf(1, 0, "Media of %u bits and %u channels cannot be converted", static_cast<unsigned>(m_nBitsPerSample),
              static_cast<unsigned>(channels));
    WarnCreateFailure(progress, "CreateAIFFfile failed", path);
    return 0;
  }
  // The AIFC header counts the samples of every channel.
  mediaMetrics header = work;
  header.nSamples = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{work.nSamples} * channels, 0xFFFFFFFFu));
  PendingAiff pending(path);
  if (!pending.Create(header)) return notWritten("CreateAIFFfile failed");
  const std::uint32_t total = work.nSamples;
  LogPrintf(1, 0, "  The source media is %d samples   ", static_cast<int>(total));
  if (channels == 2 && progress) {
    progress->incrementIsEmbeddedStereo();
    if (progress->isEmbeddedStereo() == 1) progress->AddToWarning("Stereo Embedded Media is not supported.", 3504, 0);
  }

  const std::uint32_t fullRead = kBufferBytes / frameBytes;
  const AiffOrder order(Media(), work.nBitsPerSample, frameBytes == channels);
  const bool stored = order.TakesStoredOrder();
  std::uint32_t done = 0;
  // Samples of the writer's room that a read has not filled yet: given back, so that nothing
  // but read samples reaches the file.
  std::uint32_t unfilled = 0;
  try {
    while (done < total) {
      const std::uint32_t ask = std::min(fullRead, total - done);
      // Each read lands in the AIFC's own block and is put in its order there.
      std::uint8_t* room = pending.writer().SampleRoom(ask * channels, done * channels);
      if (!room) return notWritten("WriteSamples failed");
      unfilled = ask * channels;
      bool bigEndian = false;
      const std::uint32_t got = stored ? ReadStoredSamples(ask, room, &bigEndian) : ReadSamples(ask, room);
      pending.writer().ReturnRoom((ask - got) * channels);
      unfilled = 0;
      if (got == 0) break;
      order.Turn(room, got * frameBytes, bigEndian);
      done += got;
      if (got < ask) {
        CloseMedia();
        break;
      }
    }
  } catch (int) {
  }
  if (unfilled) pending.writer().ReturnRoom(unfilled);
  if (done == 0 && total > 0) {
    // A stream that gives nothing at all replaces no earlier conversion with an empty file.
    CloseMedia();
    pending.Abandon();
    WarnMissingSamples(progress, mediaName, total, total);
    if (converted) (*converted)[m_pDestChannel->m_strMobIDText] = std::string();
    return 0;
  }
  if (const char* failed = pending.Finish(done * channels)) return notWritten(failed);
  CloseMedia();
  if (done < total) WarnMissingSamples(progress, mediaName, total - done, total);
  if (converted) (*converted)[m_pDestChannel->m_strMobIDText] = path;
  if (context) ++context->m_nFilesWritten;
  return 0;
}
