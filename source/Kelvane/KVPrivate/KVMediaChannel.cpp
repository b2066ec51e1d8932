/*
 * Describes one destination channel and writes its converted audio to a file. The constructor
 * copies the source channel's description and passes its sample rate up to the media object. The
 * mob ID must be set before CreateMediaFile, which builds the file name from it; WriteMediaData
 * then appends through the handle until CloseMediaFile.
 */
#include <cassert>

#include "Kelvane/AIFformat.h"
#include "Kelvane/KVPrivate.h"
#include "Kelvane/KVPrivate/KVNumbers.h"

namespace {

// Two values mean that there is no file to use, and every close or write here tests for both.
bool IsOpen(FileHandle h) { return h != os::kNoFile && h != os::kInvalidHandle; }

}  // namespace

CKVMediaChannel::CKVMediaChannel(std::uint32_t nChannelNumber, IMediaChannel* pSource, CKVMediaObject* pMediaObject)
    : m_nChannelNumber(nChannelNumber), m_pSourceChannel(pSource), m_pMediaObject(pMediaObject) {
  if (!pSource) return;
  m_strName = pSource->GetName();
  m_nLength16 = kvnum::Length16(pSource->GetLength());
  pSource->GetMetrics(&m_metrics);
  m_nBitsPerSample = pSource->GetBitsPerSample();
  // The media object takes the rate of the channel added last.
  if (pMediaObject) pMediaObject->SetSampleRate(m_metrics.nSampleRate);
  // SetMetrics replaces m_metrics alone, so this rate and the bit depth keep their values from
  // construction.
  m_nSampleRate = m_metrics.nSampleRate;
}

CKVMediaChannel::~CKVMediaChannel() {
  // A file left open by the caller is not left to the process.
  if (IsOpen(m_hMediaFile)) CloseFileChecked(m_hMediaFile);
}

double CKVMediaChannel::GetLength() { return m_nLength16; }

double CKVMediaChannel::GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) {
  // 48000 Hz is reported as 4800000 over 100. The product fits 32 bits up to 42949672 Hz.
  if (pNumerator) *pNumerator = m_nSampleRate * 100u;
  if (pDenominator) *pDenominator = 100;
  return m_nSampleRate;
}

std::uint32_t CKVMediaChannel::GetBitsPerSample() { return m_nBitsPerSample; }

std::uint32_t CKVMediaChannel::GetChannelNumber() { return m_nChannelNumber; }

void CKVMediaChannel::OpenMedia() {}

// Reports 0 samples and leaves the buffer untouched.
std::uint32_t CKVMediaChannel::ReadSamples(std::uint32_t nSamples, void* pBuffer) {
  (void)nSamples;
  (void)pBuffer;
  return 0;
}

void CKVMediaChannel::CloseMedia() {}

std::int32_t CKVMediaChannel::CreateMediaFile() {
  // The handle is about to be overwritten, so a file still open must be closed first.
  if (IsOpen(m_hMediaFile)) CloseFileChecked(m_hMediaFile);
  const std::string path = ConvertedAiffPath(m_strMediaFolder, m_strMobID);
  m_hMediaFile = CreateFile(path.c_str());
  return 0;
}

std::int32_t CKVMediaChannel::WriteMediaData(std::uint32_t nBytes, const void* pBuffer) {
  // Without an open file nothing is written and the result is 0.
  if (!IsOpen(m_hMediaFile)) return 0;
  std::uint32_t written = 0;
  return WriteFileChecked(m_hMediaFile, pBuffer, nBytes, &written);
}

void CKVMediaChannel::CloseMediaFile() {
  if (IsOpen(m_hMediaFile)) CloseFileChecked(m_hMediaFile);
  // Resetting the handle keeps a second call, or the destructor, from closing it again.
  m_hMediaFile = os::kNoFile;
}

std::string CKVMediaChannel::GetMobIDString() { return m_strMobID; }

std::string CKVMediaChannel::GetName() { return m_strName; }

std::string CKVMediaChannel::GetSourceName() { return m_strSourceNameCopy; }

void CKVMediaChannel::SetMetrics(const mediaMetrics* pMetricsIn) {
  assert(pMetricsIn && "pMetricsIn");
  // Where asserts are compiled out, null leaves the metrics as they were.
  if (pMetricsIn) m_metrics = *pMetricsIn;
}

void CKVMediaChannel::GetMetrics(mediaMetrics* pMetricsOut) {
  assert(pMetricsOut && "pMetricsOut");
  if (pMetricsOut) *pMetricsOut = m_metrics;
}

void CKVMediaChannel::SetMobIDString(const std::string& mobID) { m_strMobID = mobID; }
