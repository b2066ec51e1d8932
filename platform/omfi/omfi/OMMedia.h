// The toolkit's media layer: audio media of file mobs, descriptors and locators. A file mob's
// media is the AIFC or WAVE data object of its mob ID in the file; else, locator by locator, a
// raw AIFC/AIFF or WAVE file, or (when the descriptor says IsOMFI) the data object of that mob ID
// in another OMF file, which the stream then keeps open. Relative locator paths are taken
// beside the OMF file.
//
// Samples cross this interface as little-endian PCM in memory, packed (3 bytes for 24 bits);
// the AIFC codec turns them from and to the big-endian order of its data, the WAVE codec keeps
// them as stored. 8-bit samples pass unchanged either way.
//
// A stream of several channels is read and written as interleaved frames, and every sample
// count counts frames (samples of one channel); a buffer of count x bytes-per-sample bytes
// therefore holds count / channels frames.
//
// A media handle may be shared by several readers (the channels of one track). The first close
// releases the stream; later fetches through the handle give no samples and later closes do
// nothing, both with success. Handles stay recognisable until their file closes.
#pragma once

#include <cstdint>

#include "omfi/OMToolkit.h"

struct ToolkitMedia;

// ---------------------------------------------------------------------------------------------
// Reading

// The number of audio channels of the media behind (mob, track): 1 mono, 2 stereo; 0 when the
// data kind is not sound. `datakind` null stands for sound. `count` is left alone on failure.
omfErr_t omfmMobCountChannels(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject datakind,
                              std::int32_t* count);

// Follows the source clips from (mob, track) down to the file mob that holds the media.
// `searchKind` is kSearchByMobKind or kSearchNone; the chain always ends at a file mob.
omfErr_t omfmMobFollowChain(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, std::int32_t searchKind,
                            const ToolkitSearchCriteria* criteria, ToolkitObject* resolvedMob,
                            std::uint32_t* resolvedTrackID);

// Opens the media of a master-mob track, of a file mob, or of any mob whose track leads to a file
// mob (`datakind` must be sound or null; `openParameter` is accepted and not needed).
omfErr_t omfmMediaOpenForTrack(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID,
                               ToolkitMedia** media);
omfErr_t omfmMediaOpenFromFileMob(ToolkitFile* file, ToolkitObject fileMob, std::uint32_t trackID,
                                  ToolkitMedia** media);
omfErr_t omfmMediaOpenByKind(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject datakind,
                             std::int32_t openParameter, ToolkitMedia** media);

// Rate as the descriptor stores it (not normalised), bits per sample, channels. Null outputs are
// skipped.
omfErr_t omfmMediaDescribeAudio(ToolkitMedia* media, Rational* sampleRate, std::int32_t* bitsPerSample,
                                std::int32_t* channels);
// Frames of the stream: the descriptor's length, or the media's own frame count when the
// descriptor gives none.
omfErr_t omfmMediaCountSamples(ToolkitMedia* media, omfLength_t* count);
// Up to `count` frames, no more than fit whole in `bufferSize` bytes, from the current position.
// Fewer at the end of the media; 0 after it and on a closed handle.
omfErr_t omfmMediaFetchSamples(ToolkitMedia* media, omfLength_t count, std::int64_t bufferSize, void* buffer,
                               std::int64_t* bytesRead);
// "AIFC" or "WAVE": the codec that reads or writes the stream.
omfErr_t omfmMediaGetCodecID(ToolkitMedia* media, char codecID[5]);
// Reading: releases the stream. Writing: writes what is pending and finishes the media objects.
omfErr_t omfmMediaHandleClose(ToolkitMedia* media);

// 2.x OMFI:SMOB:MediaDescription, 1.x OMFI:MOBJ:PhysicalMedia.
omfErr_t omfmMobReadDescriptor(ToolkitFile* file, ToolkitObject mob, ToolkitObject* descriptor);
omfErr_t omfmMediaFetchStoredSamples(ToolkitMedia* media, omfLength_t count, std::int64_t bufferSize, void* buffer, std::int64_t* bytesRead, bool* bigEndian);

