// Common base of everything that holds a composition's list of neutral tracks: the export's
// track list under construction, the reader's private format state and the compositions of the
// import. Its one operation is the destructor, so owners can delete through the base.
#pragma once

class IKvOmfTrackList {
 public:
  IKvOmfTrackList() = default;
  IKvOmfTrackList(const IKvOmfTrackList&) = delete;
  IKvOmfTrackList& operator=(const IKvOmfTrackList&) = delete;
  virtual ~IKvOmfTrackList() {}
};
