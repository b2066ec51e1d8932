// The message table: one text per code from 0 to 209. Texts the callers quote stand exactly as
// they quote them.
#include <cstdio>
#include <string>

#include "FileState.h"

namespace {

// Turns toolkit error codes into text. A constant array of code and text pairs is spread, on first
// use, into a table indexed directly by code, whose remaining slots hold a generic text with their
// number. The plain lookup returns a pointer into that table. The detailed lookup copies the text
// into a buffer owned by the calling thread and may append the container error text held by the
// session. A code outside the range gets a fixed literal, so neither lookup returns null.
struct Entry {
  omfErr_t code;
  // Points at a string literal, so an entry owns nothing and the array can be constexpr; the Table
  // constructor makes its own copy.
  const char* text;
};

// The order of entries carries no meaning, since each text is placed by its code. If a code were
// listed twice, the later entry would win. Each code must lie between 0 and kLastErrorCode,
// because the constructor uses it as an index without a check.
constexpr Entry kTexts[] = {
    {OM_ERR_NONE, "OMFI: Success"},
    {OM_ERR_INIT_FAILED, "OMFI_ERR: Toolkit initialisation failed"},
    {OM_ERR_OUT_OF_MEMORY, "OMFI_ERR: Out of memory"},
    {OM_ERR_BAD_ARGUMENT, "OMFI_ERR: Invalid argument"},
    {OM_ERR_NO_SESSION, "OMFI_ERR: Session not started"},
    {OM_ERR_BAD_SESSION, "OMFI_ERR: Bad Session Handle"},
    {OM_ERR_BADSESSIONOPEN, "OMFI_ERR: Container Session open failed"},
    {OM_ERR_SESSION_STARTED, "OMFI_ERR: Session already started"},
    {OM_ERR_FILE_ALREADY_OPEN, "OMFI_ERR: File is already open"},
    {OM_ERR_FILEREV_NOT_SUPP, "OMFI_ERR: OMFI File Revision > 2.0 not supported"},
    {OM_ERR_FILE_NOT_OPEN, "OMFI_ERR: File is not open"},
    {OM_ERR_BADOPEN, "OMFI_ERR: Cannot open the file"},
    {OM_ERR_BADCLOSE, "OMFI_ERR: Cannot close the file"},
    {OM_ERR_BAD_FHDL, "OMFI_ERR: Bad File Handle"},
    {OM_ERR_BADCREATE, "OMFI_ERR: Cannot create the file"},
    {OM_ERR_READ_ONLY_FILE, "OMFI_ERR: File is open for reading only"},
    {OM_ERR_FILE_WRITE_ONLY, "OMFI_ERR: File is open for writing only"},
    {OM_ERR_NOTOMFIFILE, "OMFI_ERR: Not an OMFI file"},
    {OM_ERR_FILE_NOT_OMFI, "OMFI_ERR: Invalid file type (Raw vs. OMFI)"},
    {OM_ERR_NOHEAD, "OMFI_ERR: The file has no HEAD object"},
    {OM_ERR_CODEC_INVALID, "CODEC invalid or not loaded"},
    {OM_ERR_BAD_MDHDL, "OMFI_ERR: Bad media handle"},
    {OM_ERR_MEDIA_NOT_FOUND, "OMFI_ERR: No media found for this mob"},
    {OM_ERR_BADSAMPLESIZE, "OMFI_ERR: Unsupported sample size"},
    {OM_ERR_BADCHANNELS, "OMFI_ERR: Invalid channel count"},
    {OM_ERR_MEDIA_TRUNCATED, "OMFI_ERR: Media data shorter than its description"},
    {OM_ERR_MEDIA_OPENMODE, "OMFI_ERR: Operation not allowed in this media open mode"},
    {OM_ERR_NOT_FILEMOB, "OMFI_ERR: Not a file mob"},
    {OM_ERR_BADRATE, "OMFI_ERR: Invalid sample rate"},
    {OM_ERR_LOCATOR_KIND, "OMFI_ERR: Unknown locator kind"},
    {OM_ERR_MEDIA_WRITE, "OMFI_ERR: Error writing media data"},
    {OM_ERR_AIFC_DATA, "OMFI_ERR: Error reading AIFC data"},
    {OM_ERR_WAVE_DATA, "OMFI_ERR: Error reading WAVE data"},
    {OM_ERR_NULLOBJECT, "OMFI_ERR: Null Object not allowed"},
    {OM_ERR_DANGLING_REF, "OMFI_ERR: Object reference points to no object"},
    {OM_ERR_WRONG_CLASS, "OMFI_ERR: Object is not of the expected class"},
    {OM_ERR_BAD_OBJHDL, "OMFI_ERR: Invalid object handle"},
    {OM_ERR_BADTYPE, "OMFI_ERR: Property stored with an unexpected type"},
    {OM_ERR_BADPROP, "OMFI_ERR: Invalid property code"},
    {OM_ERR_BADCLASS, "OMFI_ERR: Class cannot be read"},
    {OM_ERR_PROP_NOT_PRESENT, "OMFI_ERR: Property missing from the file"},
    {OM_ERR_BAD_PROPSIZE, "OMFI_ERR: Property value has an invalid size"},
    {OM_ERR_PROP_UNREADABLE, "OMFI_ERR: Property value cannot be read"},
    {OM_ERR_INTERN_TOO_SMALL, "OMFI_ERR: Buffer too small for the value"},
    {OM_ERR_BADINDEX, "OMFI_ERR: Array index out of range"},
    {OM_ERR_BAD_ARRAYCOUNT, "OMFI_ERR: Array count larger than its data"},
    {OM_ERR_BADDATAKIND, "OMFI_ERR: Invalid data kind"},
    {OM_ERR_MOB_NOT_FOUND, "OMFI_ERR: Mob does not exist in this file"},
    {OM_ERR_NOT_SOURCE_CLIP, "OMFI_ERR: Not a source clip"},
    {OM_ERR_NOT_TRACK, "OMFI_ERR: Not a track"},
    {OM_ERR_NOT_SEQUENCE, "OMFI_ERR: Not a sequence"},
    {OM_ERR_NOT_EFFECT, "OMFI_ERR: Not an effect"},
    {OM_ERR_NOT_TRANSITION, "OMFI_ERR: Not a transition"},
    {OM_ERR_NOT_SELECTOR, "OMFI_ERR: Not a selector"},
    {OM_ERR_NOT_NESTED_SCOPE, "OMFI_ERR: Not a nested scope"},
    {OM_ERR_NOT_VALUE, "OMFI_ERR: Not a value"},
    {OM_ERR_NOT_TIMECODE, "OMFI_ERR: Not a timecode component"},
    {OM_ERR_BAD_ITHDL, "OMFI_ERR: Bad Iterator handle"},
    {OM_ERR_NO_MORE_OBJECTS, "OMFI_ERR: No More Objects"},
    {OM_ERR_ITER_WRONG_TYPE, "OMFI_ERR: Iterator used for a different walk"},
    {OM_ERR_INVALID_SEARCH_CRIT, "OMFI_ERR: Invalid search criteria"},
    {OM_ERR_INTERNAL_ITERATOR, "OMFI_ERR: Internal iterator error"},
    {OM_ERR_NOMEMORY, "OMFI_ERR: Memory allocation failed"},
    {OM_ERR_64BIT_TRUNCATION, "OMFI_ERR: Value does not fit in 32 bits"},
    {OM_ERR_NOT_IN_15, "OMFI_ERR: Function not available in 1.x files"},
    {OM_ERR_NULL_PARAM, "OMFI_ERR: Null parameter"},
    {OM_ERR_INVALID_MOBTYPE, "OMFI_ERR: Invalid mob type"},
    {OM_ERR_REQUIRED_POSITIVE, "OMFI_ERR: Value must be positive"},
    {OM_ERR_TRAVERSAL_NOT_POSS, "OMFI_ERR: Traversal not possible"},
    {OM_ERR_ZERO_DIVIDE, "OMFI_ERR: Division by zero"},
    {OM_ERR_CYCLIC_REFERENCE, "OMFI_ERR: Cyclic object reference"},
    {OM_ERR_BENTO_PROBLEM, "OMFI_ERR: Bento container error"},
    {OM_ERR_BADBYTEORDER, "OMFI_ERR: Invalid byte order"},
    {OM_ERR_NESTING_TOO_DEEP, "OMFI_ERR: Structure nested too deeply"},
};

// Codes the table names no particular text for still have an entry of their own.
struct Table {
  // One slot more than the highest code, so that kLastErrorCode itself is a valid index.
  std::string texts[kLastErrorCode + 1];
  Table() {
    // The generic texts go in first and the named ones overwrite them; in the other order the
    // named ones would be lost. A code 150 without an entry in kTexts would read "OMFI_ERR:
    // Toolkit error 150".
    for (omfErr_t c = 0; c <= kLastErrorCode; ++c) texts[c] = "OMFI_ERR: Toolkit error " + std::to_string(c);
    for (const Entry& e : kTexts) texts[e.code] = e.text;
  }
};

// A local static is built on the first call, and the language guarantees that this happens once
// even when several threads arrive together. The strings don't change afterwards, so pointers from
// c_str() stay good until the program shuts down.
const Table& Messages() {
  static const Table table;
  return table;
}

}  // namespace

const char* omfsErrorText(omfErr_t code) {
  // The range check has to come before the indexing below, which has none of its own.
  if (code < 0 || code > kLastErrorCode) return "OMFI_ERR: Unknown error code";
  return Messages().texts[code].c_str();
}

// The result points into a buffer reused by the next call on the same thread, so a caller who
// wants to keep the text must copy it. Other threads have their own buffer and don't disturb it.
const char* omfsErrorTextWithDetail(omfErr_t code, ToolkitSession* session) {
  thread_local std::string text;
  text = omfsErrorText(code);
  // Just these three codes get the container's explanation; for other codes the session's text
  // could belong to an unrelated problem.
  const bool detailed = code == OM_ERR_BENTO_PROBLEM || code == OM_ERR_BADOPEN || code == OM_ERR_NOTOMFIFILE;
  // The session is read only once it has passed the validity check, so the order of the conditions
  // matters. With a recorded text of "bad label" the result is "OMFI_ERR: Bento container error
  // [bad label]".
  if (detailed && omfsSessionIsValid(session) && !session->containerErrorText.empty())
    text += " [" + session->containerErrorText + "]";
  return text.c_str();
}
