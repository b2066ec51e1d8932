// The reader's media objects and channels as the composition side sees them; the media engine
// defines and fills them in its media pass.
#pragma once

#include "Kelvane/omfmedia/MediaObjects.h"
