// The message table: one text per code from 0 to 209. Texts the callers quote stand exactly as
// they quote them.
#include <cstdio>
#include <string>

#include "FileState.h"

namespace {

struct Entry {
  omfErr_t code;
  const char* text;
};

constexpr Entry kTexts[] = {
    {0, "OMFI: Success"},
    {1, "OMFI_ERR: Toolkit initialisation failed"},
    {2, "OMFI_ERR: Out of memory"},
    {3, "OMFI_ERR: Invalid argument"},
    {10, "OMFI_ERR: Session not started"},
    {11, "OMFI_ERR: Bad Session Handle"},
    {12, "OMFI_ERR: Container Session open failed"},
    {13, "OMFI_ERR: Session already started"},
    {15, "OMFI_ERR: File is already open"},
    {16, "OMFI_ERR: OMFI File Revision > 2.0 not supported"},
    {17, "OMFI_ERR: File is not open"},
    {18, "OMFI_ERR: Cannot open the file"},
    {19, "OMFI_ERR: Cannot close the file"},
    {20, "OMFI_ERR: Bad File Handle"},
    {21, "OMFI_ERR: Cannot create the file"},
    {22, "OMFI_ERR: File is open for reading only"},
    {23, "OMFI_ERR: File is open for writing only"},
    {24, "OMFI_ERR: Not an OMFI file"},
    {25, "OMFI_ERR: Invalid file type (Raw vs. OMFI)"},
    {26, "OMFI_ERR: The file has no HEAD object"},
    {84, "CODEC invalid or not loaded"},
    {90, "OMFI_ERR: Bad media handle"},
    {91, "OMFI_ERR: No media found for this mob"},
    {92, "OMFI_ERR: Unsupported sample size"},
    {93, "OMFI_ERR: Invalid channel count"},
    {94, "OMFI_ERR: Media data shorter than its description"},
    {95, "OMFI_ERR: Operation not allowed in this media open mode"},
    {96, "OMFI_ERR: Not a file mob"},
    {98, "OMFI_ERR: Invalid sample rate"},
    {99, "OMFI_ERR: Unknown locator kind"},
    {100, "OMFI_ERR: Error writing media data"},
    {108, "OMFI_ERR: Error reading AIFC data"},
    {109, "OMFI_ERR: Error reading WAVE data"},
    {116, "OMFI_ERR: Null Object not allowed"},
    {117, "OMFI_ERR: Object reference points to no object"},
    {118, "OMFI_ERR: Object is not of the expected class"},
    {119, "OMFI_ERR: Invalid object handle"},
    {120, "OMFI_ERR: Property stored with an unexpected type"},
    {121, "OMFI_ERR: Invalid property code"},
    {122, "OMFI_ERR: Class cannot be read"},
    {123, "OMFI_ERR: Property missing from the file"},
    {124, "OMFI_ERR: Property value has an invalid size"},
    {125, "OMFI_ERR: Property value cannot be read"},
    {126, "OMFI_ERR: Buffer too small for the value"},
    {127, "OMFI_ERR: Array index out of range"},
    {128, "OMFI_ERR: Array count larger than its data"},
    {130, "OMFI_ERR: Invalid data kind"},
    {139, "OMFI_ERR: Mob does not exist in this file"},
    {140, "OMFI_ERR: Not a source clip"},
    {141, "OMFI_ERR: Not a track"},
    {142, "OMFI_ERR: Not a sequence"},
    {143, "OMFI_ERR: Not an effect"},
    {144, "OMFI_ERR: Not a transition"},
    {145, "OMFI_ERR: Not a selector"},
    {146, "OMFI_ERR: Not a nested scope"},
    {147, "OMFI_ERR: Not a value"},
    {148, "OMFI_ERR: Not a timecode component"},
    {149, "OMFI_ERR: Bad Iterator handle"},
    {150, "OMFI_ERR: No More Objects"},
    {151, "OMFI_ERR: Iterator used for a different walk"},
    {152, "OMFI_ERR: Invalid search criteria"},
    {153, "OMFI_ERR: Internal iterator error"},
    {170, "OMFI_ERR: Memory allocation failed"},
    {171, "OMFI_ERR: Value does not fit in 32 bits"},
    {174, "OMFI_ERR: Function not available in 1.x files"},
    {177, "OMFI_ERR: Null parameter"},
    {183, "OMFI_ERR: Invalid mob type"},
    {186, "OMFI_ERR: Value must be positive"},
    {190, "OMFI_ERR: Traversal not possible"},
    {194, "OMFI_ERR: Division by zero"},
    {198, "OMFI_ERR: Cyclic object reference"},
    {205, "OMFI_ERR: Bento container error"},
    {207, "OMFI_ERR: Invalid byte order"},
    {208, "OMFI_ERR: Structure nested too deeply"},
};

// Codes the table names no particular text for still have an entry of their own.
struct Table {
  std::string texts[kLastErrorCode + 1];
  Table() {
    for (omfErr_t c = 0; c <= kLastErrorCode; ++c) texts[c] = "OMFI_ERR: Toolkit error " + std::to_string(c);
    for (const Entry& e : kTexts) texts[e.code] = e.text;
  }
};

const Table& Messages() {
  static const Table table;
  return table;
}

}  // namespace

const char* omfsErrorText(omfErr_t code) {
  if (code < 0 || code > kLastErrorCode) return "OMFI_ERR: Unknown error code";
  return Messages().texts[code].c_str();
}

const char* omfsErrorTextWithDetail(omfErr_t code, ToolkitSession* session) {
  thread_local std::string text;
  text = omfsErrorText(code);
  const bool detailed = code == OM_ERR_BENTO_PROBLEM || code == OM_ERR_BADOPEN || code == OM_ERR_NOTOMFIFILE;
  if (detailed && omfsSessionIsValid(session) && !session->containerErrorText.empty())
    text += " [" + session->containerErrorText + "]";
  return text.c_str();
}
