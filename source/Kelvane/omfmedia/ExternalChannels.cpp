// Channels of audio in external WAVE, AIFF and Sound Designer II files: described by the OMF
// file's descriptors and locators, never read.
#include <cstring>
#include <map>

#include "Kelvane/omfcore/NameHelpers.h"
#include "Kelvane/omfmedia/MediaHelpers.h"
#include "Kelvane/omfmedia/MediaNames.h"
#include "common/Log.h"
#include "omfi/OMStandardNames.h"


namespace {

// What the common start of the WAVE and AIFF imports learns of the file mob.
struct ExternalFacts {
  // While this is false, the WAVE and AIFF imports leave the channel's metrics untouched.
  bool described = false;  // a source clip into a file mob
  // The number of tracks in the file mob, not a figure from its descriptor.
  std::uint32_t channels = 0;
  Rational rate{0, 1};
  std::uint32_t length = 0;
  std::uint32_t bits = 0;
};

// Reads the track, names the channel and, through the track's source clip, describes the file mob.
ExternalFacts CommonStart(COMFMediaChannel& c, bool isAiff) {
  c.m_nLength = 0;
  if (!omfsFileIsValid(c.m_hFile)) RaiseOmfError(OM_ERR_BAD_FHDL);
  if (!c.m_hTrack) RaiseOmfError(OM_ERR_NULLOBJECT);
  Rational editRate{0, 1};
  ToolkitObject segment = nullptr;
  Check(omfiTrackReadSegment(c.m_hFile, c.m_hTrack, &editRate, &segment));
  c.m_editRate = {static_cast<std::uint32_t>(editRate.numerator), static_cast<std::uint32_t>(editRate.denominator)};
  char name[256] = {};
  omfPosition_t origin = 0;
  std::uint32_t trackID = 0;
  Check(omfiTrackReadDescription(c.m_hFile, c.m_hTrack, sizeof name, name, &origin, &trackID));
  c.m_nOrigin = origin;
  c.m_nTrackID = trackID;
  UID id{};
  // The ID only tests that the master mob can be read; if not, the track's own name stays in the
  // buffer.
  if (omfsGetUIDProp(c.m_hFile, c.m_hMasterMob, OMFI_MOBJ_MobID, &id) == OM_ERR_NONE)
    media::ReadMobNameInto(c.m_hFile, c.m_hMasterMob, name, sizeof name);
  MakeSafeFileName(name);
  c.m_strTrackName = name;
  c.m_strSourceName = name;
  if (isAiff && c.m_nOrigin != 0) LogPrintf(1, 0, "  Offset is %f ", static_cast<double>(c.m_nOrigin));

  char fileName[256] = {};
  // A WAVE channel without a media file takes the cleaned name as its file. AIFF goes the other
  // way even when its path is empty.
  if (c.m_strMediaFile.empty() && !isAiff) {
    c.m_strMediaFile = name;
    CopyBounded(name, fileName, sizeof fileName);
  } else {
    GetFileNameFromPath(c.m_strMediaFile.c_str(), fileName, sizeof fileName);
  }
  c.SetSourceFileName(fileName);

  // Names, origin and edit rate are already on the channel, so each early return below still
  // leaves it named, only without a description.
  ExternalFacts facts;
  facts.rate = editRate;
  // A clip mob set beforehand wins over the track's segment, which then need not be a source clip.
  if (c.m_hClipMob) {
    c.m_hSourceMob = c.m_hClipMob;
  } else {
    if (!IsOfClass(c.m_hFile, segment, "SCLP")) return facts;
    if (omfiSourceClipFollowRef(c.m_hFile, segment, &c.m_hSourceMob) != OM_ERR_NONE) return facts;
  }
  omfErr_t err = OM_ERR_NONE;
  if (!omfiMobIsFile(c.m_hFile, c.m_hSourceMob, &err)) return facts;
  facts.described = true;
  std::int32_t tracks = 0;
  if (omfiMobCountTracks(c.m_hFile, c.m_hSourceMob, &tracks) == OM_ERR_NONE) facts.channels = static_cast<std::uint32_t>(tracks);
  ToolkitObject descriptor = nullptr;
  if (MediaAccess().MobReadDescriptor(c.m_hFile, c.m_hSourceMob, &descriptor) == OM_ERR_NONE && descriptor) {
    media::DescriptorFacts d = media::ReadDescriptorFacts(c.m_hFile, descriptor);
    // The descriptor's rate replaces the edit rate: a track edited at 25/1 over 48000/1 audio
    // yields 48000/1. Length and depth are taken even when they are 0.
    if (d.haveRate) facts.rate = d.sampleRate;
    facts.length = d.length;
    facts.bits = d.bitsPerSample;
  }
  return facts;
}

// The rate comes from the caller, the fraction in brackets from m_editRate. After a described
// import both tell the same, as 48000.00 (48000/1).
void LogExternal(COMFMediaChannel& c, double rate, bool withSubChannels) {
  LogPrintf(1, 0, "Importing External Media Track %d %s", static_cast<int>(c.m_nTrackID), c.m_strTrackName.c_str());
  LogPrintf(1, 0, "   %.0f %d-bit samples @%.2f (%d/%d)/sec", static_cast<double>(c.m_metrics.nSamples),
            static_cast<int>(c.m_nBitsPerSample), rate, static_cast<int>(c.m_editRate.numerator),
            static_cast<int>(c.m_editRate.denominator));
  if (withSubChannels) LogPrintf(1, 0, "   %d sub-channels   ", static_cast<int>(c.m_nSubChannels));
}

}  // namespace

