/*
 * Starts a program with posix_spawnp, with its output and errors going into one pipe. It reads
 * that pipe until end of file or the deadline, then waits for the program to exit. On a time-out
 * it kills the program's whole process group. It also sets SIGXFSZ to be ignored for the whole
 * process.
 */
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to the child so that it inherits this process's environment.
extern char** environ;

namespace platform {

namespace {

// Closes a file descriptor once.
struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    // Resetting the descriptor makes a later Close, or the destructor, do nothing.
    fd = -1;
  }
};

// Stops the program's whole process group and reaps the program.
void KillAndReap(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  // Retried on EINTR so that the killed child is reaped and not left as a zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeLimit) {
  CommandResult result;
  if (argv.empty() || argv.front().empty()) return result;

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int fds[2];
  // O_CLOEXEC closes the original pipe ends at exec; only the child's dup2 copies on 1 and 2 keep
  // the write end open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;
  Fd readEnd{fds[0]}, writeEnd{fds[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 2);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGXFSZ);
  // Ignored signals stay ignored across exec, so the child is given an empty mask and default
  // actions for these signals.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);  // its own group, so a time-out stops its children too
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                      POSIX_SPAWN_SETPGROUP);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Without closing the parent's own write end, read would never see end of file, and every run
  // would last until the time limit.
  writeEnd.Close();
  if (rc != 0) return result;  // missing program, no permission, ...
  result.Started = true;

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeLimit;
  auto remainingMs = [&]() -> int {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Each poll waits at most 1 s, so the deadline is rechecked: 2500 ms left gives a 1000 ms
    // wait.
    return left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 1000)) : 0;
  };

  char buf[4096];
  bool eof = false;
  while (!eof) {
    const int wait = remainingMs();
    if (wait <= 0) {
      result.TimedOut = true;
      break;
    }
    pollfd p{readEnd.fd, POLLIN, 0};
    const int n = ::poll(&p, 1, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A poll that times out loops back to recheck the deadline.
    if (n == 0) continue;
    const ssize_t got = ::read(readEnd.fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    if (got == 0) {
      eof = true;
      break;
    }
    // Once the output is full, room is 0 and reading goes on, dropping the bytes, so the program
    // never blocks on a full pipe.
    const std::size_t room = kMaxCommandOutput - std::min(kMaxCommandOutput, result.Output.size());
    result.Output.append(buf, std::min(room, static_cast<std::size_t>(got)));
  }
  readEnd.Close();
  if (result.TimedOut) {
    // Whatever still holds the output open (the program, or a child it left
    // behind after it ended) is stopped with its group.
    KillAndReap(pid);
    return result;
  }

  // The output has ended: wait for the program itself, but not past the limit.
  for (;;) {
    int status = 0;
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    // w == pid means the program has exited; any error other than EINTR also ends the wait, while
    // w == 0 means it is still running.
    if (w == pid || (w < 0 && errno != EINTR)) return result;
    if (Clock::now() >= deadline) {
      result.TimedOut = true;
      KillAndReap(pid);
      return result;
    }
    // Checks again every 5 ms until the program exits or the deadline passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace platform

namespace platform {

void IgnoreFileSizeLimitSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace platform
