/*
 * Reads pan attributes back in two independent ways. The first opens the file through the toolkit
 * and descends from the tracks of each composition mob through sequences, nests and effects,
 * collecting one record per pan effect. The second opens the same kind of file as a bare Bento
 * container, gathers the references between its objects and counts the attribute objects that
 * cannot be reached from the head. The toolkit way needs a session around the open file; the
 * container way does not use one.
 */
#include "PanAttributes.h"

#include <cstring>
#include <map>
#include <set>

#include "bento/Container.h"
#include "omfi/OMToolkit.h"

namespace {

// Track segments are visited at depth 0, and a component deeper than this is left out, which also
// ends the recursion when components refer to each other in a circle.
constexpr int kMaxDepth = 64;

// A property that cannot be read gives an empty string, so the caller cannot tell it from an empty
// text.
std::string Text(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop) {
  char text[256] = "";
  if (omfsGetStringProp(file, obj, prop, text, sizeof text) != OM_ERR_NONE) return {};
  return text;
}

// The list a "_USER" attribute of `list` holds, null when it has none.
ToolkitObject UserList(ToolkitFile* file, ToolkitObject list) {
  // Elements are numbered from 1. One that cannot be read is skipped, and a "_USER" attribute
  // whose object cannot be read does not stop the search for a later one.
  const std::int32_t count = omfsCountObjRefArrayElems(file, list, OMFI_ATTR_AttrRefs);
  for (std::int32_t i = 1; i <= count; ++i) {
    ToolkitObject attb = nullptr, held = nullptr;
    if (omfsGetObjRefArrayElem(file, list, OMFI_ATTR_AttrRefs, i, &attb) != OM_ERR_NONE) continue;
    if (Text(file, attb, OMFI_ATTB_Name) != "_USER") continue;
    if (omfsGetObjRefProp(file, attb, OMFI_ATTB_ObjAttribute, &held) == OM_ERR_NONE) return held;
  }
  return nullptr;
}

// One Walk serves all the tracks of a file, so `found` grows across them in the order of the
// visits.
struct Walk {
  ToolkitFile* file;
  omfProperty_t attributes;
  std::vector<PanEffectAttributes> found;

  // Adds a record even when the effect has no "_USER" list, so the records line up with the pan
  // effects met. A record with `held` true and no entries means that the list is there but empty.
  void Pan(ToolkitObject effect) {
    PanEffectAttributes pan;
    ToolkitObject list = nullptr;
    if (attributes != OMFI_NoProperty && omfsGetObjRefProp(file, effect, attributes, &list) == OM_ERR_NONE) {
      if (ToolkitObject user = UserList(file, list)) {
        pan.held = true;
        const std::int32_t count = omfsCountObjRefArrayElems(file, user, OMFI_ATTR_AttrRefs);
        for (std::int32_t i = 1; i <= count; ++i) {
          ToolkitObject attb = nullptr;
          if (omfsGetObjRefArrayElem(file, user, OMFI_ATTR_AttrRefs, i, &attb) == OM_ERR_NONE)
            pan.entries.emplace_back(Text(file, attb, OMFI_ATTB_Name), Text(file, attb, OMFI_ATTB_StringAttribute));
        }
      }
    }
    found.push_back(std::move(pan));
  }

  template <typename Next>
  void Each(Next next, int depth) {
    // Each level of nesting has its own iterator, because Visit recurses while the outer iteration
    // is still under way. Any result other than OM_ERR_NONE ends the loop, be it the end of the
    // children or an error.
    ToolkitIterator* it = nullptr;
    if (omfiIterCreate(file, &it) != OM_ERR_NONE) return;
    ToolkitObject child = nullptr;
    while (next(it, &child) == OM_ERR_NONE) Visit(child, depth + 1);
    omfiIterDestroy(it);
  }

  // Only sequences, nests and effects are descended into; an object of another class ends its
  // branch.
  void Visit(ToolkitObject c, int depth) {
    if (!c || depth > kMaxDepth) return;
    if (omfsObjectIsOfClass(file, c, "SEQU", nullptr)) {
      Each([&](ToolkitIterator* it, ToolkitObject* out) {
        omfPosition_t at = 0;
        return omfiSequenceWalkComponents(it, c, nullptr, &at, out);
      }, depth);
    } else if (omfsObjectIsOfClass(file, c, "NEST", nullptr)) {
      Each([&](ToolkitIterator* it, ToolkitObject* out) { return omfiNestWalkSlots(it, c, out); }, depth);
    } else if (omfsObjectIsOfClass(file, c, "EFFE", nullptr)) {
      // The pan effect is recorded before its slots are visited, so an effect nested in one of
      // them comes later in the result. Other effects are descended into as well, since a gain
      // effect may hold a pan effect in a slot.
      ToolkitObject def = nullptr;
      char id[128] = "";
      if (omfiEffectDescribe(file, c, nullptr, nullptr, &def) == OM_ERR_NONE && def &&
          omfiEffectDefDescribe(file, def, sizeof id, id, 0, nullptr, 0, nullptr, nullptr, nullptr) == OM_ERR_NONE &&
          std::strcmp(id, "omfi:effect:MonoAudioPan") == 0)
        Pan(c);
      Each([&](ToolkitIterator* it, ToolkitObject* out) {
        ToolkitObject slot = nullptr;
        const omfErr_t e = omfiEffectWalkSlots(it, c, &slot);
        if (e == OM_ERR_NONE) omfiEffectSlotDescribe(file, slot, nullptr, out);
        return e;
      }, depth);
    }
  }
};

}  // namespace

