// Events, mutexes, semaphores and the waits on them and on threads.
//
// Named objects are shared within the process, and named mutexes also between the
// processes of the user (kernel/NamedMutexFile.h): the usage-report program keeps a
// second copy of itself from reporting through one.
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kernel/NamedMutexFile.h"
#include "kx2/KernelObject.h"
#include "win/kernel.h"
#include "kx2/PlatformState.h"

namespace kx2 {
namespace {

class Event : public KernelObject {
 public:
  // An auto-reset event (manual false) clears itself in OnWaitSatisfied, so each Set lets one
  // satisfied wait through; a manual-reset event stays signalled until ResetEvent.
  Event(bool manual, bool signaled) : manual_(manual), signaled_(signaled) {}
  bool IsWaitable() const override { return true; }
  bool IsSignaled() const override { return signaled_; }
  void OnWaitSatisfied() override {
    if (!manual_) signaled_ = false;
  }
  void Set(bool on) { signaled_ = on; }

 private:
  bool manual_;
  bool signaled_;
};

class Mutex : public KernelObject {
 public:
  bool IsWaitable() const override { return true; }
  // Signalled when no thread owns it or the asking thread already does, so the owner may wait on
  // it again; each satisfied wait adds one to count_.
  bool IsSignaled() const override { return owner_ == 0 || owner_ == GetCurrentThreadId(); }
  void OnWaitSatisfied() override {
    owner_ = GetCurrentThreadId();
    ++count_;
  }
  // Ownership ends only after as many releases as satisfied waits: two waits and then two releases
  // by the owner return owner_ to 0. A release from any other thread fails and changes nothing.
  bool Release() {
    if (owner_ != GetCurrentThreadId()) return false;
    if (--count_ == 0) owner_ = 0;
    return true;
  }

  NamedMutexFile& File() { return file_; }

 private:
  DWORD owner_ = 0;
  LONG count_ = 0;
  // Holding this file is what other processes detect; a mutex without a name never calls Hold on
  // it.
  NamedMutexFile file_;  // held open while the mutex lives, for the other processes
};

class Semaphore : public KernelObject {
 public:
  Semaphore(LONG count, LONG max) : count_(count), max_(max) {}
  bool IsWaitable() const override { return true; }
  bool IsSignaled() const override { return count_ > 0; }
  void OnWaitSatisfied() override { --count_; }
  bool Release(LONG n, LONG* previous) {
    // Writing the check as n > max_ - count_ keeps count_ + n from overflowing: with count 2 and
    // max 5, n = 3 succeeds and n = 4 fails.
    if (n <= 0 || n > max_ - count_) return false;
    if (previous) *previous = count_;
    count_ += n;
    return true;
  }

 private:
  LONG count_;
  LONG max_;
};

std::mutex g_namesLock;
// The map keeps weak pointers, so a named object dies with its last handle and a later create with
// that name makes a new one. An expired entry stays in the map until it is overwritten.
std::map<std::u16string, std::weak_ptr<KernelObject>>& Names() {
  static auto* names = kx2::KeepUntilPlatformUnload(new std::map<std::u16string, std::weak_ptr<KernelObject>>);
  return *names;
}

// Creates or opens a named object: an existing object of the same kind is shared and
// ERROR_ALREADY_EXISTS reported; one of another kind fails with ERROR_INVALID_HANDLE.
template <class T, class Make>
HANDLE CreateNamed(LPCWSTR name, Make make) {
  // A null or empty name gives a private object that no other call can find.
  if (!name || !*name) {
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(make());
  }
  std::u16string key(name);
  // The lock is held across make(), so two threads creating the same name get one object, and a
  // mutex's file is held only once per process.
  std::lock_guard<std::mutex> guard(g_namesLock);
  auto& names = Names();
  // names[key] adds an empty entry when the name is missing, and lock() on it returns null.
  if (auto existing = names[key].lock()) {
    if (!std::dynamic_pointer_cast<T>(existing)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    HANDLE h = InsertHandle(existing);
    SetLastError(ERROR_ALREADY_EXISTS);
    return h;
  }
  std::shared_ptr<KernelObject> object = make();
  names[key] = object;
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::move(object));
}

template <class T>
std::shared_ptr<T> Expect(HANDLE h) {
  auto object = LookupHandleAs<T>(h);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace
}  // namespace kx2

using namespace kx2;

// Sharing an existing event keeps its manual and initial settings; those given here are then
// ignored.
KX2_EXPORT HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  return CreateNamed<Event>(lpName, [&] { return std::make_shared<Event>(bManualReset, bInitialState); });
}

KX2_EXPORT HANDLE OpenEventW(DWORD, BOOL, LPCWSTR lpName) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_namesLock);
  // Only events of this process are found. Event names are not shared between processes.
  auto it = Names().find(lpName);
  std::shared_ptr<KernelObject> object = it == Names().end() ? nullptr : it->second.lock();
  if (!object || !std::dynamic_pointer_cast<Event>(object)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return InsertHandle(object);
}

