// One master-mob track becomes its media channels: the source mob behind the track decides by its
// descriptor and locators whether the audio is embedded or lies in an external file.
#include <cstring>

#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfmedia/MediaHelpers.h"
#include "Kelvane/omfmedia/MediaNames.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "omfi/OMStandardNames.h"


namespace {

constexpr const char* kEncapsulatedWave =
    "We do not support Encapsulated WAV files. Export the source project again as separate audio files and then "
    "re-import.";

std::vector<Locator> ReadLocators(ToolkitFile* file, ToolkitObject mob, std::int32_t wanted) {
  IMediaAccess& access = MediaAccess();
  std::int32_t count = access.MobCountLocators(file, mob);
  std::vector<Locator> out;
  for (std::int32_t i = 0; i < count && i < wanted; ++i) {
    Locator l;
    Check(access.LocatorDescribe(file, mob, i, l.kind, &l.path));
    out.push_back(l);
  }
  return out;
}

std::string FileNameOf(const std::string& path) {
  char name[256] = {};
  GetFileNameFromPath(path.c_str(), name, sizeof name);
  return name;
}

// Revision 1.x files list their media data in the head's mob index, later ones in an array of
// object references, so the count needs a different property for each.
std::int32_t CountMediaData(ToolkitFile* file) {
  ToolkitObject head = omfsFileGetHead(file);
  if (media::Is1x(file)) return omfsCountMobIndexEntries(file, head, OMFI_MediaData);
  return omfsCountObjRefArrayElems(file, head, OMFI_HEAD_MediaData);
}

// Rate, length and bits of the source mob's descriptor onto a channel's metrics.
void ApplyRate(COMFMediaChannel& c, const media::DescriptorFacts& d) {
  // Only whole rates are taken: 44100/1 sets both fields, while 44100000/1001 leaves the channel's
  // rate as it was.
  if (d.haveRate && d.sampleRate.denominator == 1) {
    c.m_sampleRate = d.sampleRate;
    c.m_metrics.nSampleRate = static_cast<std::uint32_t>(d.sampleRate.numerator);
  }
}

void ApplyWaveMetrics(COMFMediaChannel& c, const media::DescriptorFacts& d, std::uint32_t bits) {
  c.m_metrics.nBytesPerSample = static_cast<std::uint16_t>(bits == 16 ? 2 : 3);
  c.m_metrics.nBitsPerSample = static_cast<std::uint16_t>(bits);
  c.m_metrics.nChannels = 1;
  c.m_metrics.nSamples = d.length;
  ApplyRate(c, d);
}

// The reference of the sequence's piece that plays `mob` (else of its first piece): the piece
// whose media a channel of the sequence reads.
void FindPieceRef(ToolkitFile* file, ToolkitObject sequence, ToolkitObject mob, SourceRef* ref) {
  // The first piece whose clip resolves is stored as a provisional answer and overwritten when a
  // piece playing `mob` turns up. With pieces A, B, C and `mob` behind B, the reference is A's,
  // then B's, and the walk stops. When no piece resolves, `ref` keeps what the caller put in it.
  ScopedIterator iter(file);
  ToolkitSearchCriteria none = NoCriteria();
  bool first = true;
  omfPosition_t position = 0;
  ToolkitObject cpnt = nullptr;
  while (omfiSequenceWalkComponents(iter.get(), sequence, &none, &position, &cpnt) == OM_ERR_NONE) {
    ToolkitObject clip = PieceSourceClip(file, cpnt);
    ToolkitObject played = nullptr;
    if (!clip || omfiSourceClipFollowRef(file, clip, &played) != OM_ERR_NONE) continue;
    if (first || played == mob) omfiSourceClipReadRef(file, clip, ref);
    if (played == mob) return;
    first = false;
  }
}

}  // namespace

