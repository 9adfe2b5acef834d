// Lumivane: a viewer of crystal-structure models.
#include "app/App.h"
#include "platform/Memory.h"
#include "platform/TimingLog.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
  platform::TimingMark("main");
  // The command line first: --help, --version and a misuse are answered
  // without a display, before any window.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const App::CommandLine command = App::ParseCommandLine(arguments);
  if (command.action != App::CommandLine::Action::Run) return App::AnswerCommandLine(command, std::cout, std::cerr);

  // The software OpenGL driver reuses its per-frame buffers from the heap
  // instead of faulting them in again on every frame.
  platform::KeepHeapForDrawing();

  App::UseFixedFunctionOpenGL();

  // The last resort for an exception that nothing else catches.
  std::set_terminate(&App::Terminate);

  App::BeforeApplication();
  // The arguments are the program's own: Qt sees only the program's name.
  int qtArgc = 1;
  App app(qtArgc, argv);
  app.LaunchEvents = command.events;
  return app.Run();
}
