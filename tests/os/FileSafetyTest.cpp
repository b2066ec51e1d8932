// The services that make a replaced file safe to rely on: which file a name leads to, flushes to
// the disk, the lock that keeps two writers of one target apart, and the seam that watches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_services.h"
#include "support/TempDir.h"

namespace {

os::FileStamp StampOf(const std::string& path) {
  os::FileStamp stamp;
  EXPECT_TRUE(os::StampByName(path, &stamp)) << path;
  return stamp;
}

TEST(OsStamps, AFileKeepsItsIdentityAcrossAMoveAndAReplacementHasAnother) {
  TempDir dir;
  const std::string a = dir.File("a"), b = dir.File("b"), c = dir.File("c");
  ASSERT_TRUE(WriteWholeFile(a, "first"));
  const os::FileStamp before = StampOf(a);
  const os::FileHandle h = os::OpenExistingForRead(a);
  os::FileStamp byHandle;
  ASSERT_TRUE(os::StampOf(h, &byHandle));
  EXPECT_EQ(byHandle, before);
  os::Close(h);
  ASSERT_TRUE(os::MoveFileReplace(a, b));
  EXPECT_EQ(StampOf(b), before);
  // Another file of the same size and contents put in its place under the same name.
  ASSERT_TRUE(WriteWholeFile(c, "first"));
  ASSERT_TRUE(os::MoveFileReplace(c, b));
  EXPECT_FALSE(StampOf(b).SameFile(before));
  os::FileStamp none;
  EXPECT_FALSE(os::StampByName(a, &none));
  EXPECT_EQ(os::GetLastError(), os::kErrFileNotFound);
}

TEST(OsStamps, AWriteInPlaceChangesTheStamp) {
  TempDir dir;
  const std::string path = dir.File("s");
  ASSERT_TRUE(WriteWholeFile(path, "0123456789"));
  const os::FileStamp before = StampOf(path);
  const os::FileHandle h = os::OpenForReadWrite(path);
  ASSERT_TRUE(os::WriteAt(h, 10, "ab", 2));
  os::Close(h);
  const os::FileStamp after = StampOf(path);
  EXPECT_TRUE(after.SameFile(before));
  EXPECT_EQ(after.size, 12u);
  EXPECT_FALSE(after == before);
}

TEST(OsFlush, FileAndFolderReachTheDisk) {
  TempDir dir;
  const std::string path = dir.File("f");
  const os::FileHandle h = os::CreateReplace(path);
  ASSERT_TRUE(os::WriteAt(h, 0, "abc", 3));
  EXPECT_TRUE(os::FlushFile(h));
  os::Close(h);
  EXPECT_TRUE(os::FlushFolderOf(path));
  EXPECT_FALSE(os::FlushFile(os::kInvalidHandle));
#ifndef _WIN32
  // On Windows a folder that cannot be flushed counts as done.
  EXPECT_FALSE(os::FlushFolderOf(dir.File("missing") + os::kPathSeparator + "f"));
#endif
}

TEST(OsLock, OneHolderAtATimeAndNothingLeftBehind) {
  TempDir dir;
  const std::string target = dir.File("mix.omf");
  const os::FileHandle first = os::LockTarget(target);
  ASSERT_NE(first, os::kInvalidHandle);
  EXPECT_TRUE(FileExists(os::TargetLockPath(target)));
  EXPECT_EQ(os::LockTarget(target), os::kInvalidHandle);
  EXPECT_EQ(os::GetLastError(), os::kErrSharingViolation);
  // Another target in the same folder is free.
  const os::FileHandle other = os::LockTarget(dir.File("other.omf"));
  EXPECT_NE(other, os::kInvalidHandle);
  os::UnlockTarget(other, dir.File("other.omf"));
  os::UnlockTarget(first, target);
  EXPECT_FALSE(FileExists(os::TargetLockPath(target)));
  const os::FileHandle again = os::LockTarget(target);
  EXPECT_NE(again, os::kInvalidHandle);
  os::UnlockTarget(again, target);
}

TEST(OsLock, ALockFileLeftByADeadHolderDoesNotStopTheNext) {
  TempDir dir;
  const std::string target = dir.File("mix.omf");
  ASSERT_TRUE(WriteWholeFile(os::TargetLockPath(target), ""));
  const os::FileHandle lock = os::LockTarget(target);
  ASSERT_NE(lock, os::kInvalidHandle);
  os::UnlockTarget(lock, target);
  EXPECT_FALSE(FileExists(os::TargetLockPath(target)));
  // A folder that is not there cannot hold a lock: that is not another holder.
  EXPECT_EQ(os::LockTarget(dir.File("missing") + os::kPathSeparator + "mix.omf"), os::kInvalidHandle);
  EXPECT_EQ(os::GetLastError(), os::kErrPathNotFound);
}

struct WatchedCall {
  os::FileCall call;
  std::string path, to;
  bool operator==(const WatchedCall&) const = default;
};

TEST(OsWatch, CallsAreSeenInOrderWithTheirFilesAndARefusalFailsThem) {
  TempDir dir;
  const std::string a = dir.File("a"), b = dir.File("b");
  std::vector<WatchedCall> seen;
  os::SetFileCallWatcher([&](const os::FileCallRecord& r) {
    seen.push_back({r.call, r.path, r.to});
    return !(r.call == os::FileCall::kDelete && r.path == b);
  });
  const os::FileHandle h = os::CreateReplace(a);
  os::WriteAt(h, 0, "x", 1);
  os::FlushFile(h);
  os::Close(h);
  os::MoveFileReplace(a, b);
  os::FlushFolderOf(b);
  EXPECT_FALSE(os::DeleteByName(b));
  EXPECT_EQ(os::GetLastError(), os::kErrIoDevice);
  os::SetFileCallWatcher({});
  EXPECT_TRUE(FileExists(b));
  using C = os::FileCall;
  EXPECT_EQ(seen, (std::vector<WatchedCall>{{C::kCreate, a, ""},
                                           {C::kWrite, a, ""},
                                           {C::kFlushFile, a, ""},
                                           {C::kReplace, a, b},
                                           {C::kFlushFolder, b, ""},
                                           {C::kDelete, b, ""}}));
  EXPECT_TRUE(os::DeleteByName(b));
}

}  // namespace
