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
// that has not started, and helpers block instead of spinning (after a few
// microseconds: the next job or phase often comes at once).

#include <type_traits>

namespace kvr {

// How long a thread polls before it sleeps: waiting for the last chunks of a
// phase to end, and, as a helper, for its caller's next job. Short by default,
// for callers whose jobs come now and then. A caller that posts jobs back to
// back on every thread of a busy machine, such as the Monte Carlo's batches,
// keeps its threads awake longer: beside other programs a thread that sleeps
// and wakes waits for a core again, and may be woken onto one where its crew
// already runs, while a thread that stays awake keeps its place.
struct Patience {
  int phaseEndMicroseconds = 30;
  int nextJobMicroseconds = 30;
};

// Runs body(c) once for every c in [0, count), on the calling thread and on up
// to threads - 1 helpers, in whatever order they take the chunks, and returns
// when all are done. threads <= 1 or count <= 1 runs everything on the calling
// thread, in order. The first exception a chunk throws is rethrown here once
// the chunks already running have ended; the chunks not yet taken are then
// skipped. Safe to call from several threads at once; a body may call it again.
template <class Body>
void shareChunks(int count, int threads, Body&& body);

// Phases that depend on each other, such as the row and column passes of a
// transform: body(phase, c) for every chunk c of phase 0, shared as above, and
// once every one of them has ended, of phase 1, and so on. The thread that
// ends a phase's last chunk starts the next phase, and the threads between two
// phases wait in the call instead of going back to sleep, so a phase starts
// without a trip through the caller. counts[p] chunks in phase p (0: skipped).
template <class Body>
void sharePhases(const int* counts, int phases, int threads, Body&& body, Patience patience = {});

// The same with the body as a plain function and its context. (The templates
// above add nothing but this call, so code built for other instruction sets,
// such as the FFT's AVX2 unit, shares no inline library code through them.)
void sharePhases(const int* counts, int phases, int threads, void (*body)(void* context, int phase, int chunk),
                 void* context, Patience patience = {});

// The threads an OpenMP loop started here would get: omp_get_max_threads()
// outside any region, inside one only where nesting allows a new team, else 1.
int threadsForNewTeam();

template <class Body>
void sharePhases(const int* counts, int phases, int threads, Body&& body, Patience patience) {
  using B = std::remove_reference_t<Body>;
  sharePhases(
      counts, phases, threads,
      [](void* b, int phase, int chunk) { (*static_cast<B*>(b))(phase, chunk); },
      const_cast<void*>(static_cast<const void*>(&body)), patience);
}

template <class Body>
void shareChunks(int count, int threads, Body&& body) {
  const int counts[1] = {count};
  sharePhases(counts, 1, threads, [&body](int, int chunk) { body(chunk); });
}

}  // namespace kvr
