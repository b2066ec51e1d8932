// The "_USER" attribute lists that the pan effects of a file's compositions carry, read back
// through the toolkit's calls, and the attributes that nothing in the file holds.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct PanEffectAttributes {
  bool held = false;  // the effect's attribute list holds a "_USER" attribute with its list
  std::vector<std::pair<std::string, std::string>> entries;  // name and text of each, in list order
};

// Every "omfi:effect:MonoAudioPan" effect of every composition mob, in walk order.
std::vector<PanEffectAttributes> PanEffectAttributesOf(const std::string& path);

// Attributes and attribute lists (ATTB and ATTR objects) of the file that no chain of references
// from its head reaches; -1 when the container does not open.
std::ptrdiff_t UnreachableAttributes(const std::string& path);
