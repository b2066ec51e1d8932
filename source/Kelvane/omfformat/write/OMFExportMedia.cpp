// The writer's media pass: one master mob and one file mob per source file, the audio copied
// into the OMF file (embedding) or described where it lies (reference).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Kelvane/AIFformat.h"
#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfformat/write/CopiedSources.h"
#include "Kelvane/omfformat/write/OMFExportCopy.h"
#include "Kelvane/omfformat/write/OMFExportState.h"
#include "Kelvane/omfformat/write/OMFWriterMedia.h"
#include "Kelvane/omfformat/write/SampleBytes.h"
#include "Kelvane/omfformat/write/SourceReadBuffer.h"
#include "Kelvane/omfformat/write/WaveData.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "omfi/OMMedia.h"
#include "os/os_services.h"

namespace {

constexpr std::uint32_t kCopyBufferBytes = 10080;  // whole 16-bit and 24-bit samples
// The limit counts bytes, as both cutting functions do, so a name in a non-Latin script keeps
// fewer characters than this.
constexpr std::size_t kFileMobNameChars = 252;

// Rounds up to whole bytes: 16 bits take 2 and 20 bits take 3. A size of 0 gives 0, which
// WaveSource::Open refuses.
std::uint32_t BytesPerSample(const eventRecord& r) { return (r.nBitsPerSample + 7u) / 8u; }

// The last `limit` bytes of a text, starting on a whole UTF-8 character.
std::string LastPart(const char* text, std::size_t limit) {
  std::size_t length = std::strlen(text);
  if (length <= limit) return text;
  // For a text of 300 bytes and a limit of 252 the cut first falls at byte 48. It then moves
  // forward past continuation bytes, so the result can be slightly shorter than the limit but does
  // not begin inside a character.
  std::size_t from = length - limit;
  while (from < length && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  return std::string(text + from);
}

// Keeps the beginning of a text. The byte tested is the first one left out: if it continues a
// character, the cut moves back to that character's first byte and the whole character goes. With
// a limit of 252 and a two-byte character at 251, 251 bytes are kept.
std::string FirstPart(const char* text, std::size_t limit) {
  std::size_t length = std::strlen(text);
  if (length <= limit) return text;
  std::size_t keep = limit;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  return std::string(text, keep);
}

// A long file name keeps its end, where the extension is, while a clip name keeps its beginning.
// The clip name is used only when embedding a source that has no channel file name.
std::string FileMobName(const eventRecord& r, bool embedding) {
  if (embedding && r.szChannelFileName[0] == '\0') return FirstPart(r.szClipName, kFileMobNameChars);
  return LastPart(r.szChannelFileName, kFileMobNameChars);
}

// The open test: a source that cannot be opened is reported and its objects are made anyway;
// the file then lacks its audio, which the driver must know before it deletes anything.
bool OpenTest(COMFExportState& st, const char* path) {
  // The handle is closed again at once, because the test only asks whether the file opens. The
  // result matters less than the entry in sourcesWithoutAudio, which outlives the call.
  FileHandle h = OpenExistingFile(path);
  if (h != kInvalidFileHandle) {
    CloseFileChecked(h);
    return true;
  }
  st.omf->sourcesWithoutAudio.insert(path);
  st.Log("Failure opening file:  ", 6);
  st.Log("\n", 0);
  st.Log(path, 0);
  st.Log("\n", 0);
  st.Warn("Failure opening file:  ", 3500, 0);
  st.Warn(path, 0, 0);
  return false;
}

// Zero, one and negative counts all mean mono, so the result is at least 1 and the loops over
// channels run at least once.
std::uint32_t SourceChannels(const eventRecord& r) {
  return r.nSourceChannels > 1 ? static_cast<std::uint32_t>(r.nSourceChannels) : 1u;
}

#ifdef _WIN32
constexpr const char* kFullPathLocatorKind = "DOSL";
#else
constexpr const char* kFullPathLocatorKind = "UNXL";
#endif

// A referenced source is a WAVE or AIFF file, not an OMF file: readers that follow the flag would
// open the located file as an OMF container and fail on it.
void PutIsOMFI(ToolkitFile* file, ToolkitObject fileMob, const eventRecord* lengthOf) {
  ToolkitObject descriptor = nullptr;
  if (omfsGetObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, &descriptor) != OM_ERR_NONE) return;
  if (lengthOf) omfsPutLengthProp(file, descriptor, OMFI_MDFL_Length, lengthOf->nMediaLength);
  omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, false);
  CMDropObjectUse(descriptor);
}

