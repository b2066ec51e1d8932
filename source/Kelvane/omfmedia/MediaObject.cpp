// The media pass of an import: one media object per master mob, its channels registered in the
// media records, its audio converted, and the session's sample rate decided by vote.
#include <cstring>

#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfcore/NameHelpers.h"
#include "Kelvane/omfmedia/MediaHelpers.h"
#include "Kelvane/omfmedia/MediaNames.h"
#include "common/Log.h"
#include "omfi/OMStandardNames.h"


namespace {
// RateVote::m_counts runs parallel to this table by index, so both must keep the same length and a
// new order changes which rate wins a tie.
constexpr std::uint32_t kVoteRates[5] = {48000, 44056, 44100, 47952, 96000};
constexpr std::uint32_t kMaxChannels = 128;
}  // namespace

// A rate outside the table, such as 22050 or the 0 of an unknown rate, adds no vote.
void RateVote::Count(std::uint32_t rate) {
  for (int i = 0; i < 5; ++i)
    if (kVoteRates[i] == rate) ++m_counts[i];
}

std::uint32_t RateVote::Winner() const {
  std::uint32_t best = kVoteRates[0];
  std::uint32_t bestCount = m_counts[0];
  for (int i = 1; i < 5; ++i) {
    // Strictly greater, so the earlier table entry keeps a tie: two votes each for 44100 and 96000
    // give 44100, and no votes at all give 48000.
    if (m_counts[i] > bestCount) {
      best = kVoteRates[i];
      bestCount = m_counts[i];
    }
  }
  return best;
}

COMFMediaObject::COMFMediaObject(MediaImportContext* owner, std::uint32_t ordinal, TimecodeValue timecode)
    : m_pPrivate(owner), m_nOrdinal(ordinal), m_timecode(timecode) {}

COMFMediaObject::~COMFMediaObject() {
  delete m_pDestObject;
  for (COMFMediaChannel* channel : m_channels) delete channel;
}

// Both pointers must be valid here; unlike GetSampleRate, this method writes through them
// untested.
double COMFMediaObject::GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) {
  *pNumerator = m_editRate.numerator;
  *pDenominator = m_editRate.denominator;
  return m_editRate.denominator ? static_cast<double>(m_editRate.numerator) / m_editRate.denominator : 0.0;
}

double COMFMediaObject::GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) {
  if (!pNumerator || !pDenominator) return 0.0;
  *pNumerator = m_sampleRate.numerator;
  *pDenominator = m_sampleRate.denominator;
  return m_sampleRate.denominator ? static_cast<double>(m_sampleRate.numerator) / m_sampleRate.denominator : 0.0;
}

// The source channel and timecode are ignored; the flag is stored for Import, which reads it back
// when it adds the destination channel.
IMediaChannel* COMFMediaObject::AddChannel(IMediaChannel*, const TimecodeValue*, std::int32_t nFlag) {
  if (m_channels.size() >= kMaxChannels) {
    LogPrintf(1, 0, "%s", "Too many channels in master mob");
    RaiseMediaFailure(kMediaTooManyChannels);
  }
  auto* channel = new COMFMediaChannel();
  channel->m_pMediaObject = this;
  ++m_nChannels;
  channel->SetFlag(nFlag);
  // From here the object owns the channel and its destructor deletes it.
  m_channels.push_back(channel);
  return channel;
}

