/*
 * Builds and releases the state of one import, runs its media pass and reads a composition mob's
 * name.
 */
#include "Kelvane/omfformat/read/ImportState.h"

#include "Kelvane/omfformat/read/OMFComposition.h"

COMFFormatPrivate::COMFFormatPrivate() : m_pTrackList(new KvTrackLists()) {}

COMFFormatPrivate::~COMFFormatPrivate() {
  // COMFComposition::Close clears this pointer before it deletes the object, so a composition that
  // closed itself is not deleted twice.
  delete m_pComposition;
  Clear();
  // m_pTrackList belongs to whoever received it; one never handed over is released here.
  if (m_pTrackList) {
    // The lists hold bare pointers, so the inner items and inner lists are deleted by hand before
    // the outer list.
    for (auto* node = m_pTrackList->head; node; node = node->next) {
      if (!node->item) continue;
      for (auto* t = node->item->head; t; t = t->next) delete t->item;
      delete node->item;
    }
    delete m_pTrackList;
  }
}

void COMFFormatPrivate::Clear() { ClearMedia(); }

bool COMFFormatPrivate::ImportMedia(IMediaFormat* destination, const char* assetFolder, CProgressDlg* progress) {
  m_strAssetFolder = assetFolder ? assetFolder : "";
  m_pProgress = progress;
  m_nMediaDataCount = m_pOwnerMediaDataCount ? *m_pOwnerMediaDataCount : 0;
  const MediaPassResult pass = ImportMasterMobs(*this, destination, m_timecode);
  // Stored as a fraction over 1, and also when the pass did not complete.
  m_sampleRate = {pass.sampleRate, 1};
  return pass.complete;
}

std::string ReadCompositionMobName(COMFFormatPrivate& state, ToolkitObject mob) {
  char name[256] = {};
  omfProperty_t prop = state.IsRevision1x() ? OMFI_CPNT_Name : OMFI_MOBJ_Name;
  omfErr_t code = omfsGetStringProp(state.m_hFile, mob, prop, name, 254);
  if (code == OM_ERR_PROP_NOT_PRESENT) return {};
  if (code != OM_ERR_NONE) RaiseOmfError(code);
  return name;
}

