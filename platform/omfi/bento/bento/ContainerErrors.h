// Container error numbers and their message texts. A text may hold "^0" (the container's name) and
// "^1".."^9" (the inserts of one report); the handler receives the text with all of them replaced.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace bento {

enum ContainerError : int {
  kErrNone = 0,
  kErrLabelRead = 1,        // short read of the label
  kErrExtraLabelRead = 2,   // short read of the extended label
  kErrExtraMagic = 3,       // extended label without its magic
  kErrExtraLabelWrite = 4,  // short write of the extended label
  kErrLabelWrite = 5,       // short write of the label
  kErrBadMagic = 6,
  kErrBadVersion = 7,
  kErrTocOutside = 8,       // the TOC does not lie inside the file
  kErrTocRead = 9,          // the TOC bytes could not be read
  kErrTocSyntax = 10,       // an entry the TOC grammar does not allow
  kErrEntryOutside = 11,    // a value segment outside the file
  kErrValueTooLarge = 12,   // segment lengths overflow
  kErrSegmentChain = 13,    // a continued value that never ends
  kErrBadName = 14,         // a global name that is not a NUL-terminated, unique text
  kErrUndefinedId = 15,     // a property or type with no definition
  kErrBadReferences = 16,   // a reference list that is not one
  kErrUpdating = 17,        // updating containers are not supported
  kErrRead = 18,            // reading value data failed
  kErrWrite = 19,           // writing failed
  kErrCreate = 20,          // the file could not be made or opened
  kErrTooLarge = 21,        // beyond what the TOC format can address
  kErrBadUse = 22,          // a call that does not fit the container's state
  kErrClose = 23,           // the finished file could not be put in place
  kErrFlush = 24,           // the finished file or its folder could not be put on the disk
  kErrReplaced = 25,        // the file at the target is not the one written
};

using ErrorHandler = std::function<void(int code, const std::string& text)>;

// The message text of a code, with its "^n" place holders.
const char* ContainerErrorTemplate(int code);
// `templ` with "^0" replaced by `name` and "^1".. by the inserts.
std::string ExpandErrorText(const char* templ, const std::string& name,
                            std::initializer_list<std::string> inserts);

}  // namespace bento
