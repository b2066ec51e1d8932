/*
 * Builds the destination side of one composition. CreateTrack makes two objects for each source
 * track: a CKVTrack, which stays with the composition until it dies, and a neutral track, which
 * joins the list that DetachTrackList later hands away. HasTrack searches that same list, so it
 * finds names only before the handover.
 */
#include <cassert>

#include "Kelvane/KVPrivate.h"

namespace {

// Bytes outside A to Z must match exactly. Strings of unequal length differ at the shorter one's
// terminator, so neither is read past its end.
bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    auto ca = static_cast<unsigned char>(*a);
    auto cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

}  // namespace

CKVComposition::CKVComposition(const std::string& name, const std::string& path, const std::string& assetFolder)
    : m_strName(name), m_strPath(path), m_strAssetFolder(assetFolder), m_pCompositionTracks(new CTList<CKvOmfTrack*>()) {}

CKVComposition::~CKVComposition() {
  for (CKVTrack* track : m_tracks) delete track;
  // A list never handed over is still owned here. Wrapping it in an outer list lets
  // ReleaseTrackLists free the tracks, the list and the wrapper together.
  if (m_pCompositionTracks) {
    auto* lists = new KvTrackLists();
    lists->AddTail(m_pCompositionTracks);
    ReleaseTrackLists(lists);
  }
}

IMediaTrack* CKVComposition::CreateTrack(IMediaTrack* pSource, CKvOmfTrack** ppTrack, std::uint32_t nDropFrame,
                                         std::uint32_t nStartOffset) {
  (void)nDropFrame;
  (void)nStartOffset;
  ++m_nTrackCount;
  auto* track = new CKVTrack();
  m_tracks.push_back(track);
  track->m_pComposition = this;
  track->m_pSourceTrack = pSource;
  track->m_strName = pSource ? pSource->GetName() : std::string();
  // Named tracks count too: in a composition "Mix", an unnamed third track becomes "Mix3".
  if (track->m_strName.empty()) track->m_strName = GetName() + std::to_string(m_nTrackCount);
  // Hundredths to whole Hz: 4410000 gives 44100, and any fraction is dropped.
  track->m_nSampleRate = m_nSampleRate100 / 100;

  CKvOmfTrack* neutral = CKvOmfTrack::Create();
  CopyRecordText(neutral->szTrackName, track->m_strName.c_str(), "szTrackName");
  if (m_pCompositionTracks) m_pCompositionTracks->AddTail(neutral);
  if (ppTrack) *ppTrack = neutral;
  return track;
}

void CKVComposition::Close() {}

std::string CKVComposition::GetName() { return m_strName; }

// The caller owns the result; a second call returns null.
CTList<CKvOmfTrack*>* CKVComposition::DetachTrackList() {
  CTList<CKvOmfTrack*>* tracks = m_pCompositionTracks;
  m_pCompositionTracks = nullptr;
  return tracks;
}

void CKVComposition::SetParentObj(void* pParent) { m_pParentObj = pParent; }

IMediaTrack* CKVComposition::FindTrack(const char* pszTrackName) {
  assert(pszTrackName);
  (void)pszTrackName;
  return nullptr;
}

bool CKVComposition::HasTrack(const char* pszTrackName) {
  if (!pszTrackName || !m_pCompositionTracks) return false;
  for (auto* node = m_pCompositionTracks->head; node; node = node->next)
    if (node->item && EqualIgnoringAsciiCase(node->item->szTrackName, pszTrackName)) return true;
  return false;
}

void CKVComposition::Import(IMediaComposition* pDestination, CProgressDlg* pProgress) {
  (void)pDestination;
  (void)pProgress;
}
