/*
 * Tests the toolkit's writing side by creating OMF files in a temporary folder, closing them, and
 * examining the result through a new session, as raw bytes or as a text listing. The tests cover
 * the identification object in both byte orders, a file that grows past 4 GB, and the fate of an
 * earlier file at the target path. The toolkit keeps its active session in a global, so inner
 * blocks end the writing session before a reading one starts; what is read back then comes from
 * the disk and not from the writer's state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "FileState.h"
#include "Listing.h"
#include "omfi/OMToolkitWrite.h"
#include "os/os_services.h"
#include "support/TempDir.h"

namespace {

// The pinned time must turn up twice in the written file: as the major part of a new mob ID and as
// the seconds of the identification's date.
constexpr std::int64_t kClock = 1700000000;

// Holds one toolkit session for a scope. A test may stop the session itself, as the
// dropped-creation case does, so the destructor stops it only while omfsActiveSession is still
// set. It then puts the clock override back to -1, so a time pinned by one test does not carry
// over into the next.
struct Session {
  Session() { EXPECT_EQ(omfsSessionStart(), OM_ERR_NONE); }
  ~Session() {
    if (omfsActiveSession) omfsSessionStop();
    os::SetClockOverride(-1);
  }
};

// Counts regular files directly inside the folder; subfolders are neither counted nor entered.
std::size_t FilesIn(const std::string& folder) {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

// Reads the first entry of the head's identification list, counting from 1, as a 4-byte key and
// resolves that key to an object. The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value; callers must therefore test the result for null before using it.
ToolkitObject Identification(ToolkitFile* file) {
  std::uint8_t key[4];
  ToolkitObject idnt = nullptr;
  std::int32_t count = 0;
  ToolkitObject head = omfsFileGetHead(file);
  EXPECT_EQ(omfsArrayPropCount(file, head, OMFI_HEAD_IdentificationList, omfi_ObjRefArray, 4, &count), OM_ERR_NONE);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(omfsArrayPropReadElem(file, head, OMFI_HEAD_IdentificationList, omfi_ObjRefArray, 4, 1, key), OM_ERR_NONE);
  EXPECT_EQ(omfsObjRefResolveKey(file, key, &idnt), OM_ERR_NONE);
  return idnt;
}

// A created file carries this product's identification, its properties in their fixed order,
// both versions stored with their last two numbers exchanged and read back in record order, in
// either byte order; its label says it holds a 2.x file.
TEST(CreateFile, IdentificationReadsBackInRecordOrder) {
  for (std::int16_t order : {kByteOrderLittle, kByteOrderBig}) {
    SCOPED_TRACE(order);
    TempDir dir;
    const std::string path = dir.File("ident.omf");
    {
      Session s;
      // The clock is pinned before the file and the mob are created, since both take their time
      // from it. The Session destructor undoes this at the end of the block, so the reading
      // session below can only get kClock from the file.
      os::SetClockOverride(kClock);
      ToolkitFile* file = nullptr;
      ASSERT_EQ(omfsFileCreateRev2InOrder(path.c_str(), order, &file), OM_ERR_NONE);
      ToolkitObject mob = nullptr;
      UID id{0, 0, 0};
      ASSERT_EQ(omfiCompMobCreate(file, "Mix", &mob), OM_ERR_NONE);
      ASSERT_EQ(omfiMobGetMobID(file, mob, &id), OM_ERR_NONE);
      EXPECT_EQ(id.prefix, 551);
      EXPECT_EQ(id.major, static_cast<std::uint32_t>(kClock));
      ASSERT_EQ(omfsFileCloseAndFree(file), OM_ERR_NONE);
    }
    Session s;
    ToolkitFile* file = nullptr;
    ASSERT_EQ(omfsFileOpenForRead(path.c_str(), omfsActiveSession, &file), OM_ERR_NONE);
    EXPECT_EQ(omfsFileIsBigEndian(file), order == kByteOrderBig);
    ToolkitObject idnt = Identification(file);
    ASSERT_NE(idnt, nullptr);
    char text[256];
    ASSERT_EQ(omfsGetStringProp(file, idnt, OMFI_IDNT_CompanyName, text, sizeof text), OM_ERR_NONE);
    EXPECT_STREQ(text, "Velmora Products LLC.");
    ASSERT_EQ(omfsGetStringProp(file, idnt, OMFI_IDNT_ProductName, text, sizeof text), OM_ERR_NONE);
    EXPECT_STREQ(text, "Ostrand Soundloom Quillane OMF Converter");
    ASSERT_EQ(omfsGetStringProp(file, idnt, OMFI_IDNT_ProductVersionString, text, sizeof text), OM_ERR_NONE);
    EXPECT_STREQ(text, "7.0.0.1");
    ASSERT_EQ(omfsGetStringProp(file, idnt, OMFI_IDNT_Platform, text, sizeof text), OM_ERR_NONE);
    EXPECT_STREQ(text, "Pc");

    // Starting every field at 9, a value none of the expected versions contains, makes a field
    // that the getter leaves unwritten show up as a mismatch.
    ProductVersion v{9, 9, 9, 9, 9}, tk{9, 9, 9, 9, 9};
    ASSERT_EQ(omfsGetProductVersionProp(file, idnt, OMFI_IDNT_ProductVersion, &v), OM_ERR_NONE);
    EXPECT_EQ(std::vector<int>({v.major, v.minor, v.tertiary, v.patchLevel, v.type}), std::vector<int>({0, 0, 100, 0, 2}));
    ASSERT_EQ(omfsGetProductVersionProp(file, idnt, OMFI_IDNT_ToolkitVersion, &tk), OM_ERR_NONE);
    EXPECT_EQ(std::vector<int>({tk.major, tk.minor, tk.tertiary, tk.patchLevel, tk.type}), std::vector<int>({2, 2, 0, 0, 1}));
    // Reads the five 16-bit numbers singly at byte offsets 0, 2, 4, 6 and 8, which shows the
    // stored order. The getter above gave patchLevel 0 and type 2, ending in 0, 2, while the
    // stored sequence ends in 2, 0.
    std::vector<int> stored;
    for (int i = 0; i < 5; ++i) {
      std::uint16_t n = 0;
      ASSERT_EQ(omfsPropertyReadData(file, idnt, OMFI_IDNT_ProductVersion, 2 * i, true, omfi_ProductVersion, 2, &n),
                OM_ERR_NONE);
      stored.push_back(n);
    }
    EXPECT_EQ(stored, std::vector<int>({0, 0, 100, 2, 0}));

    std::int32_t product = 0;
    std::int16_t idOrder = 0;
    // isGMT starts as true so that the EXPECT_FALSE below passes only if the getter really wrote
    // the field.
    TimeStamp date{0, true};
    ASSERT_EQ(omfsGetInt32Prop(file, idnt, OMFI_IDNT_ProductID, &product), OM_ERR_NONE);
    ASSERT_EQ(omfsGetInt16Prop(file, idnt, OMFI_IDNT_IDByteOrder, &idOrder), OM_ERR_NONE);
    ASSERT_EQ(omfsGetTimeStampProp(file, idnt, OMFI_IDNT_Date, &date), OM_ERR_NONE);
    EXPECT_EQ(product, 551);
    EXPECT_EQ(idOrder, order);
    EXPECT_EQ(date.seconds, static_cast<std::uint32_t>(kClock));
    EXPECT_FALSE(date.isGMT);

    std::vector<omfProperty_t> props;
    ToolkitIterator* it = nullptr;
    ASSERT_EQ(omfiIterCreate(file, &it), OM_ERR_NONE);
    // The walk stops at the first status other than OM_ERR_NONE, whether that is the end or a
    // failure. Comparing the full ordered list afterwards catches a walk that ended early.
    for (omfProperty_t p{}; omfsObjectWalkProperties(it, idnt, &p, nullptr) == OM_ERR_NONE;) props.push_back(p);
    omfiIterDestroy(it);
    EXPECT_EQ(props, std::vector<omfProperty_t>({OMFI_OOBJ_ObjClass, OMFI_IDNT_CompanyName, OMFI_IDNT_ProductName,
                                                 OMFI_IDNT_ProductVersion, OMFI_IDNT_ProductVersionString,
                                                 OMFI_IDNT_ProductID, OMFI_IDNT_Date, OMFI_IDNT_ToolkitVersion,
                                                 OMFI_IDNT_IDByteOrder, OMFI_IDNT_Platform}));
    omfsFileCloseAndFree(file);

    const std::string bytes = ReadWholeFile(path);
    ASSERT_GE(bytes.size(), 24u);
    // The label is the last 24 bytes of the file. Its fields are put together low byte first for
    // both values of order, so the same numbers are expected whatever the byte order of the file's
    // data.
    const auto* label = reinterpret_cast<const std::uint8_t*>(bytes.data() + bytes.size() - 24);
    EXPECT_EQ(label[8] | label[9] << 8, 0x0101);  // flags
    EXPECT_EQ(label[12] | label[13] << 8, 1);      // version 1.0
    EXPECT_EQ(label[14] | label[15] << 8, 0);
  }
}

// The TOC of a file holding more than 4 GB lies beyond 4 GB; such a file is created and opens
// again. The media value is reserved, not written, so the file stays sparse.
TEST(CreateFile, TableOfContentsBeyondFourGigabytes) {
  TempDir dir;
  const std::string path = dir.File("big.omf");
  // This is 4294971296 bytes. Cut to 32 bits it would become 4096, so a truncated size or offset
  // gives a plainly different result. The 64-bit operand matters, because 4 << 30 does not fit a
  // 32-bit int.
  constexpr std::uint64_t kMedia = (std::uint64_t{4} << 30) + 4096;
  {
    Session s;
    ToolkitFile* file = nullptr;
    ASSERT_EQ(omfsFileCreateRev2(path.c_str(), &file), OM_ERR_NONE);
    ToolkitObject data = nullptr;
    ASSERT_EQ(omfsObjectCreate(file, "AIFC", &data), OM_ERR_NONE);
    ASSERT_EQ(omfsPutUIDProp(file, data, OMFI_MDAT_MobID, UID{551, 1, 2}), OM_ERR_NONE);
    ASSERT_EQ(omfsPropertyWriteData(file, data, OMFI_AIFC_AudioData, 0, false, omfi_DataValue, 4, "FORM"), OM_ERR_NONE);
    // Linking the object into the head's media list is what lets the reading half find it again as
    // element 1.
    ASSERT_EQ(omfsAddObjRefArrayElem(file, omfsFileGetHead(file), OMFI_HEAD_MediaData, data), OM_ERR_NONE);
    std::uint32_t value = bento::kNone;
    // ReserveValue works on the container's value index, not on an object and property, so the
    // index is looked up first. The reservation extends the 4 bytes already written, which is why
    // the stored size below is kMedia + 4, or 4294971300.
    ASSERT_EQ(FindValue(file, data, OMFI_AIFC_AudioData, {omfi_DataValue}, &value), OM_ERR_NONE);
    ASSERT_TRUE(file->c().ReserveValue(value, kMedia));
    ASSERT_EQ(omfsFileCloseAndFree(file), OM_ERR_NONE);
  }
  std::uint64_t size = 0;
  ASSERT_TRUE(os::FileSizeByName(path, &size));
  EXPECT_GT(size, kMedia);
  {
    Session s;
    ToolkitFile* file = nullptr;
    ASSERT_EQ(omfsFileOpenForRead(path.c_str(), omfsActiveSession, &file), OM_ERR_NONE);
    EXPECT_TRUE(file->c().label().extended);
    ToolkitObject data = nullptr;
    ASSERT_EQ(omfsGetObjRefArrayElem(file, omfsFileGetHead(file), OMFI_HEAD_MediaData, 1, &data), OM_ERR_NONE);
    omfLength_t stored = 0;
    ASSERT_EQ(omfsPropertyGetSize(file, data, OMFI_AIFC_AudioData, &stored), OM_ERR_NONE);
    EXPECT_EQ(static_cast<std::uint64_t>(stored), kMedia + 4);
    char head[4];
    ASSERT_EQ(omfsPropertyReadData(file, data, OMFI_AIFC_AudioData, 0, false, omfi_DataValue, 4, head), OM_ERR_NONE);
    EXPECT_EQ(std::memcmp(head, "FORM", 4), 0);
    omfsFileCloseAndFree(file);
  }
  // The listing runs a session of its own.
  EXPECT_NE(ListOmfFile(path).find("end errors=0"), std::string::npos);
}

// An earlier file at the target path is replaced only by a successful close; a creation that
// is dropped leaves it as it was and leaves nothing else behind.
TEST(CreateFile, EarlierFileSurvivesADroppedCreation) {
  struct Case {
    const char* name;
    std::function<void(ToolkitFile*)> finish;
    bool replaced;
  };
  const Case cases[] = {
      {"closed", [](ToolkitFile* f) { EXPECT_EQ(omfsFileCloseAndFree(f), OM_ERR_NONE); }, true},
      {"session stopped with the file open", [](ToolkitFile*) { EXPECT_EQ(omfsSessionStop(), OM_ERR_NONE); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("export.omf");
    ASSERT_TRUE(WriteWholeFile(path, "earlier export"));
    Session s;
    ToolkitFile* file = nullptr;
    ASSERT_EQ(omfsFileCreateRev2(path.c_str(), &file), OM_ERR_NONE);
    ToolkitObject mob = nullptr;
    ASSERT_EQ(omfiCompMobCreate(file, "Mix", &mob), OM_ERR_NONE);
    // While the new file is still open, the target path must keep its old content.
    EXPECT_EQ(ReadWholeFile(path), "earlier export");
    c.finish(file);
    EXPECT_EQ(ReadWholeFile(path) != "earlier export", c.replaced);
    // A count of exactly one also shows that no working file is left beside the target, in either
    // case.
    EXPECT_EQ(FilesIn(dir.path()), 1u);
  }
  // A file that cannot be made at all leaves its folder empty.
  TempDir dir;
  Session s;
  ToolkitFile* file = nullptr;
  // The parent folder does not exist, so creation must fail at once and leave the output pointer
  // null.
  EXPECT_EQ(omfsFileCreateRev2(dir.File("missing/export.omf").c_str(), &file), OM_ERR_BENTO_PROBLEM);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(FilesIn(dir.path()), 0u);
}

}  // namespace
