/*
 * Collects the description of one destination media object and its channels. Channels are to be
 * added before ImportFrom runs: each one reports its sample rate through SetSampleRate as it is
 * built, and ImportFrom prefers that rate and hands mob IDs only to channels already in the list.
 * ImportFrom also publishes the rate to the state shared with the compositions.
 */
#include "Kelvane/KVPrivate.h"
#include "Kelvane/KVPrivate/KVNumbers.h"

// Only pointers and the folder are kept; name, length and edit rate stay empty or zero until
// ImportFrom reads the source.
CKVMediaObject::CKVMediaObject(IMediaObject* pSource, const char* pszAssetFolder, CKVFormatPrivate* pFormatPrivate)
    : m_pFormatPrivate(pFormatPrivate), m_strAssetFolder(pszAssetFolder ? pszAssetFolder : ""), m_pSourceObject(pSource) {}

// The channels belong to their source channels; only the list of them goes.
CKVMediaObject::~CKVMediaObject() = default;

std::string CKVMediaObject::GetName() { return m_strName; }

double CKVMediaObject::GetLength() { return m_nLength16; }

std::uint32_t CKVMediaObject::GetNumChannels() { return m_nNumChannels; }

double CKVMediaObject::GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) {
  if (pNumerator) *pNumerator = m_nEditRate100;
  if (pDenominator) *pDenominator = 100;
  return m_nEditRate100 / 100.0;
}

double CKVMediaObject::GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) {
  // Both pointers are needed here, unlike in GetEditRate; if either is null, neither is written.
  if (!pNumerator || !pDenominator) return 0.0;
  *pNumerator = m_nSampleRate100;
  *pDenominator = 100;
  return *pNumerator / 100.0;
}

void CKVMediaObject::SetSampleRate(std::uint32_t nRate) {
  m_nSampleRate = nRate;
  m_nSampleRate100 = nRate * 100u;
}

std::uint32_t CKVMediaObject::GetBitsPerSample() { return m_nBitsPerSample; }

IMediaChannel* CKVMediaObject::AddChannel(IMediaChannel* pSource, const TimecodeValue* pTimecode, std::int32_t nFlag) {
  (void)pTimecode;
  // Counting first makes channel numbers start at 1.
  ++m_nNumChannels;
  auto* channel = new CKVMediaChannel(m_nNumChannels, pSource, this);
  channel->SetFlag(nFlag);
  m_channels.AddTail(channel);
  return channel;
}

std::uint32_t CKVMediaObject::ImportFrom() {
  if (!m_pSourceObject) return m_nNumChannels;
  IMediaObject& source = *m_pSourceObject;
  m_strName = source.GetName();
  m_nLength16 = kvnum::Length16(source.GetLength());
  // The source's count replaces the one AddChannel kept.
  m_nNumChannels = source.GetNumChannels();

  std::uint32_t n = 0;
  std::uint32_t d = 0;
  source.GetEditRate(&n, &d);
  // A zero denominator keeps the earlier edit rate; 30000/1001 becomes 2997.
  if (d != 0) m_nEditRate100 = static_cast<std::uint32_t>(kvnum::Hundredths32(n, d));

  // The channels' rate wins; a source rate with a zero denominator leaves the format's rate alone.
  std::uint32_t rate100 = GetSampleRate100();
  bool haveRate = true;
  if (rate100 == 0) {
    n = 0;
    d = 0;
    source.GetSampleRate(&n, &d);
    haveRate = d != 0;
    // Multiplying before dividing keeps the hundredths: 44100/1 gives 4410000. The product has to
    // fit 32 bits, so n may be at most 42949672.
    if (haveRate) rate100 = n * 100u / d;
  }
  if (haveRate && m_pFormatPrivate) m_pFormatPrivate->m_nSampleRate100 = rate100;

  m_nBitsPerSample = source.GetBitsPerSample();
  for (auto* node = m_channels.head; node; node = node->next) {
    CKVMediaChannel* channel = node->item;
    // The mob ID names the channel's media file, so this must happen before CreateMediaFile.
    if (channel && channel->m_pSourceChannel) channel->SetMobIDString(channel->m_pSourceChannel->GetMobIDString());
  }
  return m_nNumChannels;
}

void CKVMediaObject::Close() {}

std::uint32_t CKVMediaObject::GetSampleRateInt() { return m_nSampleRate; }

std::uint32_t CKVMediaObject::GetSampleRate100() { return m_nSampleRate100; }
