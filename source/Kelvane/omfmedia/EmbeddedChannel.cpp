// The embedded media channel: opened through the toolkit, described, read and named.
#include <cassert>
#include <cstring>

#include "Kelvane/omfcore/NameHelpers.h"
#include "Kelvane/omfmedia/MediaHelpers.h"
#include "Kelvane/omfmedia/MediaNames.h"
#include "common/Log.h"
#include "omfi/OMStandardNames.h"


// Hands out the edit rate that Import read from the track, not m_sampleRate. The parts are kept
// unsigned, so they are cast back to signed before dividing: 30000/1001 gives about 29.97. Both
// outputs are written even when a zero denominator makes the result 0.0.
double COMFMediaChannel::GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) {
  *pNumerator = m_editRate.numerator;
  *pDenominator = m_editRate.denominator;
  if (m_editRate.denominator == 0) return 0.0;
  return static_cast<double>(static_cast<std::int32_t>(m_editRate.numerator)) /
         static_cast<std::int32_t>(m_editRate.denominator);
}

void COMFMediaChannel::SetMetrics(const mediaMetrics* pMetricsIn) {
  // With asserts compiled out, a null pointer leaves the metrics as they were.
  assert(pMetricsIn && "pMetricsIn");
  if (pMetricsIn) m_metrics = *pMetricsIn;
}

void COMFMediaChannel::GetMetrics(mediaMetrics* pMetricsOut) {
  assert(pMetricsOut && "pMetricsOut");
  if (pMetricsOut) *pMetricsOut = m_metrics;
}

std::string COMFMediaChannel::MediaFolder() const {
  return m_pMediaObject && m_pMediaObject->m_pPrivate ? m_pMediaObject->m_pPrivate->m_strAssetFolder : std::string();
}

// Picks the way to open from m_hClipMob first and then m_nSubChannels, so both must be set before
// the call. A channel that holds media already, or has no sub-channels, is left alone. Toolkit
// errors are not raised here; a failed open shows only as an empty m_hMedia.
void COMFMediaChannel::OpenMedia() {
  if (m_hMedia || m_nSubChannels == 0) return;
  IMediaAccess& access = MediaAccess();
  ToolkitMedia* opened = nullptr;
  if (m_hClipMob) {
    access.MediaOpenForTrack(m_hFile, m_hClipMob, m_nClipTrackID, &opened);
  } else if (m_nSubChannels == 1) {
    access.MediaOpenForTrack(m_hFile, m_hMasterMob, m_nTrackID, &opened);
  } else if (m_nSubChannels > 1) {
    // With several sub-channels the mob chain is followed first and the stream is opened on the
    // mob it ends at. If the chain cannot be followed, nothing is opened.
    ToolkitObject resolved = nullptr;
    std::uint32_t resolvedTrack = 0;
    if (access.MobFollowChain(m_hFile, m_hMasterMob, m_nTrackID, &resolved, &resolvedTrack) == OM_ERR_NONE)
      access.MediaOpenFromFileMob(m_hFile, resolved, resolvedTrack, &opened);
  } else if (m_nSubChannels == -2) {
    // Import sets -2 for a nested scope and keeps its segment and source mob, from which the data
    // kind and the stream are found again here.
    ToolkitObject kind = nullptr;
    omfLength_t length = 0;
    omfiComponentDescribe(m_hFile, m_hSegment, &kind, &length);
    access.MediaOpenByKind(m_hFile, m_hSourceMob, 1, kind, 1, &opened);
  } else {
    return;
  }
  // Counts attempts, including those that gave no stream.
  ++m_nOpenCount;
  if (opened) m_hMedia = std::make_shared<SharedMedia>(opened);
}

std::uint32_t COMFMediaChannel::ReadFrameBytes() const {
  // The stream hands out interleaved frames of all its channels.
  const std::uint32_t channels = m_metrics.nChannels > 1 ? (m_metrics.nChannels & 0xFFFFu) : 1u;
  // Bits are rounded up to whole bytes: 20-bit stereo takes (20 + 7) / 8 = 3 bytes per sample and
  // 6 per frame. A channel figure of 0 counts as one channel, while a depth of 0 gives 0, which
  // FetchFrames answers with no frames.
  return (m_nBitsPerSample + 7u) / 8u * channels;
}