namespace {

// The name a channel registers under: unique among the records, safe for a file name, at most
// 255 bytes and without a known audio extension.
std::string UniqueChannelName(MediaImportContext& state, COMFMediaChannel& channel) {
  const std::string base = channel.GetTrackName();
  std::string name = base;
  for (int counter = 1;; ++counter) {
    auto found = state.m_recordsByName.find(name);
    // A record whose channel is null leaves its name free, so the new channel can take it over.
    if (found == state.m_recordsByName.end() || !found->second.m_pChannel) break;
    // The suffix goes on the base, not on the last attempt: with "Kick" and "Kick_1" taken, the
    // next attempt is "Kick_2", not "Kick_1_2".
    name = base + "_" + std::to_string(counter);
  }
  char work[256];
  CopyBounded(WithValidFileNameChars(name).c_str(), work, sizeof work);
  if (char* dot = FindKnownAudioExtension(work)) *dot = '\0';
  return work;
}

std::uint32_t TrackNumber(ToolkitFile* file, ToolkitObject track, const COMFMediaChannel& channel) {
  std::int16_t label = 0;
  omfErr_t code = omfsPropertyReadData(file, track, OMFI_TRAK_LabelNumber, 0, true, omfi_Int16, 2, &label);
  // Passing through the unsigned 16-bit type stops sign extension: a stored -1 becomes 65535 and
  // not 4294967295.
  if (code == OM_ERR_NONE) return static_cast<std::uint32_t>(static_cast<std::uint16_t>(label));
  // Only a missing label falls back to the channel's track ID; every other read error gives 0.
  if (code == OM_ERR_PROP_NOT_PRESENT) return channel.m_nTrackID;
  return 0;
}

}  // namespace

