// Uncompressed AIFF and AIFC sound files: new AIFC files with a complete header for a known
// number of samples, written at any sample index; existing AIFF and AIFC files parsed and read by
// sample index. Samples move as the file stores them (big-endian, interleaved by channel); a
// sample index counts single samples, not frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/FileHelpers.h"

namespace os {
class BlockWriter;
class SpaceAhead;
}

// Results of every operation: 32-bit codes tested by sign.
inline constexpr std::uint32_t kAifOk = 0;
inline constexpr std::uint32_t kAifFramesFromData = 1;  // header parser: frame count taken from the data size
inline constexpr std::uint32_t kAifFailure = 0x80000000u;
inline constexpr std::uint32_t kAifSystemError = 0x80010000u;  // | (system error & 0xFFFF)
inline bool AifFailed(std::uint32_t code) { return static_cast<std::int32_t>(code) < 0; }

// Bytes of the fixed header of the files this writer creates; the first sample follows it.
inline constexpr std::uint32_t kAifcHeaderBytes = 86;

// Description of a sound as the media channels and the AIFF writer exchange it.
struct mediaMetrics {
  std::uint32_t nSamples = 0;  // all channels counted (frames x channels)
  std::uint32_t nSampleRate = 0;
  std::uint16_t nBitsPerSample = 0;
  std::uint16_t nBytesPerSample = 0;
  std::uint32_t nChannels = 0;  // the writer uses the low 16 bits
  std::uint32_t bHasExtra = 0;
  std::uint32_t nExtra = 0;  // carried with the description, written nowhere
};

// The 80-bit IEEE 754 extended format of AIFF sample rates (big-endian, explicit integer bit).
void DoubleToExtended80(double value, unsigned char out[10]);
double Extended80ToDouble(const unsigned char in[10]);

// The open file underneath a CAIFFormat: positioned, big-endian reads and writes.
class CAIFFile {
 public:
  explicit CAIFFile(const char* path);
  CAIFFile(const CAIFFile&) = delete;
  CAIFFile& operator=(const CAIFFile&) = delete;
  virtual ~CAIFFile();

  bool Create();        // replaces any file of that name
  bool OpenExisting();  // read only
  void Close();
  std::uint32_t Size(std::uint64_t* size);

  std::uint32_t Seek(std::uint64_t position);
  std::uint32_t WriteBytesAt(std::uint64_t position, const void* data, std::uint32_t count);
  std::uint32_t WriteLongAt(std::uint64_t position, std::uint32_t value);
  std::uint32_t WriteShortAt(std::uint64_t position, std::uint16_t value);
  std::uint32_t WriteByteAt(std::uint64_t position, std::uint8_t value);
  std::uint32_t WriteSampleRate(std::uint64_t position, double rate);
  // Reads up to `count` bytes; fewer at the end of the file is no error.
  std::uint32_t ReadBytesAt(std::uint64_t position, void* data, std::uint32_t count, std::uint32_t* read);
  // These need every byte: a short read fails, leaving 0 (an id gets a 0 first byte).
  std::uint32_t ReadIdAt(std::uint64_t position, char id[4]);
  std::uint32_t ReadLongAt(std::uint64_t position, std::uint32_t* value);
  std::uint32_t ReadShortAt(std::uint64_t position, std::uint16_t* value);
  std::uint32_t ReadExtendedAt(std::uint64_t position, double* value);

  char m_szFullPath[8000] = {};
  FileHandle m_hDataFork = os::kNoFile;
  std::uint32_t m_openError = 0;  // the system's error when OpenExisting failed

 private:
  std::uint32_t ReadExactlyAt(std::uint64_t position, void* data, std::uint32_t count);
};

class CAIFFormat {
 public:
  CAIFFormat() = default;
  explicit CAIFFormat(const char* path);  // for reading: copies the path and makes the file object
  CAIFFormat(const CAIFFormat&) = delete;
  CAIFFormat& operator=(const CAIFFormat&) = delete;
  virtual ~CAIFFormat();

  std::uint32_t InitWrite(const char* path, const mediaMetrics* metrics);
  std::uint32_t WriteHeader();
  std::uint32_t Open();
  std::uint32_t ReadHeader();

  // Samples written at the index that follows the last write are held and reach the file in
  // large blocks; a read, a write elsewhere or Close puts them out first. A failure to put them out
  // fails that call (Close included).
  std::uint32_t WriteSamples(std::uint32_t count, const void* pIObuff, std::uint32_t index);
  // Room for `count` samples at `index` in the block being written, for samples converted straight
  // into it; they are written as WriteSamples would write them once filled. Null where WriteSamples
  // would fail.
  std::uint8_t* SampleRoom(std::uint32_t count, std::uint32_t index);
  // Gives back the last `count` samples of the room SampleRoom last handed out, left unfilled.
  void ReturnRoom(std::uint32_t count);
  std::uint32_t ReadSamples(std::uint32_t count, void* buffer, std::uint32_t index, std::uint32_t* samplesRead);
  std::uint32_t Close();

  std::uint32_t BytesPerSample() const { return (nBitsPerSample + 7u) / 8u; }

  CAIFFile* m_pAIFFile = nullptr;
  char m_szFullPath[4096] = {};
  std::uint32_t bValid = 0;
  std::uint16_t nChannels = 0;
  std::uint16_t nBitsPerSample = 0;
  std::uint32_t nSampleRate = 0;
  std::uint32_t nTotalSamples = 0;
  std::uint32_t nFrames = 0;
  std::uint64_t nDataOffset = 0;  // byte position of the first sample
  std::uint64_t nDataEnd = 0;     // byte position after the last sample the file describes
  std::uint32_t bHasExtra = 0;
  std::uint32_t nExtra = 0;

 private:
  std::uint32_t FlushSamples();
  // The block writer for `bytes` of samples at byte `position`, with room set aside ahead of them;
  // `inBlock`: its block holds them whole.
  os::BlockWriter* PendingAt(std::uint64_t position, std::uint64_t bytes, bool inBlock);
  // Room set aside past the file's last byte goes back to the file system.
  void ReturnSpareRoom();

  bool m_bPathTooLong = false;
  std::unique_ptr<os::BlockWriter> m_pendingSamples;
  std::size_t m_pendingBlockBytes = 0;
  std::unique_ptr<os::SpaceAhead> m_space;
};

// A new AIFC file with its header for metrics->nSamples samples; null on failure.
CAIFFormat* CreateAIFFfile(const char* lpszFullPath, const mediaMetrics* pinfo);
// An existing AIFF or AIFC file with its header parsed; null on failure.
CAIFFormat* OpenAIFFfile(const char* lpszFullPath);

// Where the import puts the converted audio of one media: "<mob ID>.aif" in the asset folder
// (the folder text ends with its separator).
std::string ConvertedAiffPath(const std::string& folder, const std::string& mobID);