// Opens no file or stream; the metrics filled by Import just pass through GetMetrics and
// SetMetrics.
void CWAVMediaChannel::OpenMedia() {
  if (m_nSubChannels == 0) return;
  mediaMetrics metrics;
  GetMetrics(&metrics);
  SetMetrics(&metrics);
}

void CWAVMediaChannel::Import() {
  ExternalFacts facts = CommonStart(*this, false);
  if (facts.described) {
    m_nSubChannels = static_cast<std::int32_t>(facts.channels);
    m_metrics.nChannels = static_cast<std::uint16_t>(facts.channels);
    const std::uint32_t rate = timing::WholeRate(facts.rate);
    // The track's edit rate gives way to the whole sample rate, so GetSampleRate then reports the
    // audio's rate.
    m_editRate = {rate, 1};
    m_metrics.nSampleRate = rate;
    // The descriptor's depth goes first, then one the channel already had, then 16. With neither
    // known the result is 16 bits and 2 bytes.
    if (facts.bits != 0) m_nBitsPerSample = facts.bits;
    if (m_nBitsPerSample == 0) m_nBitsPerSample = 16;
    m_metrics.nBitsPerSample = static_cast<std::uint16_t>(m_nBitsPerSample);
    m_nBytesPerSample = m_nBitsPerSample / 8;
    m_metrics.nBytesPerSample = static_cast<std::uint16_t>(m_nBytesPerSample);
    m_metrics.nSamples = facts.length;
    m_nLength = static_cast<std::int32_t>(facts.length);
  }
  LogExternal(*this, m_metrics.nSampleRate, true);
}

// Reads only the header of the AIFF file, to fill gaps in the metrics. The result is kept by path
// in the media object, so channels that share a file open it once.
void CAIFMediaChannel::OpenMedia() {
  if (m_nSubChannels == 0) return;
  char fileName[256] = {};
  GetFileNameFromPath(m_strMediaFile.c_str(), fileName, sizeof fileName);
  // Only the file name of the recorded path is used, looked for in the asset folder. Nothing is
  // put between the two, so the folder must end with its separator.
  const std::string path = MediaFolder() + fileName;
  // These values stand when no header can be read; the rate is the numerator of the media object's
  // sample rate.
  std::uint32_t bits = 16;
  std::uint32_t samples = 0;
  std::uint32_t rate = m_pMediaObject ? m_pMediaObject->m_sampleRate.numerator : 0;
  std::map<std::string, ExternalAiffHeader>* known =
      m_pMediaObject && m_pMediaObject->m_pPrivate ? &m_pMediaObject->m_pPrivate->m_externalAiff : nullptr;
  // Without a media object there is no map, and this empty iterator must not be compared; the test
  // of known before it sees to that.
  const auto seen = known ? known->find(path) : std::map<std::string, ExternalAiffHeader>::iterator{};
  if (known && seen != known->end()) {
    // The log tells of every clip's failed open, as when each clip opened the file itself.
    const ExternalAiffHeader& h = seen->second;
    if (h.openError != 0) {
      LogOpenExistingFailure(h.openError, path.c_str());
    } else {
      samples = h.samples;
      bits = h.bits;
      rate = h.rate;
    }
  } else {
    CAIFFormat file(path.c_str());
    if (!AifFailed(file.Open())) {
      samples = file.nTotalSamples;
      bits = file.nBitsPerSample;
      rate = file.nSampleRate;
      file.Close();
      // The leading 0 marks a header that was read; a non-zero code there makes later calls log
      // the failure and keep the defaults.
      if (known) (*known)[path] = {0, samples, bits, rate};
    } else if (known && file.m_pAIFFile && file.m_pAIFFile->m_hDataFork == os::kNoFile &&
               file.m_pAIFFile->m_openError != 0) {
      // Only a file that could not be opened: a refused header is logged anew by each clip's look.
      (*known)[path] = {file.m_pAIFFile->m_openError};
    }
  }
  mediaMetrics metrics;
  GetMetrics(&metrics);
  // Each field is filled only while it is 0, so what Import recorded wins: after its 16 bits, a
  // 24-bit header changes nothing. With no depth recorded, 24 bits would give 3 bytes.
  if (metrics.nSamples == 0) metrics.nSamples = samples;
  if (metrics.nBitsPerSample == 0) {
    metrics.nBitsPerSample = static_cast<std::uint16_t>(bits);
    metrics.nBytesPerSample = static_cast<std::uint16_t>(bits >> 3);
  }
  if (metrics.nSampleRate == 0) metrics.nSampleRate = rate;
  SetMetrics(&metrics);
}

