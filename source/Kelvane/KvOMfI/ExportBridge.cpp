/*
 * Builds the session description for an export and hands it to the installed writer. The calls
 * follow a fixed order: InitOmfExportSession creates the state, then for each host track
 * NewOmfTrack opens a group of channel tracks, AddClipToOmf puts events on them and AddTrackToOmf
 * moves the group to the track list. StartOmfExport or RunOmfExport finally passes that list to
 * the description and runs the writer. COMFbase carries everything between the calls, and
 * ownership of the tracks moves from its group slots to its list and then to the description.
 */
#include "Kelvane/KvOMfI/ExportBridge.h"

#include <cstdio>
#include <exception>
#include <new>

#include "Kelvane/OmfDllProgressDlg.h"
#include "common/Log.h"
#include "common/TextHelpers.h"

namespace {

// Has to equal kKvUnityDenominator, the default nGainDen, because NewOmfTrack sets only the
// numerator.
constexpr float kRationalOne = 536870912.0f;  // 2^29

OmfExportWriter g_writer = nullptr;
OmfExportWriter g_defaultWriter = nullptr;

// A gain of 0.5 gives 268435456. The value must stay below 4.0, since 4 * 2^29 is 2^31, one past
// the largest int32.
std::int32_t ToRational(float value) { return static_cast<std::int32_t>(value * kRationalOne); }

// One channel keeps the plain name, two or six take the suffixes in table order, and other counts
// are numbered from 1: four channels of "Dialog" end in "Dialog_4".
std::string ChannelTrackName(const char* name, int channels, int k) {
  static const char* const kSurround[6] = {"_L", "_R", "_Ls", "_Rs", "_C", "_LFE"};
  std::string out;
  if (channels == 1) return name;
  if (channels == 2 || channels == 6) {
    FormatString(out, "%s%s", name, kSurround[k]);
  } else {
    FormatString(out, "%s_%d", name, k + 1);
  }
  return out;
}

void Log(CProgressDlg* progress, const char* text, int code) {
  if (progress)
    progress->AddToLog(text, code);
  else
    LogPrintf(1, 0, "%s", text);
}

}  // namespace

// Frees what no later step has taken over. The track list object does not own its tracks, so they
// are deleted before it. After a run, pTracks and m_pOmf are null and nothing is deleted twice.
COMFbase::~COMFbase() {
  for (CKvOmfTrack*& track : m_pGroupTracks) {
    delete track;
    track = nullptr;
  }
  if (m_pTrackList && m_pTrackList->pTracks) {
    for (auto* n = m_pTrackList->pTracks->head; n; n = n->next) delete n->item;
  }
  delete m_pTrackList;
  delete m_pOmf;
}

void SetDefaultOmfExportWriter(OmfExportWriter writer) { g_defaultWriter = writer; }
void SetOmfExportWriter(OmfExportWriter writer) { g_writer = writer; }

// The caller owns the returned state, while the progress object stays the caller's and must
// outlive the run.
COMFbase* InitOmfExportSession(const char* sessionName, const char* outputPath, const char* sourceFolder,
                               std::int32_t editRate100, std::int32_t sampleRate, std::uint8_t dropFrame,
                               std::uint8_t embedMedia, std::int32_t startOffset, CProgressDlg* progress) {
  auto* base = new COMFbase;
  base->m_pOmf = new CKvOmf;
  base->m_pTrackList = CKvOmfTrackList::Create();
  CKvOmf& omf = *base->m_pOmf;
  CopyRecordText(omf.szSessionName, sessionName, "szSessionName");
  CopyRecordText(omf.szOutputPath, outputPath, "szOutputPath");
  switch (editRate100) {
    case 2997: omf.nEditRateNum = 30000; omf.nEditRateDen = 1001; break;
    case 2398: omf.nEditRateNum = 24000; omf.nEditRateDen = 1001; break;
    case 5994: omf.nEditRateNum = 60000; omf.nEditRateDen = 1001; break;
    default:
      // Other rates are hundredths of a frame per second: 2500 becomes 2500/100, which is 25.
      omf.nEditRateNum = static_cast<std::uint16_t>(editRate100);
      omf.nEditRateDen = 100;
  }
  omf.nSampleRate = static_cast<std::uint32_t>(sampleRate);
  omf.bDropFrame = dropFrame;
  omf.bEmbedMedia = embedMedia;
  omf.nStartOffset = startOffset;
  omf.pProgress = progress;
  // AddClipToOmf joins file names directly onto this folder, so it must end with its separator.
  CopyRecordText(base->m_szSourceFolder, sourceFolder, "source folder");
  base->m_pProgress = progress;
  return base;
}

