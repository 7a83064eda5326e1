#pragma once
// The two paths of the console program: the spectrum and noise report, and
// the acquisition run.

#include "CmdOptions.h"
#include "Interrupts.h"

#include <string>

class World;

// Logs the detected counts, the noise figures and the energy bands; writes the
// spectrum files when a prefix is given without info. A set-up that fails
// runs::setupErrors is refused as a run is, with kInvalidSetUp. Returns the
// exit code.
int reportSpectrum(World& world, const CmdOptions& options, bool useGpu);

// Exit code of a run refused before it starts: the set-up fails the checks of
// runs::acquisitionErrors, a matrix file cannot be used, or the run would write
// over files that no record vouches for as an earlier run's (runs::RunRefused);
// the faults are logged.
constexpr int kInvalidSetUp = 2;

// Exit code of a run refused because another run holds its output folder
// (kvr::FolderLock); the log names the folder and the holder.
constexpr int kFolderInUse = 3;

// Checks the set-up, locks the output folder, removes the files made from the
// series an earlier run left there (merged series, scatter images, mean
// images, the project's preprocessed stacks) and the temporary files of images
// that a run killed outright left (those its record names by their mark),
// then renders projections, references and darks into outputFolder. A file
// at a name the run writes that no record vouches for refuses the run before
// it writes anything (kInvalidSetUp). Returns the exit code: 0,
// kInvalidSetUp, kFolderInUse, or for a run that an interrupt cancelled
// Interrupts::exitCode of its signal, after a log line
// telling how many images of each series were written. A finished run ends
// with one line: what it wrote, where, how long it took. An exception leaves
// `failed` saying what failed (the acquisition into the folder did not
// start, or stopped after so many images), for the line after the error.
int runAcquisition(World& world, const CmdOptions& options, const std::string& outputFolder,
                   Interrupts& interrupts, std::string& failed);
