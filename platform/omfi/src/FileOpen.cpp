// Opening a file for reading: the container, the HEAD, the revision and byte order, the tables
// built once per file; closing; the questions about a file.
#include <algorithm>
#include <cstring>
#include <new>

#include "FileState.h"
#include "media/MediaHooks.h"

// Opens an OMFI container for reading, interprets it as a ToolkitFile and closes it again. Both
// public open calls wrap their input in a byte source and hand it to OpenFrom, which opens the
// container, runs Interpret and registers the file with its session. Interpret works in a fixed
// order: the property registry before the first property read, the revision before the byte order,
// and both before the class, data kind and mob tables. Release undoes this for closing and
// discarding alike. The magic number marks a live file, and the small queries at the end test it
// through omfsFileIsValid.
ClassTag MakeTag(const char* four) {
  ClassTag t = 0;
  // The first character ends up in the top byte: "HEAD" becomes 0x48454144. The cast to an
  // unsigned byte keeps characters above 0x7F from sign-extending over the others.
  for (int i = 0; i < 4; ++i) t = (t << 8) | static_cast<std::uint8_t>(four[i]);
  return t;
}

std::string TagText(ClassTag tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
  return s;
}

// Comparing the container pointer rejects a handle that belongs to another open file. The handle
// is dereferenced, so it must still be alive.
bool IsFileObject(ToolkitFile* file, ToolkitObject obj) {
  return obj && !obj->isValue && obj->container() == file->container.get() && obj->index != bento::kNone;
}

ToolkitObject HandleOfId(ToolkitFile* file, bento::ObjectId id) {
  const std::uint32_t index = file->c().FindObject(id);
  if (index == bento::kNone) return nullptr;
  if (file->c().ObjectAt(index).kind != bento::ObjectKind::kApplication) return nullptr;
  return file->c().ObjectHandle(index);
}

