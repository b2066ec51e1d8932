/*
 * Implements the format object at the top of an import: it makes compositions and media objects
 * and holds the finished track lists. Compositions and media objects are tied together by one
 * private state, which carries the latest path, name, folder and fallback sample rate. The format
 * owns that state, the state owns the compositions, and replacing or destroying the format's track
 * lists frees their tracks.
 */
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "Kelvane/KVPrivate.h"

void ReleaseTrackLists(KvTrackLists* pTrackLists) {
  if (!pTrackLists) return;
  // A track listed twice (in one list or in two) is deleted once.
  std::unordered_set<CKvOmfTrack*> deleted;
  // The set keeps addresses of tracks already deleted; a repeat is only compared, never
  // dereferenced.
  for (auto* listNode = pTrackLists->head; listNode; listNode = listNode->next) {
    CTList<CKvOmfTrack*>* tracks = listNode->item;
    if (!tracks) continue;
    for (auto* node = tracks->head; node; node = node->next)
      if (node->item && deleted.insert(node->item).second) delete node->item;
  }
  for (auto* listNode = pTrackLists->head; listNode; listNode = listNode->next) delete listNode->item;
  delete pTrackLists;
}

CKVFormatPrivate::~CKVFormatPrivate() {
  for (CKVComposition* composition : m_compositions) delete composition;
}

CKVFormat::CKVFormat() : m_pFormatPrivate(new CKVFormatPrivate()), m_pTrackLists(new KvTrackLists()) {}

CKVFormat::~CKVFormat() {
  // Compositions go first, with any track list they have not detached; lists handed to
  // SetTrackList are freed next.
  delete m_pFormatPrivate;
  ReleaseTrackLists(m_pTrackLists);
}

std::string CKVFormat::GetFormatText() { return {}; }

IMediaComposition* CKVFormat::CreateComposition(IMediaComposition* pSource, const char* pszOmfFolder,
                                                const char* pszAssetFolder) {
  std::string name = pSource ? pSource->GetName() : std::string();
  if (name.empty()) name = "Unnamed";
  CKVFormatPrivate& state = *m_pFormatPrivate;
  state.m_strName = name;
  state.m_strPath = pszOmfFolder ? pszOmfFolder : "";
  state.m_strAssetFolder = pszAssetFolder ? pszAssetFolder : "";
  auto* composition = new CKVComposition(name, state.m_strPath, state.m_strAssetFolder);
  // The state owns the composition, so the returned pointer is borrowed and ends with the format.
  state.m_compositions.push_back(composition);
  // Clip times go to the session's rate; the rate of the last media object read is only the
  // fallback of a source that does not know it.
  const std::uint32_t sessionRate = pSource ? pSource->GetSessionSampleRate() : 0;
  // Hz to hundredths: 48000 becomes 4800000. Zero, or a rate above 42949672 whose product would
  // overflow 32 bits, takes the fallback.
  composition->m_nSampleRate100 =
      sessionRate != 0 && sessionRate <= UINT32_MAX / 100 ? sessionRate * 100 : state.m_nSampleRate100;
  return composition;
}

IMediaObject* CKVFormat::CreateMediaObject(IMediaObject* pSource, const char* pszAssetFolder) {
  // Not recorded here, unlike a composition; the object receives the shared state, which is
  // deleted with the format.
  return new CKVMediaObject(pSource, pszAssetFolder, m_pFormatPrivate);
}

void CKVFormat::Reserved() {}

void CKVFormat::SetTrackList(KvTrackLists* pTrackLists) {
  // Handing back the list already held must not free it.
  if (!pTrackLists || pTrackLists == m_pTrackLists) return;
  ReleaseTrackLists(m_pTrackLists);
  m_pTrackLists = pTrackLists;
}

std::string CKVFormat::GetImportText() { return {}; }

std::int32_t CKVFormat::Import(const char* pszPathList) {
  if (!pszPathList) return 1;
  const char* entry = pszPathList;
  while (*entry) {
    const char* end = std::strchr(entry, ';');
    std::size_t length = end ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
    std::string path(entry, length);
    // Each entry overwrites the one before: "x/a.omf;y/b.omf" ends with path "y/b.omf" and name
    // "b.omf".
    m_pFormatPrivate->m_strPath = path;
    if (path.empty()) break;
    // The colon counts as a separator so that "D:b.omf" also yields "b.omf".
    std::size_t cut = path.find_last_of("\\/:");
    m_pFormatPrivate->m_strName = cut == std::string::npos ? path : path.substr(cut + 1);
    if (!end) break;
    entry = end + 1;
  }
  return 1;
}

std::string CKVFormat::GetName() { return m_pFormatPrivate->m_strName; }