// A track that is not found is passed over without an error, so tracks must exist before their
// numbers are set.
void PhysicalTrack(ToolkitFile* file, ToolkitObject mob, std::uint32_t id) {
  ToolkitObject track = nullptr;
  if (omfiMobFindTrackByID(file, mob, id, &track) == OM_ERR_NONE && track) omfiTrackPutPhysicalNumber(file, track, id);
}
void PhysicalTrackOne(ToolkitFile* file, ToolkitObject mob) { PhysicalTrack(file, mob, 1); }

// Stores the master mob's id under the current record's key, which is how WriteMediaObjects knows
// that later events need no new media. The lookup that follows only serves the log: if it fails,
// the entry stays and the export goes on.
void RecordMasterMob(COMFExportState& st, const UID& id) {
  st.mediaMap[MediaKey(st, *st.record)] = MediaMapText(id);
  ToolkitObject found = nullptr;
  omfErr_t code = omfsFindSourceMobByID(st.file, id, &found);
  if (code != OM_ERR_NONE)
    LogPrintf(1, 0, "omfsFindSourceMobByID error=%d  [%s]\n", static_cast<int>(code),
              omfsErrorTextWithDetail(code, omfsFileGetSession(st.file)));
}

// Channel `channel` of `count` frames from frame `index`, as the file stores it; a frame cut by
// the end of the file is not a whole frame of the channel.
bool PickChannel(SourceReadBuffer& samples, std::uint32_t channels, std::uint32_t channel, std::uint32_t bytesPerSample,
                 std::uint32_t count, std::uint8_t* buffer, std::uint32_t index, std::uint32_t* read,
                 bool turn = false) {
  // The sizes are worked out in 64 bits so that the range test sees the true values before they
  // are narrowed. Stereo at 16 bits has frames of 4 bytes, so 5040 frames need a fetch of 20160
  // bytes to give 10080 bytes of one channel.
  const std::uint64_t frameBytes = std::uint64_t{channels} * bytesPerSample;
  const std::uint64_t bytes = std::uint64_t{count} * frameBytes;
  // Sample indexes of the whole file stay 32-bit, as the sources count them.
  if (bytes > 0xFFFFFFFFu || std::uint64_t{index} * channels > 0xFFFFFFFFu) return false;
  const std::uint8_t* data = nullptr;
  // Near the end of the file this can be less than was asked for. Only whole frames count: 10
  // bytes of 4-byte frames give 2 frames, and the caller sees a short read, not an error.
  std::uint32_t got = 0;
  if (!samples.Fetch(std::uint64_t{index} * frameBytes, static_cast<std::uint32_t>(bytes), &data, &got)) return false;
  *read = static_cast<std::uint32_t>(got / frameBytes);
  // Turning reverses the bytes of each sample during the pick, so samples bound for the stream
  // need no second pass.
  if (turn)
    CopyChannelSamplesTurned(buffer, data, *read, channels, channel, bytesPerSample);
  else
    CopyChannelSamples(buffer, data, *read, channels, channel, bytesPerSample);
  return true;
}

