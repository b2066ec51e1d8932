// Creating a 2.x file: the container written to a temporary file, the HEAD, the standard data
// kinds, the identification of this product; throwing a created file away; mob IDs.
#include <algorithm>
#include <cstring>
#include <new>
#include <random>

#include "WriteState.h"
#include "os/os_services.h"

namespace {

// Label flags of a container holding an OMF 2.x file.
constexpr std::uint16_t kLabelFlags2x = 0x0101;

// The data kinds every created file defines, in the order readers have seen them.
constexpr const char* kStandardDatakinds[] = {
    "omfi:data:NoDatakind", "omfi:data:Char",        "omfi:data:UInt8",         "omfi:data:UInt16",
    "omfi:data:UInt32",     "omfi:data:Int8",        "omfi:data:Int16",         "omfi:data:Int32",
    "omfi:data:Rational",   "omfi:data:Boolean",     "omfi:data:String",        "omfi:data:ColorSpace",
    "omfi:data:Color",      "omfi:data:Distance",    "omfi:data:Point",         "omfi:data:DirectionCode",
    "omfi:data:Polynomial", "omfi:data:Matte",       "omfi:data:Picture",       "omfi:data:Sound",
    "omfi:data:PictureWithMatte", "omfi:data:StereoSound", "omfi:data:Timecode", "omfi:data:Edgecode",
};

// The version of this toolkit, in record order.
constexpr ProductVersion kToolkitVersion = {2, 2, 0, 0, 1};

// The clock's seconds are narrowed to the 32 bits of an unsigned count.
TimeStamp Now() { return TimeStamp{static_cast<std::uint32_t>(os::CurrentTimeSeconds()), false}; }

omfErr_t PutHeadRaw(ToolkitFile* file, std::int32_t prop, std::int32_t type, const void* bytes, std::size_t size) {
  return PutValue(file, file->head, prop, type, bytes, size);
}

// Gives the object a reference list with no entries, so the property exists before anything is
// added. Two zero bytes are the same in both byte orders, so no Store16 is needed.
omfErr_t EmptyArray(ToolkitFile* file, ToolkitObject obj, std::int32_t prop) {
  const std::uint8_t none[2] = {0, 0};
  return PutValue(file, obj, prop, omfi_ObjRefArray, none, 2);
}

// Writes the HEAD in two parts: first its class, by hand through the container, then its
// properties through the ordinary put functions. The HEAD cannot come from NewObject because it is
// the object the container already has under its table-of-contents ID.
omfErr_t WriteHead(ToolkitFile* file) {
  bento::Container& c = file->c();
  // The HEAD is the container's first object; its class goes on it like on any other.
  const std::uint32_t classProp = c.DefineProperty(StandardPropertyName(OMFI_OOBJ_ObjClass));
  const std::uint32_t classType = c.DefineType(StandardTypeName(omfi_ClassID, false));
  if (classProp == 0 || classType == 0) return OM_ERR_BENTO_PROBLEM;
  // The IDs just defined are entered in both directions, code to container ID and back, so that
  // the rest of the writer knows the class property and its type as it knows others.
  file->properties[OMFI_OOBJ_ObjClass].bentoId = classProp;
  file->codeOfBentoProperty[classProp] = OMFI_OOBJ_ObjClass;
  file->typeIds[omfi_ClassID].push_back(classType);
  file->codeOfBentoType[classType] = omfi_ClassID;
  if (c.SetValue(bento::kTocObjectId, classProp, classType, "HEAD", 4) == bento::kNone) return OM_ERR_BENTO_PROBLEM;
  // Records the class in the file's own table as well as in the container; the entry has to exist
  // already, which is why the table is sized before this function is called.
  file->classOf[file->head->index] = MakeTag("HEAD");

  const std::uint8_t version[2] = {2, 0};
  // Both characters are equal in each marker, so the two bytes read the same whichever order a
  // reader assumes. That is why they are written raw, although the property's type is a 16-bit
  // integer.
  const char* order = file->omfBigEndian ? "MM" : "II";
  omfErr_t e = PutHeadRaw(file, OMFI_HEAD_Version, omfi_VersionType, version, 2);
  if (e == OM_ERR_NONE) e = PutHeadRaw(file, OMFI_HEAD_ByteOrder, omfi_Int16, order, 2);
  if (e == OM_ERR_NONE) e = omfsPutTimeStampProp(file, file->head, OMFI_HEAD_LastModified, Now());
  // The list starts empty, and the loop below fills it through MakeDatakind.
  if (e == OM_ERR_NONE) e = EmptyArray(file, file->head, OMFI_HEAD_DefinitionObjects);
  for (const char* name : kStandardDatakinds) {
    ToolkitObject kind = nullptr;
    // After a failure the remaining names are passed over, and the first error is the one returned
    // below the loop.
    if (e == OM_ERR_NONE) e = MakeDatakind(file, name, &kind);
  }
  if (e != OM_ERR_NONE) return e;
  std::uint8_t tk[12];
  // Three 32-bit numbers at offsets 0, 4 and 8, each in the file's byte order. Only these parts of
  // the version go on the HEAD; the whole record goes into the identification.
  Store32(file, tk, kToolkitVersion.major);
  Store32(file, tk + 4, kToolkitVersion.minor);
  Store32(file, tk + 8, kToolkitVersion.tertiary);
  if ((e = PutHeadRaw(file, OMFI_HEAD_ToolkitVersion, omfi_Int32Array, tk, 12)) != OM_ERR_NONE) return e;
  if ((e = EmptyArray(file, file->head, OMFI_HEAD_IdentificationList)) != OM_ERR_NONE) return e;
  return EmptyArray(file, file->head, OMFI_HEAD_Mobs);
}

// Records which product made the file, from the session's identification, as one IDNT object in
// the HEAD's list. It has to follow WriteHead, which creates that list and the HEAD's class.
omfErr_t WriteIdentification(ToolkitFile* file) {
  const ProductIdentification& id = file->session->identification;
  ToolkitObject idnt = nullptr;
  std::int16_t order = file->omfBigEndian ? kByteOrderBig : kByteOrderLittle;
  omfErr_t e = NewObject(file, "IDNT", &idnt);
  // The product may leave its strings null; the property is still written, with an empty string in
  // its place.
  if (e == OM_ERR_NONE) e = omfsPutStringProp(file, idnt, OMFI_IDNT_CompanyName, id.companyName ? id.companyName : "");
  if (e == OM_ERR_NONE) e = omfsPutStringProp(file, idnt, OMFI_IDNT_ProductName, id.productName ? id.productName : "");
  if (e == OM_ERR_NONE) e = omfsPutProductVersionProp(file, idnt, OMFI_IDNT_ProductVersion, id.productVersion);
  if (e == OM_ERR_NONE)
    e = omfsPutStringProp(file, idnt, OMFI_IDNT_ProductVersionString,
                          id.productVersionString ? id.productVersionString : "");
  if (e == OM_ERR_NONE) e = omfsPutInt32Prop(file, idnt, OMFI_IDNT_ProductID, id.productID);
  if (e == OM_ERR_NONE) e = omfsPutTimeStampProp(file, idnt, OMFI_IDNT_Date, Now());
  if (e == OM_ERR_NONE) e = omfsPutProductVersionProp(file, idnt, OMFI_IDNT_ToolkitVersion, kToolkitVersion);
  if (e == OM_ERR_NONE) e = omfsPutInt16Prop(file, idnt, OMFI_IDNT_IDByteOrder, order);
  if (e == OM_ERR_NONE)
    e = omfsPutStringProp(file, idnt, OMFI_IDNT_Platform, id.platform && *id.platform ? id.platform : "Unspecified");
  // Appended last, so the HEAD lists the identification only when its properties are all set.
  if (e == OM_ERR_NONE) e = AppendReference(file, file->head, OMFI_HEAD_IdentificationList, idnt);
  return e;
}

}  // namespace

