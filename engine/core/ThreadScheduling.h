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

// Marks the calling thread as the one that makes the frames, as a headset's system does for an
// app's frame thread: when it wakes for a frame it runs at once and keeps its core to the frame's
// end, ahead of every ordinary thread of any program (SCHED_FIFO at the lowest real-time
// priority). Threads and processes it starts afterwards are ordinary ones (SCHED_RESET_ON_FORK).
// It must sleep between frames, as a paced frame loop does. Needs the privilege (CAP_SYS_NICE
// or an RLIMIT_RTPRIO above 0); false, and the thread unchanged, where the system refuses it.
bool MarkThisThreadAsFrameThread();

// Whether the calling thread was marked as the frame thread, for tests.
bool ThisThreadIsFrameThread();

}  // namespace engine