class AiffSource : public SampleSource {
 public:
  AiffSource(CAIFFormat* aiff, std::int16_t bits)
      : m_aiff(aiff),
        m_streamBytes((static_cast<std::uint32_t>(bits) + 7) / 8),
        m_streamOrder(bits == 16 || bits == 24),
        m_declared(std::uint64_t{aiff->nFrames} * aiff->nChannels),
        m_samples(aiff->m_pAIFFile ? aiff->m_pAIFFile->m_hDataFork : os::kNoFile, aiff->nDataOffset, aiff->nDataEnd) {}
  ~AiffSource() override { Close(); }
  bool Read(std::uint32_t count, std::uint8_t* buffer, std::uint32_t index, std::uint32_t* read) override {
    return ReadChannel(1, 0, count, buffer, index, read);
  }
  bool StreamOrder() const override { return m_streamOrder; }
  bool PicksChannels() const override { return true; }
  bool ReadChannel(std::uint32_t channels, std::uint32_t channel, std::uint32_t count, std::uint8_t* buffer,
                   std::uint32_t index, std::uint32_t* read) override {
    *read = 0;
    const std::uint32_t bytesPerSample = Readable();
    if (bytesPerSample == 0) return false;
    return PickChannel(m_samples, channels, channel, bytesPerSample, count, buffer, index, read);
  }
  bool FillsStream() const override { return m_streamOrder; }
  bool FillStreamChannel(std::uint32_t channels, std::uint32_t channel, std::uint32_t count, std::uint8_t* room,
                         std::uint32_t index, std::uint32_t* read) override {
    return ReadChannel(channels, channel, count, room, index, read);
  }
  std::uint64_t Held() const override {
    const std::uint32_t bytes = m_aiff ? m_aiff->BytesPerSample() : 0;
    return bytes && m_aiff->nDataEnd > m_aiff->nDataOffset ? (m_aiff->nDataEnd - m_aiff->nDataOffset) / bytes : 0;
  }
  std::uint64_t Declared() const override { return m_declared; }
  bool Stamp(os::FileStamp* stamp) const override {
    return m_aiff && m_aiff->m_pAIFFile && os::StampOf(m_aiff->m_pAIFFile->m_hDataFork, stamp);
  }
  void Close() override {
    if (!m_aiff) return;
    m_aiff->Close();
    delete m_aiff;
    m_aiff = nullptr;
  }

 private:
  // The file's sample size, 0 when it cannot be read: a file whose samples are not of the
  // stream's size (changed since the export checked it) would overrun the blocks they go into.
  std::uint32_t Readable() const {
    const std::uint32_t bytes = m_aiff ? m_aiff->BytesPerSample() : 0;
    // A 24-bit file under a 16-bit event gives 3 against 2 and so counts as unreadable. Every read
    // then fails and CopySamples ends the export, instead of writing 3 bytes where the block has
    // room for 2.
    if (bytes == 0 || bytes != m_streamBytes || !m_aiff->m_pAIFFile || m_aiff->m_pAIFFile->m_hDataFork == os::kNoFile)
      return 0;
    return bytes;
  }

  CAIFFormat* m_aiff;
  std::uint32_t m_streamBytes;
  // The event's sample size decides the stream's: 16- and 24-bit samples go in as the file holds
  // them; others are handed over unturned as ever and the stream turns them.
  bool m_streamOrder;
  std::uint64_t m_declared;
  SourceReadBuffer m_samples;
};

// WAVE PCM is little-endian already; where its samples lie and how they are laid out comes from
// the walk of all its chunks.
class WaveSource : public SampleSource {
 public:
  WaveSource(FileHandle h, const WaveLayout& layout, std::uint32_t bytesPerSample)
      : m_h(h),
        m_bytes(layout.dataBytes),
        m_declared(layout.declaredBytes),
        m_bytesPerSample(bytesPerSample),
        m_samples(h, layout.dataOffset, layout.dataOffset + layout.dataBytes) {}
  ~WaveSource() override { Close(); }

  // Refuses a file whose samples are not of the stream's size or whose channels are not the ones
  // the export was built for (changed since the export checked it): copied, they would be garbled.
  static std::unique_ptr<WaveSource> Open(const char* path, std::uint32_t bytesPerSample, std::uint32_t channels) {
    if (bytesPerSample == 0) return nullptr;
    FileHandle h = OpenExistingFile(path);
    if (h == kInvalidFileHandle) return nullptr;
    WaveLayout layout;
    if (ReadWaveFileLayout(h, &layout) && (layout.format.bitsPerSample + 7u) / 8u == bytesPerSample &&
        layout.InterleavedChannels() == channels)
      return std::make_unique<WaveSource>(h, layout, bytesPerSample);
    CloseFileChecked(h);
    return nullptr;
  }

