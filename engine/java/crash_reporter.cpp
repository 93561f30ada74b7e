#include "engine/java/crash_reporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
// Fixed buffers: the handler may not allocate.
char g_report_path[4096];
char g_log_path[4096];
constexpr off_t kLogTailBytes = 4096;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void Put(int fd, const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void PutNumber(int fd, int v) {
  char buf[16];
  int i = 15;
  buf[i] = 0;
  bool neg = v < 0;
  unsigned u = neg ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
  do {
    buf[--i] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u && i > 1);
  if (neg) buf[--i] = '-';
  Put(fd, buf + i);
}

// Only calls that are safe in a signal handler (backtrace is loaded before, at Install).
void OnFatalSignal(int sig, siginfo_t* /*info*/, void* /*ctx*/) {
  int fd = ::open(g_report_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    Put(fd, "signal ");
    PutNumber(fd, sig);
    Put(fd, " (");
    Put(fd, sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
    Put(fd, ")\nstack:\n");
    void* frames[64];
    int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fd);
    Put(fd, "log:\n");
    int log = ::open(g_log_path, O_RDONLY);
    if (log >= 0) {
      off_t end = ::lseek(log, 0, SEEK_END);
      ::lseek(log, end > kLogTailBytes ? end - kLogTailBytes : 0, SEEK_SET);
      char buf[1024];
      ssize_t r;
      while ((r = ::read(log, buf, sizeof buf)) > 0)
        if (::write(fd, buf, static_cast<size_t>(r)) < 0) break;
      ::close(log);
    }
    ::fsync(fd);
    ::close(fd);
  }
  // The default action ends the process with the signal, as an uncaught crash does.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void CopyPath(char* to, const std::string& from) {
  std::strncpy(to, from.c_str(), 4095);
  to[4095] = 0;
}
}  // namespace

void CrashReporter::Install(const std::string& report_path, const std::string& log_path) {
  CopyPath(g_report_path, report_path);
  CopyPath(g_log_path, log_path);
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder now, not in the handler
  struct sigaction sa {};
  sa.sa_sigaction = &OnFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

[[gnu::noinline]] void CrashReporter::CrashNatively() {
  // An address in the never-mapped first page, read through a volatile so that the compiler
  // keeps the store; not null, so that sanitizers see a plain faulting write.
  volatile uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
  ::abort();  // not reached: the write above raises SIGSEGV
}

std::optional<std::string> CrashReporter::ReadReport(const std::string& report_path) {
  std::ifstream in(report_path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace engine