// Builds a complete, empty file before the caller sees it: container, file state, HEAD,
// identification. `*out` is set only at the end, so on failure it keeps its old value.
omfErr_t omfsFileCreateRev2InOrder(const char* path, std::int16_t byteOrder, ToolkitFile** out) {
  ToolkitSession* session = omfsActiveSession;
  if (!omfsSessionIsValid(session)) return OM_ERR_BAD_SESSION;
  if (!path || !out) return OM_ERR_NULL_PARAM;
  if (byteOrder != kByteOrderLittle && byteOrder != kByteOrderBig) return OM_ERR_BADBYTEORDER;
  // Cleared first, so that a container error found in the session after a failure belongs to this
  // call and not to an earlier one.
  session->containerErrorNumber = 0;
  session->containerErrorText.clear();
  // The callback captures the bare session pointer, so the session has to outlive any use the
  // container makes of it.
  auto container = bento::Container::Create(path, kLabelFlags2x, [session](int code, const std::string& text) {
    session->containerErrorNumber = code;
    session->containerErrorText = text;
  });
  if (!container) return OM_ERR_BENTO_PROBLEM;
  auto file = std::unique_ptr<ToolkitFile>(new (std::nothrow) ToolkitFile);
  auto writer = std::shared_ptr<WriteState>(new (std::nothrow) WriteState);
  if (!file || !writer) return OM_ERR_NOMEMORY;  // the container's temporary file goes with it
  file->session = session;
  file->container = std::move(container);
  file->magic = kFileMagic;
  file->writer = std::move(writer);
  file->revision = kOmfRev2x;
  file->omfBigEndian = byteOrder == kByteOrderBig;
  // From here the order matters: the HEAD's handle comes from the container set above, the class
  // table gets one zero entry per existing object, and the property registry is built before
  // WriteHead enters IDs into it.
  file->head = HandleOfId(file.get(), bento::kTocObjectId);
  file->classOf.assign(file->c().ObjectCount(), 0);
  BuildPropertyRegistry(file.get());
  omfErr_t e = file->head ? WriteHead(file.get()) : OM_ERR_BENTO_PROBLEM;
  if (e == OM_ERR_NONE) e = WriteIdentification(file.get());
  if (e != OM_ERR_NONE) {
    // The handle is marked dead before its owner frees it on return. It was never put in the
    // session's list of open files, so nothing needs to be taken out there.
    file->magic = 0;
    return e;
  }
  // Listed while the unique pointer still owns the file: if the list cannot grow and throws, the
  // file is freed and not leaked.
  session->state->openFiles.push_back(file.get());
  *out = file.release();
  return OM_ERR_NONE;
}

