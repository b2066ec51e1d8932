/*
 * Passes the progress, captions and messages of a conversion run to the log and, when a session
 * was given, to the host. Callers set the totals; ProgressStep then counts an item, recomputes the
 * percentages and reports to the session, whose answer is kept for GetAbort. Captions, statuses
 * and log messages arrive as codes looked up in fixed tables, and an unknown code falls back on
 * the caller's text. A caption is logged at once but reaches the host with the next ProgressStep.
 * Some log messages also become warnings in the session's message list.
 */
#include "Kelvane/OmfDllProgressDlg.h"

#include <cassert>
#include <cstring>
#include <new>

#include "common/Log.h"
#include "common/TextHelpers.h"

namespace {

// One table row: the caller's code, the English text, and the host message number, where 0 means
// there is none.
struct CodeText {
  int code;
  const char* text;
  std::int32_t number;
};

const CodeText kCaptions[] = {
    {1, "Converting Sound File", 3403},
    {2, "Converting Media File", 3401},
    {3, "Extracting Sound Data", 3404},
    {4, "Making Media Objects  Encapsulating Audio", 3407},
    {5, "Making Media Object References", 3408},
    {6, "Making Tape Reels", 3409},
    {7, "Converting OMF File", 3402},
    {8, "Making Composition Tracks", 3405},
    {9, "Checking Media Files", 3400},
    {10, "Making Gain Control Points", 3406},
};

const CodeText kStatusTexts[] = {
    {11, "Copying large file, please be patient", 0},
    {12, "Making Reel Objects", 0},
    {13, "Writing Data and Closing Files", 0},
    {14, "Making Composition Objects", 0},
    {20, "Initializing OMF Export", 0},
};

// A non-zero number makes AddToLog add a host warning as well; rows with 0 are just logged.
const CodeText kLogMessages[] = {
    {1, "Insufficient Source Media for this clip!", CProgressDlg::kWarningSourceMedia},
    {2, "Event Media length is not equal to Actual Media length!", CProgressDlg::kWarningSourceMedia},
    {3, "Insufficient Disk Space!", CProgressDlg::kWarningDiskSpace},
    {4, "Aborting!", 0},
    {5, "Fatal Error!", CProgressDlg::kWarningFatal},
    {6, "Failure opening file: ", 0},
    {7, "Exiting OMF Export.", 0},
    {8, "The following clip is set to play backwards.", 0},
    {9, "The following clip is set to play at the following speed:", 0},
    {10, "You will want to render that clip before exporting to OMF.", 0},
    {11, "Select the clip(s) in the Sequence.", 0},
    {12, "Then Select Menu:Clip:Audio Options:Render and Replace.", 0},
    {13, "The track name is: ", 0},
    {14, "Error encountered at time code: ", 0},
    {15, "This is not fatal and the export is still valid. You will need to check the transition later in the "
         "audio editor.",
     0},
    {16, "The audio source's start time has a negative value.", 0},
    {17, "You need to trim the ramp timing slightly to match the audio.", 0},
    {18, "Perhaps the ramp down of the last event does not match the ramp up of this event.", 0},
    {19, "You should delete the cross fade in the audio editor and re-apply it.", 0},
    {20, "Initializing OMF Export", 0},
    {21, "There was a failure indicated in the export!", CProgressDlg::kWarningFatal},
};

// Returns the first row with the code, or null, which tells the caller to use its own text.
template <std::size_t N>
const CodeText* Find(const CodeText (&table)[N], int code) {
  for (const CodeText& entry : table)
    if (entry.code == code) return &entry;
  return nullptr;
}

// Copies at most size - 1 bytes, never splitting a UTF-8 character, always terminated.
void CopyBounded(char* field, std::size_t size, const char* text) {
  // The size must be at least 1, since size - 1 would wrap for 0; the last byte is kept for the
  // terminator.
  const std::size_t length = Utf8PrefixLength(text, std::strlen(text), size - 1);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

// Widened to 64 bits because done * 100 leaves the 32-bit range above 42,949,672: 50,000,000 of
// 80,000,000 bytes gives 62. A total of 0 gives 0 instead of a division by zero, and a count above
// the total gives more than 100.
std::uint32_t Percent(std::uint32_t done, std::uint32_t total) {
  return total == 0 ? 0 : static_cast<std::uint32_t>(std::uint64_t{done} * 100 / total);
}

}  // namespace

// Holds a reference to the session for the object's lifetime; the import reference stays empty, so
// reports go to one session.
CProgressDlg::CProgressDlg(vesp::ExportSession* session)
    : m_exportSession(vesp::Ref<vesp::ExportSession>::Retain(session)) {}

CProgressDlg::CProgressDlg(vesp::ImportSession* session)
    : m_importSession(vesp::Ref<vesp::ImportSession>::Retain(session)) {}

CProgressDlg::CProgressDlg() = default;

CProgressDlg::~CProgressDlg() = default;

// Leaves m_nCaptionNumber alone, so a number set earlier still wins over this text in
// ProgressStep.
void CProgressDlg::SetCaption(std::string text) {
  LogPrintf(1, 0, "%s \n", text.c_str());
  CopyBounded(m_szCaption, sizeof m_szCaption, text.c_str());
}

// At item 3 of 3 m_nProgressPercent stays at 99, because Progress(0) holds it below 100, while the
// session is told 100 through m_nStepPercent.
void CProgressDlg::ProgressStep() {
  ++m_nItemCount;
  Progress(0);
  m_nStepPercent = Percent(m_nItemCount, m_nTotalItems);
  std::u16string caption = ToWideString(m_szCaption);
  const std::int32_t number = static_cast<std::int32_t>(m_nCaptionNumber);
  // The host gets either a message number or a text, so a number makes the text null. The pointer
  // refers into caption, which must live until the reports are done.
  const char16_t* text = number != 0 ? nullptr : caption.c_str();
  if (m_exportSession) m_bContinue = m_exportSession->ReportProgress(m_nStepPercent, 100, number, text);
  if (m_importSession) m_bContinue = m_importSession->ReportProgress(m_nStepPercent, 100, number, text);
}

// Item progress stays in this object; unlike ProgressStep, this reports nothing to the session.
void CProgressDlg::ProgressItemStep(unsigned int bytes) {
  m_nByteCount += bytes;
  ProgressItem(0);
}

void CProgressDlg::SetErrorText(const char* lpszText, int code) {
  assert(lpszText);
  const char* text = code == 31 ? "Error encountered at time code: " : lpszText;
  LogPrintf(1, 0, "%s \n", text);
}

void CProgressDlg::SetStatusText(const char* lpszText, int code) {
  const CodeText* entry = Find(kStatusTexts, code);
  // Null is accepted here, unlike in SetCaptionText and AddToLog: without a table row it is logged
  // as an empty text.
  const char* text = entry ? entry->text : lpszText;
  LogPrintf(1, 0, "%s \n", text ? text : "");
}

void CProgressDlg::RestoreOldStatusText() {}

void CProgressDlg::SetCaptionText(const char* lpszText, int code) {
  assert(lpszText);
  const CodeText* entry = Find(kCaptions, code);
  // Code 7 stores 3402; an unknown code resets the number to 0, so that the next ProgressStep
  // sends the text itself.
  m_nCaptionNumber = entry ? static_cast<std::uint32_t>(entry->number) : 0;
  SetCaption(entry ? entry->text : lpszText);
}

void CProgressDlg::AddToLog(const char* lpszText, int code) {
  assert(lpszText);
  const CodeText* entry = Find(kLogMessages, code);
  const char* message = entry ? entry->text : lpszText;
  // Code 3 adds warning 3503 and is then logged, while code 4 is logged alone.
  if (entry && entry->number != 0) AddToWarning(message, entry->number, 0);
  LogPrintf(1, 0, "%s", message);
}

void CProgressDlg::AddToWarning(const char* lpszText, int code, omfErr_t error) {
  // A toolkit error takes precedence over code: error 5 gives 3009 + 5 = 3014. With both 0 the
  // text itself is sent.
  std::int32_t number = error != 0 ? kWarningToolkitBase + error : code;
  auto add = [&](vesp::MessageList* borrowed, bool dropDiskWarnings) {
    // Keeps the list alive while the warning is added; a session that returns no list is skipped.
    vesp::Ref<vesp::MessageList> list = vesp::Ref<vesp::MessageList>::Retain(borrowed);
    if (!list) return;
    if (number != 0) {
      // Toolkit codes 112 and 113 are not shown to the user of an export.
      if (!dropDiskWarnings || (number != 3121 && number != 3122)) list->AddWarning(number);
    } else {
      list->AddWarningText(ToWideString(lpszText).c_str());
    }
  };
  if (m_exportSession) add(m_exportSession->GetMessageList(), true);
  if (m_importSession) add(m_importSession->GetMessageList(), false);
}

// A non-zero final lifts the cap of 99 but does not force 100: 3 of 4 items still gives 75.
void CProgressDlg::Progress(int final) {
  m_nProgressPercent = Percent(m_nItemCount, m_nTotalItems);
  if (!final && m_nProgressPercent > 99) m_nProgressPercent = 99;
}

void CProgressDlg::ProgressItem(int final) {
  m_nItemPercent = Percent(m_nByteCount, m_nTotalBytes);
  if (!final && m_nItemPercent > 99) m_nItemPercent = 99;
}

void CProgressDlg::SetAbortEnabled(int enabled) { m_nAbortEnabled = static_cast<std::uint32_t>(enabled); }
void CProgressDlg::SetAbort(int abort) { m_nAbortRequest = static_cast<std::uint32_t>(abort); }
// Reflects the session's last answer, not the request stored by SetAbort.
int CProgressDlg::GetAbort() { return m_bContinue == 0 ? 1 : 0; }

void CProgressDlg::CloseDlg() {
  LogPrintf(1, 0, "%s",
            "Finished exporting.  Closing files and freeing memory.  This can take a while (up to several "
            "minutes).  Please wait. \n");
}

int CProgressDlg::CreateDlg() { return 1; }
int CProgressDlg::isEmbeddedStereo() { return static_cast<int>(m_nEmbeddedStereo); }
void CProgressDlg::incrementIsEmbeddedStereo() { ++m_nEmbeddedStereo; }

void* CProgressDlg::GetParentObj() { return m_pParentObj; }
void CProgressDlg::SetParentObj(void* parent) { m_pParentObj = parent; }
void CProgressDlg::SetTotalItems(std::uint32_t items) { m_nTotalItems = items; }
void CProgressDlg::SetItemCount(std::uint32_t count) { m_nItemCount = count; }
void CProgressDlg::SetTotalBytes(std::uint32_t bytes) { m_nTotalBytes = bytes; }
std::uint32_t CProgressDlg::GetTotalBytes() { return m_nTotalBytes; }
void CProgressDlg::SetByteCount(std::uint32_t bytes) { m_nByteCount = bytes; }
std::uint32_t CProgressDlg::GetByteCount() { return m_nByteCount; }
void CProgressDlg::SetAbortCallback(AbortCallback callback) { m_pAbortCallback = callback; }
CProgressDlg::AbortCallback CProgressDlg::GetAbortCallback() { return m_pAbortCallback; }

void CProgressDlg::SetOldStatusText(char* text) {
  if (text) CopyBounded(m_szOldStatusText, sizeof m_szOldStatusText, text);
}

void CProgressDlg::GetVersion(char*) {}

// Returns null when memory runs out instead of throwing through the C interface. The object goes
// back through DeleteProgressDlgObj, so that the same library allocates and frees it.
extern "C" CProgressDlg* CreateProgressDlgObj() { return new (std::nothrow) CProgressDlg(); }

extern "C" void DeleteProgressDlgObj(CProgressDlg* pDlg) {
  assert(pDlg);
  delete pDlg;
}
