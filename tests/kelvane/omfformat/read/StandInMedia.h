// Stand-in media for the composition side: one reader channel (with its destination channel)
// for every master and file mob of an open file, registered under the mob's ID as the media
// pass would register the file mobs of real media.
#pragma once

#include <cstdint>
#include <string>

#include "Kelvane/omfformat/OMFFormat.h"
#include "Kelvane/omfformat/read/ImportState.h"

// The destination channel of the mob with the ID text `throwingMedia` throws toolkit code 20 when
// asked for its metrics.
void RegisterStandInMedia(COMFFormatPrivate& state, std::uint32_t samples, const std::string& throwingMedia = {});