omfErr_t omfsFileCreateRev2(const char* path, ToolkitFile** file) {
  return omfsFileCreateRev2InOrder(path, kByteOrderLittle, file);
}

omfErr_t omfsFileDiscard(ToolkitFile* file) {
  // Only a file that has writer state can be thrown away; a valid file without it gets the same
  // error as a bad handle.
  if (!omfsFileIsValid(file) || !file->writer) return OM_ERR_BAD_FHDL;
  return DiscardFile(file);  // a created container that is not closed removes its temporary file
}

// Defines a data kind in the file and makes it known by name. WriteHead uses it for the standard
// kinds.
omfErr_t MakeDatakind(ToolkitFile* file, const char* name, ToolkitObject* datakind) {
  ToolkitObject kind = nullptr;
  omfErr_t e = NewObject(file, "DDEF", &kind);
  if (e == OM_ERR_NONE) e = omfsPutUniqueNameProp(file, kind, OMFI_DDEF_DataKindID, name);
  if (e == OM_ERR_NONE) e = AppendReference(file, file->head, OMFI_HEAD_DefinitionObjects, kind);
  if (e != OM_ERR_NONE) return e;
  // Filled after the writes have succeeded, so a name found here belongs to a kind that the HEAD
  // lists. One table goes from name to object, the other back.
  file->datakindByName.emplace(name, kind);
  file->datakindName.emplace(kind, name);
  *datakind = kind;
  return OM_ERR_NONE;
}

UID NewMobID(ToolkitFile* file) {
  // Seconds and a counter that starts at a random place, so that two processes making mobs in
  // the same second do not make the same IDs.
  static std::uint32_t counter = std::random_device{}();
  // The counter is shared by all files of the process and moves on with each ID: two mobs made in
  // the same second after a counter of 500 get 501 and 502.
  return UID{file->session->identification.productID, static_cast<std::uint32_t>(os::CurrentTimeSeconds()), ++counter};
}

