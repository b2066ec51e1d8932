// Source files for export runs, written byte by byte: WAVE, AIFF and AIFC with a deterministic
// waveform, so that tests can name the exact samples an export must carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "refhost/ExportModel.h"

namespace refhost {

// The sample the synthesiser writes for one frame and channel, scaled to `bits` (8, 16, 24 or 32).
std::int32_t SynthSample(std::int64_t frame, std::int32_t channel, std::int32_t bits);

// Why the synthesiser cannot write the file (a format, bit depth, channel count, sample rate or
// length the file's fields cannot carry); nothing when it can.
std::optional<std::string> SynthRefusal(const SynthRequest& model, std::int32_t sessionSampleRate);
// The file's bytes. Throws std::invalid_argument with SynthRefusal's reason.
std::string SynthesiseSourceBytes(const SynthRequest& model, std::int32_t sessionSampleRate);
// Writes the file, making its folder when needed. Throws std::runtime_error when it cannot.
void SynthesiseSourceFile(const std::string& path, const SynthRequest& model, std::int32_t sessionSampleRate);

}  // namespace refhost
