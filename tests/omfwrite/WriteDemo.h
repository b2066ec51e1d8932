// One OMF file made with every write call the export makes: a composition with a timecode track
// and two sound tracks (clips, fillers, a dissolve, gain nests with constant and varying levels,
// pan effects with their attributes), master and file mobs with descriptors and Macintosh
// locators. The caller starts and stops the toolkit session.
#pragma once

#include <cstdint>
#include <string>

#include "omfi/OMToolkitWrite.h"

omfErr_t WriteDemoFile(const std::string& path, std::int16_t byteOrder = kByteOrderLittle);