  bool Read(std::uint32_t count, std::uint8_t* buffer, std::uint32_t index, std::uint32_t* read) override {
    return Pick(1, 0, count, buffer, index, read, false);
  }
  bool PicksChannels() const override { return true; }
  bool ReadChannel(std::uint32_t channels, std::uint32_t channel, std::uint32_t count, std::uint8_t* buffer,
                   std::uint32_t index, std::uint32_t* read) override {
    return Pick(channels, channel, count, buffer, index, read, false);
  }
  // 16- and 24-bit samples are turned to the stream's order as they are picked.
  bool FillsStream() const override { return m_bytesPerSample == 2 || m_bytesPerSample == 3; }
  bool FillStreamChannel(std::uint32_t channels, std::uint32_t channel, std::uint32_t count, std::uint8_t* room,
                         std::uint32_t index, std::uint32_t* read) override {
    return Pick(channels, channel, count, room, index, read, true);
  }
  std::uint64_t Held() const override { return m_bytes / m_bytesPerSample; }
  std::uint64_t Declared() const override { return m_declared / m_bytesPerSample; }
  bool Stamp(os::FileStamp* stamp) const override { return m_h != kInvalidFileHandle && os::StampOf(m_h, stamp); }
  void Close() override {
    if (m_h != kInvalidFileHandle) CloseFileChecked(m_h);
    m_h = kInvalidFileHandle;
  }

 private:
  bool Pick(std::uint32_t channels, std::uint32_t channel, std::uint32_t count, std::uint8_t* to, std::uint32_t index,
            std::uint32_t* read, bool turn) {
    *read = 0;
    if (m_h == kInvalidFileHandle) return false;
    return PickChannel(m_samples, channels, channel, m_bytesPerSample, count, to, index, read, turn);
  }

  FileHandle m_h;
  std::uint64_t m_bytes, m_declared;
  std::uint32_t m_bytesPerSample;
  SourceReadBuffer m_samples;
};

// Ends the export by an exception and does not return. The source should be closed before the
// call; the media handle is closed by EmbedSource as the exception passes through it.
[[noreturn]] void FatalCopy(COMFExportState& st, const char* line) {
  st.Log(line, 0);
  st.Log("\n", 0);
  st.Log("Fatal Error.", 5);
  st.Log("\n", 0);
  throw WriterClosingExit{false};
}

// Both mobs are made from the current record. The master takes the clip's name and the file mob
// the name chosen by FileMobName. The two are not joined yet: callers do that by adding tracks or
// by creating the sound media.
ToolkitObject MakeMasterAndFileMob(COMFExportState& st, const char* codec, bool embedding, ToolkitObject* fileMob) {
  const eventRecord& r = *st.record;
  ToolkitObject master = nullptr;
  st.Check(omfmMasterMobNew(st.file, r.szClipName, &master));
  st.Check(omfmFileMobCreate(st.file, FileMobName(r, embedding).c_str(), st.sampleRate, codec, fileMob));
  return master;
}

