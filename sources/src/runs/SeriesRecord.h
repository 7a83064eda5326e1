#pragma once
// A series is one run's: the radiographs, reference and dark images that one
// acquisition wrote into a projections folder, recorded beside them in
// "series.key" as they are written (SeriesRecorder.h). The record holds the
// set-up the images were computed from (a digest of its physics, without
// looks), the mesh files read, when and by which program the run started,
// the run's id that its images carry inside, and every image written so far
// with its identity (the band images of each, when they are saved, among
// them); it ends "whole", "interrupted" or "failed", and says "running"
// while the run goes.
//
// A folder is offered and reconstructed as a series only when its images
// are those of one run that ended whole, unchanged since (SeriesFolder.h
// reads it, SeriesJudge.h tells it against the set-up shown): an
// interrupted re-run leaves images of two runs under the names of one
// series, and another program may be writing the folder now. Images without
// a record (written before records existed, or copied in) are taken by
// their names, and the reconstruction says so. A re-run never leaves the
// folder so: its own record replaces the old one before any old image goes,
// listing the old images it writes over until it has.

#include "runs/SeriesFolder.h"
#include "runs/SeriesJudge.h"
#include "runs/SeriesRecorder.h"