std::uint32_t COMFMediaChannel::ReadSamples(std::uint32_t nSamples, void* pBuffer) {
  return FetchFrames(nSamples, pBuffer, nullptr);
}

std::uint32_t COMFMediaChannel::ReadStoredSamples(std::uint32_t nSamples, void* pBuffer, bool* bigEndian) {
  *bigEndian = false;
  // The non-null flag pointer is what makes FetchFrames ask for stored byte order; it is cleared
  // beforehand so that it has a value when nothing is fetched.
  return FetchFrames(nSamples, pBuffer, bigEndian);
}

// Returns whole frames, not bytes or single samples. The buffer must have room for nSamples times
// ReadFrameBytes().
std::uint32_t COMFMediaChannel::FetchFrames(std::uint32_t nSamples, void* pBuffer, bool* storedBigEndian) {
  const std::uint32_t frameBytes = ReadFrameBytes();
  if (frameBytes == 0) return 0;
  // The product is formed in 64 bits because the toolkit takes a 32-bit byte count: 1,000,000,000
  // frames of 6 bytes would wrap, so that request returns 0 and leaves the stream open.
  const std::uint64_t wanted64 = std::uint64_t{nSamples} * frameBytes;
  if (wanted64 > 0xFFFFFFFFu) return 0;
  const std::uint32_t wanted = static_cast<std::uint32_t>(wanted64);
  std::uint32_t got = 0;
  ToolkitMedia* stream = Media();
  IMediaAccess& access = MediaAccess();
  // Having no stream is no error: got stays 0 and the call ends with 0 frames.
  const omfErr_t code = !stream ? OM_ERR_NONE
                        : storedBigEndian
                            ? access.MediaFetchStoredSamples(stream, nSamples, wanted, pBuffer, &got, storedBigEndian)
                            : access.MediaFetchSamples(stream, nSamples, wanted, pBuffer, &got);
  if (code != OM_ERR_NONE) got = 0;
  if (got > wanted) got = wanted;
  // A short read, whether from the end of the media or an error, ends the stream, also for the
  // other channels sharing it. If 100 frames of 6 bytes are asked for and 250 of the 600 bytes
  // arrive, 41 frames are returned and later calls give 0.
  if (got < wanted) CloseMedia();
  return got / frameBytes;
}

void COMFMediaChannel::CloseMedia() {
  if (!m_hMedia) return;
  // The member is emptied before the close is checked, so if Check raises, the channel no longer
  // refers to the stream and a second call does nothing.
  MediaHandle handle = std::move(m_hMedia);
  m_hMedia.reset();
  Check(handle->Close());
}

// Names the file mob, not the master mob. Raises when the file or the mob is missing, and keeps
// the text in m_strMobIDText as well as returning it.
std::string COMFMediaChannel::GetMobIDString() {
  if (!omfsFileIsValid(m_hFile)) RaiseOmfError(OM_ERR_BAD_FHDL);
  if (!m_hFileMob) RaiseOmfError(OM_ERR_NULLOBJECT);
  UID id{};
  Check(omfsGetUIDProp(m_hFile, m_hFileMob, OMFI_MOBJ_MobID, &id));
  m_strMobIDText = MobIDText(id);
  return m_strMobIDText;
}

void COMFMediaChannel::SetSourceFileName(const char* text) {
  char work[256];
  if (CopyBounded(text ? text : "", work, sizeof work)) LogPrintf(1, 0, "Source file name cut to %u bytes", 255u);
  // The extension is looked for after the cut to 255 bytes, so one that lay beyond the cut is
  // already gone.
  if (char* dot = FindKnownAudioExtension(work)) *dot = '\0';
  m_strName = work;
}

void COMFMediaChannel::ImportTimecodeAs(const char* failureText) {
  // These defaults stand when no source clip or timecode is found.
  m_timecode = {0, 0, 30};
  try {
    ToolkitObject mob = nullptr;
    if (GetFirstTrackSourceClip(m_hFile, m_hFileMob, &mob) && mob) {
      std::int64_t length = 0;
      Rational rate{0, 1};
      if (FindMobTimecode(m_hFile, mob, &length, &m_timecode, &rate))
        LogPrintf(1, 0, " TC: start %d rate %d fps %s", static_cast<int>(m_timecode.startFrame),
                  static_cast<int>(m_timecode.fps), m_timecode.drop == 1 ? "Drop" : "ND");
    }
  } catch (int) {
    // A missing timecode must not fail the import, so a thrown int stops here as a log line.
    LogPrintf(1, 0, "%s", failureText);
  }
}

