#pragma once

namespace quillet {

// How the process's memory is handed back to the system: a recording
// allocates frames of megabytes (screen pictures, the encoder's pictures and
// look-ahead) on threads that live only as long as it does, and what it frees
// must not stay with the process.

// Gives every block of a mebibyte or more a mapping of its own, returned to
// the system when it is freed, in ordinary pages. Call once, first thing in
// main().
//
// glibc raises its threshold for such mappings to the largest block freed so
// far, so after the first freed frame the rest came from its heaps, where
// they fragmented and were never given back: Quillet grew by 30-40 MB with
// every recording and kept it. And x264 asks for huge pages for its pictures,
// each resident in full however little of it is used: 17-30 MB of a 1080p
// recording, for no speed we could measure.
void keepLargeBlocksMapped();

// Returns the free pages of the C library's heaps to the system: the small
// blocks a finished recording's threads freed (packets, samples, the
// encoders' tables) otherwise stay in their heaps, about 1 MB a recording.
// Takes a few milliseconds; call it off the main thread when a recording is
// done.
void returnFreedMemory();

} // namespace quillet