void NewOmfTrack(COMFbase* base, const char* trackName, std::int16_t channels, float gain, float pan) {
  if (channels > kMaxTrackChannels) channels = kMaxTrackChannels;  // the driver refuses such tracks first
  if (channels < 0) channels = 0;
  base->m_nGroupChannels = channels;
  for (int k = 0; k < channels; ++k) {
    CKvOmfTrack* track = CKvOmfTrack::Create();
    CopyRecordText(track->szTrackName, ChannelTrackName(trackName, channels, k).c_str(), "szTrackName");
    track->nGainNum = ToRational(gain);
    track->fVolume = gain;
    // Drops a track left in the slot by a group that AddTrackToOmf never took.
    delete base->m_pGroupTracks[k];
    base->m_pGroupTracks[k] = track;
  }
  if (channels == 2) {
    // Pan runs from 0 to 1 with its centre at 0.5, and only the side turned away from is lowered:
    // 0.75 halves the left channel, 0.25 the right. fVolume keeps the plain gain, because
    // AddClipToOmf puts the same balance into the clips; the two calculations and their thresholds
    // must stay alike.
    if (pan > 0.51f) base->m_pGroupTracks[0]->nGainNum = ToRational((1.0f - (pan - 0.5f) * 2.0f) * gain);
    if (pan < 0.49f) base->m_pGroupTracks[1]->nGainNum = ToRational(pan * 2.0f * gain);
  }
}

// Needs the group that NewOmfTrack opened. After AddTrackToOmf the group has no channels, so no
// event would be made.
void AddClipToOmf(COMFbase* base, const eventRecord* record, float pan, const ChannelFileTable* table) {
  // Unsigned, as the clip's lengths are: a clip near the end of the 32-bit range must not wrap
  // into a signed overflow.
  const auto fullLength = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(record->nRampDownLength) - static_cast<std::uint32_t>(record->nRampDownHalfLength) -
      static_cast<std::uint32_t>(record->nRampUpHalfLength) + static_cast<std::uint32_t>(record->nRampUpLength) +
      static_cast<std::uint32_t>(record->nLength));
  const int channels = record->nNumChannels < base->m_nGroupChannels ? record->nNumChannels : base->m_nGroupChannels;
  for (int k = 0; k < kMaxTrackChannels && k < channels; ++k) {
    auto* pEvent = new CKvOmfEvent;
    // Each channel gets its own deep copy, since the paths, gain and pan points are changed per
    // channel below and the caller's record must stay as it is.
    pEvent->CopyFrom(record);
    eventRecord& e = pEvent->record;
    // Every channel reads the clip's own source file: the folder of the last scanned source
    // need not be this file's, and a channel without a name would name the folder itself.
    std::string fullPath = record->szMediaLocator[0] != '\0' ? std::string(record->szMediaLocator)
                                                              : std::string(base->m_szSourceFolder) + table->name[k];
    CopyRecordText(e.szFullPath, fullPath.c_str(), "szFullPath");
    CopyRecordText(e.szChannelFileName, table->name[k], "szChannelFileName");
    e.fChannelGain = table->gain[k];
    // A track with more channels than its source plays the source's last channel on the rest
    // (a mono source on both sides of a stereo track).
    const std::int32_t sourceChannels = record->nSourceChannels > 1 ? record->nSourceChannels : 1;
    e.nSourceChannels = sourceChannels;
    // A stereo source on a six-channel track is read as channels 0, 1, 1, 1, 1, 1.
    e.nSourceChannel = k < sourceChannels ? k : sourceChannels - 1;
    if (record->nNumChannels == 1 && record->panList.count == 0) {
      // Automation, when the track has it, already places the clip; a constant pair after it
      // would end the clip's pan curve with a jump.
      e.panList.AddTail({0, pan});
      // The closing point lies at the clip's full length, outer fade parts included: a body of
      // 1000 with ramps of 100 and 60 and halves of 50 and 30 ends at 1080.
      e.panList.AddTail({fullLength, pan});
    } else if (record->nNumChannels == 2) {
      // The side is what places a stereo channel; the track's automation, laid under it, would
      // give both channels one moving pan and a curve that runs back to the clip's start.
      float side = k == 0 ? 0.0f : 1.0f;
      e.panList.RemoveAll();
      e.panList.AddTail({0, side});
      e.panList.AddTail({fullLength, side});
      if (k == 0 && pan > 0.51f) e.fChannelGain *= 1.0f - (pan - 0.5f) * 2.0f;
      if (k == 1 && pan < 0.49f) e.fChannelGain *= pan * 2.0f;
    }
    base->m_pGroupTracks[k]->AddEvent(pEvent);
  }
  base->m_nEventCount += static_cast<std::uint32_t>(base->m_nGroupChannels);
}

