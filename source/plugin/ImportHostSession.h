// The import's last step: the list of track lists becomes host media assets, tracks and clips.
#pragma once

#include <string>

#include <cstdint>

#include "Kelvane/KvOMfI.h"
#include "vesp/ImportSession.h"

struct ImportedTracks {
  const CTList<CTList<CKvOmfTrack*>*>* trackLists = nullptr;
  std::int32_t mediaDataCount = 0;   // media data objects in the OMF file
  std::int32_t stereoClipCount = 0;  // source clips read with two channels
  std::string omfFolder;             // the imported file's folder, with its separator
  std::string assetFolder;           // where converted audio went, with its separator
};

// False when the host created no media asset for a media (error 3001 added); true otherwise.
bool BuildHostSession(vesp::ImportSession& session, vesp::MessageList* messages, const ImportedTracks& imported);