static BOOL SetEventState(HANDLE h, bool on) {
  auto event = Expect<Event>(h);
  if (!event) return FALSE;
  {
    std::lock_guard<std::mutex> guard(WaitLock());
    event->Set(on);
  }
  // Only setting can wake a waiter, so resetting notifies no one. The notification comes after
  // WaitLock is released.
  if (on) NotifyWaiters();
  return TRUE;
}

KX2_EXPORT BOOL SetEvent(HANDLE hEvent) { return SetEventState(hEvent, true); }
KX2_EXPORT BOOL ResetEvent(HANDLE hEvent) { return SetEventState(hEvent, false); }

KX2_EXPORT HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
  bool elsewhere = false;
  HANDLE h = CreateNamed<Mutex>(lpName, [&] {
    auto mutex = std::make_shared<Mutex>();
    // A name new to this process may be held open by another one.
    if (lpName && *lpName) elsewhere = mutex->File().Hold(lpName, true) == NamedMutexFile::Found::Elsewhere;
    return mutex;
  });
  // A name held open by another process reports ERROR_ALREADY_EXISTS even though the object is new
  // to this process.
  if (h && elsewhere) SetLastError(ERROR_ALREADY_EXISTS);
  // Initial ownership is taken only when the mutex is new both here and elsewhere. The zero-time
  // wait on a fresh, unowned mutex succeeds at once. The saved error is restored so the caller
  // sees the creation's result.
  if (h && bInitialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
    DWORD saved = GetLastError();
    WaitForSingleObject(h, 0);
    SetLastError(saved);
  }
  return h;
}

KX2_EXPORT HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR lpName) {
  if (!lpName || !*lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_namesLock);
  auto& names = Names();
  auto it = names.find(lpName);
  std::shared_ptr<KernelObject> object = it == names.end() ? nullptr : it->second.lock();
  if (object) {
    if (!std::dynamic_pointer_cast<Mutex>(object)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return InsertHandle(object);
  }
  auto mutex = std::make_shared<Mutex>();
  // A name not in this process opens only if another process holds its file. Passing false keeps a
  // file for a name that nobody holds from being held.
  if (mutex->File().Hold(lpName, false) != NamedMutexFile::Found::Elsewhere) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Registering the name lets later opens and creates in this process share this object.
  names[lpName] = mutex;
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::move(mutex));
}

KX2_EXPORT BOOL ReleaseMutex(HANDLE hMutex) {
  auto mutex = Expect<Mutex>(hMutex);
  if (!mutex) return FALSE;
  {
    std::lock_guard<std::mutex> guard(WaitLock());
    if (!mutex->Release()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
  }
  NotifyWaiters();
  return TRUE;
}

KX2_EXPORT HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName) {
  // The initial count must lie between 0 and the maximum, and the maximum must be at least 1.
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateNamed<Semaphore>(lpName, [&] { return std::make_shared<Semaphore>(lInitialCount, lMaximumCount); });
}

KX2_EXPORT BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto semaphore = Expect<Semaphore>(hSemaphore);
  if (!semaphore) return FALSE;
  {
    std::lock_guard<std::mutex> guard(WaitLock());
    if (!semaphore->Release(lReleaseCount, lpPreviousCount)) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
  }
  NotifyWaiters();
  return TRUE;
}

KX2_EXPORT DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KernelObject>> objects;
  for (DWORD i = 0; i < nCount; ++i) {
    auto object = LookupHandle(lpHandles[i]);
    if (!object || !object->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  using Clock = std::chrono::steady_clock;
  // A wait with INFINITE never uses this deadline.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
  std::unique_lock<std::mutex> lock(WaitLock());
  for (;;) {
    // A wait for all consumes only when every object is signalled at the same moment, all under
    // WaitLock, so no object is taken while another is still missing.
    if (bWaitAll) {
      bool all = true;
      for (auto& o : objects) all = all && o->IsSignaled();
      if (all) {
        for (auto& o : objects) o->OnWaitSatisfied();
        return WAIT_OBJECT_0;
      }
    } else {
      // The lowest index wins: with objects 0 and 2 signalled, object 0 is consumed and
      // WAIT_OBJECT_0 is returned.
      for (DWORD i = 0; i < nCount; ++i) {
        if (objects[i]->IsSignaled()) {
          objects[i]->OnWaitSatisfied();
          return WAIT_OBJECT_0 + i;
        }
      }
    }
    if (dwMilliseconds == 0) return WAIT_TIMEOUT;
    if (dwMilliseconds == INFINITE) {
      // After a wake-up, including one with no cause, the loop checks every object again.
      WaitCondition().wait(lock);
    } else if (WaitCondition().wait_until(lock, deadline) == std::cv_status::timeout) {
      // On a timeout the loop takes one last look, so an object signalled at the deadline is still
      // taken.
      dwMilliseconds = 0;  // one last look, then time out
    }
  }
}

KX2_EXPORT DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

KX2_EXPORT void Sleep(DWORD dwMilliseconds) {
  // With zero, the thread only gives up the rest of its time slice.
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
