#pragma once
// Work shared in chunks by the calling thread and a crew of helper threads
// that sleep while idle.
//
// An OpenMP region splits its loop among a team and ends in a barrier that
// waits for every member, and libgomp's members spin while they wait. On a
// machine whose cores are busy with other programs a member may not run for a
// whole time slice, and the spinning ones take the processor from it: a short
// loop on all threads then takes several times as long as on one. Here the
// caller works through the chunks itself and helpers join as they wake; the
// caller waits only for chunks a helper has already taken, never for a helper
// that has not started, and helpers block instead of spinning.

#include <type_traits>

namespace kvr {

// Runs body(c) once for every c in [0, count), on the calling thread and on up
// to threads - 1 helpers, in whatever order they take the chunks, and returns
// when all are done. threads <= 1 or count <= 1 runs everything on the calling
// thread, in order. The first exception a chunk throws is rethrown here once
// the chunks already running have ended; the chunks not yet taken are then
// skipped. Safe to call from several threads at once; a body may call it again.
template <class Body>
void shareChunks(int count, int threads, Body&& body);

// The same with the body as a plain function and its context. (The template
// above adds nothing but this call, so code built for other instruction sets,
// such as the FFT's AVX2 unit, shares no inline library code through it.)
void shareChunks(int count, int threads, void (*body)(void* context, int chunk), void* context);

// The threads an OpenMP loop started here would get: omp_get_max_threads()
// outside any region, inside one only where nesting allows a new team, else 1.
int threadsForNewTeam();

template <class Body>
void shareChunks(int count, int threads, Body&& body) {
  using B = std::remove_reference_t<Body>;
  shareChunks(
      count, threads, [](void* b, int chunk) { (*static_cast<B*>(b))(chunk); },
      const_cast<void*>(static_cast<const void*>(&body)));
}

}  // namespace kvr
