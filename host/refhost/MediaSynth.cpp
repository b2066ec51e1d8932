/*
 * Builds small WAVE, AIFF and AIFC files in memory from a synthesis request and writes them to
 * disk. SynthRefusal checks the request first, because the format writers narrow its numbers into
 * fixed-width fields without looking. Wave and Aiff then assemble a body string chunk by chunk, so
 * that the outer size is known before the header goes in front. Both take their audio from
 * SynthSample, a pure function of frame, channel and bit depth, so the expected samples can be
 * computed without reading the file.
 */
#include "refhost/MediaSynth.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "refhost/HostPaths.h"

namespace refhost {

namespace {

// Lowest byte first; bits above the given byte count are dropped. 44100 in 4 bytes gives 44 AC 00
// 00.
void PutLE(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutBE(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// 80-bit IEEE extended, as the COMM chunk carries the sample rate.
void PutExtended(std::string& out, double value) {
  if (value <= 0) {
    out.append(10, '\0');
    return;
  }
  int exponent = 0;
  // For 44100, frexp gives 44100/65536 and exponent 16. The stored exponent is 16 - 1 + 16383 =
  // 0x400E, and the mantissa is AC44 followed by zeros. Its top bit is set because this format
  // stores the leading 1 explicitly.
  double mantissa = std::frexp(value, &exponent);  // value = mantissa * 2^exponent, mantissa in [0.5, 1)
  auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
  PutBE(out, static_cast<std::uint64_t>(exponent - 1 + 16383), 2);
  PutBE(out, bits, 8);
}

void PutSample(std::string& out, std::int32_t sample, std::int32_t bits, bool bigEndian) {
  int bytes = bits / 8;
  if (bits == 8 && !bigEndian) {
    out += static_cast<char>(sample + 128);  // WAVE 8-bit samples are unsigned
    return;
  }
  // The unsigned cast keeps the two's complement pattern, so cutting it to the low bytes keeps the
  // sign: -2 in 24 bits becomes FE FF FF in little-endian order.
  auto value = static_cast<std::uint32_t>(sample);
  if (bigEndian)
    PutBE(out, value, bytes);
  else
    PutLE(out, value, bytes);
}

// Samples are interleaved: every channel of frame 0, then every channel of frame 1. No pad byte is
// added here, so the callers can take the chunk size from the result.
std::string Samples(const SynthRequest& model, bool bigEndian) {
  std::string data;
  data.reserve(static_cast<std::size_t>(model.frames * model.channels * (model.bits / 8)));
  for (std::int64_t f = 0; f < model.frames; ++f)
    for (std::int32_t c = 0; c < model.channels; ++c) PutSample(data, SynthSample(f, c, model.bits), model.bits, bigEndian);
  return data;
}

// A chunk the reader must step over: "ID" or "ID:size"; its body is filler bytes.
void PutExtraChunk(std::string& out, const std::string& chunk) {
  const std::size_t colon = chunk.find(':');
  std::uint32_t size = 4;
  if (colon != std::string::npos) {
    const std::string digits = chunk.substr(colon + 1);
    // Seven digits give at most 9999999, so stoul cannot overflow and the size fits its 32-bit
    // field.
    if (digits.empty() || digits.size() > 7 || digits.find_first_not_of("0123456789") != std::string::npos)
      throw std::invalid_argument("a chunk size of at most 7 digits, not \"" + chunk + "\"");
    size = static_cast<std::uint32_t>(std::stoul(digits));
  }
  // The ID is cut or padded with blanks to four characters. "ab:5" writes "ab  ", size 5, five
  // zero bytes and one pad byte that the size does not count.
  out += (chunk.substr(0, colon) + "    ").substr(0, 4);
  PutLE(out, size, 4);
  out.append(size, '\0');
  if (size % 2) out += '\0';
}

std::string Wave(const SynthRequest& model, std::int32_t rate) {
  // A given blockAlign changes only this header field; the byte rate and the sample layout still
  // follow channels and bits.
  std::int32_t blockAlign = model.blockAlign.value_or(model.channels * (model.bits / 8));
  std::string body = "WAVE";
  for (const std::string& chunk : model.chunksBeforeFmt) PutExtraChunk(body, chunk);
  body += "fmt ";
  PutLE(body, 16, 4);
  PutLE(body, 1, 2);  // PCM
  PutLE(body, static_cast<std::uint32_t>(model.channels), 2);
  PutLE(body, static_cast<std::uint32_t>(rate), 4);
  PutLE(body, static_cast<std::uint32_t>(std::int64_t{rate} * model.channels * (model.bits / 8)), 4);
  PutLE(body, static_cast<std::uint32_t>(blockAlign), 2);
  PutLE(body, static_cast<std::uint32_t>(model.bits), 2);
  for (const std::string& chunk : model.chunksBeforeData) PutExtraChunk(body, chunk);
  std::string data = Samples(model, false);
  body += "data";
  PutLE(body, data.size(), 4);
  body += data;
  if (data.size() % 2) body += '\0';
  std::string out = "RIFF";
  // The body already starts with "WAVE", so this size covers the form type, the chunks and their
  // pads, but not the 8 bytes of "RIFF" and the size itself.
  PutLE(out, body.size(), 4);
  return out + body;
}

std::string Aiff(const SynthRequest& model, std::int32_t rate, bool aifc) {
  std::string body = aifc ? "AIFC" : "AIFF";
  if (aifc) {
    body += "FVER";
    PutBE(body, 4, 4);
    PutBE(body, 0xA2805140u, 4);
  }
  std::string comm;
  PutBE(comm, static_cast<std::uint32_t>(model.channels), 2);
  PutBE(comm, static_cast<std::uint64_t>(model.frames), 4);
  PutBE(comm, static_cast<std::uint32_t>(model.bits), 2);
  PutExtended(comm, rate);
  if (aifc) {
    comm += "NONE";
    const std::string name = "not compressed";
    comm += static_cast<char>(name.size());
    comm += name;
    // The count byte and 14 characters make 15 bytes, so one pad byte follows. It is added before
    // the COMM size is taken and is therefore counted, unlike the pad after the samples.
    if ((name.size() + 1) % 2) comm += '\0';
  }
  body += "COMM";
  PutBE(body, comm.size(), 4);
  body += comm;
  std::string data = Samples(model, true);
  body += "SSND";
  // The extra 8 bytes are the offset and block size fields below; both are zero, so the samples
  // follow directly.
  PutBE(body, data.size() + 8, 4);
  PutBE(body, 0, 4);
  PutBE(body, 0, 4);
  body += data;
  if (data.size() % 2) body += '\0';
  std::string out = "FORM";
  PutBE(out, body.size(), 4);
  return out + body;
}

}  // namespace

// Channel 0 starts over after 97 frames, channel 1 after 113. The level runs from -0.8 to just
// under 0.8 of full scale, so rounding cannot leave the range: frame 0 at 16 bits is -0.8 * 32767,
// rounded to -26214.
std::int32_t SynthSample(std::int64_t frame, std::int32_t channel, std::int32_t bits) {
  // A sawtooth per channel with its own period: channels and frames never repeat each other's values.
  std::int64_t period = 97 + 16 * channel;
  std::int64_t phase = frame % period;
  double level = (static_cast<double>(phase) / static_cast<double>(period) - 0.5) * 1.6;
  double full = std::ldexp(1.0, bits - 1) - 1.0;
  return static_cast<std::int32_t>(std::lround(level * full));
}

std::optional<std::string> SynthRefusal(const SynthRequest& model, std::int32_t sessionSampleRate) {
  if (model.bits != 8 && model.bits != 16 && model.bits != 24 && model.bits != 32)
    return "cannot synthesise " + std::to_string(model.bits) + "-bit samples";
  if (model.channels < 1 || model.channels > 64)
    return "cannot synthesise " + std::to_string(model.channels) + " channels";
  if (model.frames < 0) return "a negative frame count";
  if (model.format != "wav" && model.format != "aif" && model.format != "aifc")
    return "unknown source format \"" + model.format + "\"";
  const std::int64_t rate = model.sampleRate.value_or(sessionSampleRate);
  // The checks above make this at least 1, so the division below is defined.
  const std::int64_t frameBytes = std::int64_t{model.channels} * (model.bits / 8);
  if (rate < 1) return "cannot synthesise at " + std::to_string(rate) + " Hz";
  // WAVE keeps the bytes a second in 32 bits; both formats keep the sample bytes in a chunk whose
  // size has 32 bits, with room left for the headers.
  if (model.format == "wav" && rate * frameBytes > 0xFFFFFFFFll)
    return "a rate of " + std::to_string(rate) + " Hz makes more bytes a second than a WAVE file can give";
  constexpr std::int64_t kMaxSampleBytes = 0xFFFFFFFFll - 0x10000;
  // Dividing the limit avoids overflow in frames * frameBytes. For 16-bit stereo the largest
  // accepted count is 1073725439 frames.
  if (model.frames > kMaxSampleBytes / frameBytes)
    return std::to_string(model.frames) + " frames are more than a 32-bit chunk holds";
  return std::nullopt;
}

std::string SynthesiseSourceBytes(const SynthRequest& model, std::int32_t sessionSampleRate) {
  if (std::optional<std::string> refusal = SynthRefusal(model, sessionSampleRate))
    throw std::invalid_argument(*refusal);
  std::int32_t rate = model.sampleRate.value_or(sessionSampleRate);
  if (model.format == "wav") return Wave(model, rate);
  return Aiff(model, rate, model.format == "aifc");
}

void SynthesiseSourceFile(const std::string& path, const SynthRequest& model, std::int32_t sessionSampleRate) {
  // Made before the target is opened, so a refused request throws without truncating an existing
  // file.
  std::string bytes = SynthesiseSourceBytes(model, sessionSampleRate);
  std::filesystem::path target = FsPath(path);
  std::error_code ec;
  // The error code is not examined: if the folder cannot be made, opening the file fails and the
  // stream check below throws.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) throw std::runtime_error("cannot write the source file " + path);
}

}  // namespace refhost