void AddTrackToOmf(COMFbase* base) {
  if (!base->m_pTrackList || !base->m_pTrackList->pTracks) return;
  for (int k = 0; k < base->m_nGroupChannels && k < kMaxTrackChannels; ++k) {
    CKvOmfTrack* pTrack = base->m_pGroupTracks[k];
    if (!pTrack) continue;
    base->m_pTrackList->pTracks->AddTail(pTrack);
    // The list has the track now; a pointer left here would let the destructor or the next
    // NewOmfTrack delete it again.
    base->m_pGroupTracks[k] = nullptr;
  }
  base->m_nGroupChannels = 0;
}

// An abort already requested returns 1 before the writer runs, and the state then still owns its
// description and tracks.
int StartOmfExport(CProgressDlg* progress, std::uint32_t mediaWeight, COMFbase* base) {
  if (progress) {
    progress->SetStatusText("Starting OMF export.", 0);
    progress->SetCaptionText("", 0);
    progress->SetTotalItems(60);
    progress->SetItemCount(0);
    progress->SetTotalBytes(6);
    progress->SetByteCount(0);
    if (progress->GetAbort()) return 1;
  }
  return RunOmfExport(base, mediaWeight);
}

// Works once per state: the description is deleted at the end, so a second call returns -1.
int RunOmfExport(COMFbase* base, std::uint32_t mediaWeight) {
  CKvOmf* pOmf = base->m_pOmf;
  CTList<CKvOmfTrack*>* pTracks = base->m_pTrackList ? base->m_pTrackList->pTracks : nullptr;
  if (!pOmf || !pTracks) return -1;
  // The list changes owner here. Clearing the pointer keeps the state's destructor from deleting
  // the tracks a second time.
  base->m_pTrackList->pTracks = nullptr;
  pOmf->pTrackLists->AddTail(pTracks);
  pOmf->nEventCount = base->m_nEventCount;
  pOmf->pProgress = base->m_pProgress;
  pOmf->nTrackCount = mediaWeight;
  pOmf->strMediaFolder = base->m_szSourceFolder;

  int result = 0;
  try {
    const OmfExportWriter writer = g_writer ? g_writer : g_defaultWriter;
    result = writer ? writer(pOmf) : -1;
    if (result != 0) Log(base->m_pProgress, "There was a failure indicated in the export!\n", 0);
  } catch (int code) {
    char line[96];
    std::snprintf(line, sizeof line, "OMF_FAILURE %d (clip %d)\n", code, base->m_nFailingClip);
    Log(base->m_pProgress, line, 0);
    // A thrown 0 is turned into -1 so that a failure cannot pass for success.
    result = code != 0 ? code : -1;
  } catch (const std::exception& e) {
    LogPrintf(1, 0, "OMF export stopped: %s", e.what());
    result = -1;
  }
  // The results are copied out before the description is deleted. Embedded channels and the landed
  // file are taken only on success, because sources may be deleted on the strength of the former;
  // the other notes are kept after a failure too.
  if (result == 0) base->m_embeddedSourceChannels = pOmf->embeddedSourceChannels;
  base->m_sourcesWithoutAudio = pOmf->sourcesWithoutAudio;
  base->m_bClipsLost = pOmf->bClipsLost;
  base->m_copiedSources = pOmf->copiedSources;
  if (result == 0) base->m_landedFile = pOmf->landedFile;
  delete pOmf;
  base->m_pOmf = nullptr;
  return result;
}