// ---------------------------------------------------------------------------------------------
// Locators of a source mob's descriptor, in stored order

omfErr_t omfmMobCountLocators(ToolkitFile* file, ToolkitObject mob, std::int32_t* count);
omfErr_t omfmMobWalkLocators(ToolkitIterator* iter, ToolkitObject mob, ToolkitObject* locator);
// The four-character kind and the locator's path text (cut to `pathSize` - 1 bytes). A Macintosh
// locator gives its file name, with the volume and ":" in front when the volume is not empty and
// the name holds no ":" of its own.
omfErr_t omfmLocatorDescribe(ToolkitFile* file, ToolkitObject locator, char kind[5], std::int32_t pathSize,
                             char* path);

// ---------------------------------------------------------------------------------------------
// Writing (created files)

// A media stream of the file mob's codec ("AIFD" descriptor: AIFC data, "WAVD": WAVE data) in
// this file, for samples of `bitsPerSample` (1 to 32). Its close writes the data's header, fills
// the descriptor (rate, length, summary, IsOMFI true), and makes the file mob's tracks (one per
// channel, physical track = channel) and the master mob's tracks 1 to `channels` referring to
// them, all as long as the samples written. `masterMob` may be null.
omfErr_t omfmAudioMediaCreate(ToolkitFile* file, ToolkitObject masterMob, ToolkitObject fileMob, Rational sampleRate,
                              std::int32_t bitsPerSample, std::int32_t channels, ToolkitMedia** media);
// The same for one channel.
omfErr_t omfmSoundMediaCreate(ToolkitFile* file, ToolkitObject masterMob, ToolkitObject fileMob, Rational sampleRate,
                              std::int32_t bitsPerSample, ToolkitMedia** media);
// Appends `count` frames of little-endian samples.
omfErr_t omfmWriteDataSamples(ToolkitMedia* media, omfLength_t count, const void* buffer);

// A raw AIFC/AIFF or WAVE file opened as a toolkit raw file: its header is read and the file
// released again before the call returns. The handle lives until the session's media layer
// goes (omfsSessionStop after omfmInit).
omfErr_t omfsRawMediaFileOpen(const char* path, std::int32_t pathSize, ToolkitSession* session, ToolkitFile** raw);
// Fills the file mob's descriptor from the raw file's header: rate, length (its frames), the
// descriptor codec's summary, the private bits and channel values, IsOMFI false.
omfErr_t omfmCodecFillDescriptor(ToolkitFile* file, ToolkitObject fileMob, ToolkitFile* raw);
// The same straight from the file at `path`.
omfErr_t omfmFileMobLinkRawFile(ToolkitFile* file, ToolkitObject fileMob, const char* path, std::int32_t pathSize);
// Attaches a locator of `kind` ("DOSL", "WINL", "UNXL", "TXTL", "NETL", or "MACL" for a file
// name without a volume) to the source mob's descriptor; the descriptor then says its media is
// not in an OMF file.
omfErr_t omfmMobAttachLocator(ToolkitFile* file, ToolkitObject mob, const char* kind, const char* path);
omfErr_t omfmWriteRawDataSamples(ToolkitMedia* media, omfLength_t count, const void* buffer);  // as the stream stores them
// Room at the end of the stream for `count` frames (up to 16 MiB), filled by the caller in the
// stream's own order (AIFC big-endian, WAVE little-endian) before its next call on the file;
// omfmCommitSamples then takes in the first `filled` of them. Samples picked or turned straight
// into the room are copied no more; a room not committed holds nothing.
omfErr_t omfmSampleRoom(ToolkitMedia* media, omfLength_t count, void** room);
omfErr_t omfmCommitSamples(ToolkitMedia* media, omfLength_t filled);