namespace {

// Leaves both outputs alone on failure, which is what lets the defaults in Interpret stand.
omfErr_t ReadVersion(ToolkitFile* file, std::int32_t prop, std::uint8_t* major, std::uint8_t* minor) {
  std::uint8_t v[2];
  omfErr_t e = omfsPropertyReadData(file, file->head, static_cast<omfProperty_t>(prop), 0, false, omfi_VersionType, 2, v);
  if (e == OM_ERR_NONE) {
    *major = v[0];
    *minor = v[1];
  }
  return e;
}

omfErr_t Interpret(ToolkitFile* file) {
  file->head = HandleOfId(file, bento::kTocObjectId);
  if (!file->head) return OM_ERR_NOTOMFIFILE;
  file->classOf.assign(file->c().ObjectCount(), 0);
  BuildPropertyRegistry(file);

  char cls[4];
  const bool tag2 = omfsPropertyReadData(file, file->head, OMFI_OOBJ_ObjClass, 0, false, omfi_ClassID, 4, cls) == 0;
  const bool tag1 = !tag2 && omfsPropertyReadData(file, file->head, OMFI_ObjID, 0, false, omfi_ObjectTag, 4, cls) == 0;
  // The comparison runs only if one of the two reads succeeded, so cls is never examined unfilled.
  if ((!tag1 && !tag2) || std::memcmp(cls, "HEAD", 4) != 0) return OM_ERR_NOTOMFIFILE;

  std::uint8_t major = 1, minor = 0;
  if (ReadVersion(file, OMFI_HEAD_Version, &major, &minor) != OM_ERR_NONE)
    ReadVersion(file, OMFI_Version, &major, &minor);  // absent: 1.x
  // Version 2.0 is accepted but 2.1 is refused. A 1.5 file counts as kOmfRevIMA when the container
  // label's major number is at least 2, and as kOmfRev1x otherwise.
  if (major == 2 && minor == 0) file->revision = kOmfRev2x;
  else if (major == 1) file->revision = file->c().label().major >= 2 ? kOmfRevIMA : kOmfRev1x;
  else return OM_ERR_FILEREV_NOT_SUPP;

  std::uint8_t order[2];
  // v1() looks at the revision, so this can't move above the block that sets it.
  const omfProperty_t orderProp = file->v1() ? OMFI_ByteOrder : OMFI_HEAD_ByteOrder;
  if (omfsPropertyReadData(file, file->head, orderProp, 0, false, omfi_Int16, 2, order) != OM_ERR_NONE)
    return OM_ERR_BADBYTEORDER;
  if (order[0] == 'I' && order[1] == 'I') file->omfBigEndian = false;
  else if (order[0] == 'M' && order[1] == 'M') file->omfBigEndian = true;
  else return OM_ERR_BADBYTEORDER;

  LoadClassDictionary(file);
  BuildDatakinds(file);
  BuildMobTable(file);
  return OM_ERR_NONE;
}

bool LooksLikeRawMedia(bento::ByteSource& bytes) {
  char head[4];
  return bytes.ReadExactly(0, head, 4) && (std::memcmp(head, "FORM", 4) == 0 || std::memcmp(head, "RIFF", 4) == 0);
}

omfErr_t OpenFrom(std::unique_ptr<bento::ByteSource> bytes, const char* name, ToolkitSession* session,
                  ToolkitFile** out) {
  if (!omfsSessionIsValid(session)) return OM_ERR_BAD_SESSION;
  if (!out) return OM_ERR_NULL_PARAM;
  if (!bytes) return OM_ERR_BADOPEN;
  // Must be tested before the bytes are moved into the container. The answer only chooses the
  // error code if the container can't be opened.
  const bool raw = LooksLikeRawMedia(*bytes);
  session->containerErrorNumber = 0;
  session->containerErrorText.clear();
  auto container = bento::Container::Open(std::move(bytes), name, [session](int code, const std::string& text) {
    session->containerErrorNumber = code;
    session->containerErrorText = text;
  });
  if (!container) return raw ? OM_ERR_FILE_NOT_OMFI : OM_ERR_BENTO_PROBLEM;
  auto file = std::unique_ptr<ToolkitFile>(new (std::nothrow) ToolkitFile);
  if (!file) return OM_ERR_NOMEMORY;
  file->session = session;
  file->container = std::move(container);
  // Set before Interpret, so that omfsFileIsValid already accepts the file while its tables are
  // being built.
  file->magic = kFileMagic;
  if (omfErr_t e = Interpret(file.get()); e != OM_ERR_NONE) {
    file->magic = 0;
    return e;
  }
  // Registered while the unique_ptr still owns the file, so an exception from push_back doesn't
  // leak it.
  session->state->openFiles.push_back(file.get());
  *out = file.release();
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t omfsFileOpenForRead(const char* path, ToolkitSession* session, ToolkitFile** file) {
  if (!path) return OM_ERR_NULL_PARAM;
  return OpenFrom(bento::OpenFileForRead(path), path, session, file);
}

omfErr_t omfsFileOpenBytes(const void* bytes, std::size_t size, const char* name, ToolkitSession* session,
                           ToolkitFile** file) {
  // A null pointer with size 0 passes and gives an empty byte source. Other input is copied into a
  // vector, so the caller may free its buffer afterwards.
  if (!bytes && size) return OM_ERR_NULL_PARAM;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  return OpenFrom(bento::MemoryBytes(std::vector<std::uint8_t>(p, p + size)), name ? name : "", session, file);
}

namespace {

omfErr_t Release(ToolkitFile* file, bool finish) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (omfsSessionIsValid(file->session)) {
    auto& open = file->session->state->openFiles;
    open.erase(std::remove(open.begin(), open.end(), file), open.end());
  }
  ReleaseFileMedia(file, finish);
  // When discarding, Close is skipped and the result counts as success.
  const bool closed = !finish || file->container->Close();
  // Detached iterators fail IterUsable, and omfiIterDestroy no longer reaches into the freed file.
  for (ToolkitIterator* it : file->iterators) it->file = nullptr;
  file->magic = 0;
  delete file;  // a container dropped unfinished removes what it wrote
  // The file is gone even when this reports a failure, so the handle must not be used again.
  return closed ? OM_ERR_NONE : OM_ERR_BENTO_PROBLEM;
}

}  // namespace

omfErr_t omfsFileCloseAndFree(ToolkitFile* file) { return Release(file, true); }

omfErr_t DiscardFile(ToolkitFile* file) { return Release(file, false); }

bool omfsFileIsValid(const ToolkitFile* file) { return file && file->magic == kFileMagic && file->container; }

omfErr_t omfsFileGetRevision(ToolkitFile* file, std::int32_t* revision) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!revision) return OM_ERR_NULL_PARAM;
  *revision = file->revision;
  return OM_ERR_NONE;
}

bool omfsFileIsRaw(const ToolkitFile* file) { return omfsFileIsValid(file) && file->raw; }
bool omfsFileIsBigEndian(const ToolkitFile* file) { return omfsFileIsValid(file) && file->omfBigEndian; }
ToolkitSession* omfsFileGetSession(const ToolkitFile* file) { return omfsFileIsValid(file) ? file->session : nullptr; }
ToolkitObject omfsFileGetHead(ToolkitFile* file) { return omfsFileIsValid(file) ? file->head : nullptr; }
bool omfsFileGetCheckFlag(const ToolkitFile* file) { return omfsFileIsValid(file) && file->checkFlag; }
void omfsFileSetCheckFlag(ToolkitFile* file, bool on) {
  if (omfsFileIsValid(file)) file->checkFlag = on;
}
