// The audio effects an OMF composition names, as the toolkit identifies them.
#pragma once

#include <string>

// The effect identifiers the readers recognise, in the order of COMFFormatPrivate::m_hEffectDefs.
extern const std::string g_strMonoAudioDissolve;
extern const std::string g_strMonoAudioPan;
extern const std::string g_strSimpleMonoAudioDissolve;
extern const std::string g_strStereoAudioDissolve;
extern const std::string g_strMonoAudioGain;
extern const std::string g_strStereoAudioGain;
extern const std::string g_strMonoAudioMixdown;
inline constexpr int kEffectDefCount = 7;
enum EffectDefIndex : int {
  kFxMonoAudioDissolve = 0,
  kFxMonoAudioPan,
  kFxSimpleMonoAudioDissolve,
  kFxStereoAudioDissolve,
  kFxMonoAudioGain,
  kFxStereoAudioGain,
  kFxMonoAudioMixdown,
};
const std::string& EffectIdentifier(int index);
