// The import driver: the OMF file is read through the OMF format object into the in-house
// destination, the host session gets the file's description and settings, and the host session
// is then built from the list of track lists.
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

#include "Kelvane/KVPrivate.h"
#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfformat/OMFFormat.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/TextHelpers.h"
#include "plugin/WritableFolder.h"
#include "plugin/Drivers.h"
#include "plugin/ImportDriver.h"
#include "plugin/ImportHostSession.h"

namespace {

// The host is given only this number when the reader fails to open the file; the details go to the
// log.
constexpr std::int32_t kErrNotOmf = 3000;

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The host may supply no message list, in which case the error is dropped here and the caller
// still returns false.
void AddError(vesp::MessageList* messages, std::int32_t number) {
  if (messages) messages->AddError(number);
}

// The objects of one import, destroyed in the order the driver needs: destination, reader,
// progress.
struct ImportObjects {
  std::unique_ptr<CProgressDlg> progress;
  std::unique_ptr<COMFFormat> reader;
  std::unique_ptr<CKVFormat> destination;
  // The reader keeps a plain pointer to the progress object, so progress has to go last. Spelling
  // the order out keeps it fixed even if the members are rearranged.
  ~ImportObjects() {
    destination.reset();
    reader.reset();
    progress.reset();
  }
};

constexpr std::int32_t kWarnAudioFileNotCreated = 3503;

// The user learns that the asset folder, not the OMF file, stopped the import: the warning that
// an audio file could not be created, then what is wrong with which folder.
void FailOnAssetFolder(vesp::MessageList* messages, const std::string& text) {
  // Logged ahead of the null check, so the reason is on record even when there is no message list
  // to show it.
  LogPrintf(1, 0, "%s", text.c_str());
  if (!messages) return;
  messages->AddWarning(kWarnAudioFileNotCreated);
  messages->AddWarningText(ToWideString(text.c_str()).c_str());
}

// Gives the host one line of text, such as "OMFI 2: Company, Product, (3.1.0)". A file without a
// company name is described by its revision alone.
void DescribeFile(vesp::ImportSession& session, const COMFFormat& reader) {
  const char* kind = reader.m_nRevision == 0 ? "OMFI 1" : "OMFI 2";
  std::string version;
  if (reader.m_productVersion.major != 0)
    FormatString(version, "(%d.%d.%d)", reader.m_productVersion.major, reader.m_productVersion.minor,
                 reader.m_productVersion.tertiary);
  std::string description;
  if (reader.m_szCompanyName[0] != '\0')
    FormatString(description, "%s: %s, %s, %s", kind, reader.m_szCompanyName, reader.m_szProductName, version.c_str());
  else
    FormatString(description, "%s", kind);
  session.SetDescription(ToWideString(description.c_str()).c_str());
}

void ApplySessionSettings(vesp::ImportSession& session, const COMFFormat& reader) {
  // A file that states no sample rate is imported at 48000. The start offset below is computed
  // from this same value, so both agree on the length of a sample.
  const std::int32_t rate = reader.m_sampleRate.numerator == 0 ? 48000 : static_cast<std::int32_t>(reader.m_sampleRate.numerator);
  session.ReportProgress(0, 100, 0, nullptr);
  session.SetSampleRate(rate);
  session.SetChannelMode(2);
  // The frames per second come from the timecode, but the denominator comes from the edit rate;
  // the two together tell NTSC rates from whole ones.
  const TimeFormat format = ChooseTimeFormat(reader.m_timecode.fps, reader.m_editRate.denominator, reader.m_timecode.drop != 0);
  session.SetTimeFormatState(format.timeFormat, format.frameRate, format.ntsc, reader.m_timecode.drop != 0, 12);
  LogPrintf(1, 0, "SetTimeFormatState inTimeFormat=%d\n", static_cast<int>(format.timeFormat));
  LogPrintf(1, 0, "SetTimeFormatState inTimeCodeFrameRate=%d\n", static_cast<int>(format.frameRate));
  LogPrintf(1, 0, "%s", format.ntsc ? "SetTimeFormatState inTimeCodeNTSC=true\n" : "SetTimeFormatState inTimeCodeNTSC=false\n");
  session.SetStartOffset(StartOffsetSamples(reader.m_timecode, reader.m_editRate.numerator, reader.m_editRate.denominator,
                                            static_cast<std::uint32_t>(rate)));
}

// Works in a fixed order: open the file, settle the asset folder, read the media and tracks, then
// describe and build the host session. The description and settings are applied only after the
// reading has succeeded.
bool RunImport(const std::u16string& path, vesp::ImportSession& session, vesp::MessageList* messages) {
  ImportObjects objects;
  objects.reader = std::make_unique<COMFFormat>();
  objects.destination = std::make_unique<CKVFormat>();
  objects.progress = std::make_unique<CProgressDlg>(&session);
  COMFFormat& reader = *objects.reader;
  // Borrowed: objects owns the progress object and destroys it after the reader.
  reader.m_pProgress = objects.progress.get();

  std::string utf8Path;
  // The strict conversion can refuse a path. The plain one still yields text for the open attempt
  // and the log.
  if (!Utf16ToUtf8Path(path, &utf8Path)) utf8Path = Utf16ToUtf8String(path);
  std::string omfFolder;
  SplitPath(utf8Path, nullptr, &omfFolder);

  // Zero means success here, unlike the bool results of the later steps.
  if (reader.OpenForImport(utf8Path.c_str()) != 0) {
    LogPrintf(1, 0, "%s", "Not an OMFI file");
    // The session object can be absent after a failed open, so it is tested before its container
    // error is read.
    if (reader.m_pOpenSession && reader.m_pOpenSession->containerErrorNumber != 0) {
      LogPrintf(1, 0, "Bento Error Number =%d", static_cast<int>(reader.m_pOpenSession->containerErrorNumber));
      if (!reader.m_pOpenSession->containerErrorText.empty())
        LogPrintf(1, 0, "%s", reader.m_pOpenSession->containerErrorText.c_str());
    }
    AddError(messages, kErrNotOmf);
    return false;
  }
  LogPrintf(1, 0, "IMPORT BEGIN of \"%s\"\n", utf8Path.c_str());

  std::string assetFolder;
  vesp::Ref<vesp::String> assetFolderObject;
  // A folder from the host is needed only when the file carries media counted as AIFF, SD2 or
  // WAVE. Otherwise the OMF file's own folder is used, without a check that it can be written.
  if (reader.m_nMediaDataCount > 0 &&
      (reader.m_nAiffMediaCount > 0 || reader.m_nSd2MediaCount > 0 || reader.m_nWaveMediaCount > 0)) {
    // The reference keeps the host's string alive while its text is copied into assetFolder.
    assetFolderObject = vesp::Ref<vesp::String>::Retain(session.GetAssetFolder());
    const char16_t* text = assetFolderObject ? assetFolderObject->GetText() : nullptr;
    if (text) assetFolder = Utf16ToUtf8String(text);
    if (assetFolder.empty()) {
      // Converted audio is written only where the host asked for it.
      FailOnAssetFolder(messages, "The host gave no asset folder for the converted audio.");
      return false;
    }
    // Either slash is accepted as an ending on both platforms. On Windows "D:\Audio" becomes
    // "D:\Audio\", while "D:/Audio/" stays as it is.
    if (assetFolder.back() != '/' && assetFolder.back() != '\\') assetFolder += kSeparator;
    // Tested before the import starts, so a bad folder is reported by name before any audio is
    // converted.
    switch (CheckFolder(assetFolder)) {
      case FolderState::kWritable:
        break;
      case FolderState::kMissing:
        FailOnAssetFolder(messages, "The asset folder does not exist: " + assetFolder);
        return false;
      case FolderState::kUnwritable:
        FailOnAssetFolder(messages, "The asset folder cannot be written: " + assetFolder);
        return false;
    }
  } else {
    assetFolder = omfFolder;
  }
  LogPrintf(1, 0, "Asset Folder path is \"%s\"\n", assetFolder.c_str());

  if (!reader.Import(utf8Path.c_str(), assetFolder.c_str(), objects.destination.get(), omfFolder.c_str(),
                     assetFolder.c_str()))
    return false;
  // A file that could not be written leaves its clips offline and the rest imports; when not one
  // could be (a disk that filled up), the import is no success with every clip silent.
  if (reader.m_bNoMediaWritten) {
    FailOnAssetFolder(messages, "No converted audio could be written into the asset folder " + assetFolder);
    return false;
  }

  DescribeFile(session, reader);
  ApplySessionSettings(session, reader);

  ImportedTracks imported;
  // The track lists come from the destination, which lives until this function returns, so the
  // host session must be built before then.
  imported.trackLists = objects.destination->m_pTrackLists;
  imported.mediaDataCount = reader.m_nMediaDataCount;
  imported.stereoClipCount = reader.m_nStereoClipCount;
  imported.omfFolder = omfFolder;
  imported.assetFolder = assetFolder;
  return BuildHostSession(session, messages, imported);
}

}  // namespace