// Runs in two stages: the track walk creates, names and registers the channels and settles the
// sample rate, then the destination is built and the channels are converted one by one. Cancelling
// or a failed conversion is reported through m_nStatus, which ImportMasterMobs tests afterwards.
void COMFMediaObject::Import(ToolkitFile* file, ToolkitObject masterMob, IMediaFormat* destination,
                             const char* assetFolder, CProgressDlg* progress) {
  m_pProgress = progress;
  m_nStatus = 0;
  m_hFile = file;
  m_hMasterMob = masterMob;
  if (!omfsFileIsValid(file)) RaiseOmfError(OM_ERR_BAD_FHDL);
  if (!masterMob) RaiseOmfError(OM_ERR_NULLOBJECT);

  char name[256] = {};
  omfErr_t code = omfsGetStringProp(file, masterMob, media::Is1x(file) ? OMFI_CPNT_Name : OMFI_MOBJ_Name, name, 254);
  if (code == OM_ERR_PROP_NOT_PRESENT)
    name[0] = '\0';
  else if (code != OM_ERR_NONE)
    RaiseOmfError(code);
  m_strName = name;
  LogPrintf(1, 0, "Importing recording %s", name);

  {
    media::CheckFlagOff checkOff(file);
    std::int32_t tracks = 0;
    if (omfiMobCountTracks(file, masterMob, &tracks) != OM_ERR_NONE) {
      checkOff.KeepOff();
      return;
    }
    LogPrintf(1, 0, "Master Mob has %d Tracks", static_cast<int>(tracks));
    // A mob without tracks returns with status 0, so the caller keeps it as an object with no
    // channels.
    if (tracks == 0) {
      checkOff.KeepOff();
      return;
    }
  }

  RateVote vote;
  ToolkitSearchCriteria criteria = DatakindCriteria(kSoundKind);
  ScopedIterator iter(file);
  for (;;) {
    ToolkitObject track = nullptr;
    code = omfiMobWalkTracks(iter.get(), masterMob, &criteria, &track);
    // The end of the walk arrives as an error code, so it has to be tested before Check sees it.
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    COMFMediaChannel* channel = CreateChannelForTrack(masterMob, track);
    {
      char scratch[39] = {};
      omfPosition_t origin = 0;
      ToolkitObject segment = nullptr;
      omfiTrackDescribe(file, track, nullptr, sizeof scratch, scratch, &origin, &m_nTrackID, &segment);
    }
    // The stream belongs to the track's channels now; the next track opens its own.
    m_hMedia.reset();
    // Returning with status 1 makes the caller take this object's records out of the maps again
    // and delete it.
    if (CProgressDlg* owner = OwnerProgress(); owner && owner->GetAbort()) {
      m_nStatus = 1;
      return;
    }
    if (!channel) continue;
    // The count already includes this track's channel. Values from the second channel overwrite
    // those of the first, and later ones leave them alone. The object's edit rate is filled with
    // the channel's sample rate.
    if (m_nChannels == 1 || m_nChannels == 2) {
      std::uint32_t num = 0;
      std::uint32_t den = 0;
      channel->GetSampleRate(&num, &den);
      m_editRate = {num, den};
      m_nLength = static_cast<std::int64_t>(channel->GetLength());
      m_nBitsPerSample = channel->GetBitsPerSample();
    }
    // A whole rate such as 44100/1 votes with its numerator; a fractional one such as 440559/10
    // votes with the integer rate in the metrics.
    if (channel->m_sampleRate.numerator > 0 && channel->m_sampleRate.denominator == 1)
      vote.Count(static_cast<std::uint32_t>(channel->m_sampleRate.numerator));
    else
      vote.Count(channel->m_metrics.nSampleRate);

    const std::uint32_t trackNumber = TrackNumber(file, track, *channel);
    // The name must be chosen before the channel is registered, or the search would find the
    // channel's own record.
    const std::string unique = UniqueChannelName(*m_pPrivate, *channel);
    channel->m_strName = unique;
    channel->m_strSourceName = unique;
    m_pPrivate->m_recordsByName[unique].m_pChannel = channel;
    const std::string mobID = channel->GetMobIDString();
    // Where the key already exists, the later channel replaces the earlier one in the record.
    m_pPrivate->m_recordsByMobID[mobID].m_pChannel = channel;
    m_pPrivate->m_recordsBySourceKey[MakeSourceKey(masterMob, trackNumber)].m_pChannel = channel;
    LogPrintf(1, 0, " SF: %x:%d  %s", static_cast<unsigned>(HandleBits(masterMob)), static_cast<int>(trackNumber),
              mobID.c_str());
  }
  // Ended by hand because the conversion below still runs within the iterator's scope.
  iter.Destroy();
  m_sampleRate = {vote.Winner(), 1};

  if (progress) {
    progress->SetCaptionText("Converting Audio Media", 0);
    progress->SetParentObj(this);
    progress->SetAbortEnabled(1);
    progress->ProgressItem(1);
    progress->Progress(1);
  }
  // Without a destination the pass only describes: channels, records and sample rate are complete,
  // but nothing is converted.
  if (!destination) return;
  m_pDestObject = destination->CreateMediaObject(this, assetFolder);
  if (!m_pDestObject) return;

  try {
    // All destination channels are added before ImportFrom is called once for the whole object.
    // Flag 0 passes no timecode and a 1; any other flag passes a zero timecode and a 0.
    for (COMFMediaChannel* channel : m_channels) {
      const std::int32_t flag = channel->GetFlag();
      channel->SetSourceFileName(GetName().c_str());
      TimecodeValue zero{0, 0, 0};
      channel->m_pDestChannel = m_pDestObject->AddChannel(channel, flag == 0 ? nullptr : &zero, flag == 0 ? 1 : 0);
    }
    if (m_channels.empty() || m_pDestObject->ImportFrom() == 0) return;
    for (COMFMediaChannel* channel : m_channels) {
      channel->m_nTimecodeStart = m_timecode.startFrame;
      channel->m_nTimecodeDrop = m_timecode.drop;
      channel->m_nTimecodeFps = m_timecode.fps;
      if (!channel->m_bSkipConversion && channel->ConvertToAIFF() == -1) {
        m_nStatus = 1;
        // Leaves the loop instead of returning, so that the destination is still closed below.
        break;
      }
      if (m_nStatus != 0) break;
      if (CProgressDlg* owner = OwnerProgress(); owner && owner->GetAbort()) {
        m_nStatus = 1;
        break;
      }
    }
    m_pDestObject->Close();
    // Asked again after Close, so that a cancel made during the last steps still counts.
    if (CProgressDlg* owner = OwnerProgress(); owner && owner->GetAbort()) m_nStatus = 1;
  } catch (int) {
    // The status tells the caller what happened.
  }
}