void ReferenceSource(COMFExportState& st) {
  const eventRecord& r = *st.record;
  const char* path = r.szFullPath;
  // The test comes before any mob is made, so stopping here leaves no half-made objects for this
  // source.
  if (!HasEnoughDiskSpace(GetFileSizeByName(path), path)) {
    st.Log("Insufficient Disk Space!", 3);
    st.Log("\n", 0);
    st.Log("Aborting!", 4);
    st.Log("\n", 0);
    throw WriterQuickStop{};
  }
  ToolkitObject fileMob = nullptr;
  // Type 0 is described as WAVE and any other type as AIFC.
  ToolkitObject master = MakeMasterAndFileMob(st, r.nFileType == 0 ? "WAVE" : "AIFC", false, &fileMob);
  PutIsOMFI(st.file, fileMob, &r);
  const WriterMediaCalls& media = GetWriterMediaCalls();
  FileHandle h = OpenExistingFile(path);
  if (h != kInvalidFileHandle) {
    // The handle was only needed to learn that the file opens. It is closed before the link call,
    // which is given the path.
    CloseFileChecked(h);
    // The size passed on includes the closing null of the path.
    const std::int32_t size = static_cast<std::int32_t>(std::strlen(path) + 1);
    // A refused open is tried one more time. Other results do not lead to a second try.
    if (media.fileMobLinkRawFile(st.file, fileMob, path, size) == OM_ERR_BADOPEN)
      media.fileMobLinkRawFile(st.file, fileMob, path, size);
  } else {
    OpenTest(st, path);
    // With no file to read, the descriptor is filled from the record's own figures, so that the
    // mob still has a description.
    DescribeMissingSource(st, st.file, fileMob);
  }
  st.Check(omfmMobAttachMacLocator(st.file, fileMob, "M-2", r.szChannelFileName));
  // The Macintosh locator names the file only; a second one gives its whole path, so that a
  // reader finds the source wherever the OMF file is moved to.
  st.Check(omfmMobAttachLocator(st.file, fileMob, kFullPathLocatorKind, path));
  // An interleaved file is described whole: one file-mob track per channel, its physical
  // number the channel, and a master-mob track for each, so that a clip names its channel.
  const std::uint32_t channels = SourceChannels(r);
  // The file mob's tracks come first because the master tracks refer to them by the same number. A
  // stereo file gets tracks 1 and 2 in both mobs, which is the numbering SourceTrackID relies on.
  for (std::uint32_t ch = 1; ch <= channels; ++ch) {
    omfmMobAddEmptyRef(st.file, fileMob, ch, r.nMediaLength, WriterSoundKind(), st.sampleRate);
    PhysicalTrack(st.file, fileMob, ch);
  }
  OpenTest(st, path);
  for (std::uint32_t ch = 1; ch <= channels; ++ch)
    omfmMobAddMasterTrack(st.file, master, WriterSoundKind(), ch, ch, "Master Track", fileMob);
  // The flag is set again after linking and adding tracks. The null record leaves the length
  // untouched this time.
  PutIsOMFI(st.file, fileMob, nullptr);
  for (std::uint32_t ch = 1; ch <= channels; ++ch) PhysicalTrack(st.file, master, ch);
  UID id{0, 0, 0};
  st.Check(omfiMobGetMobID(st.file, master, &id));
  RecordMasterMob(st, id);
  // The event's own record of the master mob follows.
  st.Check(omfiMobGetMobID(st.file, master, &id));
  RecordMasterMob(st, id);
}

void EmbedSource(COMFExportState& st) {
  const eventRecord& r = *st.record;
  ToolkitObject fileMob = nullptr;
  ToolkitObject master = MakeMasterAndFileMob(st, "AIFC", true, &fileMob);
  st.Check(omfmMobAttachMacLocator(st.file, fileMob, "M-2", r.szChannelFileName));
  OpenTest(st, r.szFullPath);
  const WriterMediaCalls& calls = GetWriterMediaCalls();
  ToolkitMedia* media = nullptr;
  st.Check(calls.soundMediaCreate(st.file, master, fileMob, st.sampleRate, r.nBitsPerSample, &media));
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(kCopyBufferBytes);
  } catch (const std::bad_alloc&) {
    calls.mediaHandleClose(media);
    st.Fail(OM_ERR_NOMEMORY);
  }
  bool complete = false;
  std::unique_ptr<SampleSource> source;
  if (r.nFileType == 3) {
    if (CAIFFormat* aiff = OpenAIFFfile(r.szFullPath)) source = std::make_unique<AiffSource>(aiff, r.nBitsPerSample);
  } else if (r.nFileType == 0) {
    source = WaveSource::Open(r.szFullPath, BytesPerSample(r), SourceChannels(r));
  }
  // Each channel of an interleaved source becomes its own mono stream.
  std::unique_ptr<SampleSource> channel;
  if (source && SourceChannels(r) > 1)
    channel = std::make_unique<ChannelSource>(*source, SourceChannels(r), static_cast<std::uint32_t>(r.nSourceChannel),
                                              BytesPerSample(r));
  SampleSource* from = channel ? channel.get() : source.get();
  if (source) NoteCopiedSource(*st.omf, r.szFullPath.c_str(), *source);
  try {
    if (from) complete = CopySamples(st, *from, media, buffer);
  } catch (...) {
    calls.mediaHandleClose(media);
    throw;
  }
  channel.reset();
  source.reset();
  buffer.clear();
  st.Check(calls.mediaHandleClose(media));
  PhysicalTrackOne(st.file, master);
  if (complete) st.omf->embeddedSourceChannels.emplace(r.szFullPath, r.nSourceChannel);
  // A source that opens but cannot be read as its type leaves its stream without samples.
  if (!from) st.omf->sourcesWithoutAudio.insert(r.szFullPath.c_str());
  UID id{0, 0, 0};
  if (!omfsFileIsValid(st.file) || !master) st.Fail(OM_ERR_BAD_FHDL);
  st.Check(omfsGetUIDProp(st.file, master, OMFI_MOBJ_MobID, &id));
  RecordMasterMob(st, id);
}

}  // namespace

