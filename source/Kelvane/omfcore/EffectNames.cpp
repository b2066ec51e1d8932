/*
 * Defines the effect identifier strings and maps an EffectDefIndex value to its string.
 */
#include "Kelvane/omfcore/EffectNames.h"

const std::string g_strMonoAudioDissolve = "omfi:effect:MonoAudioDissolve";
const std::string g_strMonoAudioPan = "omfi:effect:MonoAudioPan";
const std::string g_strSimpleMonoAudioDissolve = "omfi:effect:SimpleMonoAudioDissolve";
const std::string g_strStereoAudioDissolve = "omfi:effect:StereoAudioDissolve";
const std::string g_strMonoAudioGain = "omfi:effect:MonoAudioGain";
const std::string g_strStereoAudioGain = "omfi:effect:StereoAudioGain";
const std::string g_strMonoAudioMixdown = "omfi:effect:MonoAudioMixdown";

// The index must lie in 0 to 6, as it is not checked. The table must keep the order of
// EffectDefIndex: 4 is kFxMonoAudioGain and gives "omfi:effect:MonoAudioGain".
const std::string& EffectIdentifier(int index) {
  static const std::string* const kIds[kEffectDefCount] = {
      &g_strMonoAudioDissolve, &g_strMonoAudioPan,   &g_strSimpleMonoAudioDissolve, &g_strStereoAudioDissolve,
      &g_strMonoAudioGain,     &g_strStereoAudioGain, &g_strMonoAudioMixdown};
  return *kIds[index];
}
