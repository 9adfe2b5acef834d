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
//
// A run checks outcomes too: a window closed from the window system during
// a job closes once the job has ended, input to the windows a sheet blocks
// does nothing, a load cancelled while a model is shown keeps that model,
// and a range too large for memory is refused.  It counts its actions by
// kind, and those during jobs by what the job was doing (a read held back,
// a load past its first read, a Redraw computing), and fails when an option
// asked for did nothing.  See README.md beside this file.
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
  // sheet blocks, with what a user can send them: the window system's close
  // (which is carried out once the job has ended), the menus' shortcuts and
  // clicks (which do nothing while the job runs), and files handed to the
  // program (opened after the job).  The run does so during a load past its
  // first read (it opens the large model, whose sheets show) and during a
  // Redraw that computes (over a range large enough for its sheet to show).
  bool duringJobs = false;
  // Cancel as often on the sheets of a load as on the others (a load
  // cancelled while a model is shown keeps that model); Cancel during the
  // first load may end the program, which ends the run early.
  bool cancelLoads = false;
  // Suite runs start on damaged worksheet copies as well.
  bool badWorksheets = false;
  // Redraw sometimes asks for a range far too large for memory on every
  // axis, which must be refused with a message.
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

// The model a stand-alone run with --during-jobs or --cancel-loads opens:
// atoms on a kLargeModelGrid^3 grid (kLargeModelName is its data block's
// name, and so the window's title).  Its file lies as on a slow disk: the
// first read of it waits until the user has done on its sheet what the run
// means to do there, so that the sheet shows however fast the machine is;
// each later read is slow too (the file spans two of the reader's windows),
// so that the load goes on, past its first read, with its sheet up.
inline constexpr int kLargeModelGrid = 20;
inline constexpr const char* kLargeModelName = "monkey_large_model";
inline constexpr const char* kLargeModelFile = "large_model.cif";
// The line of a run's output that counts its actions by kind.
inline constexpr const char* kCountsHeading = "[monkey] actions:";

// One run in this process; returns the process's exit status (0, or 3 for a
// hang, 4 for an error report, 5 for a failed check or an option that did
// nothing).
int RunOne(const Options& options, int argc, char** argv);

// The files a run opens: good and bad model files, the large model and a
// picture, in the run's folder.
void PrepareFiles(const std::filesystem::path& dir, std::uint64_t seed);

} // namespace monkey