void COMFMediaChannel::ImportTimecode() { ImportTimecodeAs("OMF Media Timecode Import Failed"); }

namespace {

// Reads the master mob's name over the track's name when the mob ID can be read.
void ReadMasterName(ToolkitFile* file, ToolkitObject masterMob, char* name, std::int32_t size) {
  UID id{};
  // The ID serves only as a test that the mob is readable; on failure the track's name stays. A
  // readable mob without a name property empties it.
  if (omfsGetUIDProp(file, masterMob, OMFI_MOBJ_MobID, &id) != OM_ERR_NONE) return;
  media::ReadMobNameInto(file, masterMob, name, size);
}

}  // namespace

// Reads the track's rate and names, opens media according to the segment's class, then fills the
// metrics from the opened stream. Failed checks raise midway, leaving the fields set so far in
// place.
void COMFMediaChannel::Import() {
  if (!omfsFileIsValid(m_hFile)) RaiseOmfError(OM_ERR_BAD_FHDL);
  if (!m_hTrack) RaiseOmfError(OM_ERR_NULLOBJECT);
  Rational editRate{0, 1};
  ToolkitObject segment = nullptr;
  Check(omfiTrackReadSegment(m_hFile, m_hTrack, &editRate, &segment));
  m_editRate = {static_cast<std::uint32_t>(editRate.numerator), static_cast<std::uint32_t>(editRate.denominator)};
  char name[2048] = {};
  omfPosition_t origin = 0;
  std::uint32_t trackID = 0;
  Check(omfiTrackReadDescription(m_hFile, m_hTrack, sizeof name, name, &origin, &trackID));
  m_nOrigin = origin;
  m_nTrackID = trackID;

  // A provisional rate for a channel whose media does not open: an edit rate of 48000/1 becomes
  // the sample rate. A stream that opens replaces it below.
  if (m_editRate.denominator == 1 && m_sampleRate.denominator != 1) {
    m_sampleRate = {static_cast<std::int32_t>(m_editRate.numerator), 1};
    m_metrics.nSampleRate = m_editRate.numerator;
  }
  ReadMasterName(m_hFile, m_hMasterMob, name, sizeof name);
  // Cleaned in place before the copies, so the track and source names keep the full cleaned text,
  // while m_strName is also shortened and loses its extension.
  MakeSafeFileName(name);
  m_strTrackName = name;
  m_strSourceName = name;
  // The work buffer of the extension test holds 256 bytes.
  char shortName[256];
  if (CopyBounded(name, shortName, sizeof shortName)) LogPrintf(1, 0, "Channel name cut to %u bytes", 255u);
  if (char* dot = FindKnownAudioExtension(shortName)) *dot = '\0';
  m_strName = shortName;
  if (m_nOrigin != 0) LogPrintf(1, 0, "  Offset is %f ", static_cast<double>(m_nOrigin));

  ToolkitObject soundKind = media::SoundKind(m_hFile);
  if (!soundKind) RaiseMediaFailure(kMediaNoSoundKind);

  IMediaAccess& access = MediaAccess();
  // Replaces the segment read above with the one held in the property for the file's revision; the
  // class tests below use this one.
  segment = media::TrackSegment(m_hFile, m_hTrack);
  std::int32_t figure = 0;
  // A stream opened by data kind is the whole media of its mob: its frames hold every channel
  // of it, and a figure of one would have them read and written as that many mono samples.
  bool figureOfStream = false;
  if (IsOfClass(m_hFile, segment, "NEST")) {
    // An empty result from either helper leaves the mob or stream already held untouched.
    if (ToolkitObject mob = media::NestMediaMob(m_hFile, segment)) m_hSourceMob = mob;
    m_hSegment = segment;
    if (MediaHandle opened = media::OpenNestMedia(m_hFile, segment, m_hSourceMob)) m_hMedia = std::move(opened);
    ++m_nOpenCount;
    m_nSubChannels = -2;
    figure = 1;
    figureOfStream = true;
  } else if (IsOfClass(m_hFile, segment, "SCLP")) {
    std::int16_t count = 1;
    Check(access.MobCountChannels(m_hFile, m_hMasterMob, m_nTrackID, soundKind, &count));
    // Must come before OpenMedia, which chooses its route by this count.
    m_nSubChannels = count;
    OpenMedia();
    figure = count;
  } else if (IsOfClass(m_hFile, segment, "SEQU")) {
    std::uint32_t nestOpens = 0;
    media::SequenceClip first;
    const bool found = media::FirstSequenceClip(m_hFile, segment, m_hMedia, &nestOpens, &first);
    m_nOpenCount += nestOpens;
    if (nestOpens) figure = 1;
    if (found) {
      std::int16_t count = 1;
      Check(access.MobCountChannels(m_hFile, first.mob, 1, soundKind, &count));
      m_nSubChannels = count;
      // Does nothing if a nested scope ahead of the clip has already supplied the stream.
      OpenMedia();
      figure = count;
    }
  } else if (IsOfClass(m_hFile, segment, "PVOL")) {
    LogPrintf(1, 0, "%s", "PVOL");
    ToolkitObject kind = nullptr;
    omfLength_t length = 0;
    omfiComponentDescribe(m_hFile, segment, &kind, &length);
    if (omfsCountObjRefArrayElems(m_hFile, segment, OMFI_TRKG_Tracks) > 0) {
      ToolkitObject inner = nullptr;
      Check(omfsGetObjRefArrayElem(m_hFile, segment, OMFI_TRKG_Tracks, 1, &inner));
      // The mob comes from the first inner track, but the data kind is that of the outer segment.
      if (ResolveSourceClip(m_hFile, inner, &m_hSourceMob)) {
        ToolkitMedia* opened = nullptr;
        access.MediaOpenByKind(m_hFile, m_hSourceMob, m_nTrackID, kind, static_cast<std::int16_t>(m_nTrackID),
                               &opened);
        if (opened) m_hMedia = std::make_shared<SharedMedia>(opened);
        ++m_nOpenCount;
      }
    }
  }

  std::int16_t described = 1;
  std::int64_t samples = 0;
  if (ToolkitMedia* stream = Media()) {
    Rational rate{0, 1};
    std::uint32_t bits = m_nBitsPerSample;
    Check(access.MediaDescribeAudio(stream, &rate, &bits, &described));
    m_sampleRate = rate;
    m_nBitsPerSample = bits;
    Check(access.MediaCountSamples(stream, &samples));
    // A scope's stream carries all channels of its mob, so a stereo one raises the figure from 1
    // to 2.
    if (figureOfStream && described > 1) figure = described;
  }
  std::uint32_t num = 0;
  std::uint32_t den = 0;
  const double rate = Media() ? GetSampleRate(&num, &den) : 0.0;
  if (!Media()) {
    num = 0;
    den = 1;
  }

  m_metrics.nChannels = static_cast<std::uint16_t>(figure);
  m_metrics.nBitsPerSample = static_cast<std::uint16_t>(m_nBitsPerSample);
  m_metrics.nBytesPerSample = static_cast<std::uint16_t>(m_nBitsPerSample / 8);
  m_metrics.nSamples = static_cast<std::uint32_t>(samples);
  // A rate of 440559/10 is 44055.9, which the integer division below would cut to 44055. A zero
  // denominator leaves the metrics' rate unchanged.
  if (m_sampleRate.numerator == 440559)
    m_metrics.nSampleRate = 44056;
  else if (m_sampleRate.denominator != 0)
    m_metrics.nSampleRate = static_cast<std::uint32_t>(m_sampleRate.numerator / m_sampleRate.denominator);

  LogPrintf(1, 0, "Importing Internal Media Track %d %s", static_cast<int>(m_nTrackID), m_strTrackName.c_str());
  const std::string mobID = GetMobIDString();
  LogPrintf(1, 0, "UID=%s  MobName=%s  Name=%s", mobID.c_str(), m_strTrackName.c_str(), m_strName.c_str());
  LogPrintf(1, 0, "   %.0f %d-bit samples @%.2f (%d/%d)/sec", static_cast<double>(samples),
            static_cast<int>(m_nBitsPerSample), rate, static_cast<int>(num), static_cast<int>(den));
  LogPrintf(1, 0, "   %d of %d sub-channels opened", static_cast<int>(described), static_cast<int>(m_nSubChannels));
  // Comes last, when the metrics and names are already complete.
  ImportTimecode();
}