// The first matching case wins. A drop-frame 29 gives {4, 30, true}, 24 with denominator 1000
// gives {14, 24, true}, and 25 reaches the last line as {2, 25, false}. A denominator of 1001
// counts only for 23.
TimeFormat ChooseTimeFormat(std::uint32_t fps, std::uint32_t denominator, bool dropFrame) {
  const bool den1000 = denominator == 1000 || denominator == 1001;
  if (fps == 29) return {dropFrame ? 4 : 3, 30, true};
  if (fps == 23) return den1000 ? TimeFormat{14, 24, true} : TimeFormat{0, 24, false};
  if (fps > 30) return denominator == 1000 ? TimeFormat{14, 24, true} : TimeFormat{0, 24, false};
  if (fps == 24) return denominator == 1000 ? TimeFormat{14, 24, true} : TimeFormat{2, 24, false};
  return {2, static_cast<std::int32_t>(fps), false};
}

std::int64_t StartOffsetSamples(const TimecodeValue& timecode, std::uint32_t editNumerator, std::uint32_t editDenominator,
                                std::uint32_t rate) {
  std::uint32_t n = timecode.fps;
  std::uint32_t d = 1;
  // With these denominators the exact edit rate replaces the whole-number fps: 30000/1001 is used
  // instead of 29.
  if (editDenominator == 1000 || editDenominator == 1001) {
    n = editNumerator;
    d = editDenominator;
  }
  const std::int64_t tc = timecode.startFrame;
  // If one unit already lasts one sample, as with 48000000/1000 at a rate of 48000, the start
  // needs no conversion.
  if (static_cast<double>(n) / d == static_cast<double>(rate)) return tc;
  // Guards the integer division and remainder below.
  if (n == 0) return 0;
  const auto factor = static_cast<std::int32_t>(d * rate);
  // Multiplied in 64 bits: 90000 frames at 48000 give 4320000000, too large for 32 bits. At 25 fps
  // that becomes 172800000 samples.
  const std::int64_t p = static_cast<std::int64_t>(factor) * tc;
  std::int64_t offset = p / n;
  // A partial sample rounds up. One frame at 30000/1001 and 48000 is 48048000 / 30000 = 1601.6, so
  // 1602.
  if (p % n != 0) offset += 1;
  return offset;
}

bool ImportOmfFile(const std::u16string& path, vesp::Ref<vesp::ImportSession> session) {
  if (!session) return false;
  vesp::Ref<vesp::MessageList> messages;
  // Failures inside the import are raised as exceptions, some of them plain ints. They are logged
  // and turned into false here instead of passing on to the caller.
  try {
    std::string utf8Path = Utf16ToUtf8String(path);
    LogPrintf(1, 0, "IMPORT BEGIN of \"%s\"\n", utf8Path.c_str());
    messages = vesp::Ref<vesp::MessageList>::Retain(session->GetMessageList());
    return RunImport(path, *session, messages.get());
  } catch (int code) {
    // The raise has logged and warned already.
    LogPrintf(1, 0, "OMF import failed with toolkit error %d", code);
  } catch (const std::exception& e) {
    LogPrintf(1, 0, "OMF import failed: %s", e.what());
  } catch (...) {
    LogPrintf(1, 0, "%s", "OMF import failed");
  }
  return false;
}
