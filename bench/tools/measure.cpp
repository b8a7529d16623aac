// measure: runs one command and reports its wall time and peak memory.
//
//   measure [-i FILE] [-o FILE | -p] [-e FILE] [-c CPU] [--] PROGRAM [ARGS...]
//
// With -c, the child runs on processor CPU only (the runner itself, which
// drains the pipe of -p, stays free to run elsewhere), so that every program
// timed is kept on one core and is not moved between cores while it runs.
// The child's standard input is /dev/null, or FILE with -i. Its standard
// output goes to /dev/null by default, to FILE with -o, or with -p into a
// pipe that this runner drains (and discards) while the child runs. Its
// standard error is inherited, or goes to FILE with -e.
//
// Prints one line on standard output:
//   SECONDS MAXRSS_KIB STATUS BYTES
// SECONDS is the wall time from fork to the child's end (monotonic clock),
// MAXRSS_KIB the child's ru_maxrss from wait4, STATUS its exit status (128+N
// when killed by signal N) and BYTES the number of bytes drained from the
// pipe (0 without -p). The runner's own exit status is the child's.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
  std::fprintf(stderr, "usage: measure [-i FILE] [-o FILE | -p] [-e FILE] [-c CPU] [--] PROGRAM [ARGS...]\n");
  return 2;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* inFile = "/dev/null";
  const char* outFile = "/dev/null";
  const char* errFile = nullptr;
  bool pipeOut = false;
  int cpu = -1;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "-i") == 0 && i + 1 < argc) {
      inFile = argv[++i];
    } else if (std::strcmp(argv[i], "-e") == 0 && i + 1 < argc) {
      errFile = argv[++i];
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      outFile = argv[++i];
    } else if (std::strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 0 || n >= CPU_SETSIZE) return usage();
      cpu = static_cast<int>(n);
    } else if (std::strcmp(argv[i], "-p") == 0) {
      pipeOut = true;
    } else if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    } else if (argv[i][0] == '-') {
      return usage();
    } else {
      break;
    }
  }
  if (i >= argc) return usage();

  int fds[2] = {-1, -1};
  if (pipeOut && pipe(fds) != 0) {
    std::perror("measure: pipe");
    return 2;
  }

  double start = now();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("measure: fork");
    return 2;
  }
  if (pid == 0) {
    if (cpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) {
        std::perror("measure: sched_setaffinity");
        _exit(127);
      }
    }
    int in = open(inFile, O_RDONLY);
    if (in < 0) {
      std::perror(inFile);
      _exit(127);
    }
    dup2(in, 0);
    if (errFile != nullptr) {
      int err = open(errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err < 0) {
        std::perror(errFile);
        _exit(127);
      }
      dup2(err, 2);
    }
    if (pipeOut) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
    } else {
      int out = open(outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) {
        std::perror(outFile);
        _exit(127);
      }
      dup2(out, 1);
    }
    execvp(argv[i], argv + i);
    std::perror(argv[i]);
    _exit(127);
  }

  unsigned long long drained = 0;
  if (pipeOut) {
    close(fds[1]);
    static char buf[1 << 16];
    for (;;) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) {
        drained += static_cast<unsigned long long>(n);
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    close(fds[0]);
  }

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("measure: wait4");
      return 2;
    }
  }
  double seconds = now() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %ld %d %llu\n", seconds, usage.ru_maxrss, code, drained);
  return code;
}
