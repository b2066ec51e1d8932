/*
 * Reads and writes uncompressed AIFF and AIFC sound files. CAIFFile does positioned big-endian
 * input and output on one handle; CAIFFormat adds the header and the sample data on top of it. A
 * new file gets its complete header first, with sizes taken from the metrics, while opening a file
 * walks its chunks to find the format and the limits of the sound data. Both paths set nDataOffset
 * and nDataEnd, which sample access relies on. Writes collect in a pending block writer, so they
 * must be flushed before reading back, before the spare room is returned and before the handle
 * closes.
 */
#include "Kelvane/AIFformat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/Log.h"
#include "os/os_block_io.h"

namespace {

// The FORM chunk's size field is 32 bits, so no byte of an AIFF file lies at or beyond this.
constexpr std::uint64_t kFormReach = 8 + std::uint64_t{0xFFFFFFFFu};
// The FORM size of a written file is the sample data plus the rest of the fixed header.
constexpr std::uint64_t kFormSizeOverData = kAifcHeaderBytes - 8;

// The version stamp that the AIFC format defines; WriteHeader stores it as the entire body of the
// FVER chunk.
constexpr std::uint32_t kAifcVersion1 = 0xA2805140u;

// Packs the low 16 bits of the last system error under the kAifSystemError flag. Call it directly
// after the failing operation, since a later system call can replace the stored error.
std::uint32_t SystemError() { return kAifSystemError | (os::GetLastError() & 0xFFFFu); }

// Each byte is widened to 32 unsigned bits before its shift; a plain int shifted left by 24 would
// run into the sign bit for bytes of 0x80 and above.
std::uint32_t BigEndian32(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// Chunk ids are four bytes without a terminator, so string comparison would read past them.
bool SameId(const char* a, const char* b) { return std::memcmp(a, b, 4) == 0; }

}  // namespace

// Builds the 80-bit number that the COMM chunk uses for the sample rate: sign and 15-bit exponent,
// then a 64-bit mantissa with an explicit leading one. For 44100, frexp gives 0.6729 and e = 16;
// the stored exponent becomes 16 + 16382 = 16398 (0x400E) and the high half 44100 * 65536 =
// 0xAC440000, so the bytes start 40 0E AC 44.
void DoubleToExtended80(double value, unsigned char out[10]) {
  unsigned sign = std::signbit(value) ? 0x8000u : 0u;
  double magnitude = std::fabs(value);
  unsigned exponent = 0;
  std::uint32_t high = 0, low = 0;
  if (magnitude != 0.0) {
    int e = 0;
    double mantissa = std::frexp(magnitude, &e);
    if (!std::isfinite(magnitude) || e > 16384) {
      exponent = 0x7FFFu;  // too large, infinite or not a number
    } else {
      // The format's bias is 16383, but frexp answers a mantissa from 0.5 up to 1 where the format
      // wants 1 up to 2, so the exponent is one too high and 16382 is added.
      e += 16382;
      if (e < 0) {  // below the normal range: a denormal with exponent 0
        mantissa = std::ldexp(mantissa, e);
        e = 0;
      }
      exponent = static_cast<unsigned>(e);
      // The mantissa is cut into two 32-bit halves: the whole part after scaling by 2^32 is the
      // high half, and the remaining fraction is scaled again for the low half.
      mantissa = std::ldexp(mantissa, 32);
      double whole = std::floor(mantissa);
      high = static_cast<std::uint32_t>(whole);
      mantissa = std::ldexp(mantissa - whole, 32);
      low = static_cast<std::uint32_t>(std::floor(mantissa));
    }
  }
  exponent |= sign;
  out[0] = static_cast<unsigned char>(exponent >> 8);
  out[1] = static_cast<unsigned char>(exponent);
  for (int i = 0; i < 4; ++i) {
    out[2 + i] = static_cast<unsigned char>(high >> (24 - 8 * i));
    out[6 + i] = static_cast<unsigned char>(low >> (24 - 8 * i));
  }
}

// Undoes DoubleToExtended80. With exponent 0x400E and high half 0xAC440000 the unbiased exponent
// is 15, and 0xAC440000 * 2^(15 - 31) gives 44100 again.
double Extended80ToDouble(const unsigned char in[10]) {
  int exponent = ((in[0] & 0x7F) << 8) | in[1];
  std::uint32_t high = BigEndian32(in + 2);
  std::uint32_t low = BigEndian32(in + 6);
  double value;
  if (exponent == 0 && high == 0 && low == 0) {
    value = 0.0;
  } else if (exponent == 0x7FFF) {
    // Infinities and not-a-number values alike become HUGE_VAL, which the range check on the rate
    // in ReadHeader then refuses.
    value = HUGE_VAL;
  } else {
    exponent -= 16383;
    value = std::ldexp(static_cast<double>(high), exponent - 31);
    value += std::ldexp(static_cast<double>(low), exponent - 63);
  }
  return (in[0] & 0x80) ? -value : value;
}

// ---- CAIFFile

CAIFFile::CAIFFile(const char* path) {
  if (path) {
    std::strncpy(m_szFullPath, path, sizeof m_szFullPath - 1);
    // strncpy writes no terminator when the source fills the buffer, so the last byte is set by
    // hand.
    m_szFullPath[sizeof m_szFullPath - 1] = '\0';
  }
}

CAIFFile::~CAIFFile() { Close(); }

// A failed open is turned into os::kNoFile, so that the other methods have just one value to test
// for a closed file.
bool CAIFFile::Create() {
  FileHandle h = CreateFile(m_szFullPath);
  m_hDataFork = h == kInvalidFileHandle ? os::kNoFile : h;
  return m_hDataFork != os::kNoFile;
}

bool CAIFFile::OpenExisting() {
  FileHandle h = OpenExistingFile(m_szFullPath, &m_openError);
  m_hDataFork = h == kInvalidFileHandle ? os::kNoFile : h;
  return m_hDataFork != os::kNoFile;
}

// Can be called again: the handle is replaced by kNoFile, so the destructor does not close it a
// second time.
void CAIFFile::Close() {
  if (m_hDataFork == os::kNoFile) return;
  CloseFileChecked(m_hDataFork);
  m_hDataFork = os::kNoFile;
}

std::uint32_t CAIFFile::Size(std::uint64_t* size) {
  if (m_hDataFork == os::kNoFile) return kAifFailure;
  return GetOpenFileSize(m_hDataFork, size) ? kAifOk : SystemError();
}

// Each read and write here goes through this call, so no caller depends on where the last
// operation left the file position. A closed file fails here too, before any transfer is tried.
std::uint32_t CAIFFile::Seek(std::uint64_t position) {
  if (m_hDataFork != os::kNoFile && SeekFileTo(m_hDataFork, position)) return kAifOk;
  LogPrintf(1, 0, "Unable to handle file %s", m_szFullPath);
  return kAifFailure;
}

std::uint32_t CAIFFile::WriteBytesAt(std::uint64_t position, const void* data, std::uint32_t count) {
  std::uint32_t r = Seek(position);
  if (AifFailed(r)) return r;
  std::uint32_t written = 0;
  // A short write counts as a failure even when the call itself reports success.
  if (!WriteFileChecked(m_hDataFork, data, count, &written) || written != count) return kAifFailure;
  return kAifOk;
}

// The bytes are laid out by shifts, high byte first, so the result does not depend on the byte
// order of the machine.
std::uint32_t CAIFFile::WriteLongAt(std::uint64_t position, std::uint32_t value) {
  unsigned char b[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return WriteBytesAt(position, b, 4);
}

std::uint32_t CAIFFile::WriteShortAt(std::uint64_t position, std::uint16_t value) {
  unsigned char b[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  return WriteBytesAt(position, b, 2);
}

std::uint32_t CAIFFile::WriteByteAt(std::uint64_t position, std::uint8_t value) {
  return WriteBytesAt(position, &value, 1);
}

std::uint32_t CAIFFile::WriteSampleRate(std::uint64_t position, double rate) {
  unsigned char b[10];
  DoubleToExtended80(rate, b);
  return WriteBytesAt(position, b, 10);
}

// Reaching the end of the file is no error here: the call succeeds and *read tells how many bytes
// came. ReadExactlyAt is the strict form.
std::uint32_t CAIFFile::ReadBytesAt(std::uint64_t position, void* data, std::uint32_t count, std::uint32_t* read) {
  *read = 0;
  std::uint32_t r = Seek(position);
  if (AifFailed(r)) return r;
  if (!ReadFileChecked(m_hDataFork, data, count, read)) return SystemError();
  return kAifOk;
}

std::uint32_t CAIFFile::ReadExactlyAt(std::uint64_t position, void* data, std::uint32_t count) {
  std::uint32_t read = 0;
  std::uint32_t r = ReadBytesAt(position, data, count, &read);
  if (AifFailed(r)) return r;
  // A short read gives plain kAifFailure, while a failed system read carries a system code.
  // ReadHeader uses this difference to tell a file that is too short from one that cannot be read.
  return read == count ? kAifOk : kAifFailure;
}

std::uint32_t CAIFFile::ReadIdAt(std::uint64_t position, char id[4]) {
  std::uint32_t r = ReadExactlyAt(position, id, 4);
  // A cleared first byte keeps a partly read id from matching any chunk name.
  if (AifFailed(r)) id[0] = '\0';
  return r;
}

std::uint32_t CAIFFile::ReadLongAt(std::uint64_t position, std::uint32_t* value) {
  unsigned char b[4];
  std::uint32_t r = ReadExactlyAt(position, b, 4);
  *value = AifFailed(r) ? 0 : BigEndian32(b);
  return r;
}

std::uint32_t CAIFFile::ReadShortAt(std::uint64_t position, std::uint16_t* value) {
  unsigned char b[2];
  std::uint32_t r = ReadExactlyAt(position, b, 2);
  *value = AifFailed(r) ? 0 : static_cast<std::uint16_t>((b[0] << 8) | b[1]);
  return r;
}

std::uint32_t CAIFFile::ReadExtendedAt(std::uint64_t position, double* value) {
  unsigned char b[10];
  std::uint32_t r = ReadExactlyAt(position, b, 10);
  *value = AifFailed(r) ? 0.0 : Extended80ToDouble(b);
  return r;
}

// ---- CAIFFormat

CAIFFormat::CAIFFormat(const char* path) {
  if (path && std::strlen(path) < sizeof m_szFullPath) {
    std::strcpy(m_szFullPath, path);
  } else {
    m_bPathTooLong = path != nullptr;  // a shortened path would name another file
  }
  // The file object is made even for a refused path; Open checks m_bPathTooLong before touching
  // it. Since the pointer is now set, InitWrite refuses an object built this way.
  m_pAIFFile = new CAIFFile(m_szFullPath);
}

CAIFFormat::~CAIFFormat() {
  // Samples written stay written, as they did when every write went straight to the file.
  FlushSamples();
  // Must follow the flush, so that the size it reads includes the last samples, and must come
  // before the delete, which closes the handle.
  ReturnSpareRoom();
  delete m_pAIFFile;
}

// The writer is dropped whether or not the flush worked, so an error is reported once and the next
// write starts with a fresh writer.
std::uint32_t CAIFFormat::FlushSamples() {
  if (!m_pendingSamples) return kAifOk;
  const bool ok = m_pendingSamples->Flush();
  m_pendingSamples.reset();
  return ok ? kAifOk : SystemError();
}

// Takes an object that has no file yet, checks that the sound fits, then creates the file and
// writes its header. The checks come before Create, so a refused request leaves the disk
// untouched.
std::uint32_t CAIFFormat::InitWrite(const char* path, const mediaMetrics* metrics) {
  if (m_pAIFFile || !path || !metrics) return kAifFailure;
  // The header has 16 bits for the channel count. Only the low half is kept, and it is tested
  // after the cut: 65536 channels become 0 and are refused.
  std::uint16_t channels = static_cast<std::uint16_t>(metrics->nChannels & 0xFFFFu);
  if (metrics->nBitsPerSample == 0 || metrics->nSampleRate == 0 || channels == 0) return kAifFailure;
  if (std::strlen(path) >= sizeof m_szFullPath) {
    LogPrintf(1, 0, "Path of an AIFF file longer than %u bytes refused",
              static_cast<unsigned>(sizeof m_szFullPath - 1));
    return kAifFailure;
  }
  // Every size field of the header is 32 bits: a sound that does not fit is refused, not wrapped.
  std::uint64_t dataBytes = std::uint64_t{(metrics->nBitsPerSample + 7u) / 8u} * metrics->nSamples;
  if (dataBytes + kFormSizeOverData > 0xFFFFFFFFu) {
    LogPrintf(1, 0, "%llu bytes of samples do not fit an AIFC file: %s", static_cast<unsigned long long>(dataBytes),
              path);
    return kAifFailure;
  }

  bValid = 0;
  nSampleRate = metrics->nSampleRate;
  nBitsPerSample = metrics->nBitsPerSample;
  nChannels = channels;
  nTotalSamples = metrics->nSamples;
  // nSamples counts the samples of all channels together: 96000 samples in 2 channels are 48000
  // frames. A remainder is dropped.
  nFrames = metrics->nSamples / channels;
  if (metrics->bHasExtra) {
    bHasExtra = 1;
    nExtra = metrics->nExtra;
  }
  std::strcpy(m_szFullPath, path);
  m_pAIFFile = new CAIFFile(m_szFullPath);
  if (!m_pAIFFile->Create()) return kAifFailure;
  std::uint32_t r = WriteHeader();
  // The object counts as valid only once the whole header is on disk.
  if (!AifFailed(r)) bValid = 1;
  return r;
}

// Writes each field at its fixed position, the last one ending at byte 86. For 96000 samples of 24
// bits, dataBytes is 288000 and the SSND size 288008. The sums fit 32 bits because InitWrite has
// refused larger sounds.
std::uint32_t CAIFFormat::WriteHeader() {
  CAIFFile& f = *m_pAIFFile;
  const std::uint64_t dataBytes = std::uint64_t{BytesPerSample()} * nTotalSamples;
  const std::uint32_t formSize = static_cast<std::uint32_t>(dataBytes + kFormSizeOverData);
  // The SSND size also counts its two 4-byte fields, offset and block size, which stand before the
  // samples.
  const std::uint32_t soundSize = static_cast<std::uint32_t>(dataBytes + 8);
  std::uint32_t r;
  if (AifFailed(r = f.WriteBytesAt(0, "FORM", 4))) return r;
  if (AifFailed(r = f.WriteLongAt(4, formSize))) return r;
  if (AifFailed(r = f.WriteBytesAt(8, "AIFC", 4))) return r;
  if (AifFailed(r = f.WriteBytesAt(12, "FVER", 4))) return r;
  if (AifFailed(r = f.WriteLongAt(16, 4))) return r;
  if (AifFailed(r = f.WriteLongAt(20, kAifcVersion1))) return r;
  if (AifFailed(r = f.WriteBytesAt(24, "COMM", 4))) return r;
  // 2 + 4 + 2 + 10 bytes of format, 4 for the compression id and 16 for its name make 38, so the
  // next chunk starts at 32 + 38 = 70.
  if (AifFailed(r = f.WriteLongAt(28, 38))) return r;
  if (AifFailed(r = f.WriteShortAt(32, nChannels))) return r;
  if (AifFailed(r = f.WriteLongAt(34, nFrames))) return r;
  if (AifFailed(r = f.WriteShortAt(38, nBitsPerSample))) return r;
  if (AifFailed(r = f.WriteSampleRate(40, nSampleRate))) return r;
  if (AifFailed(r = f.WriteBytesAt(50, "NONE", 4))) return r;
  if (AifFailed(r = f.WriteByteAt(54, 14))) return r;
  if (AifFailed(r = f.WriteBytesAt(55, "no compression", 14))) return r;
  // The length byte and 14 characters make 15 bytes; the zero pads the name to an even length.
  if (AifFailed(r = f.WriteByteAt(69, 0))) return r;
  if (AifFailed(r = f.WriteBytesAt(70, "SSND", 4))) return r;
  if (AifFailed(r = f.WriteLongAt(74, soundSize))) return r;
  if (AifFailed(r = f.WriteLongAt(78, 0))) return r;
  if (AifFailed(r = f.WriteLongAt(82, 0))) return r;
  nDataOffset = kAifcHeaderBytes;
  // The end is the promised one, set before a single sample is written; PendingAt uses it to size
  // its blocks.
  nDataEnd = kAifcHeaderBytes + dataBytes;
  return kAifOk;
}

// Needs an object built with a path and not yet opened. Header values are turned into a sample
// total before bValid is set, so a refused file stays invalid.
std::uint32_t CAIFFormat::Open() {
  if (m_bPathTooLong) {
    LogPrintf(1, 0, "Path of an AIFF file longer than %u bytes refused",
              static_cast<unsigned>(sizeof m_szFullPath - 1));
    return kAifFailure;
  }
  if (!m_pAIFFile || *m_szFullPath == '\0' || bValid) return kAifFailure;
  if (!m_pAIFFile->OpenExisting()) return kAifFailure;
  std::uint32_t r = ReadHeader();
  if (AifFailed(r)) return r;
  // A frame count that the sample count cannot hold comes from a damaged header.
  std::uint64_t total = std::uint64_t{nChannels} * nFrames;
  // For example, 65535 channels of 70000 frames would be 4587450000 samples, more than the 32-bit
  // total can hold.
  if (total > 0xFFFFFFFFu) {
    LogPrintf(1, 0, "AIFF header refused (%s): %s", "sample count too large", m_szFullPath);
    return kAifFailure;
  }
  bValid = 1;
  nTotalSamples = static_cast<std::uint32_t>(total);
  return kAifOk;
}

// Walks the chunks from byte 12 until both COMM and SSND are found, in either order, then checks
// the values and stores them. The size field of the FORM chunk is not consulted; the real file
// size is the limit.
std::uint32_t CAIFFormat::ReadHeader() {
  CAIFFile& f = *m_pAIFFile;
  auto refuse = [this](const char* why) {
    LogPrintf(1, 0, "AIFF header refused (%s): %s", why, m_szFullPath);
    return kAifFailure;
  };

  std::uint64_t fileSize = 0;
  std::uint32_t r = f.Size(&fileSize);
  if (AifFailed(r)) return r;
  char id[4];
  // A system read error keeps its code; a file too short for the ids is simply not AIFF.
  r = f.ReadIdAt(0, id);
  if (AifFailed(r) && r != kAifFailure) return r;
  if (AifFailed(r) || !SameId(id, "FORM")) return refuse("no FORM");
  r = f.ReadIdAt(8, id);
  if (AifFailed(r) && r != kAifFailure) return r;
  if (AifFailed(r) || !(SameId(id, "AIFF") || SameId(id, "AIFC"))) return refuse("not AIFF or AIFC");

  bool haveCommon = false, haveSound = false;
  std::uint16_t channels = 0, bits = 0;
  std::uint32_t frames = 0;
  double rate = 0.0;
  std::uint64_t soundBytes = 0;
  // Positions are 64-bit and every chunk must lie inside the file, so each step moves forward
  // and the walk ends within the file.
  std::uint64_t position = 12;
  for (;;) {
    if (position + 8 > fileSize) return refuse("COMM or SSND missing");
    std::uint32_t size = 0;
    if (AifFailed(r = f.ReadIdAt(position, id))) return r;
    if (AifFailed(r = f.ReadLongAt(position + 4, &size))) return r;
    const std::uint64_t body = position + 8;
    // A recording that was never finished claims more sound data than the file holds: the
    // samples up to the end of the file are still its samples.
    const bool isSound = SameId(id, "SSND");
    const std::uint64_t bodyEnd = isSound ? std::min<std::uint64_t>(body + size, fileSize) : body + size;
    // Only the sound chunk may be cut short by the end of the file; any other chunk that does so
    // is refused.
    if (bodyEnd > fileSize) return refuse("chunk reaches past the end of the file");

    if (SameId(id, "COMM")) {
      // 18 bytes are the fixed part: channels 2, frames 4, bits 2 and rate 10. Anything longer has
      // to hold a compression id as well.
      if (size < 18) return refuse("COMM chunk too short");
      std::uint32_t value32 = 0;
      if (AifFailed(r = f.ReadShortAt(body, &channels))) return r;
      if (AifFailed(r = f.ReadLongAt(body + 2, &value32))) return r;
      frames = value32;
      if (AifFailed(r = f.ReadShortAt(body + 6, &bits))) return r;
      if (AifFailed(r = f.ReadExtendedAt(body + 8, &rate))) return r;
      if (size > 18) {
        if (size < 22) return refuse("COMM chunk too short");
        // This overwrites the chunk id, which is harmless because isSound was worked out before.
        if (AifFailed(r = f.ReadIdAt(body + 18, id))) return r;
        if (!SameId(id, "NONE")) return refuse("compressed");
      }
      haveCommon = true;
    } else if (isSound) {
      // Both tests are needed: the first covers the size the chunk claims, the second what is left
      // of it after cutting at the end of the file.
      if (size < 8 || bodyEnd < body + 8) return refuse("SSND chunk too short");
      std::uint32_t offset = 0, blockSize = 0;
      if (AifFailed(r = f.ReadLongAt(body, &offset))) return r;
      if (AifFailed(r = f.ReadLongAt(body + 4, &blockSize))) return r;
      // The samples start after the two 4-byte fields and the chunk's own offset. In a file from
      // WriteHeader the body is at 78 and the offset 0, so the samples start at 86.
      nDataOffset = body + offset + 8;
      nDataEnd = bodyEnd;
      soundBytes = bodyEnd - body - 8u;
      haveSound = true;
    }
    if (haveCommon && haveSound) break;

    // Chunks start at even positions, so an odd size is followed by one pad byte: a body of 15
    // bytes moves the walk on by 16.
    const std::uint64_t next = body + size + (size & 1u);
    if (next <= position || next > fileSize) return refuse("COMM or SSND missing");
    position = next;
  }

  if (channels == 0) return refuse("no channels");
  if (bits == 0) return refuse("no bits per sample");
  // Written as a negated comparison so that a not-a-number rate is refused too. The upper limit
  // keeps the conversion to 32 bits below defined; a fraction is cut off there.
  if (!(rate >= 0.0) || rate >= 4294967296.0) return refuse("sample rate out of range");
  nChannels = channels;
  nBitsPerSample = bits;
  nSampleRate = static_cast<std::uint32_t>(rate);
  nFrames = frames;
  if (frames == 0 && soundBytes != 0) {
    // With no frame count in the header, the count follows from the sound data: 288000 bytes at 3
    // bytes per sample and 2 channels give 48000 frames. The separate return code tells the caller
    // that the number was derived.
    nFrames = static_cast<std::uint32_t>(soundBytes / BytesPerSample() / channels);
    return kAifFramesFromData;
  }
  return kAifOk;
}

// Answers the writer that takes bytes at this position, or null when there is no open file, the
// range is too large or the flush of the old writer fails. Sequential calls share one writer; a
// jump elsewhere flushes it and starts another. With inBlock the range must also fit a single
// block, because SampleRoom hands out one continuous piece of memory.
os::BlockWriter* CAIFFormat::PendingAt(std::uint64_t position, std::uint64_t bytes, bool inBlock) {
  if (!m_pAIFFile || m_pAIFFile->m_hDataFork == os::kNoFile || BytesPerSample() == 0) return nullptr;
  if (bytes > 0xFFFFFFFFu || position + bytes > kFormReach) {
    LogPrintf(1, 0, "Samples beyond what an AIFF file can hold: %s", m_szFullPath);
    return nullptr;
  }
  if (!m_pendingSamples || m_pendingSamples->position() != position || (inBlock && m_pendingBlockBytes < bytes)) {
    if (AifFailed(FlushSamples())) return nullptr;
    // No larger a block than the samples the header leaves room for: a short sound holds little.
    const std::uint64_t room = nDataEnd > position ? nDataEnd - position : 0;
    // The block is as large as the rest of the sound or the request, whichever is more, up to
    // kIoBlockBytes. With 600 bytes of sound left and 200 to write, it is 600 if that limit
    // allows.
    const auto block = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max(room, bytes), os::kIoBlockBytes));
    m_pendingSamples = std::make_unique<os::BlockWriter>(m_pAIFFile->m_hDataFork, position, block);
    m_pendingBlockBytes = block;
  }
  // A file written from its start to its end: the file system allocates it in large extents.
  if (!m_space) m_space = std::make_unique<os::SpaceAhead>();
  m_space->Cover(m_pAIFFile->m_hDataFork, position + bytes);
  return m_pendingSamples.get();
}

// The index counts single samples, not frames: at 3 bytes each, index 1000 lies 3000 bytes after
// nDataOffset. The bytes are passed on without swapping, so the caller supplies them in the
// big-endian order of the format. Success can mean that they are only pending; a later flush may
// still fail.
std::uint32_t CAIFFormat::WriteSamples(std::uint32_t count, const void* pIObuff, std::uint32_t index) {
  if (!pIObuff) return kAifFailure;
  if (count == 0) return kAifOk;
  const std::uint64_t bytes = std::uint64_t{count} * BytesPerSample();
  os::BlockWriter* pending = PendingAt(nDataOffset + std::uint64_t{index} * BytesPerSample(), bytes, false);
  if (!pending) return kAifFailure;
  if (pending->Write(pIObuff, static_cast<std::size_t>(bytes))) return kAifOk;
  // After a failed write the writer is given up, so the next call does not go on from an uncertain
  // state.
  m_pendingSamples.reset();
  return kAifFailure;
}

// Lets the caller build samples directly in the pending block instead of copying them through
// WriteSamples. The memory belongs to the writer, so the pointer must not be used after a flush,
// and ReadSamples and Close both flush.
std::uint8_t* CAIFFormat::SampleRoom(std::uint32_t count, std::uint32_t index) {
  const std::uint64_t bytes = std::uint64_t{count} * BytesPerSample();
  if (bytes > os::kIoBlockBytes) return nullptr;
  os::BlockWriter* pending = PendingAt(nDataOffset + std::uint64_t{index} * BytesPerSample(), bytes, true);
  if (!pending) return nullptr;
  if (std::uint8_t* room = pending->Reserve(static_cast<std::size_t>(bytes))) return room;
  m_pendingSamples.reset();
  return nullptr;
}

// Gives back the unused end of the last SampleRoom; the count is in samples. If 100 were reserved
// and 80 filled, pass 20.
void CAIFFormat::ReturnRoom(std::uint32_t count) {
  if (m_pendingSamples) m_pendingSamples->Unreserve(std::size_t{count} * BytesPerSample());
}

void CAIFFormat::ReturnSpareRoom() {
  if (!m_space || !m_space->reserved() || !m_pAIFFile || m_pAIFFile->m_hDataFork == os::kNoFile) return;
  std::uint64_t size = 0;
  // Only a hint given back: the file's bytes are the same either way.
  if (os::GetSize(m_pAIFFile->m_hDataFork, &size)) os::SetSize(m_pAIFFile->m_hDataFork, size);
  m_space.reset();
}

std::uint32_t CAIFFormat::ReadSamples(std::uint32_t count, void* buffer, std::uint32_t index,
                                      std::uint32_t* samplesRead) {
  std::uint32_t ignored = 0;
  if (!samplesRead) samplesRead = &ignored;
  *samplesRead = 0;
  if (!buffer || !m_pAIFFile || m_pAIFFile->m_hDataFork == os::kNoFile || BytesPerSample() == 0) return kAifFailure;
  // Samples still pending are not in the file yet, so they are written out before anything is read
  // back.
  if (std::uint32_t r = FlushSamples(); AifFailed(r)) return r;
  const std::uint32_t bytesPerSample = BytesPerSample();
  const std::uint64_t position = nDataOffset + std::uint64_t{index} * bytesPerSample;
  std::uint64_t bytes = std::uint64_t{count} * bytesPerSample;
  if (bytes > 0xFFFFFFFFu) return kAifFailure;
  // Bytes after the sound data (other chunks) are not samples.
  if (position >= nDataEnd) return kAifOk;
  // A request that crosses the end of the sound is shortened, not refused. Starting at or after
  // the end succeeds with 0 samples, so callers detect the end by the count and not by the result.
  if (bytes > nDataEnd - position) bytes = nDataEnd - position;
  std::uint32_t read = 0;
  std::uint32_t r = m_pAIFFile->ReadBytesAt(position, buffer, static_cast<std::uint32_t>(bytes), &read);
  if (AifFailed(r)) return r;
  *samplesRead = read / bytesPerSample;
  return kAifOk;
}

// The file is closed even if the flush fails; the result tells whether the last samples reached
// it. Call this rather than rely on the destructor, which drops that result.
std::uint32_t CAIFFormat::Close() {
  const std::uint32_t flushed = FlushSamples();
  ReturnSpareRoom();
  if (m_pAIFFile) m_pAIFFile->Close();
  delete m_pAIFFile;
  m_pAIFFile = nullptr;
  return flushed;
}

CAIFFormat* CreateAIFFfile(const char* lpszFullPath, const mediaMetrics* pinfo) {
  if (!lpszFullPath || !pinfo) return nullptr;
  // Built without a path, because InitWrite accepts only an object that has no file object yet. On
  // success the caller owns the result and must delete it.
  auto* format = new CAIFFormat();
  if (AifFailed(format->InitWrite(lpszFullPath, pinfo))) {
    delete format;
    return nullptr;
  }
  return format;
}

CAIFFormat* OpenAIFFfile(const char* lpszFullPath) {
  if (!lpszFullPath) return nullptr;
  // Built with the path this time, since Open works on the file object that this constructor
  // makes. Ownership passes to the caller as in CreateAIFFfile.
  auto* format = new CAIFFormat(lpszFullPath);
  if (AifFailed(format->Open())) {
    delete format;
    return nullptr;
  }
  return format;
}

// No separator is added, so the folder has to end with one: "media/" and "x1" give "media/x1.aif",
// but "media" would give "mediax1.aif".
std::string ConvertedAiffPath(const std::string& folder, const std::string& mobID) { return folder + mobID + ".aif"; }
