// Fibre-local storage: TLS slots with a callback that receives each thread's value when the
// thread ends, and every thread's value when the slot is freed (as FlsFree does on Windows:
// a library that frees its slot as it unloads gets back what every thread still holds).
//
// As with TLS, a freed slot must read as null on every thread, so each slot carries a
// generation and a thread's value only counts while its recorded generation matches.
//
// A thread's values live in a heap block of their own, made on its first FlsSetValue and
// listed in the table, so that FlsFree reaches every thread's value. The block is found
// through a POSIX thread key, whose destructor hands the thread's live values to their
// callbacks when the thread ends. A key is no thread-local object with a destructor, which
// would keep the platform mapped for as long as the thread lives; the key goes with the
// table when the platform is unloaded (kx2/PlatformState.h).
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "kx2/PlatformState.h"
#include "win/kernel.h"

namespace {

struct FlsValue {
  std::atomic<uint32_t> generation{0};
  std::atomic<void*> value{nullptr};
};

// One thread's values, linked into the table's list while the thread has any.
struct ThreadValues {
  FlsValue values[FLS_MAXIMUM_AVAILABLE];
  ThreadValues* previous = nullptr;
  ThreadValues* next = nullptr;
};

void ThreadEnds(void* values);

struct FlsTable {
  FlsTable() { keyMade = pthread_key_create(&key, ThreadEnds) == 0; }
  ~FlsTable() {
    // The platform is going: no thread may reach the key's destructor any more. What the
    // slots still hold belongs to the libraries that never freed them.
    if (keyMade) pthread_key_delete(key);
    while (ThreadValues* values = threads) {
      threads = values->next;
      delete values;
    }
  }
  FlsTable(const FlsTable&) = delete;
  FlsTable& operator=(const FlsTable&) = delete;

  std::mutex lock;
  bool used[FLS_MAXIMUM_AVAILABLE] = {};
  PFLS_CALLBACK_FUNCTION callback[FLS_MAXIMUM_AVAILABLE] = {};
  std::atomic<uint32_t> generation[FLS_MAXIMUM_AVAILABLE] = {};
  pthread_key_t key{};
  bool keyMade = false;
  ThreadValues* threads = nullptr;  // every thread that has set a value
};

FlsTable& Table() {
  // Used from thread exits and static destructors; freed only when the platform is unloaded.
  static FlsTable* table = kx2::KeepUntilPlatformUnload(new FlsTable);
  return *table;
}

ThreadValues* OwnValues(const FlsTable& t) {
  return t.keyMade ? static_cast<ThreadValues*>(pthread_getspecific(t.key)) : nullptr;
}

using Call = std::pair<PFLS_CALLBACK_FUNCTION, void*>;

// Takes the live value of slot `index` out of `v`, with its callback when it has one.
// Caller holds the table's lock.
void TakeLive(FlsTable& t, FlsValue& v, DWORD index, std::vector<Call>* calls) {
  void* value = v.value.load(std::memory_order_relaxed);
  if (!value) return;
  const bool live = v.generation.load(std::memory_order_relaxed) == t.generation[index].load(std::memory_order_relaxed);
  if (live && t.callback[index]) calls->emplace_back(t.callback[index], value);
  v.value.store(nullptr, std::memory_order_relaxed);
}

// The key's destructor: hands the ending thread's live values to their callbacks. A
// callback may set values again (as Windows allows), so it loops until no live value is
// left, a bounded number of times; then the block goes.
void ThreadEnds(void* block) {
  auto* values = static_cast<ThreadValues*>(block);
  FlsTable& t = Table();
  pthread_setspecific(t.key, values);  // a callback's FlsSetValue finds the same block
  for (int round = 0; round < 4; ++round) {
    std::vector<Call> calls;
    {
      std::lock_guard<std::mutex> guard(t.lock);
      for (DWORD i = 0; i < FLS_MAXIMUM_AVAILABLE; ++i) TakeLive(t, values->values[i], i, &calls);
    }
    if (calls.empty()) break;
    for (auto& [callback, value] : calls) callback(value);
  }
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (values->previous) values->previous->next = values->next;
    if (values->next) values->next->previous = values->previous;
    if (t.threads == values) t.threads = values->next;
  }
  pthread_setspecific(t.key, nullptr);
  delete values;
}

