#pragma once

namespace engine {

// Marks the calling thread as background work that runs beside the frame: downloads, decoding of
// pictures, meshes' shapes. The system still gives it a full share of the processor (its nice
// value stays), so nothing it does waits longer under load, but it no longer preempts a running
// thread when it wakes (SCHED_BATCH): the frame thread keeps its core through the frame and the
// woken worker runs at the frame's end or at the next tick. Threads whose latency is the user's
// (the room's connection, sound output, a video's decoding at playback pace) are not marked.
// Needs no privilege; false where the system refuses it.
bool MarkThisThreadAsBackground();

// Whether the calling thread was marked, for tests.
bool ThisThreadIsBackground();

}  // namespace engine
