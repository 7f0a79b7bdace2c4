// open BUNDLE — starts BUNDLE/Contents/MacOS/Corvane detached (its own
// session, standard input on /dev/null) and returns without waiting for it.
// The program keeps this tool's standard output and error, so that its log
// goes where its opener's goes (on a Linux desktop, the session's log).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: open BUNDLE\n");
    return 2;
  }
  std::string program = std::string(argv[1]) + "/Contents/MacOS/Corvane";
  if (access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "The application cannot be opened: %s is missing or not executable\n",
                 program.c_str());
    return 1;
  }
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    std::perror("open: fork");
    return 1;
  }
  if (child == 0) {
    setsid();
    if (fork() != 0) _exit(0);  // the grandchild is reparented, never our zombie
    int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) {
      dup2(null, 0);
      if (null > 0) close(null);
    }
    char* const args[] = {program.data(), nullptr};
    execv(program.c_str(), args);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return 0;
}
