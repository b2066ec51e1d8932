// Opens arbitrary bytes as a container and reads everything it lists: every value of every
// object, every global name, every reference a reference list can resolve.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bento/CMApi.h"
#include "bento/Container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto c = bento::Container::Open(bento::MemoryBytes(std::vector<std::uint8_t>(data, data + size)), "fuzz", nullptr);
  if (!c) return 0;
  std::uint8_t buf[4096];
  for (std::uint32_t oi = 0; oi < c->ObjectCount(); ++oi) {
    CMObject object = c->ObjectHandle(oi);
    for (std::uint32_t v = c->FirstValue(oi); v != bento::kNone; v = c->ValueAt(v).next) {
      const bento::Value& val = c->ValueAt(v);
      bento::ValueCursor cursor;
      std::size_t got = 0;
      for (std::uint64_t at = 0; at < val.size && at < (1u << 20); at += got) {
        if (!c->ReadValue(v, at, buf, sizeof buf, &got, &cursor) || got == 0) break;
      }
      if (val.size >= 4) {
        bento::ObjectId target = 0;
        if (c->ReadValue(v, 0, buf, 4, &got) && got == 4) c->ResolveReference(v, buf, &target);
      }
      CMProperty p = c->IdHandle(val.property);
      CMType t = c->IdHandle(val.type);
      (void)CMGetGlobalName(p);
      CMValue value = CMUseValue(object, p, t);
      if (value && CMGetValueSize(value) > 0) (void)CMReadValueData(value, buf, 0, 1);
    }
  }
  return 0;
}
