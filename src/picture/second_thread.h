// A second thread for the canvas's resampling and the decoders' shared work (JPEG XL's groups,
// AVIF's YUV to RGB), and the lock and signal the two threads take turns by: the program's one piece
// of threading, made of the system's own threads (system/second_thread.cpp: the C++ library's
// natively, Win32's in the Windows program).
#pragma once

namespace zel::picture {

class SecondThread {
 public:
  // True where the machine has two cores or more: only then does a second thread run beside the first.
  static bool worthwhile();

  SecondThread();
  ~SecondThread();  // joins the thread, if one runs
  SecondThread(const SecondThread&) = delete;
  SecondThread& operator=(const SecondThread&) = delete;

  // Runs run(arg) on a thread of its own; false when none could be started.
  bool start(void (*run)(void*), void* arg);
  void join();
  // The lock; wait() gives it up until notify() is called, and takes it again before returning (it
  // may return without a notify: callers wait in a loop on their condition).
  void lock();
  void unlock();
  void wait();
  void notify();

  struct State;

 private:
  State* s_;
};

}  // namespace zel::picture
