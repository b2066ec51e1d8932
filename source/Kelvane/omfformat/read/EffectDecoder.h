// The arguments of the audio effects the readers recognise, decoded the same way for an effect on
// a track and for an effect in a source clip's slot.
#pragma once

#include <cstdint>

#include "Kelvane/omfcore/EffectNames.h"
#include "Kelvane/omfcore/OMFHelpers.h"
#include "Kelvane/omfcore/RaiseOmfError.h"

// Which recognised effect a definition is (an EffectDefIndex), or -1 for any other.
int EffectKindOf(const ToolkitObject (&definitions)[kEffectDefCount], ToolkitObject definition);

// What a decode fills. The caller sets the values that stand when the toolkit writes nothing:
// a decode only changes what the toolkit hands back, and the count only when the inputs it needs
// are there.
struct EffectArguments {
  static constexpr int kMaxInputs = 3;
  ToolkitObject inputs[kMaxInputs] = {};
  ToolkitObject control = nullptr;
  std::int32_t inputCount = 0;
};

// Decodes the effect's inputs and control for a recognised kind; a mixdown keeps at most
// `maxInputs` of its inputs (at most EffectArguments::kMaxInputs) and logs that it dropped more.
// Any other kind leaves the arguments as they are.
void DecodeEffectArguments(ToolkitFile* file, ToolkitObject effect, int kind, int maxInputs, EffectArguments& args);