std::vector<PanEffectAttributes> PanEffectAttributesOf(const std::string& path) {
  if (omfsSessionStart() != OM_ERR_NONE) return {};
  ToolkitFile* file = nullptr;
  if (omfsFileOpenForRead(path.c_str(), omfsActiveSession, &file) != OM_ERR_NONE) {
    omfsSessionStop();
    return {};
  }
  // The property is looked up by name in this file. When the code is OMFI_NoProperty, Pan still
  // records the effects, with `held` false.
  Walk walk{file, omfsPropertyCodeFromName(file, "OMFI:CPNT:UserAttributes"), {}};
  ToolkitIterator* mobs = nullptr;
  omfiIterCreate(file, &mobs);
  ToolkitObject mob = nullptr;
  while (omfiFileWalkMobs(mobs, file, nullptr, &mob) == OM_ERR_NONE) {
    if (!omfiMobIsComposition(file, mob, nullptr)) continue;
    ToolkitIterator* tracks = nullptr;
    omfiIterCreate(file, &tracks);
    ToolkitObject track = nullptr, segment = nullptr;
    while (omfiMobWalkTracks(tracks, mob, nullptr, &track) == OM_ERR_NONE)
      if (omfiTrackReadSegment(file, track, nullptr, &segment) == OM_ERR_NONE) walk.Visit(segment, 0);
    omfiIterDestroy(tracks);
  }
  omfiIterDestroy(mobs);
  // The iterators are gone by now, and the file is closed before the session stops.
  omfsFileCloseAndFree(file);
  omfsSessionStop();
  return walk.found;
}

std::ptrdiff_t UnreachableAttributes(const std::string& path) {
  auto c = bento::Container::OpenFile(path, nullptr);
  if (!c) return -1;
  const std::uint32_t classProperty = c->FindGlobalName("OMFI:OOBJ:ObjClass");
  const std::uint32_t ref = c->FindGlobalName("omfi:ObjRef"), refArray = c->FindGlobalName("omfi:ObjRefArray");
  std::map<bento::ObjectId, std::vector<bento::ObjectId>> refers;
  std::set<bento::ObjectId> attributes;
  bento::ObjectId head = 0;
  // Goes through the objects of the container itself rather than along references, so those that
  // nothing refers to are met too.
  for (std::uint32_t i = 0; i < c->ObjectCount(); ++i) {
    const bento::ObjectId id = c->ObjectAt(i).id;
    for (std::uint32_t v = c->FirstValue(i); v != bento::kNone; v = c->NextValue(v)) {
      const std::uint32_t type = c->TypeAt(v);
      std::vector<std::uint8_t> data(c->ValueAt(v).size);
      std::size_t got = 0;
      if (c->PropertyAt(v) == classProperty) {
        if (data.size() < 4 || !c->ReadValue(v, 0, data.data(), 4, &got) || got != 4) continue;
        if (std::memcmp(data.data(), "ATTR", 4) == 0 || std::memcmp(data.data(), "ATTB", 4) == 0) attributes.insert(id);
        if (std::memcmp(data.data(), "HEAD", 4) == 0) head = id;
        continue;
      }
      if (type != ref && type != refArray) continue;
      if (!c->ReadValue(v, 0, data.data(), data.size(), &got) || got != data.size()) continue;
      // An array of references has two bytes in front, then four bytes per reference: a value of
      // 14 bytes is read at 2, 6 and 10. A single reference is read at 0.
      for (std::size_t at = type == refArray ? 2 : 0; at + 4 <= data.size(); at += 4) {
        bento::ObjectId target = 0;
        if (c->ResolveReference(v, data.data() + at, &target)) refers[id].push_back(target);
      }
    }
  }
  std::set<bento::ObjectId> reached{head};
  // `next` holds objects whose references are still to be followed. An object enters it only when
  // newly reached, so circles of references end.
  for (std::vector<bento::ObjectId> next{head}; !next.empty();) {
    const bento::ObjectId id = next.back();
    next.pop_back();
    for (bento::ObjectId target : refers[id])
      if (reached.insert(target).second) next.push_back(target);
  }
  std::ptrdiff_t unreachable = 0;
  for (bento::ObjectId id : attributes) unreachable += reached.count(id) ? 0 : 1;
  return unreachable;
}
