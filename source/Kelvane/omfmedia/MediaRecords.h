// The records that join the composition side's clips to the media engine's channels, and what
// the media engine learnt of the external AIFF files it looked at.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class COMFMediaChannel;

// One media channel under one key. An empty record (null channel) counts as missing.
class COMFMediaRecord {
 public:
  virtual ~COMFMediaRecord() {}
  COMFMediaChannel* m_pChannel = nullptr;  // not owned
};

using MediaRecordMap = std::map<std::string, COMFMediaRecord>;

// What the header of an external AIFF file gave: its facts, or the error of an open that failed.
struct ExternalAiffHeader {
  std::uint32_t openError = 0;
  std::uint32_t samples = 0;
  std::uint32_t bits = 16;
  std::uint32_t rate = 0;
};
