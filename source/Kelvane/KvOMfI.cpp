/*
 * Holds the copying and ownership rules of the session description. Both forms of CopyRecordText
 * let CutRecordText decide how many bytes fit. A track owns the events appended to it and deletes
 * them with itself, while CKvOmf deletes the tracks through its lists of track lists.
 * CKvOmfTrackList frees just its list, so the tracks in it need another owner.
 */
#include "Kelvane/KvOMfI.h"

#include <cstring>
#include <unordered_set>

#include "common/Log.h"
#include "common/TextHelpers.h"

namespace {

// The record type forbids copying, so each field is named here; a field added to eventRecord is
// lost in copies until it is added here too.
void CopyRecord(eventRecord& to, const eventRecord& from) {
  to.nFileType = from.nFileType;
  to.nBitsPerSample = from.nBitsPerSample;
  to.nEditPoint = from.nEditPoint;
  to.nLength = from.nLength;
  to.nRampUpLength = from.nRampUpLength;
  to.nRampUpHalfLength = from.nRampUpHalfLength;
  to.nRampDownLength = from.nRampDownLength;
  to.nRampDownHalfLength = from.nRampDownHalfLength;
  to.fStartGain = from.fStartGain;
  to.fClipGain = from.fClipGain;
  to.fChannelGain = from.fChannelGain;
  to.nDatasetOffset = from.nDatasetOffset;
  to.szClipName = from.szClipName;
  to.szChannelFileName = from.szChannelFileName;
  to.szFullPath = from.szFullPath;
  to.szMediaFileName = from.szMediaFileName;
  to.nNumChannels = from.nNumChannels;
  to.szMediaLocator = from.szMediaLocator;
  to.nClipID = from.nClipID;
  to.nFileSamples = from.nFileSamples;
  to.nMediaLength = from.nMediaLength;
  to.nSourceChannels = from.nSourceChannels;
  to.nSourceChannel = from.nSourceChannel;
  // The lists are emptied before they are refilled, so copying a record onto itself would lose its
  // envelopes; CopyFrom rules that case out.
  to.gainList.RemoveAll();
  to.gainList.CopyFrom(from.gainList);
  to.panList.RemoveAll();
  to.panList.CopyFrom(from.panList);
}

}  // namespace

bool CutRecordText(const char* text, std::size_t fieldSize, const char* fieldName, std::size_t* keep) {
  const std::size_t length = std::strlen(text);
  // Strictly less, to leave room for the terminator: a field of 260 takes 259 bytes whole, and a
  // text of 260 is cut. fieldSize must be at least 1, or fieldSize - 1 would wrap.
  if (length < fieldSize) {
    *keep = length;
    return true;
  }
  *keep = Utf8PrefixLength(text, length, fieldSize - 1);
  LogPrintf(1, 0, "%s cut from %u to %u bytes", fieldName ? fieldName : "text", static_cast<unsigned>(length),
            static_cast<unsigned>(*keep));
  return false;
}

bool CopyRecordText(char* field, std::size_t fieldSize, const char* text, const char* fieldName) {
  // A field of no bytes cannot even take the terminator, so nothing is written, and the result is
  // true just when there was no text to lose.
  if (fieldSize == 0) return text == nullptr || *text == '\0';
  if (!text) text = "";
  std::size_t keep = 0;
  const bool whole = CutRecordText(text, fieldSize, fieldName, &keep);
  std::memcpy(field, text, keep);
  field[keep] = '\0';
  return whole;
}

CKvOmfEvent::CKvOmfEvent(const eventRecord* pEvent) {
  if (pEvent) CopyRecord(record, *pEvent);
}

CKvOmfEvent::~CKvOmfEvent() {
  record.gainList.RemoveAll();
  record.panList.RemoveAll();
}

void CKvOmfEvent::CopyFrom(const eventRecord* pEvent) {
  if (pEvent && pEvent != &record) CopyRecord(record, *pEvent);
}

CKvOmfTrack* CKvOmfTrack::Create() { return new CKvOmfTrack(); }

CKvOmfTrack::~CKvOmfTrack() {
  for (auto* node = eventList.head; node; node = node->next) delete node->item;
}

void CKvOmfTrack::AddEvent(CKvOmfEvent* pEvent) {
  if (!pEvent) return;
  const eventRecord& r = pEvent->record;
  LogPrintf(1, 0, "AddEvent nEditPoint=%d nDatasetOffset=%d nRampUpLength=%d nRampDownLength=%d",
            static_cast<int>(r.nEditPoint), static_cast<int>(r.nDatasetOffset), static_cast<int>(r.nRampUpLength),
            static_cast<int>(r.nRampDownLength));
  eventList.AddTail(pEvent);
}

// Last in order of adding, which need not be the latest on the timeline.
CKvOmfEvent* CKvOmfTrack::GetLastEvent() const {
  for (auto* node = eventList.tail; node; node = node->prev)
    if (node->item) return node->item;
  return nullptr;
}

CKvOmfTrackList* CKvOmfTrackList::Create() { return new CKvOmfTrackList(); }

CKvOmfTrackList::CKvOmfTrackList() : pTracks(new CTList<CKvOmfTrack*>()) {}

CKvOmfTrackList::~CKvOmfTrackList() { delete pTracks; }

CKvOmf::CKvOmf() : pTrackLists(new CTList<CTList<CKvOmfTrack*>*>()) {}

// DeleteAllTracks leaves a fresh empty list behind, which still has to be freed.
CKvOmf::~CKvOmf() {
  DeleteAllTracks();
  delete pTrackLists;
}

void CKvOmf::DeleteAllTracks() {
  if (!pTrackLists) return;
  // A track listed more than once (next to itself or in another list) must be deleted once only.
  std::unordered_set<CKvOmfTrack*> deleted;
  for (auto* listNode = pTrackLists->head; listNode; listNode = listNode->next) {
    CTList<CKvOmfTrack*>* tracks = listNode->item;
    if (!tracks) continue;
    for (auto* node = tracks->head; node; node = node->next) {
      CKvOmfTrack* track = node->item;
      // The set compares addresses and never reads a deleted track. Lists {A, A} and {A, B} delete
      // A once and B once.
      if (track && deleted.insert(track).second) delete track;
    }
    // Track lists get no such check, so each may be listed only once.
    delete tracks;
  }
  // The list of track lists stays, emptied; its nodes are freed by handing it a fresh list.
  delete pTrackLists;
  pTrackLists = new CTList<CTList<CKvOmfTrack*>*>();
}

