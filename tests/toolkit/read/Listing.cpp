/*
 * Prints an OMF file, opened from a path or from bytes in memory, as a text listing with one line
 * per object, indented by nesting. List writes the file's header lines, gathers and sorts the
 * mobs, gives them labels and has ListMob print each one; ListMob passes every readable segment to
 * Lister::Component, which recurses through the component tree, and the sound tracks of file mobs
 * to MediaLine. One Lister carries the output, the error count, the component count and the labels
 * through all of this. The labels must be complete before the first segment is printed, since
 * references are written with them. Most failures become "!error" lines and the listing goes on
 * with the next object.
 */
#include "Listing.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "omfi/OMMedia.h"
#include "omfi/OMToolkit.h"

namespace {

// Deeper nesting than this is printed as an error rather than followed, and no listing prints
// more components than this (a file can share one component among many parents).
constexpr int kMaxDepth = 48;
// The depth limit alone would not bound the output: if each level named the same child twice, 48
// levels would already mean 2^48 visits.
constexpr long kMaxComponents = 4000000;

// The attribute makes the compiler check the arguments against the format, as it does for printf.
// It needs this separate declaration because GCC does not accept it in this position on a
// definition.
std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// The result holds at most 1023 characters. A longer string passed as an argument loses its tail,
// together with the fields that follow it in the format.
std::string Fmt(const char* f, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// An ID of three zeros stands for "no source"; Ref prints it as 0 instead of giving it a label.
bool NullUID(const UID& a) { return a.prefix == 0 && a.major == 0 && a.minor == 0; }

// The state of one listing. Set file, v1 and labels before calling Component: v1 selects the
// properties that are read, and labels decides how references print. The file is borrowed;
// ListOpened closes it.
struct Lister {
  ToolkitFile* file = nullptr;
  std::string out;
  int errors = 0;
  long components = 0;
  bool v1 = false;
  std::map<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>, std::string> labels;  // mob ID -> "Mn"
  std::map<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>, std::string> missing;  // "Xn", first use
  // Turns an ID into a tuple, which has the ordering that the maps and sets here need.
  static std::tuple<std::int32_t, std::uint32_t, std::uint32_t> Key(const UID& u) { return {u.prefix, u.major, u.minor}; }

  // The only place that appends to out, so each entry gets its two spaces per level and its line
  // end here.
  void Line(int indent, const std::string& text) {
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
    out += text;
    out += '\n';
  }

  // Prints the error where the object itself would have stood, with the same prefix, and counts it
  // for the closing line. Callers return its void result to leave in one statement.
  void Error(int indent, const std::string& prefix, const char* what, omfErr_t code) {
    ++errors;
    Line(indent, prefix + Fmt("!error %s: %d %s", what, code, omfsErrorText(code)));
  }

  // A property that can't be read and an empty one both give an empty string. Where the difference
  // matters, the caller asks omfsIsPropPresent first, as Group1x does.
  std::string Text(ToolkitObject obj, omfProperty_t prop) {
    char buf[4096];
    return omfsGetStringProp(file, obj, prop, buf, sizeof buf) == OM_ERR_NONE ? std::string(buf) : std::string();
  }

  std::string Kind(ToolkitObject kind) {
    char buf[256];
    return omfiDatakindReadName(file, kind, sizeof buf, buf) == OM_ERR_NONE ? std::string(buf) : std::string("?");
  }

  // Looks among the mobs of this file first, then among the unknown IDs already met, and only then
  // hands out a new number. The first unknown ID becomes X1 and keeps that name, so the Xn numbers
  // follow the order of printing.
  std::string Ref(const UID& id) {
    if (NullUID(id)) return "0";
    if (auto l = labels.find(Key(id)); l != labels.end()) return l->second;
    if (auto m = missing.find(Key(id)); m != missing.end()) return m->second;
    return missing.emplace(Key(id), "X" + std::to_string(missing.size() + 1)).first->second;
  }

  std::string Class(ToolkitObject obj) {
    // The preset gives a printable, terminated name if the call writes nothing.
    char cls[5] = "????";
    omfsObjectGetClassID(file, obj, cls);
    return cls;
  }

  bool Is(ToolkitObject obj, const char* cls) { return omfsObjectIsOfClass(file, obj, cls, nullptr); }

  // A value's bytes as the listings print them, decoded by the data kind's name.
  std::string Value(const std::string& kind, const std::uint8_t* b, std::int32_t n) {
    // The bytes are in the file's order, not the machine's, so the integers are put together by
    // hand. The bytes 01 02 give 258 in a big-endian file and 513 in a little-endian one.
    const bool be = omfsFileIsBigEndian(file);
    auto u16 = [&](const std::uint8_t* p) { return be ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]); };
    auto u32 = [&](const std::uint8_t* p) {
      return be ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    // Kind and size must both fit before a value is decoded; the size test keeps the reads within
    // n. In a little-endian file 01 00 00 00 03 00 00 00 prints as "1/3". A known kind with
    // another size falls through to the hex form.
    if (kind == "omfi:data:Rational" && n == 8)
      return Fmt("%d/%d", static_cast<std::int32_t>(u32(b)), static_cast<std::int32_t>(u32(b + 4)));
    if (kind == "omfi:data:Int32" && n == 4) return Fmt("%d", static_cast<std::int32_t>(u32(b)));
    if (kind == "omfi:data:UInt32" && n == 4) return Fmt("%u", u32(b));
    // The cast to 16 signed bits restores the sign: 0xFFFE prints as -2, not as 65534.
    if (kind == "omfi:data:Int16" && n == 2) return Fmt("%d", static_cast<std::int16_t>(u16(b)));
    if (kind == "omfi:data:UInt16" && n == 2) return Fmt("%u", u16(b));
    if (kind == "omfi:data:Boolean" && n == 1) return Fmt("%d", b[0] ? 1 : 0);
    if (kind == "omfi:data:UInt8" && n == 1) return Fmt("%u", b[0]);
    if (kind == "omfi:data:Int8" && n == 1) return Fmt("%d", static_cast<std::int8_t>(b[0]));
    // Other kinds print byte by byte in stored order, without swapping: 0a ff gives "0aff", and no
    // bytes give an empty string.
    std::string hex;
    for (std::int32_t i = 0; i < n; ++i) hex += Fmt("%02x", b[i]);
    return hex;
  }

  static const char* FadeName(std::int32_t t) {
    switch (t) {
      case 0: return "none";
      case 1: return "linearAmp";
      case 2: return "linearPower";
      case 3: return "linearDB";
      default: return "?";
    }
  }

  void Component(int indent, const std::string& prefix, ToolkitObject c, int depth);

  // Lists the parts of an owner through the walking function passed in, which lets nests and
  // selectors share the loop. With numbered set the prefixes run "slot 1: ", "slot 2: "; otherwise
  // the label repeats without a number.
  void Children(int indent, ToolkitObject owner, int depth, const char* label,
                omfErr_t (*walk)(ToolkitIterator*, ToolkitObject, ToolkitObject*), bool numbered) {
    ToolkitIterator* it = nullptr;
    if (omfiIterCreate(file, &it) != OM_ERR_NONE) return;
    ToolkitObject child = nullptr;
    for (int i = 1;; ++i) {
      omfErr_t e = walk(it, owner, &child);
      if (e == OM_ERR_NO_MORE_OBJECTS) break;
      const std::string prefix = numbered ? Fmt("%s %d: ", label, i) : Fmt("%s: ", label);
      // Stops at the first failure instead of trying again, because a walk that kept failing would
      // never reach the normal end. The break still leads to the destruction of the iterator.
      if (e != OM_ERR_NONE) {
        Error(indent, prefix, label, e);
        break;
      }
      Component(indent, prefix, child, depth + 1);
    }
    omfiIterDestroy(it);
  }

  // Reached from Component and directly from the transition branch, where it skips the limit
  // checks. The recursion stays bounded all the same, since slot values go back through Component
  // with a greater depth.
  void Effect(int indent, const std::string& prefix, ToolkitObject effect, int depth) {
    ToolkitObject kind = nullptr, def = nullptr;
    omfLength_t len = 0;
    if (omfErr_t e = omfiEffectDescribe(file, effect, &kind, &len, &def); e != OM_ERR_NONE)
      return Error(indent, prefix, "effect", e);
    char id[256] = "", name[256] = "";
    omfArgIDType_t bypass = 0;
    bool warp = false;
    // An effect without a definition is not an error: ID and name stay empty and both flags print
    // as 0.
    if (def) omfiEffectDefDescribe(file, def, sizeof id, id, sizeof name, name, 0, nullptr, &bypass, &warp);
    std::string line = Fmt("EFFE len=%" PRId64 " datakind=%s effect=%s name=\"%s\" bypass=%d timewarp=%d", len,
                           Kind(kind).c_str(), id, name, bypass, warp ? 1 : 0);
    omfArgIDType_t over = 0;
    if (omfiEffectGetBypassOverride(file, effect, &over) == OM_ERR_NONE) line += Fmt(" bypassOverride=%d", over);
    // Looks for the final rendering on the first pass and the working one on the second. An effect
    // without one gets no field for it.
    for (int working = 0; working < 2; ++working) {
      ToolkitObject clip = nullptr;
      const omfErr_t e = working ? omfiEffectReadWorkingRendering(file, effect, &clip)
                                 : omfiEffectReadFinalRendering(file, effect, &clip);
      if (e != OM_ERR_NONE) continue;
      // Stays -1, and so unprinted, if the clip can't be followed to a segment. A clip without a
      // source counts 0, a plain segment 1, and a media group the number of its choices: three
      // choices print as finalRenders=3.
      std::int32_t renders = -1;
      SourceRef ref;
      if (omfiSourceClipReadRef(file, clip, &ref) == OM_ERR_NONE) {
        ToolkitObject mob = nullptr, track = nullptr, seg = nullptr;
        if (NullUID(ref.sourceID)) renders = 0;
        else if (omfsFindSourceMobByID(file, ref.sourceID, &mob) == OM_ERR_NONE &&
                 omfiMobFindTrackByID(file, mob, ref.sourceTrackID, &track) == OM_ERR_NONE &&
                 omfiTrackReadSegment(file, track, nullptr, &seg) == OM_ERR_NONE)
          renders = Is(seg, "MGRP") ? omfsCountObjRefArrayElems(file, seg, OMFI_MGRP_Choices) : 1;
      }
      if (renders >= 0) line += Fmt(working ? " workingRenders=%d" : " finalRenders=%d", renders);
    }
    std::int32_t slots = 0;
    omfiEffectCountSlots(file, effect, &slots);
    line += Fmt(" slots=%d", slots);
    Line(indent, prefix + line);
    ToolkitIterator* it = nullptr;
    if (omfiIterCreate(file, &it) != OM_ERR_NONE) return;
    ToolkitObject slot = nullptr;
    while (omfiEffectWalkSlots(it, effect, &slot) == OM_ERR_NONE) {
      omfArgIDType_t arg = 0;
      ToolkitObject value = nullptr;
      // A slot that can't be read costs one error line and the walk goes on, so the remaining
      // slots are still listed.
      if (omfErr_t e = omfiEffectSlotDescribe(file, slot, &arg, &value); e != OM_ERR_NONE) {
        Error(indent + 1, "", "slot", e);
        continue;
      }
      Component(indent + 1, Fmt("arg %d: ", arg), value, depth + 1);
    }
    omfiIterDestroy(it);
  }

  // Prints the 1.x components that are built as groups of tracks: a line with the fields common to
  // them, the extra fields of some classes, then the component inside each track.
  void Group1x(int indent, const std::string& prefix, ToolkitObject g, int depth) {
    ToolkitObject kind = nullptr;
    omfLength_t len = 0;
    if (omfErr_t e = omfiComponentDescribe(file, g, &kind, &len); e != OM_ERR_NONE)
      return Error(indent, prefix, "group", e);
    const std::string cls = Class(g);
    const std::int32_t tracks = omfsCountObjRefArrayElems(file, g, OMFI_TRKG_Tracks);
    // A dash marks an absent effect ID, so it can be told from one that is present but empty.
    std::string effectID = omfsIsPropPresent(file, g, OMFI_CPNT_EffectID, omfi_NoTypeGiven) ? Text(g, OMFI_CPNT_EffectID) : "-";
    std::string line = Fmt("%s len=%" PRId64 " datakind=%s effect1x=\"%s\" tracks=%d", cls.c_str(), len,
                           Kind(kind).c_str(), effectID.c_str(), tracks);
    // The exact class ID decides which extra fields are read. They start at zero, the value
    // printed if a property can't be read.
    if (cls == "SLCT") {
      std::int16_t sel = 0;
      bool ganged = false;
      omfsGetInt16Prop(file, g, OMFI_SLCT_SelectedTrack, &sel);
      omfsGetBooleanProp(file, g, OMFI_SLCT_IsGanged, &ganged);
      line += Fmt(" selectedTrack=%d isGanged=%d", sel, ganged ? 1 : 0);
    } else if (cls == "MASK") {
      std::uint32_t bits = 0;
      bool dbl = false;
      omfsGetUInt32Prop(file, g, OMFI_MASK_MaskBits, &bits);
      omfsGetBooleanProp(file, g, OMFI_MASK_IsDouble, &dbl);
      line += Fmt(" maskBits=0x%08x isDouble=%d", bits, dbl ? 1 : 0);
    } else if (cls == "SPED") {
      std::int32_t n = 0, d = 0;
      omfsGetInt32Prop(file, g, OMFI_SPED_Numerator, &n);
      omfsGetInt32Prop(file, g, OMFI_SPED_Denominator, &d);
      line += Fmt(" speed=%d/%d", n, d);
    }
    Line(indent, prefix + line);
    for (std::int32_t i = 1; i <= tracks; ++i) {
      ToolkitObject track = nullptr, cpnt = nullptr;
      // Tracks are counted from 1. One that can't be read gets no line, but the others keep their
      // numbers, so a listing with tracks 1 and 3 shows that 2 was left out.
      if (omfsGetObjRefArrayElem(file, g, OMFI_TRKG_Tracks, i, &track) != OM_ERR_NONE) continue;
      if (omfsGetObjRefProp(file, track, OMFI_TRAK_TrackComponent, &cpnt) != OM_ERR_NONE) continue;
      Component(indent + 1, Fmt("track %d: ", i), cpnt, depth + 1);
    }
  }
};

// Prints one component and, through itself, all that hangs below it. The limits come first, then
// the effects and 1.x groups, which read their own kind and length; the remaining classes share
// the description read here.
void Lister::Component(int indent, const std::string& prefix, ToolkitObject c, int depth) {
  // A track's segment starts at depth 0, so depth 48 is still printed and 49 is refused. This also
  // ends a chain of components that leads back to itself.
  if (depth > kMaxDepth) return Error(indent, prefix, "component", 208);
  // The count runs over the whole listing, not per mob, and a shared component counts each time it
  // is met.
  if (++components > kMaxComponents) return Error(indent, prefix, "component", 208);
  ToolkitObject kind = nullptr;
  omfLength_t len = 0;
  if (Is(c, "EFFE")) return Effect(indent, prefix, c, depth);
  // In a 1.x file transitions and mobs can also pass the TRKG test, so they are excluded by name.
  // Transitions must get to their own branch below, which prints the cut point.
  if (v1 && Is(c, "TRKG") && !Is(c, "TRAN") && !Is(c, "MOBJ")) return Group1x(indent, prefix, c, depth);
  if (omfErr_t e = omfiComponentDescribe(file, c, &kind, &len); e != OM_ERR_NONE)
    return Error(indent, prefix, "component", e);
  const std::string k = Kind(kind);
  if (Is(c, "SEQU")) {
    std::int32_t count = 0;
    omfiSequenceCountComponents(file, c, &count);
    Line(indent, prefix + Fmt("SEQU len=%" PRId64 " datakind=%s count=%d", len, k.c_str(), count));
    ToolkitIterator* it = nullptr;
    if (omfiIterCreate(file, &it) != OM_ERR_NONE) return;
    omfPosition_t pos = 0;
    ToolkitObject child = nullptr;
    for (;;) {
      omfErr_t e = omfiSequenceWalkComponents(it, c, nullptr, &pos, &child);
      if (e == OM_ERR_NO_MORE_OBJECTS) break;
      // The loop has no other end than OM_ERR_NO_MORE_OBJECTS, so a failing walk has to break out
      // here. Children already printed remain in the listing.
      if (e != OM_ERR_NONE) {
        Error(indent + 1, "", "sequence", e);
        break;
      }
      Component(indent + 1, Fmt("@%" PRId64 " ", pos), child, depth + 1);
    }
    omfiIterDestroy(it);
  } else if (Is(c, "SCLP")) {
    SourceRef ref;
    if (omfErr_t e = omfiSourceClipReadRef(file, c, &ref); e != OM_ERR_NONE) return Error(indent, prefix, "clip", e);
    // 64 bits hold both an unsigned 32-bit track ID and a signed 16-bit label, so either prints
    // without changing its value.
    std::int64_t track = ref.sourceTrackID;
    std::int16_t label = 0;
    // For a 1.x clip with a source, the stored track label is printed in place of the ID from the
    // reference. If the label can't be read, the ID stays.
    if (v1 && !NullUID(ref.sourceID) && omfsGetInt16Prop(file, c, OMFI_SCLP_SourceTrack, &label) == OM_ERR_NONE)
      track = label;
    std::string line = Fmt("SCLP len=%" PRId64 " datakind=%s ref=%s track=%" PRId64 " start=%" PRId64, len, k.c_str(),
                           Ref(ref.sourceID).c_str(), track, ref.startTime);
    omfLength_t inLen = 0, outLen = 0;
    std::int32_t inType = 0, outType = 0;
    // The flags start out false, so a clip whose fades are not reported gets no fade fields.
    bool hasIn = false, hasOut = false;
    omfiSourceClipReadFades(file, c, &inLen, &inType, &hasIn, &outLen, &outType, &hasOut);
    if (hasIn) line += Fmt(" fadein=%" PRId64 ":%s", inLen, FadeName(inType));
    if (hasOut) line += Fmt(" fadeout=%" PRId64 ":%s", outLen, FadeName(outType));
    Line(indent, prefix + line);
  } else if (Is(c, "FILL")) {
    Line(indent, prefix + Fmt("FILL len=%" PRId64 " datakind=%s", len, k.c_str()));
  } else if (Is(c, "TRAN")) {
    ToolkitObject effect = nullptr;
    omfPosition_t cut = 0;
    if (omfErr_t e = omfiTransitionDescribe(file, c, nullptr, nullptr, &cut, &effect); e != OM_ERR_NONE)
      return Error(indent, prefix, "transition", e);
    std::string line = Fmt("TRAN len=%" PRId64 " datakind=%s cut=%" PRId64, len, k.c_str(), cut);
    // In 1.x files the effect ID sits on the transition itself. It is appended outside Fmt, so the
    // 1023-character limit does not cut it.
    if (v1 && omfsIsPropPresent(file, c, OMFI_CPNT_EffectID, omfi_NoTypeGiven))
      line += " effect1x=\"" + Text(c, OMFI_CPNT_EffectID) + "\"";
    Line(indent, prefix + line);
    // The effect may be null, as it is for 1.x transitions, which have no separate effect object.
    if (effect) Effect(indent + 1, "effect: ", effect, depth + 1);
  } else if (Is(c, "CVAL")) {
    std::uint8_t buf[64];
    // The number of bytes the call delivered. Value is given n and not the buffer's size, so the
    // unused rest of buf is not printed.
    std::int32_t n = 0;
    omfLength_t size = 0;
    omfiDataValueReadSize(file, c, &size);
    if (omfErr_t e = omfiConstValueDescribe(file, c, nullptr, nullptr, sizeof buf, &n, buf); e != OM_ERR_NONE)
      return Error(indent, prefix, "value", e);
    Line(indent, prefix + Fmt("CVAL len=%" PRId64 " datakind=%s value=%s size=%" PRId64, len, k.c_str(),
                              Value(k, buf, n).c_str(), size));
  } else if (Is(c, "VVAL")) {
    // The status of both calls is ignored: if nothing is written, the line shows "?" and 0 points.
    std::int32_t interp = 0, points = 0;
    omfiVaryValueDescribe(file, c, nullptr, &interp, nullptr);
    omfiVaryValueCountPoints(file, c, &points);
    Line(indent, prefix + Fmt("VVAL len=%" PRId64 " datakind=%s interp=%s points=%d", len, k.c_str(),
                              interp == 1 ? "const" : interp == 2 ? "linear" : "?", points));
    ToolkitIterator* it = nullptr;
    if (omfiIterCreate(file, &it) != OM_ERR_NONE) return;
    ToolkitObject point = nullptr;
    while (omfiVaryValueWalkPoints(it, c, &point) == OM_ERR_NONE) {
      Rational t{0, 1};
      std::int32_t hint = 0, n = 0;
      ToolkitObject pk = nullptr;
      std::uint8_t buf[64];
      omfLength_t size = 0;
      omfiDataValueReadSize(file, point, &size);
      // A point that can't be read gets an error line and the walk moves on to the next.
      if (omfErr_t e = omfiControlPointDescribe(file, point, &t, &hint, &pk, sizeof buf, &n, buf); e != OM_ERR_NONE) {
        Error(indent + 1, "", "point", e);
        continue;
      }
      // Each point is decoded by its own data kind, not by the kind of the varying value around
      // it.
      const std::string pkName = Kind(pk);
      Line(indent + 1, Fmt("point time=%d/%d hint=%d datakind=%s value=%s size=%" PRId64, t.numerator, t.denominator,
                           hint, pkName.c_str(), Value(pkName, buf, n).c_str(), size));
    }
    omfiIterDestroy(it);
  } else if (Is(c, "NEST")) {
    std::int32_t slots = 0;
    omfiNestCountSlots(file, c, &slots);
    Line(indent, prefix + Fmt("NEST len=%" PRId64 " datakind=%s slots=%d", len, k.c_str(), slots));
    Children(indent + 1, c, depth, "slot", omfiNestWalkSlots, true);
  } else if (Is(c, "SREF")) {
    std::uint32_t scope = 0, slot = 0;
    omfiScopeRefDescribe(file, c, nullptr, nullptr, &scope, &slot);
    Line(indent, prefix + Fmt("SREF len=%" PRId64 " datakind=%s relScope=%u relSlot=%u", len, k.c_str(), scope, slot));
  } else if (Is(c, "SLCT")) {
    // The selected component is printed apart from the alternates. If it can't be read, an error
    // line takes its place and the alternates still follow.
    std::int32_t alternates = 0;
    ToolkitObject selected = nullptr;
    omfiSelectorCountAlternates(file, c, &alternates);
    Line(indent, prefix + Fmt("SLCT len=%" PRId64 " datakind=%s alternates=%d", len, k.c_str(), alternates));
    if (omfErr_t e = omfiSelectorDescribe(file, c, nullptr, nullptr, &selected); e != OM_ERR_NONE)
      Error(indent + 1, "selected: ", "selector", e);
    else
      Component(indent + 1, "selected: ", selected, depth + 1);
    Children(indent + 1, c, depth, "alternate", omfiSelectorWalkAlternates, false);
  } else if (Is(c, "MGRP")) {
    const std::int32_t choices = omfsCountObjRefArrayElems(file, c, OMFI_MGRP_Choices);
    Line(indent, prefix + Fmt("MGRP len=%" PRId64 " datakind=%s choices=%d", len, k.c_str(), choices));
    for (std::int32_t i = 1; i <= choices; ++i) {
      ToolkitObject choice = nullptr;
      // Choices are read straight from the property array, counted from 1. One that can't be read
      // is passed over without an error line.
      if (omfsGetObjRefArrayElem(file, c, OMFI_MGRP_Choices, i, &choice) == OM_ERR_NONE)
        Component(indent + 1, "choice: ", choice, depth + 1);
    }
  } else if (Is(c, "TCCP")) {
    TimecodeValue tc{0, 0, 0};
    if (omfErr_t e = omfiTimecodeDescribe(file, c, nullptr, &tc); e != OM_ERR_NONE)
      return Error(indent, prefix, "timecode", e);
    Line(indent, prefix + Fmt("TCCP len=%" PRId64 " start=%u drop=%u fps=%u", len, tc.startFrame, tc.drop, tc.fps));
  } else if (Is(c, "ECCP")) {
    omfPosition_t start = 0;
    std::int32_t film = 0, code = 0;
    // The start is a 32-bit integer under one property in 1.x files and a position under another
    // in 2.x files. Both end up in the same 64-bit variable, so the line has one form.
    if (v1) {
      std::int32_t s = 0;
      omfsGetInt32Prop(file, c, OMFI_ECCP_StartEC, &s);
      start = s;
    } else {
      omfsGetPositionProp(file, c, OMFI_ECCP_Start, &start);
    }
    omfsGetEnum16Prop(file, c, OMFI_ECCP_FilmKind, &film);
    omfsGetEnum16Prop(file, c, OMFI_ECCP_CodeFormat, &code);
    Line(indent, prefix + Fmt("ECCP len=%" PRId64 " start=%" PRId64 " filmKind=%d codeFormat=%d", len, start, film, code));
  } else {
    // A component class without a branch of its own still appears, with its class ID and length,
    // but nothing below it is followed.
    Line(indent, prefix + Fmt("OBJ class=%s len=%" PRId64 " datakind=%s", Class(c).c_str(), len, k.c_str()));
  }
}

// IDs of the file mobs whose media data lies in this file.
std::set<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>> EmbeddedMediaIds(ToolkitFile* file, bool v1) {
  std::set<std::tuple<std::int32_t, std::uint32_t, std::uint32_t>> ids;
  ToolkitObject head = omfsFileGetHead(file);
  // A 1.x file keeps an index of media data by mob ID in its head object, so the IDs can be read
  // without visiting the data objects. A 2.x file keeps an array of data objects, and each one has
  // to be asked for its mob ID.
  if (v1) {
    const std::int32_t n = omfsCountMobIndexEntries(file, head, OMFI_MediaData);
    for (std::int32_t i = 1; i <= n; ++i) {
      UID id{0, 0, 0};
      if (omfsGetMobIndexEntry(file, head, OMFI_MediaData, i, &id, nullptr) == OM_ERR_NONE) ids.insert(Lister::Key(id));
    }
    return ids;
  }
  const std::int32_t n = omfsCountObjRefArrayElems(file, head, OMFI_HEAD_MediaData);
  for (std::int32_t i = 1; i <= n; ++i) {
    ToolkitObject data = nullptr;
    UID id{0, 0, 0};
    // An entry that can't be read is left out, and its mob is then listed with present=0.
    if (omfsGetObjRefArrayElem(file, head, OMFI_HEAD_MediaData, i, &data) == OM_ERR_NONE &&
        omfsGetUIDProp(file, data, OMFI_MDAT_MobID, &id) == OM_ERR_NONE)
      ids.insert(Lister::Key(id));
  }
  return ids;
}

// The media line of one sound track of a file mob: the stream as the toolkit describes it and
// the checksum of this track's channel (its physical track or label number; without one, the
// track's place among the mob's tracks) over every sample.
void MediaLine(Lister& L, ToolkitObject mob, ToolkitObject track, std::uint32_t number, std::uint32_t trackID,
               std::uint32_t place, bool present) {
  ToolkitFile* file = L.file;
  // Counted from 1. A 1.x label is used only if positive and a 2.x physical number only if
  // readable and not zero; otherwise the track's place decides, so the second track of a mob
  // without numbers takes channel 2.
  std::uint32_t channel = 0;
  if (L.v1) {
    std::int16_t label = 0;
    omfiTrackGetLabelNumber(file, track, &label);
    channel = label > 0 ? static_cast<std::uint32_t>(label) : place;
  } else if (omfiTrackGetPhysicalNumber(file, track, &channel) != OM_ERR_NONE || channel == 0) {
    channel = place;
  }
  // The offset below subtracts 1 from this unsigned number, and 0 would wrap round to a huge
  // value.
  if (channel == 0) channel = 1;
  ToolkitMedia* media = nullptr;
  if (omfErr_t e = omfmMediaOpenFromFileMob(file, mob, trackID, &media); e != OM_ERR_NONE)
    return L.Error(2, "", "media", e);
  Rational rate{0, 1};
  std::int32_t bits = 0, channels = 0;
  omfLength_t samples = 0;
  char codec[5] = "????";
  omfmMediaDescribeAudio(media, &rate, &bits, &channels);
  omfmMediaCountSamples(media, &samples);
  omfmMediaGetCodecID(media, codec);
  // Rounds up to whole bytes: 16 bits take 2 bytes, 20 bits take 3.
  const std::int32_t bytes = (bits + 7) / 8;
  const std::size_t frameBytes = static_cast<std::size_t>(bytes) * static_cast<std::size_t>(channels);
  // The byte offset of the channel inside a frame, with the channel held to those the stream has.
  // For 16-bit stereo, channel 2 starts at byte 2, and so does channel 3; in a mono stream every
  // channel number gives 0.
  const std::size_t at = static_cast<std::size_t>(std::min<std::uint32_t>(channel, static_cast<std::uint32_t>(channels)) - 1) *
                         static_cast<std::size_t>(bytes);
  // The starting value of 32-bit FNV-1a. Each byte is combined by XOR before the multiplication,
  // and the product wraps at 32 bits. The hash runs on from block to block.
  std::uint32_t hash = 2166136261u;
  std::vector<std::uint8_t> block(frameBytes * 4096);
  for (;;) {
    std::int64_t got = 0;
    if (omfErr_t e = omfmMediaFetchSamples(media, 4096, static_cast<std::int64_t>(block.size()), block.data(), &got);
        e != OM_ERR_NONE) {
      // The handle must be closed here as well as after the loop, since the return skips the other
      // call.
      omfmMediaHandleClose(media);
      return L.Error(2, "", "media samples", e);
    }
    if (got <= 0) break;
    // Counts in bytes and takes whole frames only: with 4-byte frames and 10 bytes received, the
    // frames at 0 and 4 are used and the last two bytes are not. From each frame only the chosen
    // channel's bytes enter the hash.
    for (std::size_t f = 0; f + frameBytes <= static_cast<std::size_t>(got); f += frameBytes)
      for (std::int32_t b = 0; b < bytes; ++b) hash = (hash ^ block[f + at + static_cast<std::size_t>(b)]) * 16777619u;
  }
  omfmMediaHandleClose(media);
  // The present field comes from the caller's search for media data in this file; it does not say
  // whether the stream could be opened, as a failed open has already returned.
  L.Line(2, Fmt("media track=%u present=%d codec=%s rate=%d/%d bits=%d channels=%d samples=%" PRId64
                " bytesPerSample=%d pcm_fnv1a=%08x",
                number, present ? 1 : 0, codec, rate.numerator, rate.denominator, bits, channels, samples, bytes, hash));
}

// What sorting and the mob's first line need, read once per mob. kindOrder is the main sort key
// and also the index into the table of kind names.
struct MobRow {
  ToolkitObject mob;
  int kindOrder;
  std::string kind, name;
  UID id;
};

void ListMob(Lister& L, const MobRow& row, const std::string& label, bool mediaPresent) {
  ToolkitFile* file = L.file;
  ToolkitObject mob = row.mob;
  std::int32_t slots = 0;
  omfiMobCountTracks(file, mob, &slots);
  // The tracks are collected before anything is printed, because the mob's first line already
  // states how many of its slots are tracks.
  std::vector<ToolkitObject> trackList;
  int tracks = 0;
  {
    ToolkitIterator* it = nullptr;
    omfiIterCreate(file, &it);
    ToolkitObject t = nullptr;
    while (omfiMobWalkTracks(it, mob, nullptr, &t) == OM_ERR_NONE) {
      trackList.push_back(t);
      tracks += omfiTrackIsTrack(file, t, nullptr) ? 1 : 0;
    }
    omfiIterDestroy(it);
  }
  L.Line(0, Fmt("mob %s kind=%s name=\"%s\" primary=%d slots=%d tracks=%d", label.c_str(), row.kind.c_str(),
                row.name.c_str(), omfiMobIsPrimary(file, mob, nullptr) ? 1 : 0, slots, tracks));
  if (row.kind == "COMP") {
    omfLength_t len = 0;
    std::int32_t type = 0;
    Rational unit{0, 1};
    // The length decides whether the line appears at all. If only the type or unit is missing,
    // their presets print as "none" and 0/1.
    if (omfsGetLengthProp(file, mob, OMFI_CMOB_DefFadeLength, &len) == OM_ERR_NONE) {
      omfsGetEnum16Prop(file, mob, OMFI_CMOB_DefFadeType, &type);
      omfsGetRationalProp(file, mob, OMFI_CMOB_DefFadeEditUnit, &unit);
      L.Line(1, Fmt("defaultfade len=%" PRId64 " type=%s unit=%d/%d", len, Lister::FadeName(type), unit.numerator,
                    unit.denominator));
    }
  }
  ToolkitObject desc = nullptr;
  // The descriptor hangs on a different property in 1.x and 2.x files. A source mob whose
  // descriptor can't be read simply has no descriptor line.
  if (omfiMobIsSource(file, mob, nullptr) &&
      omfsGetObjRefProp(file, mob, L.v1 ? OMFI_MOBJ_PhysicalMedia : OMFI_SMOB_MediaDescription, &desc) == OM_ERR_NONE) {
    std::string line = "descriptor class=" + L.Class(desc);
    if (L.Is(desc, "MDFL")) {
      Rational rate{0, 1};
      omfLength_t length = 0;
      bool isOmfi = false;
      omfsGetRationalProp(file, desc, OMFI_MDFL_SampleRate, &rate);
      omfsGetLengthProp(file, desc, OMFI_MDFL_Length, &length);
      omfsGetBooleanProp(file, desc, OMFI_MDFL_IsOMFI, &isOmfi);
      line += Fmt(" samplerate=%d/%d length=%" PRId64 " isOMFI=%d", rate.numerator, rate.denominator, length,
                  isOmfi ? 1 : 0);
      // Each of the three summary properties is tried, and only those whose size can be read add a
      // field.
      for (omfProperty_t summary : {OMFI_AIFD_Summary, OMFI_WAVD_Summary, OMFI_TIFD_Summary}) {
        omfLength_t size = 0;
        if (omfsPropertyGetSize(file, desc, summary, &size) == OM_ERR_NONE) line += Fmt(" summaryBytes=%" PRId64, size);
      }
      if (omfsIsPropPresent(file, desc, OMFI_DIDD_Compression, omfi_NoTypeGiven))
        line += " compression=\"" + L.Text(desc, OMFI_DIDD_Compression) + "\"";
      std::int32_t w = 0, h = 0;
      // Width and height are printed together or not at all.
      if (omfsGetInt32Prop(file, desc, OMFI_DIDD_StoredWidth, &w) == OM_ERR_NONE &&
          omfsGetInt32Prop(file, desc, OMFI_DIDD_StoredHeight, &h) == OM_ERR_NONE)
        line += Fmt(" stored=%dx%d", w, h);
    }
    L.Line(1, line);
    const std::int32_t locators = omfsCountObjRefArrayElems(file, desc, OMFI_MDES_Locator);
    for (std::int32_t i = 1; i <= locators; ++i) {
      ToolkitObject loc = nullptr;
      if (omfsGetObjRefArrayElem(file, desc, OMFI_MDES_Locator, i, &loc) != OM_ERR_NONE) continue;
      const std::string cls = L.Class(loc);
      std::string path;
      // The class decides which property holds the path. A locator of another class is still
      // listed, with an empty path.
      if (cls == "DOSL") path = L.Text(loc, OMFI_DOSL_PathName);
      else if (cls == "UNXL") path = L.Text(loc, OMFI_UNXL_PathName);
      else if (cls == "TXTL") path = L.Text(loc, OMFI_TXTL_Name);
      else if (cls == "NETL") path = L.Text(loc, OMFI_NETL_URLString);
      else if (cls == "MACL") path = L.Text(loc, OMFI_MACL_FileName);
      else if (cls == "WINL") path = L.Text(loc, OMFI_WINL_PathName);
      L.Line(2, Fmt("locator class=%s path=\"%s\"", cls.c_str(), path.c_str()));
    }
  }
  int position = 0;
  for (ToolkitObject t : trackList) {
    // Raised before any of the skips below, so a track that fails still uses up its number and
    // later tracks keep their place in the file. MediaLine depends on this number too.
    ++position;
    Rational rate{0, 1};
    char name[256] = "";
    omfPosition_t origin = 0;
    std::uint32_t id = 0;
    ToolkitObject seg = nullptr, kind = nullptr;
    omfLength_t len = 0;
    const bool isTrack = omfiTrackIsTrack(file, t, nullptr);
    // Only a track has a name, an origin and an ID to read. For a plain slot, just the edit rate
    // and the segment are fetched.
    omfErr_t e = isTrack ? omfiTrackDescribe(file, t, &rate, sizeof name, name, &origin, &id, &seg)
                         : omfiTrackReadSegment(file, t, &rate, &seg);
    if (e != OM_ERR_NONE) {
      L.Error(1, "", "track", e);
      continue;
    }
    if ((e = omfiComponentDescribe(file, seg, &kind, &len)) != OM_ERR_NONE) {
      L.Error(1, "", "track segment", e);
      continue;
    }
    const std::string k = L.Kind(kind);
    if (!isTrack) {
      L.Line(1, Fmt("slot %d (not a track) datakind=%s editrate=%d/%d length=%" PRId64, position, k.c_str(),
                    rate.numerator, rate.denominator, len));
    } else if (L.v1) {
      std::int16_t labelNumber = 0;
      omfiTrackGetLabelNumber(file, t, &labelNumber);
      L.Line(1, Fmt("track %d name=\"%s\" datakind=%s editrate=%d/%d origin=%" PRId64 " length=%" PRId64 " label=%d",
                    position, name, k.c_str(), rate.numerator, rate.denominator, origin, len, labelNumber));
    } else {
      std::uint32_t phys = 0;
      omfiTrackGetPhysicalNumber(file, t, &phys);
      L.Line(1, Fmt("track %u name=\"%s\" datakind=%s editrate=%d/%d origin=%" PRId64 " length=%" PRId64 " phys=%u", id,
                    name, k.c_str(), rate.numerator, rate.denominator, origin, len, phys));
    }
    // For a 1.x file the track's position is passed as its ID, since 1.x tracks are numbered here
    // by place.
    if (isTrack && row.kind == "FILE" && k == "omfi:data:Sound")
      MediaLine(L, mob, t, L.v1 ? static_cast<std::uint32_t>(position) : id, id, static_cast<std::uint32_t>(position),
                mediaPresent);
    L.Component(2, "", seg, 0);
  }
}

// Builds the whole text for an open file. The revision has to be settled first, because v1 steers
// nearly every later read.
std::string List(ToolkitFile* file) {
  Lister L;
  L.file = file;
  std::int32_t revision = 0;
  omfsFileGetRevision(file, &revision);
  // IMA files are read along the 1.x paths too; only the revision line names them separately.
  L.v1 = revision != kOmfRev2x;
  L.Line(0, "omfprobe 1");
  L.Line(0, std::string("revision: ") + (revision == kOmfRev2x ? "2.x" : revision == kOmfRevIMA ? "IMA" : "1.x"));
  L.Line(0, std::string("byteorder: ") + (omfsFileIsBigEndian(file) ? "MM" : "II"));

  ToolkitObject head = omfsFileGetHead(file);
  std::int32_t idents = 0;
  // The identification list is read as raw 4-byte reference keys, so this must match the size of
  // the key buffer below.
  const std::int32_t refSize = 4;
  if (omfsArrayPropCount(file, head, OMFI_HEAD_IdentificationList, omfi_ObjRefArray, refSize, &idents) != OM_ERR_NONE)
    idents = 0;
  L.Line(0, Fmt("idents: %d", idents));
  for (std::int32_t i = 1; i <= idents; ++i) {
    std::uint8_t key[4];
    ToolkitObject idnt = nullptr;
    omfErr_t e = omfsArrayPropReadElem(file, head, OMFI_HEAD_IdentificationList, omfi_ObjRefArray, refSize, i, key);
    // The key is resolved only if it was read, so a failure in either step ends in the same single
    // error line.
    if (e == OM_ERR_NONE) e = omfsObjRefResolveKey(file, key, &idnt);
    if (e != OM_ERR_NONE) {
      L.Error(0, "", "ident", e);
      continue;
    }
    ProductVersion v{0, 0, 0, 0, 0};
    std::int32_t productID = 0;
    // Two letters M, 0x4D4D, mean big-endian. Any other value prints as II, including the 0 left
    // when the property can't be read.
    std::int16_t order = 0;
    omfsGetProductVersionProp(file, idnt, OMFI_IDNT_ProductVersion, &v);
    omfsGetInt32Prop(file, idnt, OMFI_IDNT_ProductID, &productID);
    omfsGetInt16Prop(file, idnt, OMFI_IDNT_IDByteOrder, &order);
    L.Line(0, Fmt("ident %d company=\"%s\" product=\"%s\" version=%u.%u.%u.%u/%u platform=\"%s\" productID=%d "
                  "byteorder=%s",
                  i, L.Text(idnt, OMFI_IDNT_CompanyName).c_str(), L.Text(idnt, OMFI_IDNT_ProductName).c_str(), v.major,
                  v.minor, v.tertiary, v.patchLevel, v.type, L.Text(idnt, OMFI_IDNT_Platform).c_str(), productID,
                  order == 0x4D4D ? "MM" : "II"));
  }

  std::vector<MobRow> rows;
  int counts[6] = {0, 0, 0, 0, 0, 0}, primary = 0;
  static const char* kKinds[] = {"COMP", "MASTER", "FILE", "TAPE", "FILM", "SOURCE"};
  ToolkitIterator* it = nullptr;
  omfiIterCreate(file, &it);
  ToolkitObject mob = nullptr;
  while (omfiFileWalkMobs(it, file, nullptr, &mob) == OM_ERR_NONE) {
    // Starts as kind 5, "SOURCE", which remains if none of the tests below applies. The first test
    // that succeeds wins, so each mob is counted under one kind.
    MobRow row{mob, 5, "", "", {0, 0, 0}};
    if (omfiMobIsComposition(file, mob, nullptr)) row.kindOrder = 0;
    else if (omfiMobIsMaster(file, mob, nullptr)) row.kindOrder = 1;
    else if (omfiMobIsFile(file, mob, nullptr)) row.kindOrder = 2;
    else if (omfiMobIsTape(file, mob, nullptr)) row.kindOrder = 3;
    else if (omfiMobIsFilm(file, mob, nullptr)) row.kindOrder = 4;
    row.kind = kKinds[row.kindOrder];
    char name[4096] = "";
    omfiMobDescribe(file, mob, &row.id, sizeof name, name);
    row.name = name;
    ++counts[row.kindOrder];
    primary += omfiMobIsPrimary(file, mob, nullptr) ? 1 : 0;
    rows.push_back(row);
  }
  omfiIterDestroy(it);
  L.Line(0, Fmt("mobs: total=%d comp=%d master=%d file=%d tape=%d film=%d other=%d primary=%d", static_cast<int>(rows.size()), counts[0],
                counts[1], counts[2], counts[3], counts[4], counts[5], primary));
  // Sorting by kind, name and ID makes the listing independent of the order in which the file
  // holds its mobs. Only mobs equal in all three keep their order from the walk.
  std::stable_sort(rows.begin(), rows.end(), [](const MobRow& a, const MobRow& b) {
    if (a.kindOrder != b.kindOrder) return a.kindOrder < b.kindOrder;
    if (a.name != b.name) return a.name < b.name;
    if (a.id.prefix != b.id.prefix) return a.id.prefix < b.id.prefix;
    if (a.id.major != b.id.major) return a.id.major < b.id.major;
    return a.id.minor < b.id.minor;
  });
  // A label is the place of the first of the mobs with that ID.
  for (std::size_t i = 0; i < rows.size(); ++i) L.labels.emplace(Lister::Key(rows[i].id), "M" + std::to_string(i + 1));
  const auto embedded = EmbeddedMediaIds(file, L.v1);
  // The label is fetched by ID, not by place: if the second and third rows share an ID, both are
  // listed as M2 and M3 does not occur.
  for (const MobRow& row : rows) ListMob(L, row, L.Ref(row.id), embedded.count(Lister::Key(row.id)) != 0);
  L.Line(0, Fmt("end errors=%d", L.errors));
  return L.out;
}

// Takes over a successfully opened file and closes it once the text is complete. After a failed
// open it leaves the handle alone and returns a short listing with the same first and last lines
// as a full one.
std::string ListOpened(omfErr_t e, ToolkitFile* file) {
  std::string out;
  if (e != OM_ERR_NONE) {
    out = Fmt("omfprobe 1\n!error open: %d %s\nend errors=1\n", e, omfsErrorText(e));
  } else {
    out = List(file);
    omfsFileCloseAndFree(file);
  }
  return out;
}

}  // namespace

// The session must be running before the file is opened and must outlast it; ListOpened has closed
// the file by the time the session stops. If the session does not start, there is nothing to stop.
std::string ListOmfFile(const std::string& path) {
  if (omfsSessionStart() != OM_ERR_NONE) return "omfprobe 1\n!error session\nend errors=1\n";
  ToolkitFile* file = nullptr;
  const omfErr_t e = omfsFileOpenForRead(path.c_str(), omfsActiveSession, &file);
  std::string out = ListOpened(e, file);
  omfsSessionStop();
  return out;
}

std::string ListOmfBytes(const std::string& bytes, const std::string& name) {
  if (omfsSessionStart() != OM_ERR_NONE) return "omfprobe 1\n!error session\nend errors=1\n";
  ToolkitFile* file = nullptr;
  // The bytes belong to the caller and stay valid until the file is closed inside ListOpened, so
  // the toolkit may read from them throughout the listing.
  const omfErr_t e = omfsFileOpenBytes(bytes.data(), bytes.size(), name.c_str(), omfsActiveSession, &file);
  std::string out = ListOpened(e, file);
  omfsSessionStop();
  return out;
}
