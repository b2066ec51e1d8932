// Result codes of the toolkit calls and their texts.
#pragma once

#include "omfi/OMTypes.h"

enum : omfErr_t {
  OM_ERR_NONE = 0,
  OM_ERR_BAD_SESSION = 11,
  OM_ERR_BADSESSIONOPEN = 12,
  OM_ERR_FILEREV_NOT_SUPP = 16,
  OM_ERR_BADOPEN = 18,
  OM_ERR_BAD_FHDL = 20,
  OM_ERR_NOTOMFIFILE = 24,
  OM_ERR_FILE_NOT_OMFI = 25,  // raw file where an OMF file is needed
  OM_ERR_CODEC_INVALID = 84,
  OM_ERR_BAD_MDHDL = 90,
  OM_ERR_MEDIA_NOT_FOUND = 91,
  OM_ERR_BADSAMPLESIZE = 92,
  OM_ERR_BADCHANNELS = 93,
  OM_ERR_MEDIA_TRUNCATED = 94,
  OM_ERR_MEDIA_OPENMODE = 95,
  OM_ERR_NOT_FILEMOB = 96,
  OM_ERR_BADRATE = 98,
  OM_ERR_LOCATOR_KIND = 99,
  OM_ERR_MEDIA_WRITE = 100,
  OM_ERR_AIFC_DATA = 108,
  OM_ERR_WAVE_DATA = 109,
  OM_ERR_NULLOBJECT = 116,
  OM_ERR_BADTYPE = 120,
  OM_ERR_BADPROP = 121,
  OM_ERR_BADCLASS = 122,
  OM_ERR_PROP_NOT_PRESENT = 123,
  OM_ERR_INTERN_TOO_SMALL = 126,
  OM_ERR_BADINDEX = 127,
  OM_ERR_BADDATAKIND = 130,
  OM_ERR_MOB_NOT_FOUND = 139,
  OM_ERR_NOT_SOURCE_CLIP = 140,
  OM_ERR_BAD_ITHDL = 149,
  OM_ERR_NO_MORE_OBJECTS = 150,
  OM_ERR_ITER_WRONG_TYPE = 151,
  OM_ERR_INVALID_SEARCH_CRIT = 152,
  OM_ERR_INTERNAL_ITERATOR = 153,
  OM_ERR_NOMEMORY = 170,
  OM_ERR_64BIT_TRUNCATION = 171,
  OM_ERR_NOT_IN_15 = 174,
  OM_ERR_NULL_PARAM = 177,
  OM_ERR_INVALID_MOBTYPE = 183,
  OM_ERR_REQUIRED_POSITIVE = 186,
  OM_ERR_TRAVERSAL_NOT_POSS = 190,
  OM_ERR_ZERO_DIVIDE = 194,
  OM_ERR_CYCLIC_REFERENCE = 198,
  OM_ERR_BENTO_PROBLEM = 205,
  OM_ERR_BADBYTEORDER = 207,
};

// Highest code with an entry in the message table.
inline constexpr omfErr_t kLastErrorCode = 209;

// The code's text, "OMFI_ERR: Unknown error code" for codes without one.
const char* omfsErrorText(omfErr_t code);
// The code's text followed, for container and open errors, by the container's own text in
// brackets. The text stays valid until the next call on this thread.
struct ToolkitSession;
const char* omfsErrorTextWithDetail(omfErr_t code, ToolkitSession* session);
