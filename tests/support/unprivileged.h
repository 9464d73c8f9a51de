// Runs a check in a child process as an unprivileged user, so that tests of
// refused permissions mean something when the suite runs as root (who reads
// and writes everything). Without root the child keeps the current user.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

// True when `check` returned true in the child.
template <class Check>
bool passesAsUnprivilegedUser(Check check) {
  const pid_t child = ::fork();
  if (child == 0) {
    constexpr uid_t nobody = 65534;
    if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
