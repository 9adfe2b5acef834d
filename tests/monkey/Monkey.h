#pragma once
// The impatient user: a seeded, repeatable driver of the real program's
// windows (the main window, the settings window, the display-range dialog,
// the atom and symmetry lists, the message boxes and the progress sheets)
// with random sequences of what a user does: menu items, buttons, the
// crystal-setting pop-up, drags on the surface, Redraw with random ranges
// and sizes, opening good and bad files, Cancel on progress sheets, Close
// and Quit.
//
// One run is one process (RunOne): the program's own application object,
// opened as the program opens, then one action per step from timers, so a
// step also fires inside the nested event loop of a sheet or a dialog that
// an earlier step opened.  The controller (main) starts one process per
// seed, watches it and checks, in suite mode, that the worksheet is either
// byte for byte what it was or a worksheet that reads without a problem.
#include <cstdint>
#include <filesystem>
#include <string>

namespace monkey {

struct Options {
  std::uint64_t seed = 1;
  int steps = 60;
  // Runs (one seed each, seed, seed + 1, ...); 0 with minutes > 0: as many
  // as fit in that time.
  int runs = 0;
  double minutes = 0;
  // "mixed" (stand-alone and suite runs by turns), "standalone" or "suite".
  std::string mode = "mixed";
  // While a progress sheet is up, the user also acts on the windows the
  // sheet does not block (Close, Open, Redraw and the rest).
  bool duringJobs = false;
  // Cancel as often on the sheets of a load as on the others: Cancel
  // during a load may end the program, which ends the run early.
  bool cancelLoads = false;
  // Suite runs start on damaged worksheet copies as well.
  bool badWorksheets = false;
  // Redraw sometimes asks for ranges far too large to fit in memory.
  bool hugeRanges = false;
  // A step that does not hand over to the next one within this time is a hang.
  int stepSeconds = 60;
  // A whole run that takes longer than this is a hang (0: chosen from steps).
  int runSeconds = 0;

  // Inside the process of one run.
  bool child = false;
  std::filesystem::path workDir;
  std::filesystem::path worksheet;  // suite mode: the worksheet handed over
};

// One run in this process; returns the process's exit status.
int RunOne(const Options& options, int argc, char** argv);

// The files a run opens: good and bad model files and a picture, in the
// run's folder.
void PrepareFiles(const std::filesystem::path& dir, std::uint64_t seed);

} // namespace monkey