// Copies the source's samples into the media stream; true when every sample the file holds,
// up to the event's media length, went in.
bool CopySamples(COMFExportState& st, SampleSource& source, ToolkitMedia* media, std::vector<std::uint8_t>& buffer) {
  const eventRecord& r = *st.record;
  // A negative length counts as 0. The loop then copies nothing, and the result is true only if
  // the source declares no samples either.
  const std::uint32_t n = r.nMediaLength > 0 ? static_cast<std::uint32_t>(r.nMediaLength) : 0;
  // The block is counted in samples: 5040 of 16 bits or 3360 of 24 bits.
  const std::uint32_t block = kCopyBufferBytes / BytesPerSample(r);
  if (CProgressDlg* p = st.progress) {
    p->ProgressStep();
    p->SetByteCount(0);
    p->SetTotalBytes(n);
    p->SetCaptionText("Converting Sound File", 1);
    p->SetStatusText(r.szFullPath, 0);
    p->SetAbortEnabled(1);
    p->SetAbortCallback(&OnExportCancelFromProgress);
    p->Progress(0);
    p->ProgressItem(1);
  }
  st.AbortCheck();
  const WriterMediaCalls& calls = GetWriterMediaCalls();
  // Samples already in the stream's order must be written raw, or the ordinary write call would
  // turn them the wrong way. Little-endian samples take the ordinary call.
  const auto write = source.StreamOrder() ? calls.writeRawDataSamples : calls.writeDataSamples;
  // Samples picked and turned straight into the stream's write buffer are copied once.
  const bool fill = source.FillsStream() && calls.sampleRoom && calls.commitSamples;
  // Closes the source and then throws by way of FatalCopy, so the code after a call to this can
  // count on the write having worked.
  const auto writeFailed = [&](omfErr_t result) {
    char line[160];
    std::snprintf(line, sizeof line, "*** Fatal Error %1d: omfmWriteDataSamples after MYconvWAVtoAIFF %s\n",
                  static_cast<int>(result), omfsErrorText(result));
    source.Close();
    FatalCopy(st, line);
  };
  std::uint32_t done = 0;
  for (;;) {
    // With 12000 samples of 16 bits the blocks are 5040, 5040 and 1920. A length of exactly 10080
    // takes two full blocks and then leaves at the zero count.
    const std::uint32_t count = std::min(block, n - done);
    if (count == 0) break;
    std::uint32_t read = 0;
    void* room = nullptr;
    if (fill) {
      // Room is asked for before the source is read, because the source writes straight into it.
      // It stays claimed until commitSamples is called.
      if (const omfErr_t result = calls.sampleRoom(media, count, &room); result != OM_ERR_NONE) writeFailed(result);
    }
    const bool ok = fill ? source.FillStream(count, static_cast<std::uint8_t*>(room), done, &read)
                         : source.Read(count, buffer.data(), done, &read);
    if (!ok) {
      char line[96];
      std::snprintf(line, sizeof line, "*** Fatal Error: reading samples stopped after %u of %u\n",
                    static_cast<unsigned>(done), static_cast<unsigned>(n));
      source.Close();
      FatalCopy(st, line);
    }
    if (read == 0) {
      // The room was claimed before the source turned out to be at its end, so it is given back
      // with a commit of 0 samples.
      if (fill) calls.commitSamples(media, 0);
      break;
    }
    if (CProgressDlg* p = st.progress) {
      p->ProgressItemStep(read);
      p->Progress(0);
      p->ProgressItem(0);
    }
    done += read;
    // Only the samples actually read are passed on, which may be fewer than the room or the buffer
    // could take.
    const omfErr_t result = fill ? calls.commitSamples(media, read) : write(media, read, buffer.data());
    if (result != OM_ERR_NONE) writeFailed(result);
    // Less than a full block means either the last part of the media length or the end of the
    // source. The test after the loop tells the two apart from a read that stopped early.
    if (read < block) break;
  }
  // A copy that stopped short of both the media length and the file's own end lost samples.
  const std::uint64_t held = source.Held();
  // Both counts are taken before Close, because a closed AiffSource reports that it holds nothing.
  const std::uint64_t declared = source.Declared();
  source.Close();
  // A source shorter than the media length is accepted if it was read to its own end. With 48000
  // wanted and 40000 held, a copy of 40000 passes and one of 30000 ends the export.
  if (done < n && done < held) {
    char line[128];
    std::snprintf(line, sizeof line, "*** Fatal Error: only %u of %u samples could be read\n",
                  static_cast<unsigned>(done), static_cast<unsigned>(n));
    FatalCopy(st, line);
  }
  if (CProgressDlg* p = st.progress) {
    p->SetByteCount(n);
    p->Progress(0);
    p->ProgressItem(0);
  }
  // Only a source whose every declared sample is in the file can be done without.
  return done == declared;
}

