/*
 * Compares, copies and hand-builds containers for the tests. Snapshot and the two copiers walk
 * alike: the application objects, then each object's values along the next links until kNone,
 * leaving out the container's own entries on the TOC object. The plain CopyContainer moves values
 * in chunks and keeps the IDs of names; CopyContainerRenaming loads each value whole, lets the
 * edit change it and defines the names anew. The CopyContainer overload with an edit goes through
 * the renaming copier.
 */
#include "BentoTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "bento/Endian.h"
#include "os/os_services.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

std::vector<std::string> SampleOmfFiles() {
  std::vector<std::string> out;
  std::error_code ec;
  // With an error code, a missing folder gives an empty range, not an exception. The extension
  // must match in case.
  for (const auto& e : fs::directory_iterator(fs::path(OMF_SAMPLES_DIR), ec)) {
    if (e.path().extension() == ".omf") out.push_back(SamplePath(e.path().filename().string()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string SamplePath(const std::string& fileName) {
  return std::string(OMF_SAMPLES_DIR) + os::kPathSeparator + fileName;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  const std::string s = ReadWholeFile(path);
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

namespace {

std::string IdText(bento::Container& c, std::uint32_t id) {
  const char* name = c.GlobalName(id);
  return name ? std::string(name) : "#" + std::to_string(id);
}

// Properties up to kPropTocDeleted on the TOC object belong to the container itself; others on
// that object are treated like the application's.
bool IsBentoOwn(const bento::Object& o, const bento::Value& v) {
  return o.id == bento::kTocObjectId && v.property <= bento::kPropTocDeleted;
}

}  // namespace

std::string Snapshot(bento::Container& c) {
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < c.ObjectCount(); ++i)
    if (c.ObjectAt(i).kind == bento::ObjectKind::kApplication) order.push_back(i);
  // Sorted by ID, so that containers holding the same objects in another table order give the same
  // text. The order of values within an object still counts.
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return c.ObjectAt(a).id < c.ObjectAt(b).id; });
  std::ostringstream out;
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t oi : order) {
    const bento::Object& o = c.ObjectAt(oi);
    out << "object " << o.id << "\n";
    for (std::uint32_t v = c.FirstValue(oi); v != bento::kNone; v = c.ValueAt(v).next) {
      const bento::Value& val = c.ValueAt(v);
      if (IsBentoOwn(o, val)) continue;
      bytes.resize(static_cast<std::size_t>(val.size));
      std::size_t got = 0;
      const bool ok = c.ReadValue(v, 0, bytes.data(), bytes.size(), &got);
      out << "  " << IdText(c, val.property) << " : " << IdText(c, val.type) << " size " << val.size
          << (ok && got == bytes.size() ? "" : " UNREADABLE") << " fnv ";
      // 32-bit FNV-1a: xor the byte in, then multiply. An empty value prints the start value,
      // 811c9dc5.
      std::uint32_t h = 2166136261u;
      for (std::uint8_t b : bytes) h = (h ^ b) * 16777619u;
      out << std::hex << h << std::dec << "\n";
    }
  }
  return out.str();
}

bool CopyContainer(bento::Container& from, const std::string& path, std::string* error) {
  // The handler writes through `error`, which must point to a string for as long as `to` can
  // report.
  auto to = bento::Container::Create(path, bento::kLabelFlagsLittleEndian,
                                     [error](int, const std::string& text) { *error = text; });
  if (!to) return false;
  // Names keep their IDs so that object references inside the value bytes stay valid.
  auto defineAs = [&](std::uint32_t id) -> bool {
    // IDs below kFirstUserId need no definition here, and an ID that already has its name is not
    // defined twice.
    if (id < bento::kFirstUserId || to->GlobalName(id)) return true;
    const std::uint32_t oi = from.FindObject(id);
    const char* name = from.GlobalName(id);
    if (oi == bento::kNone || !name) return false;
    return from.ObjectAt(oi).kind == bento::ObjectKind::kPropertyDefinition ? to->DefineProperty(name, id) != 0
                                                                             : to->DefineType(name, id) != 0;
  };
  std::vector<std::uint8_t> chunk(1 << 16);
  for (std::uint32_t oi = 0; oi < from.ObjectCount(); ++oi) {
    const bento::Object& o = from.ObjectAt(oi);
    if (o.kind != bento::ObjectKind::kApplication) continue;
    if (o.id != bento::kTocObjectId && !to->NewObjectWithId(o.id)) return false;
    for (std::uint32_t v = from.FirstValue(oi); v != bento::kNone; v = from.ValueAt(v).next) {
      const bento::Value& val = from.ValueAt(v);
      if (IsBentoOwn(o, val)) continue;
      if (!defineAs(val.property) || !defineAs(val.type)) return false;
      // The value starts empty and grows by at most 65536 bytes at a time, so a large one need not
      // fit in memory: with full reads, 150000 bytes go as 65536, 65536 and 18928.
      std::uint32_t out = to->SetValue(o.id, val.property, val.type, nullptr, 0, false);
      if (out == bento::kNone) return false;
      for (std::uint64_t at = 0; at < val.size;) {
        std::size_t got = 0;
        // A read of nothing with bytes still due must fail, or the loop would not end.
        if (!from.ReadValue(v, at, chunk.data(), chunk.size(), &got) || got == 0) return false;
        if (!to->AppendValue(out, chunk.data(), got)) return false;
        at += got;
      }
    }
  }
  return to->Close();
}

void Put8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> MakeFormat2Container(const std::vector<std::uint8_t>& data,
                                               const std::vector<std::uint8_t>& toc, std::uint16_t major,
                                               std::uint16_t minor) {
  std::vector<std::uint8_t> out = data;
  while (out.size() % 4) out.push_back(0xFF);
  // Taken after the padding: 10 data bytes put the TOC at 12.
  const auto tocOffset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), toc.begin(), toc.end());
  const std::uint8_t magic[8] = {0xA4, 0x43, 0x4D, 0xA5, 0x48, 0x64, 0x72, 0xD7};
  out.insert(out.end(), magic, magic + 8);
  // The label's last 16 bytes: flags, buffer size, version, then offset and size of the TOC. The
  // size counts neither the padding nor the label.
  std::uint8_t f[16];
  bento::Store16LE(f, 0x0101);
  bento::Store16LE(f + 2, 1);
  bento::Store16LE(f + 4, major);
  bento::Store16LE(f + 6, minor);
  bento::Store32LE(f + 8, tocOffset);
  bento::Store32LE(f + 12, static_cast<std::uint32_t>(toc.size()));
  out.insert(out.end(), f, f + 16);
  return out;
}

