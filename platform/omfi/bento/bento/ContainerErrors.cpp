/*
 * Turns a container error number into readable text in two steps. One function picks a fixed
 * message by number, and the other builds a new string from it by putting the container's name and
 * the report's details where the place holders stand. The two share no state and are tied only by
 * the place holder numbering, so a message and the inserts passed with it must agree in order.
 */
#include "bento/ContainerErrors.h"

#include <vector>

namespace bento {

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed. Numbers without a case, kErrNone among them, reach the default text, so the result is
// never null.
const char* ContainerErrorTemplate(int code) {
  switch (code) {
    case kErrLabelRead: return "Incorrect byte length read while reading label from container \"^0\"!";
    case kErrExtraLabelRead: return "Incorrect byte length on extra label from container \"^0\"!";
    case kErrExtraMagic: return "Incorrect extended magic byte sequence!";
    case kErrExtraLabelWrite: return "Incorrect byte length written on EXTRA label to container \"^0\"!";
    case kErrLabelWrite: return "Incorrect byte length written while writing label to container \"^0\"!";
    case kErrBadMagic:
      return "Invalid magic byte sequence in label for container \"^0\" - expected \"^1\", got \"^2\"";
    case kErrBadVersion:
      return "Invalid version fields in label for container \"^0\" - expected ^1.^2, got ^3.^4";
    case kErrTocOutside: return "Table of contents of container \"^0\" lies outside the container (^1)";
    case kErrTocRead: return "Table of contents of container \"^0\" could not be read";
    case kErrTocSyntax: return "Invalid table of contents entry in container \"^0\" at offset ^1 (^2)";
    case kErrEntryOutside: return "Value data of object ^1 in container \"^0\" lies outside the container";
    case kErrValueTooLarge: return "Value of object ^1 in container \"^0\" is larger than the container";
    case kErrSegmentChain: return "Value of object ^1 in container \"^0\" is continued but never ends";
    case kErrBadName: return "Invalid global name of object ^1 in container \"^0\" (^2)";
    case kErrUndefinedId: return "Property or type ^1 used in container \"^0\" is not defined";
    case kErrBadReferences: return "Invalid reference list ^1 in container \"^0\"";
    case kErrUpdating: return "Container \"^0\" is an updating container, which is not supported";
    case kErrRead: return "Value data could not be read from container \"^0\"";
    case kErrWrite: return "Data could not be written to container \"^0\"";
    case kErrCreate: return "Container \"^0\" could not be opened or created";
    case kErrTooLarge: return "Container \"^0\" is too large for its table of contents format";
    case kErrBadUse: return "Invalid operation on container \"^0\" (^1)";
    case kErrClose: return "Container \"^0\" could not be put in place of its target";
    case kErrFlush: return "Container \"^0\" could not be written through to the disk (^1)";
    case kErrReplaced: return "The file at the target of container \"^0\" is not the one written";
    default: return "Unknown error in container \"^0\"";
  }
}

std::string ExpandErrorText(const char* templ, const std::string& name,
                            std::initializer_list<std::string> inserts) {
  // The name takes index 0, which makes the first insert "^1".
  std::vector<std::string> all{name};
  all.insert(all.end(), inserts.begin(), inserts.end());
  std::string out;
  for (const char* p = templ; *p; ++p) {
    // One digit is read, so "^12" means insert 1 followed by a "2". Inserted text is not scanned
    // again, so a container name that holds "^1" comes out unchanged.
    if (p[0] == '^' && p[1] >= '0' && p[1] <= '9') {
      const std::size_t i = static_cast<std::size_t>(p[1] - '0');
      // A place holder with no matching insert is dropped from the text.
      if (i < all.size()) out += all[i];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace bento