// The calling thread's block, made and listed when missing. Caller holds the table's lock.
ThreadValues* MakeOwnValues(FlsTable& t) {
  if (ThreadValues* values = OwnValues(t)) return values;
  if (!t.keyMade) return nullptr;
  auto* values = new ThreadValues;
  if (pthread_setspecific(t.key, values) != 0) {
    delete values;
    return nullptr;
  }
  values->next = t.threads;
  if (t.threads) t.threads->previous = values;
  t.threads = values;
  return values;
}

}  // namespace

KX2_EXPORT DWORD FlsAlloc(PFLS_CALLBACK_FUNCTION lpCallback) {
  FlsTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  for (DWORD i = 0; i < FLS_MAXIMUM_AVAILABLE; ++i) {
    if (!t.used[i]) {
      t.used[i] = true;
      t.callback[i] = lpCallback;
      t.generation[i].fetch_add(1);
      SetLastError(ERROR_SUCCESS);
      return i;
    }
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return FLS_OUT_OF_INDEXES;
}

KX2_EXPORT BOOL FlsFree(DWORD dwFlsIndex) {
  FlsTable& t = Table();
  std::vector<Call> calls;
  {
    std::lock_guard<std::mutex> guard(t.lock);
    if (dwFlsIndex >= FLS_MAXIMUM_AVAILABLE || !t.used[dwFlsIndex]) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    for (ThreadValues* values = t.threads; values; values = values->next)
      TakeLive(t, values->values[dwFlsIndex], dwFlsIndex, &calls);
    t.used[dwFlsIndex] = false;
    t.callback[dwFlsIndex] = nullptr;
    t.generation[dwFlsIndex].fetch_add(1);
  }
  // On the calling thread, as Windows calls them, after the slot is free.
  for (auto& [callback, value] : calls) callback(value);
  return TRUE;
}

KX2_EXPORT PVOID FlsGetValue(DWORD dwFlsIndex) {
  if (dwFlsIndex >= FLS_MAXIMUM_AVAILABLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Success clears the last error so that a stored null can be told from a failure.
  SetLastError(ERROR_SUCCESS);
  FlsTable& t = Table();
  const ThreadValues* values = OwnValues(t);
  if (!values) return nullptr;
  const FlsValue& v = values->values[dwFlsIndex];
  if (v.generation.load(std::memory_order_relaxed) != t.generation[dwFlsIndex].load(std::memory_order_acquire))
    return nullptr;
  return v.value.load(std::memory_order_relaxed);
}

KX2_EXPORT BOOL FlsSetValue(DWORD dwFlsIndex, PVOID lpFlsData) {
  if (dwFlsIndex >= FLS_MAXIMUM_AVAILABLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FlsTable& t = Table();
  // Under the table's lock: a FlsFree on another thread reads this thread's value.
  std::lock_guard<std::mutex> guard(t.lock);
  const uint32_t generation = t.generation[dwFlsIndex].load(std::memory_order_relaxed);
  // An even generation means the slot is free (each alloc and each free add one).
  if ((generation & 1) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadValues* values = lpFlsData ? MakeOwnValues(t) : OwnValues(t);
  if (!values) {
    if (!lpFlsData) return TRUE;  // nothing stored, nothing to clear
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  FlsValue& v = values->values[dwFlsIndex];
  v.generation.store(generation, std::memory_order_relaxed);
  v.value.store(lpFlsData, std::memory_order_relaxed);
  return TRUE;
}