// `into` must outlive every use of the handler; a later error overwrites an earlier one.
bento::ErrorHandler Capture(CapturedError* into) {
  return [into](int code, const std::string& text) {
    into->code = code;
    into->text = text;
  };
}

bool CopyContainer(bento::Container& from, const std::string& path, std::string* error, const ValueEdit& edit) {
  return CopyContainerRenaming(from, path, error,
                               [&](bento::ObjectId o, std::string& p, std::string& t, std::vector<std::uint8_t>& b) {
                                 return edit(o, p, t, b);
                               });
}

bool CopyContainerRenaming(bento::Container& from, const std::string& path, std::string* error,
                           const RenamingEdit& edit) {
  auto to = bento::Container::Create(path, bento::kLabelFlagsLittleEndian,
                                     [error](int, const std::string& text) { *error = text; });
  if (!to) return false;
  std::vector<std::uint8_t> bytes;
  // Objects first, so that the definitions made below take IDs no object needs.
  for (std::uint32_t oi = 0; oi < from.ObjectCount(); ++oi) {
    const bento::Object& o = from.ObjectAt(oi);
    if (o.kind == bento::ObjectKind::kApplication && o.id != bento::kTocObjectId && !to->NewObjectWithId(o.id))
      return false;
  }
  for (std::uint32_t oi = 0; oi < from.ObjectCount(); ++oi) {
    const bento::Object& o = from.ObjectAt(oi);
    if (o.kind != bento::ObjectKind::kApplication) continue;
    for (std::uint32_t v = from.FirstValue(oi); v != bento::kNone; v = from.ValueAt(v).next) {
      const bento::Value& val = from.ValueAt(v);
      if (IsBentoOwn(o, val)) continue;
      const char* p = from.GlobalName(val.property);
      const char* t = from.GlobalName(val.type);
      // Without both names there is nothing to define in the new container, so the value is left
      // out.
      if (!p || !t) continue;
      std::string type = t, property = p;
      bytes.resize(static_cast<std::size_t>(val.size));
      std::size_t got = 0;
      if (!from.ReadValue(v, 0, bytes.data(), bytes.size(), &got)) return false;
      // Asked before the names are defined, so a value left out leaves no definition behind.
      if (!edit(o.id, property, type, bytes)) continue;
      const bento::PropertyId prop = to->DefineProperty(property);
      const bento::TypeId typ = to->DefineType(type);
      if (!prop || !typ) return false;
      // The size is the one after the edit, which may have made the value longer or shorter.
      if (to->SetValue(o.id, prop, typ, bytes.data(), bytes.size()) == bento::kNone) return false;
    }
  }
  return to->Close();
}
