// Opening and listing an OMF file: the largest sample, and a generated 2.x file of 100,000
// composition mobs (each with one track holding a filler).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Listing.h"
#include "bento/Container.h"
#include "bento/Endian.h"

#include "support/BenchSupport.h"

namespace {

// Generates an OMF file straight through the Bento container and times ListOmfFile on it and on
// the largest sample. Writer turns property and type names into ids and stores values as bytes;
// ManyMobs uses it to build the object graph from the leaves up, since a reference needs its
// target's id. The generated file is built on first use, before the timed loop starts, and is
// deleted when the process ends. ListFile takes an empty path to mean that there is nothing to
// list.
struct Writer {
  bento::Container& c;
  std::uint32_t Prop(const char* name) { return c.DefineProperty(name); }
  std::uint32_t Type(const char* name) { return c.DefineType(name); }
  void Set(bento::ObjectId o, const char* prop, const char* type, const void* data, std::size_t size) {
    // The flag is true for all types but omfi:String, told apart by the type's name.
    c.SetValue(o, Prop(prop), Type(type), data, size, std::strcmp(type, "omfi:String") != 0);
  }
  void Ref(bento::ObjectId o, const char* prop, bento::ObjectId target) {
    std::uint8_t key[4];
    // Stored low byte first to match the container's little-endian label: id 0x00010203 becomes 03
    // 02 01 00.
    bento::Store32LE(key, target);
    Set(o, prop, "omfi:ObjRef", key, 4);
  }
  bento::ObjectId Object(const char* cls) {
    const bento::ObjectId o = c.NewObject();
    Set(o, "OMFI:OOBJ:ObjClass", "omfi:ClassID", cls, 4);
    return o;
  }
  // Takes integers of at most 8 bytes, the size of the buffer. Shifting gives little-endian bytes
  // on any host: a 32-bit 100 is stored as 64 00 00 00, and -1 as four FF bytes.
  template <typename T>
  void Num(bento::ObjectId o, const char* prop, const char* type, T v) {
    std::uint8_t b[8];
    for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
    Set(o, prop, type, b, sizeof(T));
  }
};

struct RemovedAtExit {
  std::string path;
  ~RemovedAtExit() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

const std::string& ManyMobs() {
  static const RemovedAtExit file{[] {
    const std::string path = (std::filesystem::temp_directory_path() / "bench-omfi-many-mobs.omf").string();
    auto c = bento::Container::Create(path, bento::kLabelFlagsLittleEndian, nullptr);
    Writer w{*c};
    // Object 1 is used without a NewObject call and carries the HEAD properties.
    w.Set(1, "OMFI:OOBJ:ObjClass", "omfi:ClassID", "HEAD", 4);
    const std::uint8_t version[2] = {2, 0};
    w.Set(1, "OMFI:HEAD:Version", "omfi:VersionType", version, 2);
    w.Set(1, "OMFI:HEAD:ByteOrder", "omfi:Int16", "II", 2);
    const bento::ObjectId picture = w.Object("DDEF");
    // 17 characters and the terminating zero.
    w.Set(picture, "OMFI:DDEF:DataKindID", "omfi:UniqueName", "omfi:data:Picture", 18);
    // Both arrays start with a 2-byte count followed by 4-byte object ids. The mobs' count stays
    // zero until the loop has added the ids.
    std::vector<std::uint8_t> defs(2), mobs(2);
    bento::Store16LE(defs.data(), 1);
    defs.resize(6);
    // The address is taken after the resize, which may move the vector's storage.
    bento::Store32LE(&defs[2], picture);
    w.Set(1, "OMFI:HEAD:DefinitionObjects", "omfi:ObjRefArray", defs.data(), defs.size());
    const int kMobs = 100000;
    for (int i = 0; i < kMobs; ++i) {
      // Each round adds four objects, FILL, TRKD, MSLT and CMOB, so the loop makes 400,000.
      const bento::ObjectId fill = w.Object("FILL");
      w.Ref(fill, "OMFI:CPNT:DataKind", picture);
      w.Num<std::int32_t>(fill, "OMFI:CPNT:Length", "omfi:Length32", 100 + i % 50);
      const bento::ObjectId trkd = w.Object("TRKD");
      w.Num<std::uint32_t>(trkd, "OMFI:TRKD:TrackID", "omfi:UInt32", 1);
      w.Num<std::int32_t>(trkd, "OMFI:TRKD:Origin", "omfi:Position32", 0);
      const bento::ObjectId slot = w.Object("MSLT");
      w.Ref(slot, "OMFI:MSLT:Segment", fill);
      const std::int32_t rate[2] = {25, 1};
      w.Set(slot, "OMFI:MSLT:EditRate", "omfi:Rational", rate, 8);
      w.Ref(slot, "OMFI:MSLT:TrackDesc", trkd);
      const bento::ObjectId mob = w.Object("CMOB");
      // The middle number sets the mobs apart, running from 1,000,000 to 1,099,999.
      const std::uint32_t uid[3] = {551, 1000000u + static_cast<std::uint32_t>(i), 7};
      w.Set(mob, "OMFI:MOBJ:MobID", "omfi:UID", uid, 12);
      const std::string name = "Composition " + std::to_string(i);
      w.Set(mob, "OMFI:MOBJ:Name", "omfi:String", name.c_str(), name.size() + 1);
      std::uint8_t slots[6];
      bento::Store16LE(slots, 1);
      bento::Store32LE(slots + 2, slot);
      w.Set(mob, "OMFI:MOBJ:Slots", "omfi:ObjRefArray", slots, 6);
      std::uint8_t key[4];
      bento::Store32LE(key, mob);
      mobs.insert(mobs.end(), key, key + 4);
    }
    bento::Store16LE(mobs.data(), 0xFFFF);  // more than the count field can say
    // The value's own size still covers all the ids: 2 + 100,000 * 4 = 400,002 bytes.
    w.Set(1, "OMFI:HEAD:Mobs", "omfi:ObjRefArray", mobs.data(), mobs.size());
    c->Close();
    return path;
  }()};
  return file.path;
}

void ListFile(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("no file");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string listing = ListOmfFile(path);
    bytes = listing.size();
    benchmark::DoNotOptimize(listing.data());
  }
  state.counters["listing_bytes"] = static_cast<double>(bytes);
}

void BM_ListLargestSample(benchmark::State& state) { ListFile(state, LargestSample()); }
void BM_ListHundredThousandMobs(benchmark::State& state) { ListFile(state, ManyMobs()); }

BENCHMARK(BM_ListLargestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListHundredThousandMobs)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
