// Result codes of the toolkit calls and their texts.
#pragma once

#include "omfi/OMTypes.h"

enum : omfErr_t {
  OM_ERR_NONE = 0,
  OM_ERR_INIT_FAILED = 1,
  OM_ERR_OUT_OF_MEMORY = 2,
  OM_ERR_BAD_ARGUMENT = 3,
  OM_ERR_NO_SESSION = 10,
  OM_ERR_BAD_SESSION = 11,
  OM_ERR_BADSESSIONOPEN = 12,
  OM_ERR_SESSION_STARTED = 13,
  OM_ERR_FILE_ALREADY_OPEN = 15,
  OM_ERR_FILEREV_NOT_SUPP = 16,
  OM_ERR_FILE_NOT_OPEN = 17,
  OM_ERR_BADOPEN = 18,
  OM_ERR_BADCLOSE = 19,
  OM_ERR_BAD_FHDL = 20,
  OM_ERR_BADCREATE = 21,
  OM_ERR_READ_ONLY_FILE = 22,  // a write to a file opened for reading
  OM_ERR_FILE_WRITE_ONLY = 23,
  OM_ERR_NOTOMFIFILE = 24,
  OM_ERR_FILE_NOT_OMFI = 25,  // raw file where an OMF file is needed
  OM_ERR_NOHEAD = 26,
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
  OM_ERR_NOT_RAW_MEDIA = 108,  // a raw file without an AIFF, AIFC or WAVE header
  OM_ERR_WAVE_DATA = 109,
  OM_ERR_NULLOBJECT = 116,
  OM_ERR_DANGLING_REF = 117,
  OM_ERR_WRONG_CLASS = 118,
  OM_ERR_BAD_OBJHDL = 119,
  OM_ERR_BADTYPE = 120,
  OM_ERR_BADPROP = 121,
  OM_ERR_BADCLASS = 122,
  OM_ERR_PROP_NOT_PRESENT = 123,
  OM_ERR_BAD_PROPSIZE = 124,
  OM_ERR_PROP_UNREADABLE = 125,
  OM_ERR_INTERN_TOO_SMALL = 126,
  OM_ERR_BADINDEX = 127,
  OM_ERR_BAD_ARRAYCOUNT = 128,
  OM_ERR_PROP_NOT_IN_CLASS = 129,  // the object's class does not define the property
  OM_ERR_BADDATAKIND = 130,
  OM_ERR_BAD_VALUE_SIZE = 131,  // a value of another size than its type has
  OM_ERR_INVALID_TIMECODE = 134,
  OM_ERR_OBJECT_REFERENCED = 135,  // an object still referred to cannot be erased
  OM_ERR_MOB_NOT_FOUND = 139,
  OM_ERR_NOT_SOURCE_CLIP = 140,
  OM_ERR_NOT_TRACK = 141,
  OM_ERR_NOT_SEQUENCE = 142,
  OM_ERR_NOT_EFFECT = 143,
  OM_ERR_NOT_TRANSITION = 144,
  OM_ERR_NOT_SELECTOR = 145,
  OM_ERR_NOT_NESTED_SCOPE = 146,
  OM_ERR_NOT_VALUE = 147,
  OM_ERR_NOT_TIMECODE = 148,
  OM_ERR_BAD_ITHDL = 149,
  OM_ERR_NO_MORE_OBJECTS = 150,
  OM_ERR_ITER_WRONG_TYPE = 151,
  OM_ERR_INVALID_SEARCH_CRIT = 152,
  OM_ERR_INTERNAL_ITERATOR = 153,
  OM_ERR_LEADING_TRANSITION = 154,  // a sequence may not begin with a transition
  OM_ERR_ADJACENT_TRANSITION = 155,
  OM_ERR_TRANSITION_TOO_LONG = 156,  // a transition longer than a segment beside it
  OM_ERR_DATAKIND_MISMATCH = 157,  // a component of another data kind than its sequence
  OM_ERR_BAD_CUT_POINT = 158,
  OM_ERR_TRAILING_TRANSITION = 159,  // a track closed on a transition
  OM_ERR_BAD_SIMPLE_TRACK = 168,
  OM_ERR_TRACK_HAS_NO_SEQUENCE = 169,
  OM_ERR_NOMEMORY = 170,
  OM_ERR_64BIT_TRUNCATION = 171,
  OM_ERR_DUPLICATE_TRACK_ID = 172,
  OM_ERR_NOT_IN_15 = 174,
  OM_ERR_NULL_PARAM = 177,
  OM_ERR_INVALID_MOBTYPE = 183,
  OM_ERR_REQUIRED_POSITIVE = 186,
  OM_ERR_TRAVERSAL_NOT_POSS = 190,
  OM_ERR_ZERO_DIVIDE = 194,
  OM_ERR_CYCLIC_REFERENCE = 198,
  OM_ERR_BENTO_PROBLEM = 205,
  OM_ERR_BADBYTEORDER = 207,
  OM_ERR_NESTING_TOO_DEEP = 208,
};

// Highest code with an entry in the message table.
inline constexpr omfErr_t kLastErrorCode = 209;

// The code's text, "OMFI_ERR: Unknown error code" for codes without one.
const char* omfsErrorText(omfErr_t code);
// The code's text followed, for container and open errors, by the container's own text in
// brackets. The text stays valid until the next call on this thread.
struct ToolkitSession;
const char* omfsErrorTextWithDetail(omfErr_t code, ToolkitSession* session);