// Gives the key under which a source's master mob is found again. When embedding, each channel of
// an interleaved file has its own mob, so the channel follows the path after a line break. For
// references one mob describes the whole file, and the path alone is enough.
std::string MediaKey(const COMFExportState& st, const eventRecord& r) {
  if (st.omf->bEmbedMedia != 1 || SourceChannels(r) == 1) return r.szFullPath.c_str();
  return std::string(r.szFullPath) + '\n' + std::to_string(r.nSourceChannel);
}

// An embedded channel is a mono stream of its own and so lies on track 1. In a referenced
// interleaved file the tracks count from 1 and the channels from 0: channel 1 is on track 2.
std::uint32_t SourceTrackID(const COMFExportState& st, const eventRecord& r) {
  if (st.omf->bEmbedMedia == 1 || SourceChannels(r) == 1) return 1;
  return static_cast<std::uint32_t>(r.nSourceChannel) + 1;
}

// Fills the file mob's descriptor for a source that does not open. It writes a short-lived AIFF
// file with the record's figures into the media folder, lets the codec read the description from
// that, and deletes the file.
omfErr_t DescribeMissingSource(COMFExportState& st, ToolkitFile* file, ToolkitObject fileMob) {
  const eventRecord& r = *st.record;
  const std::uint32_t now = static_cast<std::uint32_t>(os::CurrentTimeSeconds());
  const std::uint32_t ticks = static_cast<std::uint32_t>(static_cast<std::uint64_t>(os::CurrentTimeSeconds()) * 60 / 1000);
  char name[32];
  std::snprintf(name, sizeof name, "%x.%x.aif", static_cast<unsigned>(now), static_cast<unsigned>(ticks));
  const std::string path = st.omf->strMediaFolder + name;
  mediaMetrics metrics;
  // A negative count would turn into a huge one when made unsigned, so it becomes 0.
  metrics.nSamples = r.nFileSamples > 0 ? static_cast<std::uint32_t>(r.nFileSamples) : 0;
  metrics.nSampleRate = st.omf->nSampleRate;
  metrics.nBitsPerSample = r.nBitsPerSample;
  metrics.nBytesPerSample = static_cast<std::uint16_t>((r.nBitsPerSample + 7) / 8);
  metrics.nChannels = 1;
  // The file is closed before the attempts below open it again by path. If it could not be made,
  // the attempts still run and their error is what the caller gets.
  if (CAIFFormat* header = CreateAIFFfile(path.c_str(), &metrics)) {
    header->Close();
    delete header;
  }
  const WriterMediaCalls& media = GetWriterMediaCalls();
  const std::int32_t size = static_cast<std::int32_t>(path.size() + 1);
  auto attempt = [&]() {
    ToolkitFile* raw = nullptr;
    omfErr_t code = media.rawMediaFileOpen(path.c_str(), size, omfsFileGetSession(file), &raw);
    // The descriptor is filled only from a file that opened. Otherwise the open error is kept, and
    // the retry below depends on it.
    if (code == OM_ERR_NONE) code = media.codecFillDescriptor(file, fileMob, raw);
    return code;
  };
  omfErr_t code = attempt();
  if (code == OM_ERR_BADOPEN) code = attempt();
  // Deleted whether or not the description worked, since the mob needs only what was read from it.
  DeleteFile(path.c_str());
  return code;
}