namespace {

// Takes every record of the media object's channels out of a map.
void ForgetChannels(MediaRecordMap& map, const COMFMediaObject& object) {
  for (auto it = map.begin(); it != map.end();) {
    bool ours = false;
    for (const COMFMediaChannel* c : object.m_channels) ours = ours || it->second.m_pChannel == c;
    // Erasing invalidates the iterator, so the walk goes on from the one that erase returns.
    it = ours ? map.erase(it) : std::next(it);
  }
}

std::int32_t CountMasterMobs(MediaImportContext& state) {
  std::int32_t count = 0;
  Check(omfiMobListCountKind(state.m_hFile, kMasterMob, &count));
  return count;
}

}  // namespace

MediaPassResult ImportMasterMobs(MediaImportContext& media, IMediaFormat* destination, TimecodeValue timecode) {
  ToolkitFile* const file = media.m_hFile;
  CProgressDlg* const progress = media.m_pProgress;
  if (!omfsFileIsValid(file)) RaiseOmfError(OM_ERR_BAD_FHDL);
  if (omfsFileIsRaw(file)) RaiseOmfError(OM_ERR_FILE_NOT_OMFI);
  const std::int32_t masters = CountMasterMobs(media);
  LogPrintf(1, 0, "File has %d Master MOB(s)", static_cast<int>(masters));
  if (masters <= 0) return {};
  if (progress) progress->SetTotalItems(static_cast<std::uint32_t>(masters));

  RateVote vote;
  bool aborted = false;
  std::uint32_t ordinal = 0;
  ToolkitSearchCriteria criteria{};
  criteria.searchTag = kSearchByMobKind;
  criteria.mobKind = kMasterMob;
  ScopedIterator iter(file);
  for (;;) {
    ToolkitObject mob = nullptr;
    omfErr_t code = omfiFileWalkMobs(iter.get(), file, &criteria, &mob);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    auto* object = new COMFMediaObject(&media, ordinal++, timecode);
    // Becomes true only when Import returned with status 0. Otherwise this object is undone and
    // the walk ends, while the objects of earlier mobs stay.
    bool keep = false;
    try {
      object->Import(file, mob, destination, media.m_strAssetFolder.c_str(), progress);
      if (progress) progress->ProgressStep();
      if (object->GetStatus() != 0) {
        aborted = true;
      } else {
        keep = true;
        // Each master mob has one vote whatever its channel count: one mob of 24 channels at 48000
        // loses to two mono mobs at 44100. A mob without tracks still holds 0/1, which Count
        // ignores.
        if (object->m_sampleRate.denominator == 1) vote.Count(object->m_sampleRate.numerator);
      }
    } catch (int) {
    }
    if (!keep) {
      // The records are matched through the object's channel list, so they must go before the
      // object is deleted.
      ForgetChannels(media.m_recordsByName, *object);
      ForgetChannels(media.m_recordsByMobID, *object);
      ForgetChannels(media.m_recordsBySourceKey, *object);
      delete object;
      break;
    }
    media.m_mediaObjects.push_back(object);
  }
  iter.Destroy();
  if (progress) progress->Progress(1);
  return {!aborted && media.m_nFilesNotWritten == 0, vote.Winner()};
}

MediaImportContext::~MediaImportContext() { ClearMedia(); }

// The records only point at channels, so they are dropped before the objects that own those
// channels. The lists end up empty, which lets the destructor call this again after an explicit
// call.
void MediaImportContext::ClearMedia() {
  m_recordsByName.clear();
  m_recordsByMobID.clear();
  m_recordsBySourceKey.clear();
  m_convertedMedia.clear();
  m_externalAiff.clear();
  for (COMFMediaObject* object : m_mediaObjects) delete object;
  m_mediaObjects.clear();
}
