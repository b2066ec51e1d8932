// The progress, log and warning object of one conversion run. It draws nothing: progress and
// captions go to the host's session, warnings to the host's message list, and every caption,
// status and message to the conversion log.
#pragma once

#include <cstdint>
#include <string>

#include "common/PluginApi.h"
#include "vesp/ExportSession.h"
#include "vesp/ImportSession.h"

using omfErr_t = std::int32_t;

class CProgressDlg {
 public:
  using AbortCallback = void (*)();

  // Host message numbers used for warnings.
  static constexpr std::int32_t kWarningFatal = 3500;
  static constexpr std::int32_t kWarningDiskSpace = 3503;
  static constexpr std::int32_t kWarningSourceMedia = 3507;
  static constexpr std::int32_t kWarningToolkitBase = 3009;  // plus the toolkit's error code

  OMF_PLUGIN_API explicit CProgressDlg(vesp::ExportSession* session);
  OMF_PLUGIN_API explicit CProgressDlg(vesp::ImportSession* session);
  OMF_PLUGIN_API CProgressDlg();  // reports to nobody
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
  OMF_PLUGIN_API virtual void AddToWarning(const char* lpszText, int code, omfErr_t error);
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
  OMF_PLUGIN_API void SetParentObj(void* parent);
  OMF_PLUGIN_API void SetTotalItems(std::uint32_t items);
  OMF_PLUGIN_API void SetItemCount(std::uint32_t count);
  OMF_PLUGIN_API void SetTotalBytes(std::uint32_t bytes);
  OMF_PLUGIN_API std::uint32_t GetTotalBytes();
  OMF_PLUGIN_API void SetByteCount(std::uint32_t bytes);
  OMF_PLUGIN_API std::uint32_t GetByteCount();
  OMF_PLUGIN_API void SetAbortCallback(AbortCallback callback);
  OMF_PLUGIN_API AbortCallback GetAbortCallback();
  OMF_PLUGIN_API void SetOldStatusText(char* text);
  OMF_PLUGIN_API void GetVersion(char* buffer);

  // Callers inside the plug-in also set the counters directly.
  void* m_pParentObj = nullptr;
  std::uint32_t m_nTotalItems = 0;
  std::uint32_t m_nItemCount = 0;
  std::uint32_t m_nTotalBytes = 0;
  std::uint32_t m_nByteCount = 0;
  char m_szOldStatusText[256] = {};
  std::uint32_t m_nProgressPercent = 0;
  std::uint32_t m_nItemPercent = 0;
  std::uint32_t m_nAbortRequest = 0;
  std::uint32_t m_nCaptionNumber = 0;
  std::uint8_t m_bContinue = 1;
  std::uint32_t m_nEmbeddedStereo = 0;
  AbortCallback m_pAbortCallback = nullptr;
  std::uint32_t m_nAbortEnabled = 0;
  std::uint32_t m_nStepPercent = 0;
  char m_szCaption[1024] = {};

 private:
  vesp::Ref<vesp::ExportSession> m_exportSession;
  vesp::Ref<vesp::ImportSession> m_importSession;
};

extern "C" OMF_PLUGIN_API CProgressDlg* CreateProgressDlgObj();
extern "C" OMF_PLUGIN_API void DeleteProgressDlgObj(CProgressDlg* pDlg);