// Goes through all track lists, tracks and events and makes media once for each key. Events that
// share a source find its entry in mediaMap and are passed over.
void WriteMediaObjects(COMFExportState& st, KvTrackLists* lists) {
  const bool embedding = st.omf->bEmbedMedia == 1;
  if (CProgressDlg* p = st.progress) {
    p->SetItemCount(0);
    p->SetByteCount(0);
    p->SetTotalItems(st.omf->nTrackCount);
    p->SetTotalBytes(st.eventCount);
  }
  if (embedding)
    st.PrepareProgress("Making Media Objects Encapsulating Audio", 4, nullptr, 0);
  else
    st.PrepareProgress("Making Media Object References", 5, nullptr, 0);
  if (CProgressDlg* p = st.progress) p->SetTotalBytes(st.eventCount);
  st.AbortCheck();
  for (auto* l = lists->head; l; l = l->next) {
    // Set back for each track list, so the value covers one list and not the whole export.
    st.materialEnd = 0;
    if (!l->item) continue;
    for (auto* t = l->item->head; t; t = t->next) {
      st.TrackProgress(false, "Extracting Sound Data", 3);
      if (!t->item) continue;
      for (auto* e = t->item->eventList.head; e; e = e->next) {
        if (!e->item) continue;
        eventRecord& r = e->item->record;
        // The functions called below take the event from st.record and not as an argument, so this
        // must be set before them.
        st.record = &r;
        st.EventProgress(false);
        st.AbortCheck();
        omfErr_t status = OM_ERR_NONE;
        omfiDatakindFindByName(st.file, "omfi:data:Picture", &st.pictureKind, &status);
        omfiDatakindFindByName(st.file, "omfi:data:PictureWithMatte", &st.pictureWithMatteKind, &status);
        omfiDatakindFindByName(st.file, kSoundKind, &st.soundKind, &status);
        // With edit point 1000, length 5000, ramp up 100 with half 50, and ramp down 80 with half
        // 40, the start is 950, the span 5090 and the end 6040. The ramp-up terms cancel in the
        // sum. An edit point of 0 makes the start wrap below zero, but unsigned addition brings
        // the end back to 5040.
        const std::uint32_t start = static_cast<std::uint32_t>(r.nEditPoint) - static_cast<std::uint32_t>(r.nRampUpLength) +
                                    static_cast<std::uint32_t>(r.nRampUpHalfLength);
        const std::uint32_t span = static_cast<std::uint32_t>(r.nRampDownLength) -
                                   static_cast<std::uint32_t>(r.nRampDownHalfLength) + static_cast<std::uint32_t>(r.nLength) -
                                   static_cast<std::uint32_t>(r.nRampUpHalfLength) + static_cast<std::uint32_t>(r.nRampUpLength);
        // Done before the check for known media, so that an event reusing a source still counts
        // toward the end of the material.
        st.materialEnd = std::max(st.materialEnd, start + span);
        auto known = st.mediaMap.find(MediaKey(st, r));
        // An entry with an empty text does not count as made, and the source is then written.
        if (known != st.mediaMap.end() && !known->second.empty()) continue;
        OpenTest(st, r.szFullPath);
        if (embedding)
          EmbedSource(st);
        else
          ReferenceSource(st);
        st.AbortCheck();
      }
    }
  }
}
