/*
 * Opens a sample file inside its own toolkit session, looks up mobs in it and reads audio streams
 * to their end for the media tests. The constructor starts the session, sets up the media layer
 * and only then opens the file, because both later calls take the active session. Lookups work on
 * that file handle, and the destructor stops the session.
 */
#include "MediaTestSupport.h"

OpenedFile::OpenedFile(const std::string& path) {
  omfsSessionStart();
  omfmInit(omfsActiveSession);
  m_result = omfsFileOpenForRead(path.c_str(), omfsActiveSession, &m_file);
  // A failed open leaves null here, which Close and Mob both test for.
  if (m_result != OM_ERR_NONE) m_file = nullptr;
}

OpenedFile::~OpenedFile() { omfsSessionStop(); }

void OpenedFile::Close() {
  if (m_file) omfsFileCloseAndFree(m_file);
  m_file = nullptr;
}

ToolkitObject OpenedFile::Mob(const std::string& name, std::int32_t kind) const {
  ToolkitIterator* it = nullptr;
  if (!m_file || omfiIterCreate(m_file, &it) != OM_ERR_NONE) return nullptr;
  ToolkitSearchCriteria criteria{kSearchByMobKind, kind, ""};
  ToolkitObject mob = nullptr, found = nullptr;
  while (!found && omfiFileWalkMobs(it, m_file, kind == kAllMob ? nullptr : &criteria, &mob) == OM_ERR_NONE) {
    char text[256] = "";
    if (omfiMobDescribe(m_file, mob, nullptr, sizeof text, text) == OM_ERR_NONE && name == text) found = mob;
  }
  omfiIterDestroy(it);
  return found;
}

ToolkitObject OpenedFile::Sound() const {
  ToolkitObject kind = nullptr;
  omfErr_t status = 0;
  omfiDatakindFindByName(m_file, "omfi:data:Sound", &kind, &status);
  return kind;
}

std::vector<std::uint8_t> FetchAll(ToolkitMedia* media, omfLength_t framesPerFetch, omfErr_t* error) {
  std::int32_t bits = 0, channels = 0;
  omfmMediaDescribeAudio(media, nullptr, &bits, &channels);
  // Bits round up to whole bytes: 24-bit stereo gives (24 + 7) / 8 * 2 = 6 bytes a frame.
  const std::int64_t frameBytes = (bits + 7) / 8 * channels;
  std::vector<std::uint8_t> all, block(static_cast<std::size_t>(framesPerFetch * frameBytes));
  for (;;) {
    std::int64_t got = 0;
    const omfErr_t e = omfmMediaFetchSamples(media, framesPerFetch, static_cast<std::int64_t>(block.size()),
                                             block.data(), &got);
    // Overwritten on each pass, so the caller sees the status that ended the loop.
    if (error) *error = e;
    if (e != OM_ERR_NONE || got == 0) break;
    all.insert(all.end(), block.begin(), block.begin() + got);
  }
  return all;
}
