#pragma once
// One of the project's programs run as a child process with its standard input and output on pipes,
// for tests of a line-based command interface: write a line, read the answer lines with a time limit.
// Standard error is left to the test's own, or goes to a file. The child is killed at the end of the
// scope if it still runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "WaitUntil.h"

namespace testsupport {

class ChildProcess {
 public:
  // Starts program with the arguments; Running() tells whether that worked. With stderrPath, its
  // standard error is written to that file.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& stderrPath = "") {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    mPid = ::fork();
    if (mPid == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      if (!stderrPath.empty()) {
        const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
      }
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    mIn = in[1];
    mOut = out[0];
    ::signal(SIGPIPE, SIG_IGN);  // a child that has gone makes writes fail, not the test end
  }
  ~ChildProcess() {
    CloseInput();
    if (mOut >= 0) ::close(mOut);
    if (mPid > 0 && !mExit) {
      ::kill(mPid, SIGKILL);
      ::waitpid(mPid, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Running() const { return mPid > 0 && !mExit; }
  pid_t Pid() const { return mPid; }

  bool WriteLine(const std::string& line) {
    if (mIn < 0) return false;
    const std::string text = line + "\n";
    return ::write(mIn, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // Ends the child's standard input (its end of input).
  void CloseInput() {
    if (mIn >= 0) ::close(mIn);
    mIn = -1;
  }

  // The next line of its standard output, without the newline; nothing when none came within
  // timeoutMs or the output ended.
  std::optional<std::string> ReadLine(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const size_t newline = mBuffer.find('\n');
      if (newline != std::string::npos) {
        std::string line = mBuffer.substr(0, newline);
        mBuffer.erase(0, newline + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (mOut < 0 || left.count() <= 0) return std::nullopt;
      pollfd p{mOut, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(mOut, chunk, sizeof chunk);
      if (n <= 0) {
        ::close(mOut);
        mOut = -1;
        continue;
      }
      mBuffer.append(chunk, static_cast<size_t>(n));
    }
  }

  // Writes a command and reads its answer line. By default the answer is waited for as long as a
  // child that has not hung may take on a busy machine.
  std::optional<std::string> Ask(const std::string& line, int timeoutMs = static_cast<int>(kHungAfter.count())) {
    if (!WriteLine(line)) return std::nullopt;
    return ReadLine(timeoutMs);
  }

  // Waits (at most timeoutMs) for the child to end; its exit status, or -1 when it was killed by a
  // signal or has not ended.
  int Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (mPid > 0 && !mExit) {
      int status = 0;
      const pid_t r = ::waitpid(mPid, &status, WNOHANG);
      if (r == mPid) {
        mExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      ::usleep(10000);
    }
    return mExit.value_or(-1);
  }

 private:
  pid_t mPid = -1;
  int mIn = -1;
  int mOut = -1;
  std::string mBuffer;
  std::optional<int> mExit;
};

}  // namespace testsupport
