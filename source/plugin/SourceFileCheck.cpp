// The export's test of one source file against the session's bit depth and sample needs.
#include <algorithm>
#include <cstring>

#include "Kelvane/AIFformat.h"
#include "Kelvane/omfformat/write/WaveData.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "plugin/ExportDriver.h"

namespace {

void RefuseOpen(ExportContext& ctx, const std::string& path) {
  ctx.AddError(kErrCannotOpen);
  LogPrintf(1, 0, "Can not open Required file=%s", path.c_str());
}

void RefuseBitDepth(ExportContext& ctx, const std::string& path, int fileBits) {
  ctx.AddError(kErrFileBitDepth);
  LogPrintf(1, 0, "File bit depth does not match sequences file=%s", path.c_str());
  LogPrintf(1, 0, "sequenceBitsPerSample=%d  fileBitsPerSample=%d", ctx.bitDepth, fileBits);
  LogPrintf(1, 0, "ProTools will not load/link the files if the sizes do not match.");
}

void RefuseSamples(ExportContext& ctx, const std::string& path, std::int64_t needed, std::int32_t fileSamples) {
  ctx.AddWarning(kWarnSourceSamples);
  LogPrintf(1, 0, "File samples do not match required samples file=%s", path.c_str());
  LogPrintf(1, 0, "thisFileNeededSamples=%lld  thisfileTotalSamples=%d", static_cast<long long>(needed), fileSamples);
  LogPrintf(1, 0, "ProTools will not load/link the files if the sizes do not match.");
}

// The WAVE header test. Chunks are looked for only within the bytes actually read.
bool CheckWave(ExportContext& ctx, const std::string& path, std::int64_t needed, SourceLayout* layout) {
  FileHandle h = OpenExistingFile(path.c_str());
  if (h == kInvalidFileHandle) {
    RefuseOpen(ctx, path);
    return false;
  }
  unsigned char head[256] = {};
  std::uint32_t got = 0;
  if (!ReadFileChecked(h, head, sizeof head, &got)) got = 0;
  const WaveByteReader read = [&](std::uint64_t at, void* out, std::size_t n) {
    if (at > got || n > got - at) return false;
    std::memcpy(out, head + at, n);
    return true;
  };
  // The format chunk is the first or the second chunk, and the samples' chunk follows it directly;
  // any other layout is accepted untested.
  WaveChunk fmt{}, data{};
  bool haveFmt = false, haveData = false;
  int skipped = 0;
  WalkWaveChunks(read, got, [&](const WaveChunk& chunk) {
    if (haveFmt) {
      haveData = std::memcmp(chunk.id, "data", 4) == 0;
      data = chunk;
      return false;
    }
    if (std::memcmp(chunk.id, "fmt ", 4) == 0) {
      haveFmt = true;
      fmt = chunk;
      return true;
    }
    return ++skipped < 2;
  });
  // The test above gives up on many headers that are sound; what the writer is told of the
  // file's channels and frames comes from the walk of all its chunks.
  WaveLayout whole;
  if (ReadWaveFileLayout(h, &whole)) {
    layout->channels = static_cast<std::int32_t>(whole.InterleavedChannels());
    layout->declaredChannels = whole.format.channels;
    layout->frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(whole.DeclaredFrames(), 0xFFFFFFFFu));
  }
  bool ok = true;
  [&] {
    WaveFormat format;
    if (!haveFmt || !ReadWaveFormat(read, got, fmt, &format)) return;
    const std::uint16_t blockAlign = format.blockAlign;
    const std::uint16_t bits = format.bitsPerSample;
    if (bits != ctx.bitDepth) {
      RefuseBitDepth(ctx, path, bits);
      ok = false;
      return;
    }
    if (!haveData) return;
    if (blockAlign == 0) return;  // no sample count can be formed; accepted untested
    const auto fileSamples = static_cast<std::int32_t>(static_cast<std::uint32_t>(data.declared) / blockAlign);
    if (needed < fileSamples) {
      RefuseSamples(ctx, path, needed, fileSamples);
      ok = false;
    }
  }();
  CloseFileChecked(h);
  return ok;
}

bool CheckAiff(ExportContext& ctx, const std::string& path, std::int64_t needed, SourceLayout* layout) {
  CAIFFormat* reader = OpenAIFFfile(path.c_str());
  if (!reader) {
    RefuseOpen(ctx, path);
    return false;
  }
  const auto total = static_cast<std::int32_t>(reader->nTotalSamples);
  const int bits = reader->nBitsPerSample;
  layout->channels = reader->nChannels > 1 ? reader->nChannels : 1;
  layout->frames = reader->nFrames;
  reader->Close();
  delete reader;
  if (needed < total) {
    RefuseSamples(ctx, path, needed, total);
    return false;
  }
  if (bits != ctx.bitDepth) {
    RefuseBitDepth(ctx, path, bits);
    return false;
  }
  return true;
}

}  // namespace

bool CheckSourceFile(ExportContext& ctx, const std::string& path, std::int64_t neededSamples, SourceLayout* layout) {
  *layout = SourceLayout{};
  if (path.empty()) {
    RefuseOpen(ctx, path);  // a host file without a path names nothing to open
    return false;
  }
  if (path.back() == 'v') return CheckWave(ctx, path, neededSamples, layout);
  return CheckAiff(ctx, path, neededSamples, layout);
}
