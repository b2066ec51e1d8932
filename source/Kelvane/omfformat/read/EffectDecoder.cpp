/*
 * Matches an effect's definition object against the table of recognised ones, then asks the
 * toolkit for the inputs and control that kind has. A -1 from the first step falls into the
 * default case of the second, so an unrecognised effect leaves its arguments untouched.
 */
#include "Kelvane/omfformat/read/EffectDecoder.h"

#include <algorithm>

#include "common/Log.h"

int EffectKindOf(const ToolkitObject (&definitions)[kEffectDefCount], ToolkitObject definition) {
  int which = -1;
  // A null definition skips the loop and null table entries are passed over; if two entries are
  // equal, the higher index wins.
  for (int i = 0; i < kEffectDefCount && definition; ++i)
    if (definitions[i] && definitions[i] == definition) which = i;
  return which;
}

void DecodeEffectArguments(ToolkitFile* file, ToolkitObject effect, int kind, int maxInputs, EffectArguments& args) {
  maxInputs = std::clamp(maxInputs, 0, EffectArguments::kMaxInputs);
  switch (kind) {
    case kFxMonoAudioMixdown: {
      // One place more than is kept, so that a mixdown of more inputs shows itself.
      ToolkitObject inputs[EffectArguments::kMaxInputs + 1] = {};
      std::int32_t count = 0;
      // With maxInputs 2 the toolkit gets 3 places: a count of 3 is logged, cut to 2, and the
      // third input is dropped.
      omfiDecodeMonoAudioMixdown(file, effect, maxInputs + 1, inputs, &count);
      if (count > maxInputs) {
        LogPrintf(1, 0, "Mixdown inputs beyond %d ignored", maxInputs);
        count = maxInputs;
      }
      if (count < 0) count = 0;
      for (int i = 0; i < count; ++i) args.inputs[i] = inputs[i];
      args.inputCount = count;
      break;
    }
    case kFxMonoAudioGain:
      omfiDecodeMonoAudioGain(file, effect, &args.inputs[0], &args.control);
      if (args.inputs[0]) args.inputCount = 1;
      break;
    case kFxStereoAudioGain:
      omfiDecodeStereoAudioGain(file, effect, &args.inputs[0], &args.control);
      if (args.inputs[0]) args.inputCount = 1;
      break;
    case kFxMonoAudioDissolve:
    case kFxSimpleMonoAudioDissolve:
      omfiDecodeMonoAudioDissolve(file, effect, &args.inputs[0], &args.inputs[1], &args.control);
      // With one side missing the count stays as the caller set it, though the side found is still
      // stored.
      if (args.inputs[0] && args.inputs[1]) args.inputCount = 2;
      break;
    case kFxStereoAudioDissolve:
      omfiDecodeStereoAudioDissolve(file, effect, &args.inputs[0], &args.inputs[1], &args.control);
      if (args.inputs[0] && args.inputs[1]) args.inputCount = 2;
      break;
    case kFxMonoAudioPan:
      omfiDecodeMonoAudioPan(file, effect, &args.inputs[0], &args.control);
      if (args.inputs[0]) args.inputCount = 1;
      break;
    default:
      break;
  }
}