// Gives a new mob its identity, empty slot list and dates, then lists it in the HEAD. A primary
// mob is listed twice, among all mobs and among the primary ones.
omfErr_t RegisterMob(ToolkitFile* file, ToolkitObject mob, bool primary) {
  UID id = NewMobID(file);
  // Taken once, so that creation and modification times of a new mob are equal even if the second
  // changes between the two writes.
  const TimeStamp now = Now();
  omfErr_t e = omfsPutUIDProp(file, mob, OMFI_MOBJ_MobID, id);
  if (e == OM_ERR_NONE) e = EmptyArray(file, mob, OMFI_MOBJ_Slots);
  if (e == OM_ERR_NONE) e = omfsPutTimeStampProp(file, mob, OMFI_MOBJ_LastModified, now);
  if (e == OM_ERR_NONE) e = omfsPutTimeStampProp(file, mob, OMFI_MOBJ_CreationTime, now);
  if (e == OM_ERR_NONE) e = AppendReference(file, file->head, OMFI_HEAD_Mobs, mob);
  if (e == OM_ERR_NONE && primary) e = AppendReference(file, file->head, OMFI_HEAD_PrimaryMobs, mob);
  if (e != OM_ERR_NONE) return e;
  // The tables in memory follow only after every write succeeded; from then on the mob can be
  // found by its ID, as omfiSourceClipNew requires of a source.
  file->mobs.push_back({id, mob});
  file->mobById[id] = mob;  // a lookup finds the mob listed last
  if (primary) file->primaryMobs.insert(mob);
  return OM_ERR_NONE;
}

// A track is two objects: a description (TRKD) with ID, name and origin, and a slot (MSLT) that
// holds the segment and edit rate and refers to the description. The mob lists the slot.
omfErr_t AddTrack(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, const char* name, Rational editRate,
                  ToolkitObject segment, ToolkitObject* track) {
  if (omfErr_t e = CheckWrite(file, mob); e != OM_ERR_NONE) return e;
  if (!omfsObjectIsOfClass(file, mob, "MOBJ", nullptr)) return OM_ERR_INVALID_MOBTYPE;
  if (editRate.numerator <= 0 || editRate.denominator <= 0) return OM_ERR_ZERO_DIVIDE;
  ToolkitObject existing = nullptr;
  // Here success is the failing case: finding a track means the ID is already taken in this mob.
  if (omfiMobFindTrackByID(file, mob, trackID, &existing) == OM_ERR_NONE) return OM_ERR_DUPLICATE_TRACK_ID;
  ToolkitObject trkd = nullptr, slot = nullptr;
  omfErr_t e = NewObject(file, "TRKD", &trkd);
  if (e == OM_ERR_NONE) e = omfsPutPositionProp(file, trkd, OMFI_TRKD_Origin, 0);
  if (e == OM_ERR_NONE) e = omfsPutUInt32Prop(file, trkd, OMFI_TRKD_TrackID, trackID);
  // A null or empty name leaves the property out, so an unnamed track has none.
  if (e == OM_ERR_NONE && name && *name) e = omfsPutStringProp(file, trkd, OMFI_TRKD_TrackName, name);
  if (e == OM_ERR_NONE) e = NewObject(file, "MSLT", &slot);
  if (e == OM_ERR_NONE) e = omfsPutObjRefProp(file, slot, OMFI_MSLT_Segment, segment);
  if (e == OM_ERR_NONE) e = omfsPutRationalProp(file, slot, OMFI_MSLT_EditRate, editRate);
  if (e == OM_ERR_NONE) e = omfsPutObjRefProp(file, slot, OMFI_MSLT_TrackDesc, trkd);
  // The slot is appended once its segment, rate and description are in place, so the mob does not
  // list a half-made track.
  if (e == OM_ERR_NONE) e = AppendReference(file, mob, OMFI_MOBJ_Slots, slot);
  if (e != OM_ERR_NONE) return e;
  // What the caller gets is the slot, not the track description, and it may pass null if it needs
  // neither.
  if (track) *track = slot;
  return OM_ERR_NONE;
}
