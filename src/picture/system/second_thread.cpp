// The second thread of picture/second_thread.h: Win32's threads, slim lock and condition variable
// (Windows Vista and later) in the Windows program; the C++ library's elsewhere.
#include "picture/second_thread.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace zel::picture {

#ifdef _WIN32

// A null thread means none is held. run and arg are kept here because CreateThread passes its
// entry function a single pointer.
struct SecondThread::State {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE signal = CONDITION_VARIABLE_INIT;
  HANDLE thread = nullptr;
  void (*run)(void*) = nullptr;
  void* arg = nullptr;
};

namespace {

// Reads run and arg without the lock: start() stores both before it creates the thread.
DWORD WINAPI thread_main(LPVOID p) {
  auto* s = static_cast<SecondThread::State*>(p);
  s->run(s->arg);
  return 0;
}

}  // namespace

bool SecondThread::worthwhile() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors >= 2;
}

SecondThread::SecondThread() : s_(new State) {}

SecondThread::~SecondThread() {
  // The thread reaches its run and arg through s_, so it must have ended before the state is
  // deleted.
  join();
  delete s_;
}

bool SecondThread::start(void (*run)(void*), void* arg) {
  // Refused until join() clears the handle, even if run has already returned.
  if (s_->thread) return false;
  s_->run = run;
  s_->arg = arg;
  s_->thread = CreateThread(nullptr, 0, thread_main, s_, 0, nullptr);
  return s_->thread != nullptr;
}

void SecondThread::join() {
  if (!s_->thread) return;
  WaitForSingleObject(s_->thread, INFINITE);
  CloseHandle(s_->thread);
  // Lets start() be called again, and makes a further join(), such as the destructor's, do
  // nothing.
  s_->thread = nullptr;
}

void SecondThread::lock() { AcquireSRWLockExclusive(&s_->lock); }
void SecondThread::unlock() { ReleaseSRWLockExclusive(&s_->lock); }
void SecondThread::wait() { SleepConditionVariableSRW(&s_->signal, &s_->lock, INFINITE, 0); }
void SecondThread::notify() { WakeAllConditionVariable(&s_->signal); }

#else

struct SecondThread::State {
  std::mutex mutex;
  // The _any variant can wait on the bare mutex; std::condition_variable takes only a
  // std::unique_lock.
  std::condition_variable_any signal;
  std::thread thread;
};

// hardware_concurrency() may return 0 when the count is unknown, which gives false here.
bool SecondThread::worthwhile() { return std::thread::hardware_concurrency() >= 2; }

SecondThread::SecondThread() : s_(new State) {}

SecondThread::~SecondThread() {
  join();
  delete s_;
}

bool SecondThread::start(void (*run)(void*), void* arg) {
  // A finished thread stays joinable until joined, and assigning over a joinable std::thread would
  // end the program.
  if (s_->thread.joinable()) return false;
  try {
    s_->thread = std::thread(run, arg);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void SecondThread::join() {
  if (s_->thread.joinable()) s_->thread.join();
}

void SecondThread::lock() { s_->mutex.lock(); }
void SecondThread::unlock() { s_->mutex.unlock(); }
void SecondThread::wait() { s_->signal.wait(s_->mutex); }
void SecondThread::notify() { s_->signal.notify_all(); }

#endif

}  // namespace zel::picture