// Works as the WAVE import does, except that the depth in the facts is not used. OpenMedia can
// later supply a length or rate that is still 0.
void CAIFMediaChannel::Import() {
  ExternalFacts facts = CommonStart(*this, true);
  if (facts.described) {
    m_nSubChannels = static_cast<std::int32_t>(facts.channels);
    m_metrics.nChannels = static_cast<std::uint16_t>(facts.channels);
    const std::uint32_t rate = timing::WholeRate(facts.rate);
    m_editRate = {rate, 1};
    m_metrics.nSampleRate = rate;
    // The file's own depth is not looked at: external AIFF media are recorded as 16-bit.
    m_nBitsPerSample = 16;
    m_nBytesPerSample = 2;
    m_metrics.nBitsPerSample = 16;
    m_metrics.nBytesPerSample = 2;
    m_metrics.nSamples = facts.length;
    m_nLength = facts.length;
  }
  LogExternal(*this, m_metrics.nSampleRate, true);
}

// Puts the metrics back to their defaults and opens nothing; m_nLength keeps the count that Import
// took.
void CSDIIMediaChannel::OpenMedia() {
  if (m_nSubChannels == 0) return;
  m_metrics = mediaMetrics{};
}

std::uint32_t CSDIIMediaChannel::ReadSamples(std::uint32_t nSamples, void*) {
  // No samples are delivered, and only a request for more than 0 bytes closes the media. The
  // product is 64-bit because 2 bytes times 0x80000000 samples would wrap to 0 in 32 bits.
  if (std::uint64_t{m_metrics.nBytesPerSample} * nSamples != 0) CloseMedia();
  return 0;
}

// Takes everything from the track and the master mob; no descriptor is read. The sample count must
// already be in the metrics, since nothing here works it out.
void CSDIIMediaChannel::Import() {
  Rational editRate{0, 1};
  char name[256] = {};
  omfPosition_t origin = 0;
  std::uint32_t trackID = 0;
  ToolkitObject segment = nullptr;
  Check(omfiTrackDescribe(m_hFile, m_hTrack, &editRate, sizeof name, name, &origin, &trackID, &segment));
  m_editRate = {static_cast<std::uint32_t>(editRate.numerator), static_cast<std::uint32_t>(editRate.denominator)};
  m_nOrigin = origin;
  m_nTrackID = trackID;
  UID id{};
  if (omfsGetUIDProp(m_hFile, m_hMasterMob, OMFI_MOBJ_MobID, &id) == OM_ERR_NONE)
    media::ReadMobNameInto(m_hFile, m_hMasterMob, name, sizeof name);
  MakeSafeFileName(name);
  m_strTrackName = name;
  m_strSourceName = name;
  if (m_nOrigin != 0) LogPrintf(1, 0, "  Offset is %f ", static_cast<double>(m_nOrigin));
  char fileName[256] = {};
  // The channel's name comes from the media file's path, while the track and source names come
  // from the mob or the track.
  GetFileNameFromPath(m_strMediaFile.c_str(), fileName, sizeof fileName);
  SetSourceFileName(fileName);
  m_nLength = m_metrics.nSamples;
  std::uint32_t num = 0;
  std::uint32_t den = 0;
  // This is the track's edit rate, as read above.
  const double rate = GetSampleRate(&num, &den);
  LogPrintf(1, 0, "Importing External Media Track %d %s", static_cast<int>(m_nTrackID), m_strTrackName.c_str());
  LogPrintf(1, 0, "   %.0f %d-bit samples @%.2f (%d/%d)/sec", static_cast<double>(m_nLength),
            static_cast<int>(m_metrics.nBitsPerSample), rate, static_cast<int>(num), static_cast<int>(den));
}
