/*
 * Replaces the writer's media calls with functions that record into the live FakeMedia. The
 * constructor makes that object the current one, resets the write count and installs the table;
 * the destructor undoes this. The calls are plain functions, so they reach the object through a
 * global pointer, and one FakeMedia can be live at a time.
 */
#include "FakeMedia.h"

namespace {

FakeMedia* g_fake = nullptr;
std::int32_t g_writes = 0;

// A handle is the stream's index plus one, so the first is not null. Being an index, it stays
// valid when the vector grows.
ToolkitMedia* HandleOf(std::size_t index) { return reinterpret_cast<ToolkitMedia*>(index + 1); }
FakeStream& StreamOf(ToolkitMedia* media) { return g_fake->streams.at(reinterpret_cast<std::size_t>(media) - 1); }

omfErr_t Create(ToolkitFile*, ToolkitObject, ToolkitObject, Rational rate, std::int32_t bits, ToolkitMedia** media) {
  if (g_fake->failCreate) return 84;
  FakeStream s;
  s.bits = bits;
  s.rate = rate;
  g_fake->streams.push_back(s);
  *media = HandleOf(g_fake->streams.size() - 1);
  return 0;
}

omfErr_t Write(ToolkitMedia* media, std::int64_t count, const void* buffer) {
  // The count runs across all streams and includes raw writes and commits; the failing write is
  // counted too.
  if (g_writes++ == g_fake->failWriteAt) return 84;
  FakeStream& s = StreamOf(media);
  s.blocks.push_back(count);
  // Bits round up to whole bytes, so 24-bit samples take 3 each.
  s.bytes.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count * ((s.bits + 7) / 8)));
  return 0;
}

omfErr_t WriteRaw(ToolkitMedia* media, std::int64_t count, const void* buffer) {
  StreamOf(media).raw = true;
  return Write(media, count, buffer);
}

// The room is scratch of the stream's own; a commit takes in what was filled, as a write would.
omfErr_t Room(ToolkitMedia* media, std::int64_t count, void** room) {
  FakeStream& s = StreamOf(media);
  s.room.assign(static_cast<std::size_t>(count * ((s.bits + 7) / 8)), '\xEE');
  *room = s.room.data();
  return 0;
}

omfErr_t Commit(ToolkitMedia* media, std::int64_t filled) {
  FakeStream& s = StreamOf(media);
  const auto bytes = static_cast<std::size_t>(filled * ((s.bits + 7) / 8));
  if (bytes > s.room.size()) return 100;
  // An empty commit records no block and leaves the stream unmarked.
  if (filled == 0) return 0;
  s.filled = true;
  return WriteRaw(media, filled, s.room.data());
}

omfErr_t Close(ToolkitMedia* media) {
  StreamOf(media).closed = true;
  return 0;
}

omfErr_t Link(ToolkitFile*, ToolkitObject, const char*, std::int32_t) {
  ++g_fake->links;
  return 0;
}
omfErr_t RawOpen(const char*, std::int32_t, ToolkitSession*, ToolkitFile**) { return 18; }
omfErr_t Fill(ToolkitFile*, ToolkitObject, ToolkitFile*) { return 0; }

const WriterMediaCalls kFakeCalls = {Create, Write, WriteRaw, Close, Link, RawOpen, Fill, Room, Commit};

}  // namespace

FakeMedia::FakeMedia() {
  g_fake = this;
  g_writes = 0;
  SetWriterMediaCalls(&kFakeCalls);
}

FakeMedia::~FakeMedia() {
  SetWriterMediaCalls(nullptr);
  g_fake = nullptr;
}
