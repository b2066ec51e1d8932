// Helpers shared by the container tests: the sample files, whole-container snapshots for
// comparisons, a copier, and a maker of small hand-built containers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bento/Container.h"

// Paths of every *.omf sample, sorted by name; empty when the folder is absent.
std::vector<std::string> SampleOmfFiles();
std::string SamplePath(const std::string& fileName);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// Everything an application sees of a container: per application object (ID order) its values
// with property and type named by global name (or standard ID) and their bytes.
std::string Snapshot(bento::Container& c);

// Copies every application object with its ID, values and names into a new container at `path`.
bool CopyContainer(bento::Container& from, const std::string& path, std::string* error);

// The same with a say over every value: `edit` sees the object ID, the property and type names
// and the bytes, may change the bytes or the type name, and answers false to leave the value out.
using ValueEdit = std::function<bool(bento::ObjectId object, const std::string& property, std::string& type,
                                     std::vector<std::uint8_t>& bytes)>;
// Also the property name may change.
using RenamingEdit = std::function<bool(bento::ObjectId object, std::string& property, std::string& type,
                                        std::vector<std::uint8_t>& bytes)>;
bool CopyContainerRenaming(bento::Container& from, const std::string& path, std::string* error,
                           const RenamingEdit& edit);
bool CopyContainer(bento::Container& from, const std::string& path, std::string* error, const ValueEdit& edit);

// A format-2 container from raw TOC bytes: `data` first, the TOC at the next 4-byte boundary,
// then a little-endian label with the given version.
std::vector<std::uint8_t> MakeFormat2Container(const std::vector<std::uint8_t>& data,
                                               const std::vector<std::uint8_t>& toc, std::uint16_t major = 2,
                                               std::uint16_t minor = 0);

// Appending TOC entries and numbers while building one by hand.
void Put8(std::vector<std::uint8_t>& out, std::uint8_t v);
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v);

struct CapturedError {
  int code = 0;
  std::string text;
};
bento::ErrorHandler Capture(CapturedError* into);