std::string ChooseWaveLocatorPath(const std::vector<Locator>& locators) {
  if (locators.empty()) return {};
  std::string path = locators[0].path;
  // The longest of the first three paths wins, and on equal length the earlier one stays, because
  // the comparison is strict.
  for (std::size_t i = 1; i < locators.size() && i < 3; ++i)
    if (locators[i].path.size() > path.size()) path = locators[i].path;
  // Short DOS names hide the real one: a Unix locator's path says it better.
  if (std::strcmp(locators[0].kind, "DOSL") == 0 && path.find('~') != std::string::npos) {
    // The order of these two tests matters: when both the second and the third locator are Unix
    // ones, the later assignment makes the second win.
    if (locators.size() > 2 && std::strcmp(locators[2].kind, "UNXL") == 0) path = locators[2].path;
    if (locators.size() > 1 && std::strcmp(locators[1].kind, "UNXL") == 0) path = locators[1].path;
  }
  return path;
}

CProgressDlg* COMFMediaObject::OwnerProgress() const {
  return m_pPrivate ? m_pPrivate->m_pProgress : nullptr;
}

// Each pass of the main loop builds one channel for the current source mob, opens its media and
// appends it to m_channels. A sequence of several pieces takes further passes, each for the next
// piece whose mob can be found; any other track takes one. The result is the last channel
// appended, still owned by the list, or null when none was.
COMFMediaChannel* COMFMediaObject::CreateChannelForTrack(ToolkitObject masterMob, ToolkitObject track) {
  ToolkitFile* file = m_hFile;
  const bool is1x = media::Is1x(file);
  Rational trackRate{0, 1};
  ToolkitObject segment = media::TrackSegment(file, track);
  if (is1x)
    Check(omfsGetExactEditRateProp(file, segment, OMFI_CPNT_EditRate, &trackRate));
  else
    Check(omfsGetRationalProp(file, track, OMFI_MSLT_EditRate, &trackRate));
  std::int32_t components = 0;
  const bool isSequence = IsOfClass(file, segment, "SEQU");
  if (isSequence) Check(omfiSequenceCountComponents(file, segment, &components));
  std::unique_ptr<ScopedIterator> sequenceIter;
  // This iterator lives outside the loop so that each walk goes on after the piece the previous
  // one returned. It stays null for a plain clip or a one-piece sequence, which is what ends the
  // loop after one pass.
  if (isSequence && components > 1) sequenceIter = std::make_unique<ScopedIterator>(file);
  ToolkitObject soundKind = media::SoundKind(file);

  ToolkitObject sourceMob = nullptr;
  if (!ResolveSourceClip(file, track, &sourceMob)) {
    LogPrintf(1, 0, "%s", "Media Source missing");
    Rational rate{0, 1};
    ToolkitObject seg = nullptr;
    Check(omfiTrackReadSegment(file, track, &rate, &seg));
    char name[256] = {};
    omfPosition_t origin = 0;
    std::uint32_t id = 0;
    Check(omfiTrackReadDescription(file, track, sizeof name, name, &origin, &id));
    return nullptr;
  }

  const std::string& folder = m_pPrivate->m_strAssetFolder;
  // Stays zeroed for a track that is no sequence; for a sequence it has to match sourceMob in each
  // pass, so both are renewed together at the loop's end.
  SourceRef clipRef{};
  if (isSequence) FindPieceRef(file, segment, sourceMob, &clipRef);
  COMFMediaChannel* last = nullptr;
  for (;;) {
    media::CheckFlagOff checkOff(file);
    checkOff.KeepOff();
    // These checks stand before the try block, so a raise here leaves the whole method; channels
    // appended by earlier passes remain in the list.
    if (!sourceMob) RaiseOmfError(OM_ERR_NULL_PARAM);
    omfErr_t err = OM_ERR_NONE;
    if (!omfiMobIsSource(file, sourceMob, &err)) RaiseOmfError(OM_ERR_INVALID_MOBTYPE);
    ToolkitObject descriptor = nullptr;
    Check(MediaAccess().MobReadDescriptor(file, sourceMob, &descriptor));

    // Owned here until it joins the list: a raise on the way must not lose it.
    std::unique_ptr<COMFMediaChannel> channel;
    std::string path1;
    if (!descriptor) {
      channel = std::make_unique<COMFMediaChannel>();
    } else {
      const media::DescriptorFacts facts = media::ReadDescriptorFacts(file, descriptor);
      // A descriptor without a depth counts as 16-bit for this channel's metrics only; the media
      // object's own depth changes just when the descriptor states one.
      const std::uint32_t bits = facts.bitsPerSample ? facts.bitsPerSample : 16;
      if (facts.bitsPerSample) m_nBitsPerSample = facts.bitsPerSample;
      if (facts.haveRate && facts.sampleRate.denominator == 1)
        m_sampleRate = {static_cast<std::uint32_t>(facts.sampleRate.numerator), 1};
      if (IsOfClass(file, descriptor, "WAVD")) {
        auto wave = std::make_unique<CWAVMediaChannel>();
        wave->m_editRate = {0, 1};
        wave->m_sampleRate = {0, 1};
        channel = std::move(wave);
        std::vector<Locator> locators = ReadLocators(file, sourceMob, 3);
        // Without a locator the channel keeps its WAVE type but gets neither flag 1 nor a path;
        // conversion later looks for its audio inside the OMF file.
        if (!locators.empty()) {
          path1 = ChooseWaveLocatorPath(locators);
          const std::string fileName = FileNameOf(path1);
          // Only the bare file name is stored here, and the folder is joined on for the log alone;
          // the SD2 and AIFC branch below stores folder and name together.
          channel->m_strMediaFile = fileName;
          channel->m_strLocatorPath = path1;
          channel->SetFlag(1);
          if (m_pPrivate->m_nMediaDataCount == 1) {
            LogPrintf(1, 0, "%s\n\n", kEncapsulatedWave);
            if (m_pProgress) m_pProgress->AddToWarning(kEncapsulatedWave, 3505, 0);
          }
          LogPrintf(1, 0, "%s", (folder + fileName).c_str());
        }
        ApplyWaveMetrics(*channel, facts, bits);
      } else if (IsOfClass(file, descriptor, "SD2D") || IsOfClass(file, descriptor, "AIFD")) {
        const bool sd2 = IsOfClass(file, descriptor, "SD2D");
        // Built before it is known whether the audio is external: it is used only when there is a
        // locator and the file holds no media data, and otherwise it is destroyed along with its
        // flag and paths.
        std::unique_ptr<COMFMediaChannel> external;
        if (sd2)
          external = std::make_unique<CSDIIMediaChannel>();
        else
          external = std::make_unique<CAIFMediaChannel>();
        if (!sd2) {
          external->m_editRate = {0, 1};
          external->m_sampleRate = {0, 1};
        }
        std::vector<Locator> locators = ReadLocators(file, sourceMob, 2);
        if (!locators.empty()) {
          path1 = locators[0].path;
          const std::string path2 = locators.size() > 1 ? locators[1].path : std::string();
          external->m_strMediaFile = folder + FileNameOf(path1);
          // The first locator names the media file and the second, if not empty, becomes the
          // locator path. With a single locator, its path serves for both.
          external->m_strLocatorPath = path2.empty() ? path1 : path2;
          external->SetFlag(1);
        }
        LogPrintf(1, 0, "%s", is1x ? "OMFI File Revision: 1.0\n\n" : "OMFI File Revision: 2.0\n\n");
        const std::int32_t mediaData = CountMediaData(file);
        LogPrintf(1, 0, "%s", external->m_strMediaFile.c_str());
        if (!locators.empty() && mediaData <= 0) {
          channel = std::move(external);
          if (sd2) ApplyWaveMetrics(*channel, facts, bits);
        } else {
          // The file holds its media: the descriptor describes embedded audio.
          channel = std::make_unique<COMFMediaChannel>();
          ApplyRate(*channel, facts);
        }
      } else {
        channel = std::make_unique<COMFMediaChannel>();
        ApplyRate(*channel, facts);
      }
      if (channel->m_nLength == 0) channel->m_nLength = facts.length;
    }

    channel->m_pMediaObject = this;
    // path1 outlives a discarded external channel, so an embedded channel that replaced one takes
    // the locator's path here.
    if (channel->m_strMediaFile.empty()) channel->m_strMediaFile = path1;
    channel->m_hFile = file;
    channel->m_hMasterMob = masterMob;
    channel->m_hTrack = track;
    channel->m_hFileMob = sourceMob;
    channel->m_nTrackID = m_nTrackID;
    // The count before this channel joins, so numbers follow the order of the list; m_nChannels
    // grows only after the append.
    channel->m_nChannelNumber = m_nChannels;
    channel->m_bSkipConversion = 0;
    if (isSequence) {
      // Setting the clip mob also decides further down that this channel opens its own media
      // instead of sharing the object's stream.
      channel->m_hClipMob = sourceMob;
      channel->m_nClipTrackID = clipRef.sourceTrackID;
    }
    bool appendNow = true;
    try {
      // The object's stream is opened by the first pass that succeeds in it, and later passes skip
      // this block. If the stream is still missing, the next pass tries again.
      if (!m_hMedia) {
        if (!soundKind) {
          LogPrintf(1, 0, "%s", "File has no sound data");
          if (CProgressDlg* p = OwnerProgress()) p->AddToWarning("File has no sound data", 3501, 0);
        }
        Rational rate{0, 1};
        char name[256] = {};
        omfPosition_t origin = 0;
        ToolkitObject seg = nullptr;
        Check(omfiTrackDescribe(file, track, &rate, sizeof name, name, &origin, &m_nTrackID, &seg));
        m_editRate = {static_cast<std::uint32_t>(rate.numerator), static_cast<std::uint32_t>(rate.denominator)};
        m_nOrigin = origin;
        // The describe call has just written the object's track ID, so the copy the channel took
        // earlier may be out of date.
        channel->m_nTrackID = m_nTrackID;
        if (IsOfClass(file, seg, "NEST")) {
          m_hMedia = media::OpenNestMedia(file, seg, media::NestMediaMob(file, seg));
        } else if (IsOfClass(file, seg, "SCLP")) {
          std::int16_t count = 1;
          MediaAccess().MobCountChannels(file, masterMob, m_nTrackID, soundKind, &count);
          channel->m_nSubChannels = count;
          channel->OpenMedia();
          m_hMedia = channel->m_hMedia;
          // Both conditions are needed: a channel count of zero with a stream that opened all the
          // same is still worth keeping.
          if (count == 0 && !channel->Media()) appendNow = false;
        } else if (IsOfClass(file, seg, "SEQU")) {
          std::uint32_t opens = 0;
          media::SequenceClip first;
          if (media::FirstSequenceClip(file, seg, m_hMedia, &opens, &first)) {
            std::int16_t count = 1;
            Check(MediaAccess().MobCountChannels(file, first.mob, 1, soundKind, &count));
            channel->m_nSubChannels = count;
            // The stream is reached through the first clip's source mob, so the channel needs the
            // track ID used in that mob, not the master mob's. If no clip is found, the channel is
            // still appended, without a stream from here.
            channel->m_nTrackID = first.ref.sourceTrackID;
            channel->OpenMedia();
            m_hMedia = channel->m_hMedia;
          }
        }
        // What the open stream says of depth and length replaces the descriptor's figures on the
        // object. Each value is taken only when its call succeeds, and with no stream the earlier
        // ones stand.
        if (ToolkitMedia* stream = m_hMedia ? m_hMedia->get() : nullptr) {
          Rational mediaRate{0, 1};
          std::int16_t described = 0;
          if (MediaAccess().MediaDescribeAudio(stream, &mediaRate, &m_nBitsPerSample, &described) == OM_ERR_NONE)
            channel->m_nBitsPerSample = m_nBitsPerSample;
          std::int64_t samples = 0;
          if (MediaAccess().MediaCountSamples(stream, &samples) == OM_ERR_NONE) m_nLength = samples;
        }
      }
      if (!appendNow) {
        // Nothing to hear behind this track: the channel is dropped, not kept half-made.
        return last;
      }
      // A sequence piece opens the media of its own mob. Any other channel borrows the object's
      // stream, unless it already opened one itself.
      if (channel->m_hClipMob) {
        channel->OpenMedia();
      } else if (!channel->m_hMedia) {
        channel->m_hMedia = m_hMedia;
      }
      channel->Import();
    } catch (int code) {
      Rational rate{0, 1};
      char name[256] = {};
      omfPosition_t origin = 0;
      std::uint32_t id = 0;
      ToolkitObject seg = nullptr;
      omfiTrackDescribe(file, track, &rate, sizeof name, name, &origin, &id, &seg);
      LogPrintf(1, 0, "%s", name);
      // Only the low 16 bits of each ID are printed, as a signed number, so an ID of 40000 shows
      // as -25536.
      LogPrintf(1, 0, "masterMob_ID=%d  track_ID=%d  \r\n",
                static_cast<int>(static_cast<std::int16_t>(omfsObjectGetContainerID(file, masterMob))),
                static_cast<int>(static_cast<std::int16_t>(omfsObjectGetContainerID(file, track))));
      LogPrintf(1, 0, "Importing recording %s FAILED (Original Sound File is Missing)\r\n", GetName().c_str());
      (void)code;
      // The channel is marked, not dropped: it still joins the list below, keeps its number, and
      // the remaining pieces of the sequence are still visited.
      channel->m_bSkipConversion = 1;
    }
    // The pointer has to be taken before release() empties the unique_ptr; from the append on, the
    // list holds the channel and `last` merely refers to it.
    last = channel.get();
    m_channels.push_back(channel.release());
    ++m_nChannels;

    if (!sequenceIter) break;
    UID id{};
    Check(omfiMobGetMobID(file, sourceMob, &id));
    // The record refers to the channel without owning it. When several pieces play the same mob,
    // the latest channel replaces the earlier one.
    m_pPrivate->m_recordsByMobID[MobIDText(id)].m_pChannel = last;
    ToolkitSearchCriteria none = NoCriteria();
    omfPosition_t position = 0;
    ToolkitObject cpnt = nullptr;
    // Fillers between the pieces are silence, not the end of the pieces; a piece whose mob is not
    // in the file has no media, and the pieces after it and the master mobs after this one still
    // have theirs.
    ToolkitObject clip = nullptr;
    // The walk stops with `clip` set at the next piece that resolves, and sourceMob then drives
    // the next pass. If clip A is followed by a filler, a clip whose mob is absent and clip C, the
    // walk after A skips the filler, logs the absent one and stops at C.
    while (!clip && omfiSequenceWalkComponents(sequenceIter->get(), segment, &none, &position, &cpnt) == OM_ERR_NONE) {
      if (IsOfClass(file, cpnt, "FILL")) continue;
      clip = PieceSourceClip(file, cpnt);
      // A piece that is neither filler nor leads to a source clip ends the walk, and with it the
      // main loop.
      if (!clip) break;
      if (omfiSourceClipFollowRef(file, clip, &sourceMob) != OM_ERR_NONE) {
        LogPrintf(1, 0, "%s", "Media Source missing");
        clip = nullptr;
      }
    }
    if (!clip) break;
    // Without this the next channel would pair the new mob with the previous piece's track ID.
    omfiSourceClipReadRef(file, clip, &clipRef);
  }
  return last;
}
