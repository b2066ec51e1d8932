// The progress and warning object of a conversion run. It draws nothing: progress goes to the
// host's import or export session, warnings to the host's message list, and every caption,
// status and message to the conversion log.
#pragma once

#include <cstdint>
#include <string>

#include "common/PluginApi.h"
#include "vesp/SessionInterface.h"

// Stored and handed back; this object never calls it.
typedef void (*ProgressAbortCallback)();

// Host message numbers of the captions, warnings and toolkit errors.
inline constexpr std::int32_t kToolkitWarningBase = 3009;  // + the toolkit's error code
inline constexpr std::int32_t kWarningFatal = 3500;
inline constexpr std::int32_t kWarningDiskSpace = 3503;
inline constexpr std::int32_t kWarningSourceMedia = 3507;

// The exported operations carry OMF_PLUGIN_API one by one: SetCaption and SetErrorText stay inside.
class CProgressDlg {
 public:
  OMF_PLUGIN_API CProgressDlg();  // without a session: progress reaches nobody
  explicit CProgressDlg(vesp::ExportSession* pSession);
  explicit CProgressDlg(vesp::ImportSession* pSession);
  CProgressDlg(const CProgressDlg&) = delete;
  CProgressDlg& operator=(const CProgressDlg&) = delete;

  OMF_PLUGIN_API virtual ~CProgressDlg();
  virtual void SetCaption(std::string text);
  OMF_PLUGIN_API virtual void ProgressStep();
  OMF_PLUGIN_API virtual void ProgressItemStep(unsigned int bytes);
  virtual void SetErrorText(const char* lpszText, int code);
  OMF_PLUGIN_API virtual void SetStatusText(const char* lpszText, int code);
  OMF_PLUGIN_API virtual void RestoreOldStatusText();
  OMF_PLUGIN_API virtual void SetCaptionText(const char* lpszText, int code);
  OMF_PLUGIN_API virtual void AddToLog(const char* lpszText, int code);
  // `error` is a toolkit result code (omfErr_t): non-zero sends warning 3009 + error.
  OMF_PLUGIN_API virtual void AddToWarning(const char* lpszText, int code, int error);
  OMF_PLUGIN_API virtual void Progress(int final);
  OMF_PLUGIN_API virtual void ProgressItem(int final);
  OMF_PLUGIN_API virtual void SetAbortEnabled(int enabled);
  OMF_PLUGIN_API virtual void SetAbort(int abort);
  OMF_PLUGIN_API virtual int GetAbort();
  OMF_PLUGIN_API virtual void CloseDlg();
  OMF_PLUGIN_API virtual int CreateDlg();
  OMF_PLUGIN_API virtual int isEmbeddedStereo();
  OMF_PLUGIN_API virtual void incrementIsEmbeddedStereo();

  OMF_PLUGIN_API void* GetParentObj();
  OMF_PLUGIN_API void SetParentObj(void* pParent);
  OMF_PLUGIN_API void SetTotalItems(std::uint32_t count);
  OMF_PLUGIN_API void SetItemCount(std::uint32_t count);
  OMF_PLUGIN_API void SetTotalBytes(std::uint32_t count);
  OMF_PLUGIN_API std::uint32_t GetTotalBytes();
  OMF_PLUGIN_API void SetByteCount(std::uint32_t count);
  OMF_PLUGIN_API std::uint32_t GetByteCount();
  OMF_PLUGIN_API void SetAbortCallback(ProgressAbortCallback callback);
  OMF_PLUGIN_API ProgressAbortCallback GetAbortCallback();
  OMF_PLUGIN_API void SetOldStatusText(char* lpszText);
  // Delivers no version text: the buffer is left as it is.
  OMF_PLUGIN_API void GetVersion(char* lpszBuffer);

  const char* Caption() const { return m_szCaption; }
  std::uint32_t CaptionNumber() const { return m_nCaptionNumber; }
  const char* OldStatusText() const { return m_szOldStatus; }

  // Callers inside the plug-in set and read the counters directly.
  void* m_pParent = nullptr;
  std::uint32_t m_nTotalItems = 0;
  std::uint32_t m_nItemCount = 0;
  std::uint32_t m_nTotalBytes = 0;
  std::uint32_t m_nByteCount = 0;
  std::uint32_t m_nProgressPercent = 0;
  std::uint32_t m_nItemPercent = 0;
  std::uint32_t m_nAbortRequest = 0;
  std::uint32_t m_nAbortEnabled = 0;
  std::uint32_t m_nStepPercent = 0;
  std::uint32_t m_nEmbeddedStereo = 0;
  std::uint8_t m_bContinue = 1;

 private:
  char m_szOldStatus[256] = {};
  std::uint32_t m_nCaptionNumber = 0;
  ProgressAbortCallback m_pAbortCallback = nullptr;
  char m_szCaption[1024] = {};
  vesp::Ref<vesp::ExportSession> m_exportSession;
  vesp::Ref<vesp::ImportSession> m_importSession;
};

// The plain exported functions for a host that uses the object without a session (defined with
// the library's entry point).
extern "C" OMF_PLUGIN_API CProgressDlg* CreateProgressDlgObj();
extern "C" OMF_PLUGIN_API void DeleteProgressDlgObj(CProgressDlg* pDlg);
